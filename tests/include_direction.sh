#!/usr/bin/env bash
# Holds every #include "..." of the product's folders to one table of what
# each folder may include, fails when the includes between folders close a
# loop, and fails when docs/architecture.md's table of folders says
# otherwise than the table here.
# Usage: include_direction.sh SOURCE_DIR
set -euo pipefail
cd "${1:-.}"

# What each folder may include besides its own files: a folder (ending in
# '/') or a header. A file belongs to the longest folder of the table its
# path starts with, so ui/windows/ is a folder of its own and ui/ may not
# include it; a windows/ folder below any other row (run/system/windows/,
# zorvik/output/windows/, ...) is part of that row's folder.
# What of run/ every folder of the library may use:
library_run="run/library/zorvik.h run/format/ run/memory/ run/system/ run/text/"
declare -A may=(
  [cli/]="compare/ generate/ run/"
  [ui/]="cli/exit_status.h generate/ run/"
  [ui/windows/]="ui/ cli/exit_status.h generate/ run/"
  [generate/]="sections/ run/"
  [sections/]="run/"
  [compare/]="run/format/ run/memory/ run/text/"
  [run/library/]=""
  [run/system/]=""
  [run/memory/]="run/system/"
  [run/text/]=""
  [run/format/]=""
  [run/formatter/]="run/format/ run/library/zorvik.h run/text/"
  [zorvik/design/]="$library_run"
  [zorvik/json/]="zorvik/design/ $library_run"
  [zorvik/output/]="zorvik/design/ $library_run"
  [zorvik/kicad/]="zorvik/design/ zorvik/json/ zorvik/output/ $library_run"
  [zorvik/session/]="zorvik/design/ zorvik/json/ zorvik/kicad/ zorvik/output/ run/library/library_switches.h
                    $library_run"
)
# The Windows dialog is built without Qt: what it includes of ui/ is the
# part of the dialog that knows no toolkit.
qt_free_for=ui/windows/

edges=$(mktemp)
trap 'rm -f "$edges" "$edges.loop"' EXIT
status=0

