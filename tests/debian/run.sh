#!/usr/bin/env bash
# The README's commands on another Debian release, in a minimal root of it:
# the checkout's tracked files are copied in, then `make demo` (which installs
# the packages setup.sh names, builds and converts the demo) and the suite.
# The root and the packages installed in it are kept, and so is the copy's
# build folder: a second run copies the checkout again and builds only what
# changed.
#
#   tests/debian/run.sh RELEASE ROOT     e.g. trixie build/debian13-root
#
# It needs root. Without it, it says so and fails; TARVEX_DEBIAN_ROOTS=skip
# turns that into a skip.
set -euo pipefail
release=${1:?usage: run.sh RELEASE ROOT}
root=${2:?usage: run.sh RELEASE ROOT}
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)
roots="$source_dir/scripts/debian-root.sh"
say() { echo "debian $release: $*"; }

if [ "$(id -u)" -ne 0 ]; then
  if [ "${TARVEX_DEBIAN_ROOTS:-}" = skip ]; then
    say "SKIPPED (not root, and TARVEX_DEBIAN_ROOTS=skip)"
    exit 0
  fi
  say "cannot run: making a Debian root and running in it (debootstrap, chroot, mounts) needs root." >&2
  say "run it as root (CI does), or skip this pass with TARVEX_DEBIAN_ROOTS=skip." >&2
  exit 1
fi

started=$SECONDS
bash "$roots" create "$release" "$root"
root=$(cd "$root" && pwd -P)

# The copy: everything but its build folder goes, then the checkout's
# tracked files as they are in the work tree come in with their times, so
# the build there redoes only what changed.
# It is kept in /srv, which every user may enter: the suite, run as root,
# runs the tool as nobody in places.
copy="$root/srv/tarvexnet"
mkdir -p "$copy"
find "$copy" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf --one-file-system {} +
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached |
     while IFS= read -r -d '' f; do if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi; done |
     tar --null -T - -cf -) | tar -xf - -C "$copy"
else
  tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$copy"
fi
say "root ready and checkout copied ($((SECONDS - started)) s)"

bash "$roots" run "$root" bash -c 'cd /srv/tarvexnet && make demo'
say "make demo passed ($((SECONDS - started)) s)"
# The suite needs no network; without one, the X servers the dialog's tests
# start in the root cannot meet those of the machine.
bash "$roots" run --no-network "$root" bash -c 'cd /srv/tarvexnet/build && ctest --output-on-failure'
say "the suite passed ($((SECONDS - started)) s)"
# KiCad 9's own kicad-cli, from Debian 13's kicad package installed in the
# same root: the tool on a schematic and a project through it, and the pipe
# from it, give the netlist of an explicit export.
status=0
bash "$roots" run "$root" bash -c 'cd /srv/tarvexnet && bash tests/kicad_cli_test.sh / build/tarvexnet-cli' || status=$?
case $status in
  0) say "the kicad-cli test passed ($((SECONDS - started)) s)" ;;
  77) say "the kicad-cli test SKIPPED: kicad could not be installed in the root" ;;
  *) say "the kicad-cli test failed" >&2; exit 1 ;;
esac
