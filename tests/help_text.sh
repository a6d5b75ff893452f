#!/usr/bin/env bash
# Holds what names the tool's options to what the tool reads: `--help` and
# `diff --help` are made from the option tables, and the README's option
# block, the manual page and the bash completion must name what they name.
#   - the README's block after "as `tarvexnet-cli --help` lists them" is
#     those lines of `tarvexnet-cli --help`, byte for byte;
#   - the manual page's OPTIONS and its diff section, and the completion's
#     word lists, name the options the help names, no more and no fewer.
# Usage: help_text.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
tool=$1/tarvexnet-cli
source_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

fail() {
  echo "$1"
  status=1
}

"$tool" --help >"$scratch/help" || fail "tarvexnet-cli --help failed"
"$tool" diff --help >"$scratch/diff-help" || fail "tarvexnet-cli diff --help failed"

# The option names of a text, one a line, sorted: words that start with one
# or two dashes and a letter, after a blank, a comma, a quote or a bracket.
names() {
  grep -oE '(^|[ ,;"[])--?[a-zA-Z][a-zA-Z-]*' | sed -E 's/^[ ,;"[]//' | sort -u
}

# Compares two lists of names, saying what each lacks.
same_names() {  # WHAT_A FILE_A WHAT_B FILE_B
  local missing extra
  missing=$(comm -23 "$2" "$4" | tr '\n' ' ')
  extra=$(comm -13 "$2" "$4" | tr '\n' ' ')
  [ -n "$missing" ] && fail "$3 lacks what $1 names: $missing"
  [ -n "$extra" ] && fail "$3 names what $1 does not: $extra"
  return 0
}

# The README's block: the fenced lines after the line that says it is the help.
awk '
  /as `tarvexnet-cli --help` lists them/ { seen = 1; next }
  seen && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }
' "$source_dir/README.md" >"$scratch/readme-block"
if [ ! -s "$scratch/readme-block" ]; then
  fail "README.md: no block after \"as \`tarvexnet-cli --help\` lists them\""
else
  first=$(head -n 1 "$scratch/readme-block")
  start=$(grep -nxF -- "$first" "$scratch/help" | head -n 1 | cut -d: -f1)
  if [ -z "$start" ]; then
    fail "README.md: the option block's first line is not a line of --help: $first"
  else
    tail -n "+$start" "$scratch/help" | head -n "$(wc -l <"$scratch/readme-block")" >"$scratch/help-part"
    if ! diff -u --label README.md --label 'tarvexnet-cli --help' "$scratch/readme-block" "$scratch/help-part"; then
      fail "README.md: the option block differs from --help (above)"
    fi
  fi
fi

# The options' column of the help: what comes before the first two blanks.
option_column() {
  sed -E 's/^  //; s/  .*//'
}
sed -n '/^tarvexnet-cli \[OPTIONS\] DESIGN$/,/^tarvexnet-cli diff /p' "$scratch/help" | sed '1d;$d' |
  option_column | names >"$scratch/run"
sed -n '/^tarvexnet-cli diff \[OPTIONS\]/,/^$/p' "$scratch/diff-help" | sed '1d' | sed '/run switches, for a design/,$d' |
  option_column | names >"$scratch/diff-own"
sed -n '/run switches, for a design:/,/^  -h/p' "$scratch/diff-help" | sed 's/.*for a design://' |
  names >"$scratch/diff-switches"
# -h, --help and --version end both lists; the run's names them too.
grep -vxE -- '-h|--help|--version' "$scratch/diff-switches" >"$scratch/diff-run"
cat "$scratch/diff-own" "$scratch/diff-switches" | sort -u >"$scratch/diff-all"
grep -vxE -- '-h|--help|--version' "$scratch/diff-own" >"$scratch/diff-own-only"
[ -s "$scratch/run" ] || fail "tarvexnet-cli --help names no option"
[ -s "$scratch/diff-own-only" ] || fail "tarvexnet-cli diff --help names no option of its own"
# Every run switch diff takes is an option of the run.
comm -23 "$scratch/diff-run" "$scratch/run" >"$scratch/stray"
[ -s "$scratch/stray" ] && fail "diff --help names run switches the run does not have: $(tr '\n' ' ' <"$scratch/stray")"

# The manual page: the names on the line after each .TP, in OPTIONS and in
# the diff section.
man=$source_dir/packaging/tarvexnet-cli.1.in
tagged() {  # FROM_SECTION TO_SECTION
  awk -v from="$1" -v to="$2" '
    $0 == ".SH " from { inside = 1; next }
    $0 == ".SH " to { inside = 0 }
    inside && tag { print; tag = 0; next }
    inside && $0 == ".TP" { tag = 1 }
  ' "$man" | sed 's/\\-/-/g' | names
}
tagged OPTIONS '"COMPARING NETLISTS"' >"$scratch/man-run"
tagged '"COMPARING NETLISTS"' '"EXIT STATUS"' >"$scratch/man-diff"
same_names "tarvexnet-cli --help" "$scratch/run" "the manual page's OPTIONS" "$scratch/man-run"
same_names "tarvexnet-cli diff --help" "$scratch/diff-own-only" "the manual page's diff section" "$scratch/man-diff"

# The bash completion: the run's word list, and diff's.
completion=$source_dir/packaging/tarvexnet-cli.bash-completion
awk '/run_options=\x27/ { inside = 1 } inside { print } inside && /\x27$/ { exit }' "$completion" |
  sed "s/.*run_options='//; s/'\$//" | tr ' ' '\n' | names >"$scratch/completion-run"
awk '/compgen -W \x27--ignore-header/ { inside = 1 } inside { print } inside && /\x27 -- / { exit }' "$completion" |
  sed "s/.*compgen -W '//; s/' -- .*//" | tr ' ' '\n' | names >"$scratch/completion-diff"
same_names "tarvexnet-cli --help" "$scratch/run" "the completion's run options" "$scratch/completion-run"
same_names "tarvexnet-cli diff --help" "$scratch/diff-all" "the completion's diff options" "$scratch/completion-diff"

[ $status -eq 0 ] && echo "help text: $(wc -l <"$scratch/run") run options and $(wc -l <"$scratch/diff-all") diff options, named alike in --help, the README, the manual page and the completion"
exit $status
