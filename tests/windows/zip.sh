#!/usr/bin/env bash
# The zip as a user gets it: it holds the program, its DLL, the README for
# Windows, the licence and the third-party notices (CR LF, all three), and
# no path of the build machine; unpacked, the program converts the demo, every KiCad sample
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
if [ "$listed" = "LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt tarvexnet-cli.exe tarvexnet.exe zorvik.dll " ]; then
  pass
else
  fail "the zip holds: $listed"
fi
# The three texts are for Notepad: every line ends in CR LF. The README is
# Windows' own, the notices name every library built in with its licence.
for text in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  if [ -s "$folder/$text" ] && ! tr -d '\r' <"$folder/$text" | cmp -s - "$folder/$text" &&
     [ "$(grep -c $'\r$' "$folder/$text")" -eq "$(wc -l <"$folder/$text")" ]; then
    pass
  else
    fail "$text is missing, empty or not CR LF throughout"
  fi
done
grep -q 'chcp 65001' "$folder/README.txt" && grep -q 'From a schematic program' "$folder/README.txt" &&
  ! grep -q 'make demo' "$folder/README.txt" && pass || fail "README.txt is not the Windows user's"
for library in Abseil simdjson RE2 CLI11 'MinGW-w64 runtime' winpthreads 'GCC RUNTIME LIBRARY EXCEPTION'; do
  grep -q "^$library" "$folder/THIRD-PARTY-NOTICES.txt" && pass || fail "THIRD-PARTY-NOTICES.txt lacks $library"
done
grep -q 'Apache License' "$folder/THIRD-PARTY-NOTICES.txt" && grep -q 'Redistribution and use in source and binary' \
  "$folder/THIRD-PARTY-NOTICES.txt" && pass || fail "THIRD-PARTY-NOTICES.txt lacks the licence texts"
# No path of the machine that built them in the binaries: not the source
# folder, the build folder or the dependencies' sources.
build=$(cd "$(dirname "$zip")" && pwd)
for binary in "$folder"/*.exe "$folder"/*.dll; do
  for path in "$(cd "$source" && pwd)" "$build" "${HOME:-/root}"; do
    if grep -a -q -F "$path" "$binary"; then fail "$(basename "$binary") holds $path"; else pass; fi
  done
done
cp "$source/examples/demo.json" "$scratch/demo.json"
cp "$source/examples/demo.json" "$scratch/désign 设计.json"
bash "$(dirname "$0")/kicad_samples.sh" "$source/tests/data/kicad" "$linux" "$emulator" "$folder/tarvexnet-cli.exe" \
  "$scratch/demo.json" "$scratch/désign 设计.json" || fail "the unpacked program"
[ $failed -eq 0 ] && pass
finish
