#!/usr/bin/env bash
# Unpacks Debian source packages of the versions named, each into
# DEPS_DIR/NAME, with Debian's patches applied, as Debian builds them:
#
#   scripts/debian-source.sh DEPS_DIR NAME=VERSION...
#
# Only the versions listed below are taken, each named with the SHA-256 of
# its .dsc, whose own checksums then vouch for the rest of its files; so
# what is unpacked is the same whatever release the machine runs and
# whatever its mirror lists now. Nothing is fetched from anywhere but
# Debian's pool: DEBIAN_MIRROR overrides the mirror, and once a release has
# left it, Debian's archive mirror is tried as well. A folder already
# unpacked from the same version is kept, one from another version is
# replaced.
set -euo pipefail

# Source package, version, folder in the pool, SHA-256 of the .dsc.
known=(
  "simdjson 3.0.1-1 pool/main/s/simdjson 83aae46d3ab6729f8dffe0755e3e780f5052120bc9dadf012898b6c2fb9b574b"
  "cli11 2.1.2+ds-1 pool/main/c/cli11 bb685eff351ca4fb77cf194f5ffb80e47f96989fc200f21241eb9eb320cfbc9c"
  "re2 20220601+dfsg-1 pool/main/r/re2 e0d2eab89a0312e9a0ba4e9a6fb18b081764d6776a28496d389aa3831d970940"
  "abseil 20220623.1-1+deb12u2 pool/main/a/abseil ba731eaced569332fa4ce802a7ff2615ae57ac25beaf2d02f634ef908f2e62c2"
)
mirrors=("${DEBIAN_MIRROR:-http://deb.debian.org/debian}" http://archive.debian.org/debian)

usage="usage: debian-source.sh DEPS_DIR NAME=VERSION..."
deps=${1:?$usage}
shift
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }

# fetch URL FILE SHA256: one file, refused unless its SHA-256 is the one
# given (apt's own downloader checks it).
fetch() {
  /usr/lib/apt/apt-helper download-file "$1" "$2" "SHA256:$3"
}

# get_source DIR NAME VERSION POOL DSC_SHA256: the .dsc from the first mirror
# that has it, then the files it lists, each against its checksum there;
# dpkg-source checks them all again while it unpacks into DIR/src.
get_source() {
  local dir=$1 name=$2 version=$3 pool=$4 sha=$5 mirror dsc file_sha file
  dsc="${name}_${version#*:}.dsc"
  for mirror in "${mirrors[@]}"; do
    fetch "$mirror/$pool/$dsc" "$dir/$dsc" "$sha" || continue
    while read -r file_sha _ file; do
      fetch "$mirror/$pool/$file" "$dir/$file" "$file_sha" || return 1
    done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) /\1 /p' "$dir/$dsc")
    (cd "$dir" && dpkg-source -x "./$dsc" src)
    return
  done
  return 1
}

mkdir -p "$deps"
deps=$(cd "$deps" && pwd)
for wanted in "$@"; do
  name=${wanted%%=*}
  version=${wanted#*=}
  [ "$(cat "$deps/$name/.tarvex-source" 2>/dev/null)" = "$name $version" ] && continue
  pool="" sha=""
  for entry in "${known[@]}"; do
    read -r n v p s <<<"$entry"
    if [ "$n" = "$name" ] && [ "$v" = "$version" ]; then
      pool=$p sha=$s
    fi
  done
  if [ -z "$sha" ]; then
    echo "debian-source: no checksum known for the source package $name $version; add it to scripts/debian-source.sh" >&2
    exit 1
  fi
  echo "debian-source: Debian source package $name $version"
  work=$(mktemp -d "$deps/.get-XXXXXX")
  # The .dsc's own signature cannot be checked without the uploader's key,
  # which dpkg-source says for every package, so what the fetch and
  # dpkg-source print is kept and shown only when they fail.
  if ! get_source "$work" "$name" "$version" "$pool" "$sha" >"$work/log" 2>&1; then
    cat "$work/log" >&2
    echo "debian-source: cannot get the Debian source package $name $version" >&2
    rm -rf "$work"
    exit 1
  fi
  if [ "$name" = re2 ]; then
    # Debian's RE2 source leaves out its generated Unicode tables; they are
    # made again from Debian's Unicode data, as the package's own build does.
    (cd "$work/src" && perl re2/make_perl_groups.pl >re2/perl_groups.cc &&
       python3 re2/make_unicode_casefold.py >re2/unicode_casefold.cc &&
       python3 re2/make_unicode_groups.py >re2/unicode_groups.cc)
  fi
  echo "$name $version" >"$work/src/.tarvex-source"
  rm -rf "${deps:?}/$name"
  mv "$work/src" "$deps/$name"
  rm -rf "$work"
done
