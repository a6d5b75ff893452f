#!/usr/bin/env bash
# A minimal Debian root (debootstrap's minbase with git and make, as a fresh
# machine has), made once and kept, and a way to run a command inside it.
#
#   scripts/debian-root.sh create RELEASE ROOT   make ROOT, or reuse it if ready
#   scripts/debian-root.sh run [--no-network] ROOT CMD [ARG...]
#                                                run CMD inside ROOT as root
#   scripts/debian-root.sh remove ROOT           delete ROOT
#
# RELEASE is a Debian code name (bookworm, trixie). DEBIAN_MIRROR overrides
# http://deb.debian.org/debian. Everything here needs root.
#
# A command runs in its own mount and process namespace: /proc, a small /dev
# (null, zero, full, random, urandom, tty, pts, shm) and a tmpfs /run are
# mounted for that run only, so nothing stays mounted once it ends, however it
# ends (failure, a signal, even SIGKILL), and every process it started ends
# with it. The host's /dev is never bound into the root, so deleting the root
# cannot reach it. With --no-network the command also gets a network
# namespace of its own, with no network: nothing outside the root reaches it
# or is reached by it, not even through abstract sockets (an X server on the
# machine and one started inside share those otherwise).
set -euo pipefail

self=$(readlink -f "${BASH_SOURCE[0]}")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
marker=.tarvex-debian-root

die() {
  echo "debian-root: $*" >&2
  exit 2
}

need_root() {
  [ "$(id -u)" -eq 0 ] || die "$1 needs root (debootstrap, chroot and mounts); run it as root or with sudo"
}

