#!/usr/bin/env bash
# A KiCad project given as the design on Windows: the tool runs the program
# --kicad-cli names (a stand-in here) with its arguments whole, blanks and
# all, reads the netlist it writes from a private folder in TMP that it then
# removes, and writes what the Linux build writes from the same netlist;
# a failing program's status and output are reported, the old netlist kept;
# a batch file is refused, since cmd.exe would read its arguments.
#   kicad_cli.sh KICAD_DATA LINUX_CLI EMULATOR FAKE_KICAD_CLI.exe PROGRAM.exe
set -u
. "$(dirname "$0")/lib.sh"
data=$1 linux=$2 emulator=$3 fake=$4 program=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/my boards" "$scratch/tmp"
cp "$data/kicad-demos9__video.xml" "$scratch/exported.xml"
cp "$data/kicad-demos9__video.kicad_pro" "$scratch/my boards/amp.v2.kicad_pro"
printf '(kicad_sch (version 20250114) (generator "eeschema"))\n' >"$scratch/my boards/amp.v2.kicad_sch"
cp "$fake" "$scratch/fake kicad-cli.exe"
"$linux" -o "$scratch/expected.tnl" --rules "$scratch/my boards/amp.v2.kicad_pro" "$scratch/exported.xml" 2>/dev/null
export TMP TEMP
TMP=$(winpath "$scratch/tmp")
TEMP=$TMP
cli=$(winpath "$scratch/fake kicad-cli.exe")
schematic=$(winpath "$scratch/my boards/amp.v2.kicad_sch")
left_nothing() { [ -z "$(ls -A "$scratch/tmp")" ] || { echo "$1: left $(ls -A "$scratch/tmp") in TMP"; return 1; }; }

for design in amp.v2.kicad_sch amp.v2.kicad_pro; do
  rm -f "$scratch/out.tnl"
  FAKE_NETLIST=$(winpath "$scratch/exported.xml") "$emulator" "$program" -o "$(winpath "$scratch/out.tnl")" \
    --kicad-cli "$cli" "$(winpath "$scratch/my boards/$design")" >/dev/null 2>"$scratch/err"
  status=$?
  if [ $status -eq 0 ] && same_bytes "$design" "$scratch/expected.tnl" "$scratch/out.tnl" && left_nothing "$design"; then
    pass
  else
    fail "$design (exit $status)"
    cat "$scratch/err"
  fi
done

printf 'old\r\n' >"$scratch/out.tnl"
FAKE_EXIT=3 "$emulator" "$program" -o "$(winpath "$scratch/out.tnl")" --kicad-cli "$cli" "$schematic" >/dev/null 2>"$scratch/err"
status=$?
tr -d '\r' <"$scratch/err" >"$scratch/err.txt"
if [ $status -eq 2 ] && [ "$(tr -d '\r' <"$scratch/out.tnl")" = old ] &&
   grep -qxF "$schematic: $cli sch export netlist failed with exit status 3; no netlist is written" "$scratch/err.txt" &&
   grep -qxF "kicad-cli: [$schematic]" "$scratch/err.txt" &&
   grep -qxF "kicad-cli: Failed to load schematic" "$scratch/err.txt" && left_nothing failing; then
  pass
else
  fail "a failing kicad-cli (exit $status)"
  cat "$scratch/err.txt"
fi

printf '@echo off\r\n' >"$scratch/kicad-cli.bat"
"$emulator" "$program" -o "$(winpath "$scratch/out.tnl")" --kicad-cli "$(winpath "$scratch/kicad-cli.bat")" "$schematic" \
  >/dev/null 2>"$scratch/err"
status=$?
if [ $status -eq 2 ] && grep -q "a batch file is run by cmd.exe" "$scratch/err" && left_nothing batch; then
  pass
else
  fail "a batch file as kicad-cli (exit $status)"
  cat "$scratch/err"
fi
finish
