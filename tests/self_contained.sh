#!/usr/bin/env bash
# Fails when a file of the repository reaches outside the clone for something
# the build, the tests, the fuzzer or the benchmark read: a clone on its own,
# anywhere, has to pass the suite.
set -uo pipefail
cd "${1:-.}"
# The folder beside the clone that only the developers' machines have; the
# pattern is put together so that this file does not name it itself.
beside='\.\./'"shar"'ed'
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  found=$(git grep -n -I -E "$beside")
else
  found=$(grep -r -n -I -E "$beside" --exclude-dir='build*' --exclude-dir=.git .)
fi
if [ -n "$found" ]; then
  echo "these files read from a folder outside the repository:"
  echo "$found"
  exit 1
fi
echo "nothing refers to a folder outside the repository"
