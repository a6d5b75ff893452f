#!/usr/bin/env bash
# Installs the Debian packages this project builds with, but only those that
# are missing: a second run on a ready machine installs nothing and is quick.
# Every name is one that Debian 12 (bookworm) and Debian 13 (trixie) both
# have; tests/debian/package_names.sh checks that against each release.
#
#   scripts/setup.sh          install what is missing
#   scripts/setup.sh --list   print the names, one a line, and install nothing
set -euo pipefail

packages=(
  # The fuzzers and the sanitizer build use clang's runtimes; the unversioned
  # name follows each release's default clang.
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  libsimdjson-dev libcli11-dev libgtest-dev
  # The tests hold the XML netlist reader to pugixml; the product does not link it.
  libpugixml-dev
  # Net class patterns from KiCad projects are matched in linear time.
  libre2-dev
  # The one hash table of the library, the formatter and diff: Abseil's flat
  # tables (run/memory/hash_table.h).
  libabsl-dev
  qt6-base-dev libxcb1-dev fonts-dejavu-core
  # The install test reads the manual pages, the desktop entry, the MIME
  # types and the bash completion with Debian's own tools.
  man-db groff-base desktop-file-utils shared-mime-info bash-completion
  # The dialog's tests run the real program under an X server and a window
  # manager, driven by synthetic keys and clicks.
  xvfb icewm xdotool x11-utils
  # CPack's Debian package generator finds the run-time libraries with
  # dpkg-shlibdeps, which it only runs once `file` has told it what is a
  # program; a minimal Debian has no `file`.
  file
  # The Debian 13 pass of `make test` runs in a minimal root made with this.
  debootstrap
)

if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
