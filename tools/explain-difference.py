#!/usr/bin/env python3
"""Says where two builds' files differ, from diffoscope's report of the two
folders (--json): for each file that differs, the chain of members down to
the first differing file inside it (the package, its archive, the file in the
archive), the other files inside it that differ, and for a program (ELF or
PE, the file itself or inside a .deb, .rpm or zip) the sections whose bytes,
size or address differ, read with objdump -h from the two copies; then the
first lines of diffoscope's own comparison of the first difference. A few
dozen lines a file: the whole report is diffoscope's text beside the JSON.

Usage: tools/explain-difference.py FIRST SECOND REPORT.json
"""
import json
import os
import subprocess
import sys
import tempfile

EXCERPT_LINES = 16
MORE_MEMBERS = 8


# The one-word names that diffoscope gives an aspect of a file, not a member:
# an RPM package's header, a PE program's objdump.
ASPECTS = {"header", "objdump", "metadata", "encoding"}


def is_member(name):
    # diffoscope names a member of an archive (or a section of a program) by
    # its path; an aspect of a file it compared by a description or the
    # command it ran ("file list", "readelf --wide --sections {}").
    return bool(name) and " " not in name and "{}" not in name and name not in ASPECTS


def leaves(node, path):
    """Every difference below node: (path of names, unified diff, comments)."""
    here = path + [node.get("source1", "")]
    found = []
    if node.get("unified_diff") or (node.get("comments") and not node.get("details")):
        found.append((here, node.get("unified_diff") or "", node.get("comments") or []))
    for child in node.get("details") or []:
        found.extend(leaves(child, here))
    return found


def top_file(path, first):
    """The file of the first folder that a difference lies in (its name in
    the folder), and the names below it."""
    folder = os.path.abspath(first) + os.sep
    for i, name in enumerate(path):
        name = os.path.abspath(name)
        if os.path.isfile(name) and name.startswith(folder):
            return name[len(folder):], path[i + 1:]
    return None, path


def members(names):
    """The members (not the aspects) among names, each once (diffoscope names
    a file again where it looks into it)."""
    found = []
    for name in names:
        if is_member(name) and (not found or found[-1] != name):
            found.append(name)
    return found


def rank(names):
    """Which difference tells the cause first: a file that the package
    installs (a path), before the package's own lists of those files' sums
    (md5sums) and its headers, and those before the archive's list of
    members, whose sizes follow from the files."""
    files = [n for n in members(names) if "/" in n]
    if files and os.path.basename(files[-1]) != "md5sums":
        return 0
    return 1 if files else 2


def extract(package, member, out):
    """Copies MEMBER of PACKAGE (.deb, .rpm, zip, or the program itself when
    MEMBER is None) to OUT; False where it cannot."""
    with open(out, "wb") as target:
        if member is None:
            with open(package, "rb") as source:
                target.write(source.read())
            return True
        if package.endswith(".deb"):
            tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", package], capture_output=True)
            got = subprocess.run(["tar", "-xOf", "-", member], input=tar.stdout,
                                 stdout=target, stderr=subprocess.DEVNULL)
        elif package.endswith(".rpm"):
            cpio = subprocess.run(["rpm2cpio", package], capture_output=True)
            got = subprocess.run(["cpio", "-i", "--quiet", "--to-stdout", member],
                                 input=cpio.stdout, stdout=target, stderr=subprocess.DEVNULL)
        elif package.endswith(".zip"):
            got = subprocess.run(["unzip", "-p", package, member], stdout=target,
                                 stderr=subprocess.DEVNULL)
        else:
            return False
    return got.returncode == 0 and os.path.getsize(out) > 0


def sections(program):
    """objdump -h of a program: name -> (size, address, file offset, has
    contents); None where objdump does not read it."""
    run = subprocess.run(["objdump", "-h", "-w", program], capture_output=True, text=True)
    if run.returncode != 0:
        return None
    found = {}
    for line in run.stdout.splitlines():
        fields = line.split()
        # Idx Name Size VMA LMA File-off Algn Flags...
        if len(fields) >= 7 and fields[0].isdigit():
            found[fields[1]] = (int(fields[2], 16), int(fields[3], 16), int(fields[5], 16),
                                "CONTENTS" in line)
    return found


