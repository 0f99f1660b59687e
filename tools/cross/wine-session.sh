# shellcheck shell=bash
# The Wine session of a Windows stage, sourced by the scripts that run
# Windows programs (tools/cross/windows.sh, tests/package/check_windows_msi.sh):
#
#   start_wine ARCH LOADER   a fresh prefix of the kind ARCH (win64 with
#                            /usr/lib/wine/wine64, win32 with
#                            /usr/lib/wine/wine), its Wine server and the
#                            prefix's services started; sets $wine (the
#                            command that starts a program there,
#                            tools/cross/wine-run.sh) and $wine_home (the
#                            session's folder)
#   restart_wine_server      the server stopped and started again on the same
#                            prefix: a changed system environment (PATH)
#                            reaches the processes started after it, as on
#                            Windows after the next log-on
#   stop_wine                the server stopped, the session's folder removed
#
# A session has a temporary folder of its own (Wine keeps its server socket
# there), no display, no debug output, and no offer to install Mono or Gecko;
# nor does it write menu entries for the user's desktop (winemenubuilder).
# Every program is started through tools/cross/wine-run.sh ($wine), which
# starts it with the session's loader (WINELOADER) in an address-space
# layout that every start of Wine can use: with 32-bit Wine installed,
# Debian's /usr/bin/wine prefers the 32-bit loader even for 64-bit
# programs. The Wine server (the 64-bit one for both kinds)
# is started first, persistent and with its output going nowhere: started
# by a run, it would inherit that run's pipes and keep them open for seconds
# after the program has ended. The prefix's services are started the same
# way before any test, so that none of them is started by a run and writes
# into its standard error.

wine_home=${wine_home:-}
wine=${wine:-}
wine_run=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-run.sh
wine_tmp=${wine_tmp:-${TMPDIR:-/tmp}}  # where a session's folder goes (TMPDIR is then its own)
export WINESERVER=/usr/lib/wine/wineserver64

stop_wine() {
  [ -n "$wine_home" ] || return 0
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
  rm -rf "$wine_home"
  wine_home=
}

# The server and the services, on the prefix as it is.
wine_services() {
  "$WINESERVER" -p </dev/null >/dev/null 2>&1
  "$wine" wineboot </dev/null >/dev/null 2>&1
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1
}

start_wine() {
  stop_wine
  wine_home=$(mktemp -d "$wine_tmp/sphere-wine.XXXXXX")
  mkdir "$wine_home/tmp" "$wine_home/prefix"
  export WINEPREFIX=$wine_home/prefix TMPDIR=$wine_home/tmp WINEARCH=$1 WINELOADER=$2
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
  unset DISPLAY WAYLAND_DISPLAY
  wine=$wine_run
  # What starts the session's programs turns the host's address
  # randomisation off for them (tools/cross/wine-run.sh): shown by a program
  # that prints its own personality, whose ADDR_NO_RANDOMIZE is 0x0040000.
  local personality
  personality=$(WINELOADER="$(command -v cat)" "$wine" /proc/self/personality)
  if ! ((0x$personality & 0x0040000)); then
    echo "wine-session: $wine starts programs with the host's address randomisation" \
      "(personality $personality)" >&2
    return 1
  fi
  local started
  started=$(date +%s)
  "$WINESERVER" -p </dev/null >/dev/null 2>&1
  "$wine" wineboot --init </dev/null >/dev/null 2>&1
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1
  echo "Wine prefix ($1) ready in $(($(date +%s) - started)) s"
}

restart_wine_server() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  "$WINESERVER" -w >/dev/null 2>&1 || true
  wine_services
}
