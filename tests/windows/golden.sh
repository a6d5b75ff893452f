#!/usr/bin/env bash
# The golden cases through the Windows program: the same netlist, session
# log and messages, byte for byte, as the Linux build writes. Every other
# case names its files the Windows way (Z:\...\design.json).
#   golden.sh GOLDEN_DIR EMULATOR PROGRAM.exe
set -u
. "$(dirname "$0")/lib.sh"
golden=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

i=0
for dir in "$golden"/*/; do
  name=$(basename "$dir")
  i=$((i + 1))
  rm -f "$scratch"/*
  net="$scratch/out.net"
  log="$scratch/session.log"
  read -r -a words < <(cat "$dir/args" 2>/dev/null; echo)
  args=()
  for w in "${words[@]}"; do
    [[ $w == @* ]] && w="$dir${w#@}"
    args+=("$w")
  done
  design="${dir}design.json"
  if [ $((i % 2)) -eq 0 ]; then
    for k in "${!args[@]}"; do [[ ${args[$k]} == /* ]] && args[$k]=$(winpath "${args[$k]}"); done
    design=$(winpath "$design") net_arg=$(winpath "$net") log_arg=$(winpath "$log")
  else
    net_arg=$net log_arg=$log
  fi
  "$@" "${args[@]}" "$design" -o "$net_arg" --log "$log_arg" >"$scratch/stdout" 2>"$scratch/stderr"
  ok=1
  [ -f "$net" ] || echo "(no netlist written)" >"$net"
  [ -f "$log" ] || echo "(no log written)" >"$log"
  same_bytes "$name netlist" "$dir/expected.net" "$net" || ok=0
  same_bytes "$name log" "$dir/expected.log" "$log" || ok=0
  # Standard error: the session log as it is written, then the tool's own
  # messages; between them the library's notices on the design, which name
  # it as it was given. A notice the log file also gets (which design
  # variants there are) is in the log without the name, on standard error
  # with it only.
  awk -v prefix="$design: " 'index($0, prefix) == 1 { print substr($0, length(prefix) + 1) }' \
    "$scratch/stderr" >"$scratch/named"
  { grep -v -x -F -f "$scratch/named" "$dir/expected.log"; cat "$dir/expected.err" 2>/dev/null; } >"$scratch/expected.stderr"
  grep -v -F -- "$design: " "$scratch/stderr" >"$scratch/stderr.run"
  same_bytes "$name standard error" "$scratch/expected.stderr" "$scratch/stderr.run" || ok=0
  if [ $ok -eq 1 ]; then pass; else fail "$name"; fi
done
finish
