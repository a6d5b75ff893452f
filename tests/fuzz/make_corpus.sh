#!/usr/bin/env bash
# Builds the fuzzer's seed corpus from the golden cases, the examples and the
# KiCad netlists of tests/data/kicad: each
# design behind one byte of switches (all on, article from Part Number).
set -euo pipefail
out=$1
mkdir -p "$out"
root=$(cd "$(dirname "$0")/../.." && pwd)
samples="$root/tests/data/kicad"
for f in "$root"/tests/golden/*/design.json "$root"/examples/*.json "$root"/tests/fuzz/crashes/*.json \
         "$samples"/*.net "$samples"/*.xml; do
  [ -f "$f" ] || continue
  name=$(basename "$(dirname "$f")")-$(basename "$f")
  { printf '\077'; cat "$f"; } > "$out/$name"
done
