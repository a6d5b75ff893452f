#!/usr/bin/env bash
# The zip as a user gets it: it holds the program, its DLL, the README and
# the licence; unpacked, the program converts the demo, every KiCad sample
# and a design whose name has blanks and non-ASCII letters to the Linux
# build's bytes.
#   zip.sh ZIP SOURCE_DIR LINUX_PROGRAM EMULATOR
set -u
. "$(dirname "$0")/lib.sh"
zip=$1 source=$2 linux=$3 emulator=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unzip -q "$zip" -d "$scratch" || { echo "cannot unpack $zip"; exit 1; }
folder="$scratch/$(basename "$zip" .zip)"
listed=$(cd "$folder" && ls | LC_ALL=C sort | tr '\n' ' ')
if [ "$listed" = "LICENSE.txt README.md tarvexnet-cli.exe tarvexnet.exe zorvik.dll " ]; then
  pass
else
  fail "the zip holds: $listed"
fi
cp "$source/examples/demo.json" "$scratch/demo.json"
cp "$source/examples/demo.json" "$scratch/désign 设计.json"
bash "$(dirname "$0")/kicad_samples.sh" "$source/tests/data/kicad" "$linux" "$emulator" "$folder/tarvexnet-cli.exe" \
  "$scratch/demo.json" "$scratch/désign 设计.json" || fail "the unpacked program"
[ $failed -eq 0 ] && pass
finish
