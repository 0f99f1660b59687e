#!/usr/bin/env python3
"""Rewrites a zip with its entries in the order of their names.

An archiver adds a folder's files in the order the file system lists them,
which differs from one file system to the next (a hashed directory, a
shuffling one), so two builds of the same files give zips that differ. Each
entry keeps its name, time, attributes and extra fields; only the order, and
with it the compressed stream's bytes, is made anew, the same on every
machine.

Usage: sorted_zip.py ZIP...
"""
import os
import sys
import zipfile


def rewrite(path):
    sorted_path = path + ".sorted"
    with zipfile.ZipFile(path) as source, zipfile.ZipFile(sorted_path, "w") as target:
        for info in sorted(source.infolist(), key=lambda entry: entry.filename):
            copy = zipfile.ZipInfo(info.filename, info.date_time)
            copy.compress_type = info.compress_type
            copy.external_attr = info.external_attr
            copy.create_system = info.create_system
            copy.extra = info.extra
            copy.comment = info.comment
            target.writestr(copy, source.read(info), compress_type=info.compress_type,
                            compresslevel=9)
    os.replace(sorted_path, path)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for zip_path in sys.argv[1:]:
        rewrite(zip_path)
