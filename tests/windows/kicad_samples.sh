#!/usr/bin/env bash
# Every KiCad sample (both forms) and any other design given, converted by
# the Windows program and by the Linux build: the same netlist bytes, exit
# status and messages. Each design is copied into a folder of its own first,
# so the messages name it the same way for both.
#   kicad_samples.sh SAMPLES_DIR LINUX_PROGRAM EMULATOR PROGRAM.exe [DESIGN...]
set -u
. "$(dirname "$0")/lib.sh"
samples=$1 linux=$2 emulator=$3 program=$4
shift 4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

designs=("$samples"/*.net "$samples"/*.xml "$@")
for design in "${designs[@]}"; do
  name=$(basename "$design")
  for side in linux windows; do
    mkdir -p "$scratch/$side"
    rm -f "$scratch/$side"/*
    cp "$design" "$scratch/$side/$name"
  done
  (cd "$scratch/linux" && "$linux" "$name" -o out.net >stdout 2>stderr; echo $? >status)
  (cd "$scratch/windows" && "$emulator" "$program" "$name" -o out.net >stdout 2>stderr; echo $? >status)
  ok=1
  for f in out.net stdout stderr status; do
    same_bytes "$name $f" "$scratch/linux/$f" "$scratch/windows/$f" || ok=0
  done
  [ "$(cat "$scratch/linux/status")" -le 1 ] || { echo "$name: the Linux run failed"; ok=0; }
  if [ $ok -eq 1 ]; then pass; else fail "$name"; fi
done
finish
