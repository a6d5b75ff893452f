#!/usr/bin/env bash
# A netlist that another program holds open cannot be replaced on Windows:
# the run says so and fails, the old netlist stays byte for byte, and no
# temporary file is left. Held with no sharing, the file is refused before
# anything is written; shared for writing but not for renaming, the finished
# netlist cannot be moved over it.
#   held_open.sh DESIGN EMULATOR HOLD_OPEN.exe PROGRAM.exe
set -u
. "$(dirname "$0")/lib.sh"
design=$1 emulator=$2 hold=$3 program=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$design" "$scratch/design.json"
printf 'old netlist\r\n' >"$scratch/old.net"
cp "$scratch/old.net" "$scratch/kept.net"

check() {
  local name=$1 share=$2 message=$3
  (cd "$scratch" && "$emulator" "$hold" "$share" old.net "$program" design.json -o old.net >/dev/null 2>err)
  local status=$?
  local ok=1
  [ $status -eq 2 ] || { echo "$name: exit $status, not 2"; ok=0; }
  grep -qxF "$message" "$scratch/err" || { echo "$name: no line '$message' in:"; cat "$scratch/err"; ok=0; }
  cmp -s "$scratch/kept.net" "$scratch/old.net" || { echo "$name: the old netlist changed"; ok=0; }
  [ "$(cd "$scratch" && ls | grep -c incomplete-netlist)" -eq 0 ] || { echo "$name: a temporary file is left"; ok=0; }
  if [ $ok -eq 1 ]; then pass; else fail "$name"; fi
}

check not-shared none "old.net: cannot write the netlist file: Permission denied"
check not-shared-for-renaming no-delete "old.net: cannot replace the netlist file: Permission denied"
finish
