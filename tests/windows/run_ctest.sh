#!/usr/bin/env bash
# The Windows suite: CTest in the Windows build folder, under one wine
# server that stays up for the whole run (each program then starts in
# milliseconds instead of seconds), in a wine prefix of the build's own.
#   run_ctest.sh WINDOWS_BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine 10 (Debian 13) says on the standard error of the first program that
# it starts when there is no XDG_RUNTIME_DIR, as in a root or a CI job
# without a login session: a folder of the build's own stands in for it.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
  export XDG_RUNTIME_DIR="$build/wine-runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
fi
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "run_ctest: making the wine prefix $WINEPREFIX"
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
  # Its server ends a few seconds later; ours is started after it.
  "$wineserver" -w
fi
# A server of this prefix already running (another run's) serves as well.
"$wineserver" -p || echo "run_ctest: a wine server of this prefix is running already"
trap '"$wineserver" -k 2>/dev/null || true' EXIT
cd "$build"
# A build that registered no test has not tested anything.
ctest --output-on-failure --no-tests=error
