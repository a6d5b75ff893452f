#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR as `make install` does and uses the
# installation the way a person does: the installed tool converts the demo from
# another folder with nothing of the build in its environment, and its netlist
# and log must be the build's, byte for byte. The manual pages, the desktop
# entry, the MIME types and the bash completion are checked with Debian's own
# tools where they are installed.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd -P)
source_dir=$(cd "$2" && pwd -P)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "SKIP: $*"; }

prefix=/usr/local
root="$scratch/root"
DESTDIR="$root" cmake --install "$build" --prefix "$prefix" >"$scratch/install.out" 2>&1 ||
  { cat "$scratch/install.out"; echo "FAIL: cmake --install"; exit 1; }
inst="$root$prefix"

# Exactly these files, and nothing of the build's tools or tests.
expected="bin/tarvexnet
bin/tarvexnet-cli
lib/tarvexnet/libzorvik.so
share/applications/tarvexnet.desktop
share/bash-completion/completions/tarvexnet-cli
share/doc/tarvexnet/LICENSE
share/doc/tarvexnet/README.md
share/doc/tarvexnet/copyright
share/man/man1/tarvexnet-cli.1.gz
share/man/man1/tarvexnet.1.gz
share/mime/packages/tarvexnet.xml"
actual=$(cd "$inst" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || fail "installed files differ:$(diff <(echo "$expected") <(echo "$actual") | sed 's/^/  /')"

# The programs find the library through a path relative to themselves, not
# the build's.
for program in tarvexnet-cli tarvexnet; do
  runpath=$(readelf -d "$inst/bin/$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p;s/.*(RPATH).*\[\(.*\)\]/\1/p')
  [ "$runpath" = '$ORIGIN/../lib/tarvexnet' ] || fail "$program: run path is '$runpath'"
done

# A clean shell: another folder, only the system's PATH, no library path.
work="$scratch/work folder"
mkdir -p "$work"
cp "$source_dir/examples/demo.json" "$work/demo.json"
clean_env=(env -i "HOME=$scratch" "PATH=$inst/bin:/usr/bin:/bin" "LC_ALL=C.UTF-8")

(cd "$work" && "${clean_env[@]}" LD_DEBUG=libs tarvexnet-cli -o demo.net --log demo.log demo.json \
   >"$scratch/installed.out" 2>"$scratch/installed.err")
installed_status=$?
(cd "$scratch" && "$build/tarvexnet-cli" -o build.net --log build.log "$work/demo.json" >/dev/null 2>&1)
build_status=$?
[ $installed_status -eq $build_status ] || fail "installed tool exits $installed_status, the build's $build_status"
cmp "$work/demo.net" "$scratch/build.net" || fail "installed tool's netlist differs from the build's"
cmp "$work/demo.log" "$scratch/build.log" || fail "installed tool's session log differs from the build's"
loaded_library() {  # the libzorvik.so a loader trace shows, as a real path
  local path
  path=$(sed -n 's/.*calling init: \(.*libzorvik\.so\)$/\1/p' "$1" | head -1)
  [ -n "$path" ] && realpath "$path"
}
library=$(realpath "$inst/lib/tarvexnet/libzorvik.so")
[ "$(loaded_library "$scratch/installed.err")" = "$library" ] ||
  fail "the installed tool did not load the installed library"
if grep -F -e "$build" -e "$source_dir" "$scratch/installed.err" | grep -q .; then
  fail "the installed tool looked into the build or source folder:"
  grep -F -e "$build" -e "$source_dir" "$scratch/installed.err" | head -5
fi

# The dialog starts from the installation too: it is still waiting for the
# user when it is stopped.
(cd "$work" && "${clean_env[@]}" QT_QPA_PLATFORM=offscreen LD_DEBUG=libs \
   timeout 5 tarvexnet demo.json >/dev/null 2>"$scratch/dialog.err")
dialog_status=$?
[ $dialog_status -eq 124 ] || { fail "installed dialog exited $dialog_status at start"; tail -5 "$scratch/dialog.err"; }
[ "$(loaded_library "$scratch/dialog.err")" = "$library" ] ||
  fail "the installed dialog did not load the installed library"

# Every option the tool knows is in its manual page and its completion.
options=$("$inst/bin/tarvexnet-cli" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "no options in --help"
page=$(zcat "$inst/share/man/man1/tarvexnet-cli.1.gz" | sed 's/\\-/-/g')
completion=$(cat "$inst/share/bash-completion/completions/tarvexnet-cli")
for option in $options; do
  grep -q -- "$option\([^a-z-]\|$\)" <<<"$page" || fail "$option is not in tarvexnet-cli(1)"
  grep -q -- "$option\([^a-z-]\|$\)" <<<"$completion" || fail "$option is not in the bash completion"
done

# The manual pages as Debian's tools read them.
for page in tarvexnet-cli tarvexnet; do
  file="$inst/share/man/man1/$page.1.gz"
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings on $page.1: $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q '^EXIT STATUS' || fail "$page.1 shows no EXIT STATUS"
  else
    skip "man is not installed: $page.1 not checked"
  fi
  if command -v lexgrog >/dev/null; then
    whatis=$(lexgrog "$file" 2>&1) || fail "lexgrog $page.1: $whatis"
    grep -q "\"$page - " <<<"$whatis" || fail "lexgrog $page.1 finds no NAME line: $whatis"
  else
    skip "lexgrog is not installed: $page.1 not checked"
  fi
done

# The desktop entry and its MIME types.
entry="$inst/share/applications/tarvexnet.desktop"
if command -v desktop-file-validate >/dev/null; then
  report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
  [ -z "$report" ] || fail "desktop-file-validate: $report"
else
  skip "desktop-file-validate is not installed: the desktop entry not checked"
fi
if command -v update-mime-database >/dev/null; then
  mkdir -p "$scratch/mime/packages"
  cp "$inst/share/mime/packages/tarvexnet.xml" "$scratch/mime/packages/"
  report=$(update-mime-database "$scratch/mime" 2>&1 | grep -v -i "search path\|XDG_DATA\|environment variables\|applications may not\|until you set them\|directories currently searched\|^- \|^$") ||
    true
  [ -z "$report" ] || fail "update-mime-database: $report"
  for type in $(sed -n 's/^MimeType=//p' "$entry" | tr ';' ' '); do
    [ "$type" = application/json ] && continue  # the system's own type
    grep -qx "$type" "$scratch/mime/types" || fail "the desktop entry's $type is not defined"
  done
else
  skip "update-mime-database is not installed: the MIME types not checked"
fi

# The bash completion, loaded by bash-completion from where it is installed.
if [ -f /usr/share/bash-completion/bash_completion ]; then
  mkdir -p "$work/boards"
  : >"$work/boards/main.json"
  # bash-completion looks in XDG_DATA_DIRS, by default /usr/local/share and
  # /usr/share: the installation stands in for /usr/local here.
  complete_words() {  # prints the completions of the command line "$1"
    (cd "$work" && "${clean_env[@]}" XDG_DATA_DIRS="$inst/share:/usr/share" bash --norc --noprofile -c '
      source /usr/share/bash-completion/bash_completion
      __load_completion tarvexnet-cli || { echo "no completion found"; exit 1; }
      read -r -a COMP_WORDS <<<"$1"
      [[ $1 == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      COMP_LINE=${1// = /=}  # "--opt = v" stands for the line "--opt=v", split at "=" as bash does
      COMP_POINT=${#COMP_LINE}
      _tarvexnet_cli tarvexnet-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$1")
  }
  check_completion() {  # command line, expected completions (one a line)
    local got
    got=$(complete_words "$1")
    [ "$got" = "$2" ] || fail "completing '$1' gives [$(echo $got)], expected [$(echo $2)]"
  }
  check_completion "tarvexnet-cli --no-h" $'--no-header\n--no-highspeed'
  check_completion "tarvexnet-cli --article-source " $'article\nnone\npart-number\nvarenummer'
  check_completion "tarvexnet-cli --article-source v" "varenummer"
  check_completion "tarvexnet-cli --article-source = p" "part-number"
  check_completion "tarvexnet-cli -o boards/m" "boards/main.json"
  check_completion "tarvexnet-cli --no-sort b" "boards"
  check_completion "tarvexnet-cli --version " ""
else
  skip "bash-completion is not installed: the completion not checked"
fi

# The Debian package carries the copyright file, and the README names every
# package it depends on.
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
  if (cd "$build" && cpack -G DEB -B "$scratch/deb" >"$scratch/cpack.out" 2>&1); then
    deb=$(ls "$scratch"/deb/*.deb)
    dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tarvexnet/copyright 2>/dev/null |
      cmp -s - "$source_dir/packaging/copyright" || fail "the package has no /usr/share/doc/tarvexnet/copyright as packaging/copyright holds it"
    # A sanitizer build links the sanitizers' run-time libraries, which no
    # package that is shipped depends on.
    if grep -q '^TARVEX_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt"; then
      skip "a sanitizer build: the package's dependencies not compared with the README"
    else
      for package in $(dpkg-deb -f "$deb" Depends | sed 's/ *([^)]*)//g; s/,/ /g'); do
        grep -q -w -F -- "$package" "$source_dir/README.md" || fail "the package depends on $package, which the README does not name"
      done
    fi
  else
    fail "cpack: $(tail -3 "$scratch/cpack.out")"
  fi
else
  skip "cpack or dpkg-deb is not installed: the package not checked"
fi

# The copyright file is in Debian's machine-readable form: a header, then
# stanzas of Files, Copyright and License, and a text for every licence named.
copyright="$inst/share/doc/tarvexnet/copyright"
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "copyright: no Format line"
for license in $(sed -n 's/^License: //p' "$copyright" | sort -u); do
  grep -q "^License: $license\$" "$copyright" && awk -v l="License: $license" '
    $0 == l { getline next_line; if (next_line ~ /^ /) found = 1 } END { exit !found }' "$copyright" ||
    fail "copyright: no text for the licence $license"
done

[ $failures -eq 0 ] && echo "install test: $inst checked"
exit $((failures > 0))
