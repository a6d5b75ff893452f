#!/usr/bin/env bash
# Builds each fuzzer's seeds in OUT/<fuzzer>/ from the golden cases, the
# examples and the KiCad files of tests/data/kicad.
#   design:       each design behind one byte of switches (all on, article
#                 from Part Number); the KiCad ones, and tests/fuzz/seeds/*.net,
#                 once more with the trailer of other choices
#                 (--part-number-field, --project-rules, standard error closed)
#   xml_readers:  the KiCad XML netlists
#   project:      each KiCad project file behind one byte (rules on), with
#                 tests/fuzz/seeds/, which uses every kind of class rule
#   netlist_diff: each golden netlist with itself, and with the next one
#   json_windows: the JSON designs, behind a byte that sets the window size
set -euo pipefail
out=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
samples="$root/tests/data/kicad"
mkdir -p "$out/design" "$out/xml_readers" "$out/project" "$out/netlist_diff" "$out/json_windows"
seed() { printf '%s' "$(basename "$(dirname "$1")")-$(basename "$1")"; }

for f in "$root"/tests/golden/*/design.json "$root"/examples/*.json "$root"/tests/fuzz/crashes/*.json \
         "$samples"/*.net "$samples"/*.xml; do
  [ -f "$f" ] || continue
  { printf '\077'; cat "$f"; } > "$out/design/$(seed "$f")"
done
# The KiCad netlists again, behind the trailer of other choices (a NUL and
# the byte): part-number fields, --project-rules, and standard error closed.
for f in "$samples"/*.net "$samples"/*.xml "$root"/tests/fuzz/seeds/*.net "$root"/tests/fuzz/seeds/*.xml; do
  [ -f "$f" ] || continue
  { printf '\077'; cat "$f"; printf '\000\033'; } > "$out/design/choices-$(seed "$f")"
done

n=0
for f in "$root"/tests/golden/*/design.json "$root"/examples/*.json; do
  [ -f "$f" ] && head -c 1 "$f" | grep -q '{' || continue
  { printf "\\$(printf '%03o' $((n % 64)))"; cat "$f"; } > "$out/json_windows/$(seed "$f")"
  n=$((n + 1))
done

cp "$root"/tests/golden/kicad-xml/design.json "$out/xml_readers/golden.xml"
cp "$samples"/*.xml "$out/xml_readers/"

for f in "$root"/tests/golden/*/*.kicad_pro "$samples"/*.kicad_pro "$root"/tests/fuzz/seeds/*.kicad_pro; do
  [ -f "$f" ] || continue
  { printf '\001'; cat "$f"; } > "$out/project/$(seed "$f")"
  { printf '\005'; cat "$f"; } > "$out/project/found-$(seed "$f")"
done

# What the fuzzers found once, as they found it (switch byte and all).
for f in "$root"/tests/fuzz/crashes/*.bin; do
  [ -f "$f" ] || continue
  fuzzer=$(basename "$f"); fuzzer=${fuzzer%%-*}
  [ -d "$out/$fuzzer" ] && cp "$f" "$out/$fuzzer/"
done

previous=""
for f in "$root"/tests/golden/*/expected.net; do
  name=$(seed "$f")
  cat "$f" "$f" > "$out/netlist_diff/$name"
  [ -n "$previous" ] && cat "$previous" "$f" > "$out/netlist_diff/next-$name"
  previous=$f
done
