#!/usr/bin/env bash
# Fails when the includes between the product's folders close a loop, or when
# the library reaches into the formatter past the three headers both sides use.
# Usage: include_direction.sh SOURCE_DIR
set -euo pipefail
cd "${1:-.}"

folders=(cli ui compare generate sections run zorvik)
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
status=0

for from in "${folders[@]}"; do
  while IFS=: read -r file _ line; do
    target=${line#*\"}
    target=${target%%\"*}
    to=${target%%/*}
    [ "$to" = "$target" ] && continue  # a header beside the file
    [ "$to" = "$from" ] && continue
    echo "$from $to" >>"$edges"
    if [ "$from" = zorvik ] && [ "$to" != zorvik ] &&
       [ "$target" != run/zorvik.h ] && [ "$target" != run/text_copy.h ] && [ "$target" != run/large_pages.h ] &&
       [ "$target" != run/utf8.h ] && [ "$target" != run/escaped_text.h ] && [ "$target" != run/source_fault.h ] &&
       [ "$target" != run/system_files.h ] && [ "$target" != run/hash_table.h ] && [ "$target" != run/netlist_words.h ] &&
       [ "$target" != run/text_start.h ]; then
      echo "$file: the library includes $target; it may include only run/zorvik.h, run/text_copy.h, run/large_pages.h, run/utf8.h, run/escaped_text.h, run/source_fault.h, run/system_files.h, run/hash_table.h, run/netlist_words.h and run/text_start.h"
      status=1
    fi
  done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -r "$from" --include='*.h' --include='*.cpp' || true)
done

# tsort names the folders of a loop on its standard error and fails.
if ! sort -u "$edges" | tsort >/dev/null 2>"$edges.loop"; then
  echo "the includes between folders close a loop through:"
  grep -v 'input contains a loop' "$edges.loop" | sed 's/^tsort: /  /'
  echo "folder -> folder includes:"
  sort -u "$edges" | sed 's/ / -> /; s/^/  /'
  status=1
fi
rm -f "$edges.loop"
[ $status -eq 0 ] && echo "include direction: $(sort -u "$edges" | tr '\n' ';' | sed 's/ /->/g; s/;/  /g')"
exit $status
