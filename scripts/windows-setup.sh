#!/usr/bin/env bash
# Prepares the Windows cross-build: the MinGW-w64 compiler (posix thread
# model, for std::thread), 64-bit wine to run what it builds, and the sources
# of the libraries the program links, taken from Debian's own source packages
# with apt-get source. Nothing is fetched from anywhere but Debian.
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
# package names.
sources=(simdjson cli11 re2 abseil)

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

need_sources=0
for s in "${sources[@]}"; do
  [ -d "$deps/$s" ] || need_sources=1
done

if [ ${#missing[@]} -gt 0 ] || [ $need_sources -eq 1 ]; then
  # apt-get source needs deb-src entries for the suites the machine already
  # installs from; add them beside the existing ones if there are none.
  if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    src_list=/etc/apt/sources.list.d/tarvex-deb-src.sources
    for f in /etc/apt/sources.list.d/debian.sources; do
      [ -f "$f" ] || continue
      sed -e 's/^Types:.*/Types: deb-src/' "$f" | $sudo tee "$src_list" >/dev/null
    done
    if [ ! -f "$src_list" ] && [ -f /etc/apt/sources.list ]; then
      grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' \
        | $sudo tee /etc/apt/sources.list.d/tarvex-deb-src.list >/dev/null
    fi
  fi
  apt_get update -qq
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "windows-setup: installing ${missing[*]}"
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

for s in "${sources[@]}"; do
  [ -d "$deps/$s" ] && continue
  echo "windows-setup: apt-get source $s"
  work=$(mktemp -d "$deps/.get-XXXXXX")
  # Unpacked with Debian's patches applied, as Debian builds it. apt has
  # checked the files against the signed archive index; the .dsc's own
  # signature cannot be checked without the uploader's key, which dpkg-source
  # says for every package, so what the two print is kept and shown only
  # when they fail.
  if ! (cd "$work" && apt-get source -qq --download-only "$s" && dpkg-source -x ./*.dsc src) >"$work/log" 2>&1; then
    cat "$work/log" >&2
    echo "windows-setup: cannot get the Debian source package $s" >&2
    exit 1
  fi
  if [ "$s" = re2 ]; then
    (cd "$work/src" && perl re2/make_perl_groups.pl >re2/perl_groups.cc &&
       python3 re2/make_unicode_casefold.py >re2/unicode_casefold.cc &&
       python3 re2/make_unicode_groups.py >re2/unicode_groups.cc)
  fi
  mv "$work/src" "$deps/$s"
  rm -rf "$work"
done
