#!/usr/bin/env bash
# Prepares the Windows cross-build: the MinGW-w64 compiler (posix thread
# model, for std::thread), 64-bit wine to run what it builds, and the sources
# of the libraries the program links, taken from Debian's own source packages.
# Nothing is fetched from anywhere but Debian.
#
# The sources are the same whatever release the machine runs: Debian 12's
# versions, named below with the SHA-256 of each package's .dsc, whose own
# checksums then vouch for the rest of its files. So the Windows zip is the
# same built on Debian 12 or 13. DEBIAN_MIRROR overrides the mirror; once a
# release has left it, Debian's archive mirror is tried as well.
#
#   scripts/windows-setup.sh DEPS_DIR
#   scripts/windows-setup.sh --list   print the package names and install nothing
#
# A second run on a ready machine installs nothing and is quick.
set -euo pipefail

deps=${1:?usage: windows-setup.sh DEPS_DIR}

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 zip unzip dpkg-dev
  # Debian's RE2 source leaves out its generated Unicode tables; they are
  # made again from Debian's Unicode data, as the package's own build does.
  unicode-data python3 python3-six perl)
# The libraries whose sources the Windows build compiles: Debian's source
# package, its version, its folder in the archive's pool and the SHA-256 of
# its .dsc.
sources=(
  "simdjson 3.0.1-1 pool/main/s/simdjson 83aae46d3ab6729f8dffe0755e3e780f5052120bc9dadf012898b6c2fb9b574b"
  "cli11 2.1.2+ds-1 pool/main/c/cli11 bb685eff351ca4fb77cf194f5ffb80e47f96989fc200f21241eb9eb320cfbc9c"
  "re2 20220601+dfsg-1 pool/main/r/re2 e0d2eab89a0312e9a0ba4e9a6fb18b081764d6776a28496d389aa3831d970940"
  "abseil 20220623.1-1+deb12u2 pool/main/a/abseil ba731eaced569332fa4ce802a7ff2615ae57ac25beaf2d02f634ef908f2e62c2"
)
mirrors=("${DEBIAN_MIRROR:-http://deb.debian.org/debian}" http://archive.debian.org/debian)

if [ "$deps" = "--list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive

# apt-get as root, waiting while another apt or dpkg holds one of its locks
# (another setup, an upgrade running): dpkg's lock through apt's own
# timeout, the package lists' lock by trying again, for up to ten minutes.
apt_get() {
  local waited=0 out status
  while :; do
    out=$($sudo apt-get -o DPkg::Lock::Timeout=600 "$@" 2>&1) && status=0 || status=$?
    if [ $status -ne 0 ] && [ $waited -lt 600 ] && grep -qE 'Could not get lock|Unable to (acquire|lock)' <<<"$out"; then
      [ $waited -eq 0 ] && echo "windows-setup: another apt is running; waiting for it"
      sleep 5
      waited=$((waited + 5))
      continue
    fi
    [ -n "$out" ] && printf '%s\n' "$out" >&2
    return $status
  done
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  apt_get update -qq
  echo "windows-setup: installing ${missing[*]}"
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# fetch URL FILE SHA256: one file, refused unless its SHA-256 is the one
# given (apt's own downloader checks it).
fetch() {
  /usr/lib/apt/apt-helper download-file "$1" "$2" "SHA256:$3"
}

# get_source DIR NAME VERSION POOL DSC_SHA256: the .dsc from the first mirror
# that has it, then the files it lists, each against its checksum there;
# dpkg-source checks them all again while it unpacks.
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

for entry in "${sources[@]}"; do
  read -r s version pool sha <<<"$entry"
  # A folder unpacked from another version (an older set-up took the
  # machine's own release) is replaced.
  [ "$(cat "$deps/$s/.tarvex-source" 2>/dev/null)" = "$s $version" ] && continue
  echo "windows-setup: Debian source package $s $version"
  work=$(mktemp -d "$deps/.get-XXXXXX")
  # Unpacked with Debian's patches applied, as Debian builds it. The files
  # are checked against the checksums above; the .dsc's own signature cannot
  # be checked without the uploader's key, which dpkg-source says for every
  # package, so what the two print is kept and shown only when they fail.
  if ! get_source "$work" "$s" "$version" "$pool" "$sha" >"$work/log" 2>&1; then
    cat "$work/log" >&2
    echo "windows-setup: cannot get the Debian source package $s $version" >&2
    exit 1
  fi
  if [ "$s" = re2 ]; then
    (cd "$work/src" && perl re2/make_perl_groups.pl >re2/perl_groups.cc &&
       python3 re2/make_unicode_casefold.py >re2/unicode_casefold.cc &&
       python3 re2/make_unicode_groups.py >re2/unicode_groups.cc)
  fi
  echo "$s $version" >"$work/src/.tarvex-source"
  rm -rf "$deps/$s"
  mv "$work/src" "$deps/$s"
  rm -rf "$work"
done
