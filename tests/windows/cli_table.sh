#!/usr/bin/env bash
# The command line on Windows against the Linux build: each row is run by
# both programs in a folder of its own, set up the same way, and must give
# the same exit status, the same standard output and standard error, and
# leave the same files with the same bytes (so: the old netlist kept where a
# run fails, and no temporary file left). Where Windows names a file
# differently (NUL for /dev/null, Z:\... paths, "\" between folders), the
# row gives each program its own words.
#   cli_table.sh DATA_DIR LINUX_PROGRAM EMULATOR PROGRAM.exe
set -u
. "$(dirname "$0")/lib.sh"
data=$(cd "$1" && pwd)
linux=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2
win=("$@")
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
demo=$data/examples/demo.json
sample=$data/tests/data/kicad/kicad-demos__complex_hierarchy.net

# The files every row starts with.
prepare() {
  mkdir -p "$1/sub"
  cp "$demo" "$1/design.json"
  printf 'old netlist\r\n\032kept\n' >"$1/old.net"
  cp "$sample" "$1/board.net"
}

# What a folder holds after a run: each file's name and a hash of its bytes.
listing() {
  (cd "$1" && find . -type f | LC_ALL=C sort | while read -r f; do printf '%s %s\n' "$(md5sum <"$f" | cut -c1-32)" "$f"; done)
}

