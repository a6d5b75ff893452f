#!/usr/bin/env bash
# Prepares the Windows cross-build: the MinGW-w64 compiler (posix thread
# model, for std::thread), 64-bit wine to run what it builds, and the sources
# of the libraries the program links, taken from Debian's own source packages
# (scripts/debian-source.sh). Nothing is fetched from anywhere but Debian.
#
# The sources are Debian 12's versions whatever release the machine runs, so
# the Windows program is built from the same sources on Debian 12 or 13 (its
# compiler is the release's own).
#
#   scripts/windows-setup.sh DEPS_DIR
#   scripts/windows-setup.sh --list   print the package names and install nothing
#
# A second run on a ready machine installs nothing and is quick.
set -euo pipefail

deps=${1:?usage: windows-setup.sh DEPS_DIR}

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 zip unzip dpkg-dev
  # For RE2's generated Unicode tables (scripts/debian-source.sh).
  unicode-data python3 python3-six perl)
# The libraries whose sources the Windows build compiles: Debian's source
# packages and their versions.
sources=(simdjson=3.0.1-1 cli11=2.1.2+ds-1 re2=20220601+dfsg-1 abseil=20220623.1-1+deb12u2)

if [ "$deps" = "--list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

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

bash "$(dirname "${BASH_SOURCE[0]}")/debian-source.sh" "$deps" "${sources[@]}"
