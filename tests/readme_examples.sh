#!/usr/bin/env bash
# Runs every command the README shows with its output and compares what it
# prints with what the README says it prints, so that a changed message
# changes the README too.
#
# An example is a fenced block whose lines start with "$ " (a command) or
# hold what the commands before them print, standard output and standard
# error together. Each block runs in a folder of its own holding the files of
# tests/readme/ and the examples folder, with the build's tarvexnet-cli first
# on the PATH. A line just before the block's fence may say
#   <!-- example setup: COMMANDS -->   shell commands run before the block's
#                                      own, in the same shell (a ulimit, say)
#   <!-- example not run: WHY -->      the block is left out, for the reason
# Usage: readme_examples.sh README BUILD_DIR SOURCE_DIR
set -uo pipefail
readme=$1
build=$(cd "$2" && pwd -P)
source_dir=$(cd "$3" && pwd -P)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
examples=0

# Splits the README into files per block: N.sh the commands, N.expected what
# they print, N.setup the setup line, N.where the block's line in the README.
mkdir -p "$scratch/blocks"
awk -v dir="$scratch/blocks" '
  function mark(k) { return "@@end of command " k "@@\n" }
  function flush() {
    if (cmds) {
      want = want out mark(cmds)
      printf "%s", body > (dir "/" n ".sh"); close(dir "/" n ".sh")
      printf "%s", want > (dir "/" n ".expected"); close(dir "/" n ".expected")
      printf "%s\n", setup > (dir "/" n ".setup"); close(dir "/" n ".setup")
      printf "%d\n", start > (dir "/" n ".where"); close(dir "/" n ".where")
    }
  }
  /^ *```/ {
    if (!inside) {
      inside = 1; n++; start = NR; body = ""; want = ""; out = ""; cmds = 0
      indent = match($0, /[^ ]/) - 1
      setup = pending_setup; skipped = pending_skip
      pending_setup = ""; pending_skip = 0
    } else {
      inside = 0
      if (!skipped) flush()
    }
    next
  }
  !inside && /<!-- example setup: .* -->/ {
    s = $0; sub(/.*<!-- example setup: /, "", s); sub(/ -->.*/, "", s); pending_setup = s; next
  }
  !inside && /<!-- example not run: .* -->/ { pending_skip = 1; next }
  !inside && NF { pending_setup = ""; pending_skip = 0 }
  inside {
    line = substr($0, indent + 1)
    if (line ~ /^\$ /) {
      # Each command is followed by a marker, so a command that prints too
      # much or too little is told apart from the next one.
      if (cmds) want = want out mark(cmds)
      out = ""
      cmds++
      body = body substr(line, 3) "\n" "{ status=$?; printf \"\\n%s\" \"" mark(cmds) "\"; (exit $status); }\n"
    } else if (cmds) {
      out = out line "\n"
    }
  }
' "$readme"

for script in "$scratch"/blocks/*.sh; do
  base=${script%.sh}
  where=$(cat "$base.where")
  work="$scratch/run-$(basename "$base")"
  mkdir -p "$work"
  cp -L "$source_dir"/tests/readme/* "$work"/
  cp -r "$source_dir/examples" "$work/examples"
  examples=$((examples + 1))
  # Each marker starts on a line of its own; the empty line this leaves after
  # a command whose output ends in a line break goes again, and so do the CRs
  # of the netlist's line ends, which a README cannot show.
  got=$(cd "$work" && env -i "HOME=$work" "PATH=$build:/usr/bin:/bin" "LC_ALL=C.UTF-8" \
          bash -c "$(cat "$base.setup")"$'\n'"$(cat "$script")" 2>&1 |
        tr -d '\r' |
        awk '{ line[NR] = $0 }
             END { for (i = 1; i <= NR; i++)
                     if (line[i] != "" || i == NR || line[i + 1] !~ /^@@end of command [0-9]+@@$/) print line[i] }')
  if [ "$got" != "$(cat "$base.expected")" ]; then
    echo "FAIL: README.md:$where: the example prints otherwise:"
    diff <(cat "$base.expected") <(printf '%s\n' "$got") | sed 's/^/  /'
    failures=$((failures + 1))
  fi
done

[ $examples -gt 0 ] || { echo "FAIL: no examples found in $readme"; exit 1; }
[ $failures -eq 0 ] && echo "README examples: $examples blocks print what the README shows"
exit $((failures > 0))
