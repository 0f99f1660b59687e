#!/usr/bin/env bash
# wine-run.sh PROGRAM [ARGUMENT...]: starts a Windows program (or one of
# Wine's own: msiexec, reg, cmd, uninstaller, winedbg...) under the loader of
# the Wine session (WINELOADER, set by tools/cross/wine-session.sh), with its
# standard handles, environment and exit code as they are. Every Windows
# program that the tests start goes through here: the session's scripts
# (as $wine) and the end-to-end suite (as SPHERE_RUNNER).
#
# The loader runs with the host's address-space randomisation turned off
# for it (setarch -R, the personality ADDR_NO_RANDOMIZE), and so do the
# processes it starts. Debian's 64-bit loader has no preloader: it is a
# plain executable at 0x7d000000 whose heap (brk) the kernel places at a
# random offset of up to 1 GiB above it. Wine needs the page at 0x7ffe0000
# for the shared user data of every process; where the heap has been
# placed over it, a start fails before the program runs (exit code 1,
# nothing written; with Wine's messages on, "failed to map the shared user
# data: c0000018"), about once in 10,000 starts. Without the randomisation
# the heap begins right after the loader, far below that page, every time.
set -euo pipefail

[ -n "${WINELOADER:-}" ] || {
  echo "wine-run: no Wine session (WINELOADER is not set)" >&2
  exit 125
}
exec setarch -R "$WINELOADER" "$@"
