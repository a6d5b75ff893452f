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
  # Words as the Linux harness splits them: blanks part them, double quotes
  # keep a word with a blank whole.
  words=()
  [ -f "$dir/args" ] && mapfile -t words < <(xargs printf '%s\n' <"$dir/args")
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
  [ -f "$net" ] || printf '(no netlist written)' >"$net"
  [ -f "$log" ] || printf '(no log written)' >"$log"
  # The notices after the log's end line name the case's files as they were
  # given; the expected log names them without their folder.
  folder=${design%design.json}
  text=$(cat "$log"; echo x)
  text=${text%x}
  printf '%s' "${text//"$folder"/}" >"$log"
  same_bytes "$name netlist" "$dir/expected.net" "$net" || ok=0
  same_bytes "$name log" "$dir/expected.log" "$log" || ok=0
  # Standard error: the session log as it is written, then the tool's own
  # messages; the library's notices on the case's files (which the log file
  # has after its end line) come in between, and are left out of both.
  notices='^(design\.json|project\.kicad_pro)(:[0-9]+:[0-9]+)?: '
  cat "$dir/expected.log" "$dir/expected.err" 2>/dev/null | grep -v -E -- "$notices" >"$scratch/expected.stderr"
  text=$(cat "$scratch/stderr"; echo x)
  text=${text%x}
  printf '%s' "${text//"$folder"/}" | grep -v -E -- "$notices" >"$scratch/stderr.run"
  same_bytes "$name standard error" "$scratch/expected.stderr" "$scratch/stderr.run" || ok=0
  if [ $ok -eq 1 ]; then pass; else fail "$name"; fi
done
finish