# Fails when anything is mounted at or below $1 in this namespace.
nothing_mounted_under() {
  local root=$1 target
  while read -r target; do
    case "$target" in
      "$root" | "$root"/*) die "$target is mounted; not touching $root" ;;
    esac
  done < <(findmnt -rn -o TARGET)
}

remove_root() {
  local root=$1
  [ -e "$root" ] || return 0
  nothing_mounted_under "$root"
  rm -rf --one-file-system -- "$root"
}

create() {
  local release=${1:?usage: debian-root.sh create RELEASE ROOT} root=${2:?usage: debian-root.sh create RELEASE ROOT}
  need_root "making a Debian root"
  mkdir -p "$(dirname "$root")"
  root=$(readlink -f "$root")
  if [ -f "$root/$marker" ]; then
    [ "$(cat "$root/$marker")" = "$release" ] || die "$root holds $(cat "$root/$marker"), not $release"
    return 0
  fi
  command -v debootstrap >/dev/null || die "debootstrap is missing (scripts/setup.sh installs it)"
  # A root left half made by an interrupted run is made again.
  remove_root "$root.partial"
  remove_root "$root"
  echo "debian-root: making a minimal Debian $release in $root (once; later runs reuse it)"
  debootstrap --variant=minbase --include=git,make "$release" "$root.partial" "$mirror" \
    >"$(dirname "$root")/debootstrap-$release.log" 2>&1 ||
    die "debootstrap failed; see $(dirname "$root")/debootstrap-$release.log"
  echo "$release" >"$root.partial/$marker"
  mv "$root.partial" "$root"
}

# Runs inside the new namespaces (see run): mounts, then the command.
inside() {
  local root=$1
  shift
  # `kill -1` below reaches every process this shell may signal: only the
  # first process of a namespace of its own may use it.
  [ $$ -eq 1 ] || die "_inside is only run by debian-root.sh run"
  mount -t proc proc "$root/proc"
  mount -t tmpfs -o mode=755,nosuid dev "$root/dev"
  local node
  for node in null zero full random urandom tty; do
    touch "$root/dev/$node"
    mount --bind "/dev/$node" "$root/dev/$node"
  done
  mkdir -p "$root/dev/pts" "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
  ln -s pts/ptmx "$root/dev/ptmx"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  ln -s /proc/self/fd "$root/dev/fd"
  ln -s /proc/self/fd/0 "$root/dev/stdin"
  ln -s /proc/self/fd/1 "$root/dev/stdout"
  ln -s /proc/self/fd/2 "$root/dev/stderr"
  mkdir -p "$root/run"
  mount -t tmpfs -o mode=755,nosuid,nodev run "$root/run"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  # This shell is the namespace's first process, which the kernel gives only
  # the signals it has handlers for: a TERM, INT or HUP becomes a TERM to
  # every process of the namespace (a command started in the background
  # ignores INT), and a KILL follows if any outlives it by ten seconds. The
  # command runs in the background so that the handler runs at once; `<&0`
  # keeps its standard input.
  chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 TARVEX_IN_DEBIAN_ROOT=1 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" <&0 &
  local child=$! status=0 signalled=""
  for sig in TERM INT HUP; do
    # shellcheck disable=SC2064
    trap "signalled=$sig; kill -TERM -1 2>/dev/null" "$sig"
  done
  local waited=0
  while :; do
    wait "$child" && status=0 || status=$?
    kill -0 "$child" 2>/dev/null || break
    if [ -n "$signalled" ]; then
      sleep 1
      waited=$((waited + 1))
      [ $waited -lt 10 ] || kill -KILL -1 2>/dev/null || true
    fi
  done
  [ -z "$signalled" ] || echo "debian-root: stopped by SIG$signalled" >&2
  # The namespace drops these mounts when it ends; unmounting here as well
  # keeps the order plain.
  umount "$root/run" "$root/dev/shm" "$root/dev/pts" 2>/dev/null || true
  for node in null zero full random urandom tty; do umount "$root/dev/$node" 2>/dev/null || true; done
  umount "$root/dev" "$root/proc" 2>/dev/null || true
  return $status
}

run() {
  local network=()
  if [ "${1:-}" = --no-network ]; then
    network=(--net)
    shift
  fi
  local root=${1:?usage: debian-root.sh run [--no-network] ROOT CMD [ARG...]}
  shift
  [ $# -gt 0 ] || die "usage: debian-root.sh run [--no-network] ROOT CMD [ARG...]"
  need_root "running in a Debian root"
  root=$(readlink -f "$root")
  [ -f "$root/$marker" ] || die "$root is not a ready root (make it with: debian-root.sh create RELEASE $root)"
  # The namespace's mounts are made private, so that none of them reaches
  # the rest of the system. That takes / to be a mount point; in a chroot it
  # is not, and the mounts around it cannot be seen. Inside a root of this
  # script they are private already (a suite run in a root makes a root of
  # its own), so they are left as they are; any other chroot is refused.
  local propagation=private
  if ! mountpoint -q /; then
    [ "${TARVEX_IN_DEBIAN_ROOT:-}" = 1 ] ||
      die "/ is not a mount point here (a chroot?), so the root's mounts could not be kept from the rest of the system; run this outside the chroot"
    propagation=unchanged
  fi
  # The namespace's processes end when its first process (the _inside
  # shell) ends; --kill-child ends that one when unshare ends, and unshare
  # is killed if this script is (--pdeathsig). A TERM, INT or HUP sent to
  # this script reaches the _inside shell as a TERM.
  setpriv --pdeathsig KILL unshare --mount --pid "${network[@]}" --fork --kill-child --propagation "$propagation" \
    bash "$self" _inside "$root" "$@" <&0 &
  local ns=$! status=0
  for sig in TERM INT HUP; do
    # shellcheck disable=SC2064
    trap "pass_on $ns" "$sig"
  done
  while :; do
    wait "$ns" && status=0 || status=$?
    kill -0 "$ns" 2>/dev/null || break
  done
  return $status
}

# Sends TERM to the children of process $1 (unshare's one child).
pass_on() {
  local child
  for child in $(cat "/proc/$1/task/$1/children" 2>/dev/null); do
    kill -TERM "$child" 2>/dev/null || true
  done
}

case "${1:-}" in
  create) shift; create "$@" ;;
  run) shift; run "$@" ;;
  remove)
    shift
    need_root "removing a Debian root"
    root=$(readlink -f "${1:?usage: debian-root.sh remove ROOT}")
    remove_root "$root"
    remove_root "$root.partial"
    ;;
  _inside) shift; inside "$@" ;;
  *) die "usage: debian-root.sh create RELEASE ROOT | run [--no-network] ROOT CMD [ARG...] | remove ROOT" ;;
esac