def section_bytes(program, offset, size):
    with open(program, "rb") as f:
        f.seek(offset)
        return f.read(size)


def compare_sections(one, two):
    """The sections of two programs that differ, each with how."""
    first, second = sections(one), sections(two)
    if first is None or second is None:
        return None, 0
    differ = []
    for name in list(first) + [n for n in second if n not in first]:
        if name not in second:
            differ.append(f"{name} (only in the first)")
            continue
        if name not in first:
            differ.append(f"{name} (only in the second)")
            continue
        (size1, addr1, off1, data1), (size2, addr2, off2, data2) = first[name], second[name]
        how = []
        if size1 != size2:
            how.append(f"size {size1:#x} -> {size2:#x}")
        if addr1 != addr2:
            how.append(f"address {addr1:#x} -> {addr2:#x}")
        if data1 and data2 and section_bytes(one, off1, size1) != section_bytes(two, off2, size2):
            how.append("contents")
        if how:
            differ.append(f"{name} ({', '.join(how)})")
    return differ, len(set(first) | set(second))


def explain_program(first_file, second_file, member, label):
    with tempfile.TemporaryDirectory() as scratch:
        one, two = os.path.join(scratch, "1"), os.path.join(scratch, "2")
        if not (extract(first_file, member, one) and extract(second_file, member, two)):
            return False
        kind = subprocess.run(["file", "-b", one], capture_output=True, text=True).stdout
        if not kind.startswith(("ELF", "PE32")):
            return False
        differ, total = compare_sections(one, two)
        if differ is None:
            return False
        print(f"  {label} is a program ({kind.split(',')[0]}): ", end="")
        if differ:
            print(f"{len(differ)} of its {total} sections differ: {'; '.join(differ)}")
        else:
            print(f"its {total} sections are alike: the difference is in its headers")
        return True


def main():
    first, second, report = sys.argv[1:4]
    with open(report, encoding="utf-8") as f:
        tree = json.load(f)
    by_file = {}
    for path, diff, comments in leaves(tree, []):
        name, below = top_file(path[1:], first)
        if name is None:
            # The folders themselves: a file only one of them holds.
            name = "(the folders)"
        by_file.setdefault(name, []).append((below, diff, comments))
    for name, found in by_file.items():
        found.sort(key=lambda leaf: rank(leaf[0]))
        below, diff, comments = found[0]
        # Of the first file's differences, diffoscope's comparison of a
        # section of the program where there is one.
        for other in found:
            if members(other[0]) == members(below) and "-dump=" in " ".join(other[0]):
                below, diff, comments = other
                break
        chain = members(below)
        aspect = [n for n in below if not is_member(n)]
        where = " > ".join(chain) if chain else "the file itself"
        print(f"{name}: first difference in {where}" + (f" ({aspect[-1]})" if aspect else ""))
        others = []
        for other, _, _ in found[1:]:
            text = " > ".join(members(other)) or "the file itself"
            if text != where and text not in others:
                others.append(text)
        if others:
            shown = others[:MORE_MEMBERS]
            rest = len(others) - len(shown)
            print("  also differ: " + "; ".join(shown) + (f"; and {rest} more" if rest else ""))
        # The program: the file itself, or the deepest file of the chain that
        # is a path in the package (not a section of a program).
        first_file, second_file = os.path.join(first, name), os.path.join(second, name)
        files = [n for n in chain if "/" in n]
        if os.path.isfile(first_file) and os.path.isfile(second_file):
            if files:
                explain_program(first_file, second_file, files[-1], files[-1])
            else:
                explain_program(first_file, second_file, None, "it")
        for comment in comments:
            print(f"  diffoscope: {comment}")
        lines = diff.splitlines()
        if lines:
            print(f"  diffoscope's comparison ({'; '.join(below) or name}), "
                  f"{min(len(lines), EXCERPT_LINES)} of {len(lines)} lines:")
            for line in lines[:EXCERPT_LINES]:
                print("    " + line[:160])


if __name__ == "__main__":
    main()
