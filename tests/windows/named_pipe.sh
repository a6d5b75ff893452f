#!/usr/bin/env bash
# A named pipe as the output (\\.\pipe\NAME, another program's server) is
# written straight through, as a FIFO is on Linux: the server receives the
# Linux build's netlist bytes, and nothing is left beside anything.
#   named_pipe.sh DESIGN LINUX_PROGRAM EMULATOR PIPE_SERVER.exe PROGRAM.exe
set -u
. "$(dirname "$0")/lib.sh"
design=$1 linux=$2 emulator=$3 server=$4 program=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$linux" "$design" -o "$scratch/linux.net" 2>/dev/null
name="tarvexnet-test-$$"
"$emulator" "$server" "$name" "$(winpath "$scratch/received.net")" >"$scratch/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 300); do
  grep -q ready "$scratch/server.out" 2>/dev/null && break
  sleep 0.1
done
if ! grep -q ready "$scratch/server.out"; then
  kill "$server_pid" 2>/dev/null
  fail "the pipe server did not start"
  finish
  exit
fi
"$emulator" "$program" "$(winpath "$design")" -o "\\\\.\\pipe\\$name" >"$scratch/stdout" 2>"$scratch/stderr"
status=$?
wait "$server_pid"
server_status=$?
if [ $status -eq 0 ] && [ $server_status -eq 0 ] && same_bytes "netlist through the pipe" "$scratch/linux.net" "$scratch/received.net"; then
  pass
else
  fail "named pipe: exit $status, server $server_status"
  cat "$scratch/stderr"
fi

# A pipe that no server offers: the run fails, as for a missing folder.
"$emulator" "$program" "$(winpath "$design")" -o '\\.\pipe\tarvexnet-nobody' >/dev/null 2>"$scratch/stderr"
status=$?
if [ $status -eq 2 ] && [ ! -s "$scratch/stdout" ] && ! grep -q incomplete "$scratch/stderr"; then
  pass
else
  fail "a pipe no server offers: exit $status"
fi
cat "$scratch/stderr" | tail -1
finish