# row NAME SETUP LINUX_WORDS... [--windows WINDOWS_WORDS...]
# SETUP is a shell line run in the row's folder first ("" for none);
# "{W}" in the Windows words is the row's folder as Windows names it.
row() {
  local name=$1 setup=$2
  shift 2
  local lw=() ww=() side=l
  for w in "$@"; do
    if [ "$w" = --windows ]; then side=w; continue; fi
    if [ $side = l ]; then lw+=("$w"); else ww+=("$w"); fi
  done
  [ ${#ww[@]} -eq 0 ] && [ $side = l ] && ww=("${lw[@]}")
  local L="$scratch/$name.linux" W="$scratch/$name.windows"
  prepare "$L"
  prepare "$W"
  local wdir
  wdir=$(winpath "$W")
  for k in "${!ww[@]}"; do ww[$k]=${ww[$k]//\{W\}/$wdir}; done
  for k in "${!lw[@]}"; do lw[$k]=${lw[$k]//\{W\}/$L}; done
  (cd "$L" && eval "$setup")
  (cd "$W" && eval "$setup")
  (cd "$L" && "$linux" "${lw[@]}" <"${stdin:-/dev/null}" >"$scratch/l.out" 2>"$scratch/l.err"; echo $? >"$scratch/l.rc")
  # With temp=FOLDER, the Windows program runs with TEMP and TMP naming the
  # row's FOLDER ({W} in it as in the words).
  local wrun=("${win[@]}")
  if [ -n "${temp:-}" ]; then
    wrun=("${win[@]:0:${#win[@]}-1}" "$TARVEX_WITH_TEMP" "${temp//\{W\}/$wdir}" "${win[-1]}")
  fi
  (cd "$W" && "${wrun[@]}" "${ww[@]}" <"${stdin:-/dev/null}" >"$scratch/w.out" 2>"$scratch/w.err"; echo $? >"$scratch/w.rc")
  # The program ends with 0, 1 or 2; any other status is wine's, when it
  # could not start the program at all (seen once in a fresh prefix). Such a
  # run is tried once more, from the row's folder as it was set up.
  if ! grep -qx '[012]' "$scratch/w.rc"; then
    echo "note: $name: wine ended the program with status $(cat "$scratch/w.rc") before it ran; trying again"
    rm -rf "$W"
    prepare "$W"
    (cd "$W" && eval "$setup")
    (cd "$W" && "${wrun[@]}" "${ww[@]}" <"${stdin:-/dev/null}" >"$scratch/w.out" 2>"$scratch/w.err"; echo $? >"$scratch/w.rc")
  fi
  # The folders' own names may appear in messages: each as the other's.
  sed -i "s|${wdir//\\/\\\\}|$L|g; s|$W|$L|g" "$scratch/w.err" "$scratch/w.out"
  # A row's own names that differ (as=WINDOWS_NAME=LINUX_NAME).
  if [ -n "${as:-}" ]; then
    local from=${as%%=*} to=${as#*=} text
    from=${from//\{W\}/$L}
    text=$(cat "$scratch/w.err"; echo .)
    text=${text//"$from"/$to}
    printf '%s' "${text%.}" >"$scratch/w.err"
  fi
  local ok=1
  same_bytes "$name exit status" "$scratch/l.rc" "$scratch/w.rc" ||
    { echo "  Linux $(cat "$scratch/l.rc"), Windows $(cat "$scratch/w.rc")"; ok=0; }
  same_bytes "$name standard output" "$scratch/l.out" "$scratch/w.out" || ok=0
  same_bytes "$name standard error" "$scratch/l.err" "$scratch/w.err" || { diff "$scratch/l.err" "$scratch/w.err" | head -6; ok=0; }
  listing "$L" >"$scratch/l.files"
  listing "$W" >"$scratch/w.files"
  # A file the row names differently (files=WINDOWS_NAME=LINUX_NAME, from
  # the folder).
  if [ -n "${files:-}" ]; then
    local text
    text=$(cat "$scratch/w.files"; echo .)
    text=${text//" ./${files%%=*}"/" ./${files#*=}"}
    printf '%s' "${text%.}" | LC_ALL=C sort -k2 >"$scratch/w.files"
    LC_ALL=C sort -k2 -o "$scratch/l.files" "$scratch/l.files"
  fi
  same_bytes "$name files" "$scratch/l.files" "$scratch/w.files" || { diff "$scratch/l.files" "$scratch/w.files" | head -6; ok=0; }
  if [ $ok -eq 1 ]; then pass; else fail "$name"; fi
}

# wonly NAME STATUS MESSAGE WORDS...: a row for Windows alone, where Linux
# can do what Windows cannot: the exit status, standard error (the one line
# MESSAGE), nothing on standard output, and the folder as it was set up
# (wsetup=LINE, run in the row's folder first).
wonly() {
  local name=$1 status=$2 message=$3
  shift 3
  local W="$scratch/$name.windows"
  prepare "$W"
  [ -n "${wsetup:-}" ] && (cd "$W" && eval "$wsetup")
  listing "$W" >"$scratch/before.files"
  (cd "$W" && "${win[@]}" "$@" </dev/null >"$scratch/w.out" 2>"$scratch/w.err"; echo $? >"$scratch/w.rc")
  listing "$W" >"$scratch/w.files"
  printf '%s\n' "$status" >"$scratch/expected.rc"
  printf '%s\n' "$message" >"$scratch/expected.err"
  : >"$scratch/expected.out"
  local ok=1
  same_bytes "$name exit status" "$scratch/expected.rc" "$scratch/w.rc" || ok=0
  same_bytes "$name standard output" "$scratch/expected.out" "$scratch/w.out" || ok=0
  same_bytes "$name standard error" "$scratch/expected.err" "$scratch/w.err" || { cat "$scratch/w.err"; ok=0; }
  same_bytes "$name files" "$scratch/before.files" "$scratch/w.files" || { diff "$scratch/before.files" "$scratch/w.files" | head -6; ok=0; }
  if [ $ok -eq 1 ]; then pass; else fail "$name"; fi
}

# Runs and their netlists, bytes through files and standard streams.
row new-netlist "" design.json -o out.net
row replaces-the-old "" design.json -o old.net
row kicad-sample "" board.net -o old.net
row check-only "" --check board.net
row check-only-demo "" --check design.json
row standard-output "" design.json -o -
stdin=$demo row standard-input "" - -o out.net
stdin=$sample row standard-input-kicad "" - -o -
row crlf-design "sed 's/\$/\r/' design.json >crlf.json" crlf.json -o out.net
row ctrl-z-in-text "sed '0,/\"/s//\"\x1a/' design.json >z.json" z.json -o out.net
row log-file "" design.json -o out.net --log run.log
row folder-with-blank "mkdir 'a b' && cp design.json 'a b/d e.json'" "a b/d e.json" -o "a b/o u.net"
row non-ascii-names "cp design.json 'désign 设计.json'" "désign 设计.json" -o "нетлист.net"
# A share by its UNC name: wine serves \\SERVER\SHARE from the prefix's
# dosdevices/unc/SERVER/SHARE, here a link to the row's folder (the Windows
# one, set up last).
row unc-path "mkdir -p \"\$WINEPREFIX/dosdevices/unc/tarvex\" && ln -sfn \"\$PWD\" \"\$WINEPREFIX/dosdevices/unc/tarvex/unc-path\"" \
  design.json -o out.net --windows '\\tarvex\unc-path\design.json' -o '\\tarvex\unc-path\out.net'
row diff-two "cp old.net other.net" diff old.net other.net
# A design's netlist is made in memory by the library (found by name).
row diff-designs "" diff design.json board.net
row diff-design-with-its-netlist "\"$linux\" design.json -o made.net 2>/dev/null" diff design.json made.net

# Failures: the old netlist stays, nothing is left behind.
row design-missing "" missing.json -o old.net
row output-is-the-design "" design.json -o design.json
as='{W}\sub\..\design.json=./sub/../design.json' row output-is-the-design-by-another-name "" design.json -o ./sub/../design.json --windows design.json -o '{W}\sub\..\design.json'
as='nowhere\out.net=nowhere/out.net' row output-folder-missing "" design.json -o nowhere/out.net --windows design.json -o 'nowhere\out.net'
row output-is-a-folder "" design.json -o sub
row design-is-a-folder "" sub -o old.net
row not-a-design "" old.net -o out.net
# A read-only netlist is refused as Windows refuses it (a Linux user who may
# not write the file is refused with the same words; as root, it is replaced).
wsetup="chmod a-w old.net" wonly read-only-output 2 "old.net: cannot write the netlist file: Permission denied" \
  design.json -o old.net
row unknown-option "" design.json --nope -o out.net
row no-design "" -o out.net

# Windows names of the same things.
row backslash-folders "" design.json -o sub/out.net --windows design.json -o 'sub\out.net'
row drive-path "" "$scratch/drive-path.linux/design.json" -o "$scratch/drive-path.linux/sub/out.net" \
  --windows '{W}\design.json' -o '{W}\sub\out.net'
row slash-rooted-path "" "$scratch/slash-rooted-path.linux/design.json" -o out.net \
  --windows "$scratch/slash-rooted-path.windows/design.json" -o out.net
row null-device "" design.json -o /dev/null --windows design.json -o NUL
row null-device-lowercase "" design.json -o /dev/null --windows design.json -o nul
as='NUL=/dev/null' row design-is-a-device "" /dev/null -o old.net --windows NUL -o old.net
as='\\.\NUL=/dev/null' row design-is-a-device-path "" /dev/null -o old.net --windows '\\.\NUL' -o old.net
as='con=/dev/null' row design-is-the-console "" /dev/null -o old.net --windows con -o old.net
as='COM9=/dev/null' row design-is-a-missing-port "" /dev/null -o old.net --windows COM9 -o old.net
as='sub\lpt7.json=/dev/null' row design-is-a-device-in-a-folder "" /dev/null -o old.net --windows 'sub\lpt7.json' -o old.net

# diff of designs with a temporary folder whose name is not ASCII (a user
# named José or 张伟): nothing of diff goes through a temporary folder.
temp='{W}\Temp José 张伟' row diff-designs-non-ascii-temp "mkdir 'Temp José 张伟'" diff design.json board.net
stdin=$demo temp='{W}\Temp José 张伟' row diff-design-from-standard-input-non-ascii-temp "mkdir 'Temp José 张伟'" \
  diff - design.json

# Names as long as Windows lets them be, counted in UTF-16 units as Windows
# counts them, not in the bytes of their UTF-8: a 95-character Chinese path
# (275 bytes), a 149-character Greek path (298 bytes), both past 260 bytes;
# a name one past 255 units is refused as on Linux. (Wine keeps the files on
# a Linux disk, whose names hold 255 bytes, so a single longer name cannot
# be tried here.)
cjk_folder=$(printf '网%.0s' $(seq 60))
cjk_leaf=$(printf '表%.0s' $(seq 30))
greek_folder=$(printf 'λ%.0s' $(seq 70))
greek_leaf=$(printf 'ω%.0s' $(seq 74))
files="$cjk_folder/$cjk_leaf.net=c/out.net" row long-chinese-path "mkdir c '$cjk_folder'" design.json -o c/out.net \
  --windows design.json -o "$cjk_folder\\$cjk_leaf.net"
files="$greek_folder/$greek_leaf.net=g/out.net" row long-greek-path "mkdir g '$greek_folder'" design.json -o g/out.net \
  --windows design.json -o "$greek_folder\\$greek_leaf.net"
long_x=$(printf 'x%.0s' $(seq 252))
long_cjk=$(printf '网%.0s' $(seq 252))
as="$long_cjk.net=$long_x.net" row name-one-past-the-limit "" design.json -o "$long_x.net" \
  --windows design.json -o "$long_cjk.net"

# A new netlist and log that are one file by Windows' rules (case, trailing
# dots and blanks) are refused before the run, as one name is on Linux.
as='OUT.NET=./out.net' row log-is-the-new-output-in-capitals "" design.json -o out.net --log ./out.net \
  --windows design.json -o out.net --log OUT.NET
as='out.net.=./out.net' row log-is-the-new-output-with-a-dot "" design.json -o out.net --log ./out.net \
  --windows design.json -o out.net --log out.net.
as='out.net =./out.net' row log-is-the-new-output-with-a-blank "" design.json -o out.net --log ./out.net \
  --windows design.json -o out.net --log 'out.net '

# Help as Windows programs give it.
row help-slash-question "" --help --windows '/?'
row help-slash-help "" --help --windows /help
row diff-help-slash-question "" diff --help --windows diff '/?'

# A folder given as a file, and names Windows cannot hold: the words Linux
# gives (on a Linux disk that cannot hold a name, "Invalid argument").
row log-is-a-folder "" design.json -o out.net --log sub
for c in '<' '>' '|' '?' '*' '"'; do
  wonly "output-name-holding-$(printf %02x "'$c")" 2 "a${c}b.net: cannot create the netlist file: Invalid argument" \
    design.json -o "a${c}b.net"
  wonly "log-name-holding-$(printf %02x "'$c")" 2 "a${c}b.log: cannot create the log file: Invalid argument" \
    design.json -o out.net --log "a${c}b.log"
done

# A log file that is the output or the design, by another name.
row log-is-the-output "" design.json -o old.net --log ./old.net
as='sub\..\design.json=sub/../design.json' row log-is-the-design "" design.json -o out.net --log sub/../design.json \
  --windows design.json -o out.net --log 'sub\..\design.json'
finish