# The table's folder a path belongs to; empty for a path outside the product.
folder_of() {
  local best="" folder
  for folder in "${!may[@]}"; do
    if [[ $1 == "$folder"* && ${#folder} -gt ${#best} ]]; then best=$folder; fi
  done
  echo "$best"
}

allowed() {  # FROM_FOLDER TARGET
  local entry
  for entry in ${may[$1]}; do
    if [[ $entry == */ ]]; then
      [[ $2 == "$entry"* ]] && return 0
    else
      [[ $2 == "$entry" ]] && return 0
    fi
  done
  return 1
}

while IFS=: read -r file _ line; do
  from=$(folder_of "$file")
  [ -z "$from" ] && continue
  target=${line#*\"}
  target=${target%%\"*}
  [[ $target == */* ]] || continue  # a header beside the file
  to=$(folder_of "$target")
  [ "$to" = "$from" ] && continue
  to_name=${to:-${target%%/*}/}
  echo "${from%/} ${to_name%/}" >>"$edges"
  if ! allowed "$from" "$target"; then
    echo "$file: includes $target; ${from} may include only: ${may[$from]:-nothing outside its folder}" | tr -s ' \n' ' '
    echo
    status=1
  elif [ "$from" = "$qt_free_for" ] && [ "$to" = ui/ ] && grep -q '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$target"; then
    echo "$file: includes $target, which includes Qt; ${qt_free_for} is built without it"
    status=1
  fi
done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -r "${!may[@]}" \
           --include='*.h' --include='*.cpp' --include='*.in' --include='*.rc' | sort -u)

# Every folder of the product that holds a source is a row of the table, or
# a windows/ folder below one: a new folder, or a file left beside the
# folders, gets a row (or a place) before its includes go unchecked.
declare -A tops=()
for folder in "${!may[@]}"; do tops[${folder%%/*}]=1; done
while read -r dir; do
  [ -n "${may[$dir/]+set}" ] && continue
  [[ $dir == */windows && -n "$(folder_of "$dir/")" ]] && continue
  echo "$dir/ holds sources but has no row in the table of tests/include_direction.sh"
  status=1
done < <(find "${!tops[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.in' -o -name '*.rc' \) \
           -printf '%h\n' | sort -u)

# tsort names the folders of a loop on its standard error and fails.
if ! sort -u "$edges" | tsort >/dev/null 2>"$edges.loop"; then
  echo "the includes between folders close a loop through:"
  grep -v 'input contains a loop' "$edges.loop" | sed 's/^tsort: /  /'
  echo "folder -> folder includes:"
  sort -u "$edges" | sed 's/ / -> /; s/^/  /'
  status=1
fi

# The architecture page's table: a row whose first cell is one folder of the
# table above must name, in backticks in its last cell, what that folder may
# include here.
doc=docs/architecture.md
declare -A quoted=()
while IFS=$'\t' read -r folder list; do
  quoted[$folder]=$list
done < <(awk -F'|' '
  /^## Folders and what each may include/ { inside = 1; next }
  inside && /^## / { exit }
  inside && /^\| `[^`]*` \|/ {
    first = $2; gsub(/^ +| +$/, "", first)
    if (first !~ /^`[^`]*`$/) next
    gsub(/`/, "", first)
    last = $(NF - 1); list = ""
    while (match(last, /`[^`]*`/)) { list = list " " substr(last, RSTART + 1, RLENGTH - 2); last = substr(last, RSTART + RLENGTH) }
    print first "\t" list
  }' "$doc")
for folder in "${!may[@]}"; do
  if [ -z "${quoted[$folder]+set}" ]; then
    echo "$doc: the table of folders has no row for \`$folder\`"
    status=1
    continue
  fi
  want=$(tr -s ' \n' '\n' <<<"${may[$folder]}" | sed '/^$/d' | sort | tr '\n' ' ')
  said=$(tr -s ' ' '\n' <<<"${quoted[$folder]}" | sed '/^$/d' | sort | tr '\n' ' ')
  if [ "$want" != "$said" ]; then
    echo "$doc: \`$folder\` may include ${said:-nothing} by its table, ${want:-nothing} by tests/include_direction.sh"
    status=1
  fi
done

# Every path the page names in backticks under a folder of the tree is there
# (a '*' stands for any name); the build's folders are no part of the tree.
while read -r path; do
  path=${path%[.,;:)]}
  top=${path%%/*}
  [ -d "$top" ] && [[ $top != build* ]] || continue
  # shellcheck disable=SC2086  # the pattern is meant to expand
  if ! compgen -G "$path" >/dev/null; then
    echo "$doc: names \`$path\`, which is not in the tree"
    status=1
  fi
done < <(grep -oE '`[^`]+`' "$doc" | tr -d '`' | tr ' ' '\n' | grep '/' | sed 's/^(//' | sort -u)

# A source file a row of the folder table names by its bare name is in that
# folder or one below it.
while IFS=$'\t' read -r folder name; do
  if ! compgen -G "$folder$name" >/dev/null && ! compgen -G "$folder*/$name" >/dev/null; then
    echo "$doc: the row of \`$folder\` names \`$name\`, which is not in it"
    status=1
  fi
done < <(awk -F'|' '
  /^## Folders and what each may include/ { inside = 1; next }
  inside && /^## / { exit }
  inside && /^\| `[^`\/]*\/` \|/ {
    folder = $2; gsub(/^ +| +$|`/, "", folder)
    held = $3
    while (match(held, /`[^`]*`/)) {
      name = substr(held, RSTART + 1, RLENGTH - 2); held = substr(held, RSTART + RLENGTH)
      if (name ~ /^[A-Za-z0-9_*-]+\.([a-z]+\.)?(h|cpp|in|rc|py|cmake|sh|\*)$/) print folder "\t" name
    }
  }' "$doc")

[ $status -eq 0 ] && echo "include direction: $(sort -u "$edges" | tr '\n' ';' | sed 's/ /->/g; s/;/  /g')"
exit $status
