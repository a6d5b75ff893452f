# Shared by the Windows suite's scripts: running the Windows program under
# the emulator (wine) and naming files as a Windows user would.
#   WIN_RUN: the emulator, then the program (from CTest)
set -u

# /work/x/y as Windows under wine names it: Z:\work\x\y.
winpath() {
  local p=$1
  case $p in
    /*) p="Z:$p" ;;
  esac
  printf '%s' "${p//\//\\}"
}

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() {
  failed=$((failed + 1))
  echo "FAIL: $*"
}
# The closing line; the status of the whole script.
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# Compares a file's bytes with the expected ones; says where they differ.
same_bytes() {
  local what=$1 expected=$2 got=$3
  if cmp -s "$expected" "$got"; then
    return 0
  fi
  echo "--- $what: expected $expected, got $got"
  cmp "$expected" "$got" 2>&1 | head -3
  return 1
}
