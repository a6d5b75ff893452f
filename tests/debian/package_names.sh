#!/usr/bin/env bash
# Every package scripts/setup.sh and scripts/windows-setup.sh name exists in
# this machine's release, as apt-cache policy sees it. The suite runs this on
# the host (Debian 12) and in the Debian 13 root, so a name only one release
# has fails there.
#
#   tests/debian/package_names.sh SOURCE_DIR
set -uo pipefail
source_dir=${1:?usage: package_names.sh SOURCE_DIR}
release=$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-unknown}")

if ! command -v apt-cache >/dev/null; then
  echo "SKIP: no apt-cache here: the package names not checked"
  exit 0
fi
if ! compgen -G '/var/lib/apt/lists/*_Packages' >/dev/null; then
  echo "SKIP: apt has no package lists here (apt-get update was never run): the package names not checked"
  exit 0
fi

failures=0
for script in setup.sh windows-setup.sh; do
  names=$(bash "$source_dir/scripts/$script" --list) || { echo "FAIL: $script --list"; exit 1; }
  for name in $names; do
    candidate=$(apt-cache policy "$name" 2>/dev/null | sed -n 's/^ *Candidate: //p')
    if [ -z "$candidate" ] || [ "$candidate" = "(none)" ]; then
      echo "FAIL: $script names $name, which $release does not have"
      failures=$((failures + 1))
    fi
  done
done
[ $failures -eq 0 ] && echo "package names: all of setup.sh and windows-setup.sh are in $release"
[ $failures -eq 0 ]
