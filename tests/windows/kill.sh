#!/usr/bin/env bash
# A run ended by TerminateProcess (what taskkill /F does) while it writes a
# large netlist over an existing one: the old netlist stays byte for byte and
# no temporary file is left, at several points of the writing; a whole run
# afterwards replaces it.
#   kill.sh GEN_DESIGN EMULATOR TERMINATE_RUN.exe PROGRAM.exe
set -u
. "$(dirname "$0")/lib.sh"
gen=$1 emulator=$2 terminate=$3 program=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$gen" 200000 1 "$scratch/big.json" >/dev/null || { echo "cannot make the design"; exit 1; }
old=$'old netlist\r\n'
printf '%s' "$old" >"$scratch/old.net"

killed=0
for at in 0 65536 4000000 20000000; do
  printf '%s' "$old" >"$scratch/out.net"
  "$emulator" "$terminate" "$(winpath "$scratch")" "$at" "$program" \
    "$(winpath "$scratch/big.json")" -o "$(winpath "$scratch/out.net")" >/dev/null 2>&1
  status=$?
  # The system deletes the file as it closes the ended process's handles:
  # given a moment, never a second run.
  for _ in $(seq 50); do
    left=$(cd "$scratch" && ls | grep -c incomplete-netlist)
    [ "$left" -eq 0 ] && break
    sleep 0.1
  done
  if [ $status -eq 3 ]; then
    echo "the run ended before its temporary reached $at bytes"
    continue
  fi
  killed=$((killed + 1))
  if [ $status -ne 0 ]; then
    fail "terminated at $at bytes: helper status $status"
  elif ! cmp -s "$scratch/old.net" "$scratch/out.net"; then
    fail "terminated at $at bytes: the old netlist changed"
  elif [ "$left" -ne 0 ]; then
    fail "terminated at $at bytes: $left temporary file(s) left"
  else
    pass
  fi
  rm -f "$scratch"/*.incomplete-netlist-*
done
[ $killed -ge 2 ] || fail "only $killed of the runs were ended while writing"

# Ctrl+C: wine hands a SIGINT to the program as a console event. The run
# ends, the temporary goes and the old netlist stays. (The exit status wine
# reports then is not what a Windows console gives, so it is not checked.)
printf '%s' "$old" >"$scratch/out.net"
"$emulator" "$program" "$(winpath "$scratch/big.json")" -o "$(winpath "$scratch/out.net")" >/dev/null 2>&1 &
run=$!
for _ in $(seq 100); do
  (cd "$scratch" && ls | grep -q incomplete-netlist) && break
  sleep 0.05
done
program_pid=$(pgrep -n -f "$(basename "$program")") || program_pid=""
if [ -z "$program_pid" ] || ! (cd "$scratch" && ls | grep -q incomplete-netlist); then
  echo "the run ended before Ctrl+C could reach it"
else
  kill -INT "$program_pid"
  wait "$run"
  for _ in $(seq 50); do
    [ "$(cd "$scratch" && ls | grep -c incomplete-netlist)" -eq 0 ] && break
    sleep 0.1
  done
  if ! cmp -s "$scratch/old.net" "$scratch/out.net"; then
    fail "Ctrl+C: the old netlist changed"
  elif [ "$(cd "$scratch" && ls | grep -c incomplete-netlist)" -ne 0 ]; then
    fail "Ctrl+C: a temporary file was left"
  else
    pass
  fi
fi

# The run completes afterwards, over the same old netlist.
printf '%s' "$old" >"$scratch/out.net"
if "$emulator" "$program" "$scratch/big.json" -o "$scratch/out.net" >/dev/null 2>&1 &&
   [ "$(head -c 11 "$scratch/out.net")" = "|BENCH BOAR" ] &&
   [ "$(cd "$scratch" && ls | grep -c incomplete-netlist)" -eq 0 ]; then
  pass
else
  fail "a whole run after the killed ones"
fi
finish
