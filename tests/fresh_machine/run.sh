#!/usr/bin/env bash
# The README's quick start on a new machine: a minimal Debian 12 root made by
# debootstrap, this checkout's files copied into it, then `./dvp.sh demo` and
# `./dvp.sh test` in it as root, each timed. Then, as a user who is not root,
# `./dvp.sh test` must name every step root must do at its start, in one
# command, which is checked by doing what it says. Not part of ./dvp.sh
# test: it takes about an hour on 2 CPUs.
#
#   tests/fresh_machine/run.sh [WORK_DIR]    (as root; default /var/tmp/dvp-fresh)
#
# Run it as root on Debian, on a machine that reaches Debian's mirrors.
# DVP_FRESH_CPUS=0,1 runs everything in the root on those CPUs only (taskset),
# as a 2-core CI machine would; DVP_FRESH_MIRROR names another mirror.
# WORK_DIR is made anew; its logs (demo.log, test.log, hints.log) and the
# root stay there for a look afterwards.
set -euo pipefail

SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
WORK="$(realpath -m "${1:-/var/tmp/dvp-fresh}")"
FRESH_ROOT="$WORK/root"
MIRROR="${DVP_FRESH_MIRROR:-http://deb.debian.org/debian}"
CPUS="${DVP_FRESH_CPUS:-}"

if [ "$(id -u)" -ne 0 ]; then
  echo "run.sh: debootstrap and chroot take root: run it as root" >&2
  exit 2
fi
command -v debootstrap >/dev/null || {
  echo "== installing debootstrap"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
}

# Processes still running in the root, the mounts under it.
leave_root() {
  local link pid dir
  for link in /proc/[0-9]*/root; do
    pid="${link#/proc/}" pid="${pid%/root}"
    [ "$(readlink "$link" 2>/dev/null)" = "$FRESH_ROOT" ] && kill -9 "$pid" 2>/dev/null
  done
  for dir in dev proc sys; do
    mountpoint -q "$FRESH_ROOT/$dir" && umount -R -l "$FRESH_ROOT/$dir"
  done
  return 0
}

# in_root [--user] COMMAND: a login-free shell in the root, in the checkout,
# with a plain environment, on CPUS when given.
in_root() {
  local as=(/bin/bash -c) pin=()
  if [ "$1" = "--user" ]; then as=(setpriv --reuid=dvp --regid=dvp --init-groups /bin/bash -c); shift; fi
  [ -n "$CPUS" ] && pin=(taskset -c "$CPUS")
  local home=/root
  [ "${as[0]}" = setpriv ] && home=/home/dvp
  "${pin[@]}" chroot "$FRESH_ROOT" /usr/bin/env -i HOME="$home" LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    "${as[@]}" "cd /home/dvp/dvpdriver && $1"
}

# timed NAME COMMAND: runs it in the root, its output in WORK/NAME.log and
# here; prints its time.
timed() {
  local began status=0
  began="$(date +%s)"
  in_root "$2" 2>&1 | tee "$WORK/$1.log" || status=$?
  TIMES+=("$1: $(($(date +%s) - began)) s, exit status $status")
  [ "$status" -eq 0 ] || { echo "run.sh: '$2' failed in the fresh root, see $WORK/$1.log" >&2; exit 1; }
}

if [ -d "$FRESH_ROOT" ]; then leave_root; fi
rm -rf "$WORK"
mkdir -p "$WORK"
trap leave_root EXIT

echo "== debootstrap --variant=minbase bookworm into $FRESH_ROOT"
debootstrap --variant=minbase bookworm "$FRESH_ROOT" "$MIRROR" >"$WORK/debootstrap.log" 2>&1 \
  || { tail -20 "$WORK/debootstrap.log" >&2; exit 1; }
cp /etc/resolv.conf "$FRESH_ROOT/etc/resolv.conf"
# apt's checks of the archive's dates as this machine has them set (a
# mirror kept at one date needs them off).
apt-config dump | grep -E '^Acquire::Check-(Valid-Until|Date) ' \
  >"$FRESH_ROOT/etc/apt/apt.conf.d/99dates-as-on-the-machine" || true
mount --rbind /dev "$FRESH_ROOT/dev"
mount --make-rslave "$FRESH_ROOT/dev"
mount -t proc proc "$FRESH_ROOT/proc"
mount -t sysfs sys "$FRESH_ROOT/sys"

# The checkout as a clone would hold it: the files git tracks, as they are
# in the working tree; the user's home, where a clone would be.
chroot "$FRESH_ROOT" useradd --create-home --shell /bin/bash dvp
mkdir -p "$FRESH_ROOT/home/dvp/dvpdriver"
(cd "$SOURCE" && git ls-files -z --cached --others --exclude-standard \
   | tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$FRESH_ROOT/home/dvp/dvpdriver"

echo "== in the root: nproc $(in_root nproc), $(in_root 'dpkg-query -W | wc -l') packages"
TIMES=()
timed demo "./dvp.sh demo"
timed test "./dvp.sh test"

# A user who is not root, with a package missing and apt without deb-src
# entries: ./dvp.sh test names both steps at once, before it builds anything,
# as one command for root, with which the source package is reachable and the
# package there.
echo "== the root steps, named at the start for a user who is not root"
in_root 'mkdir -p /var/tmp/deb-src-aside && mv /etc/apt/sources.list.d/dvp-deb-src.* /var/tmp/deb-src-aside/ && apt-get update -qq'
in_root 'apt-get remove -y -qq clang-format clang-format-14 >/dev/null'
status=0
in_root --user 'DVP_CACHE=/home/dvp/cache timeout 120 ./dvp.sh test' >"$WORK/hints.log" 2>&1 || status=$?
cat "$WORK/hints.log"
step="$(sed -n "s/^  su -c '\(.*\)'$/\1/p" "$WORK/hints.log")"
if [ "$status" -ne 1 ] || [[ "$step" != *clang-format* ]] || [[ "$step" != *deb-src* ]] \
     || grep -q '^==' "$WORK/hints.log" || grep -q 'Permission denied' "$WORK/hints.log"; then
  echo "run.sh: ./dvp.sh test as a user did not name every root step at its start (status $status)" >&2
  exit 1
fi
in_root "$step" >/dev/null
in_root 'apt-get source --download-only --print-uris qtbase-opensource-src | grep -q orig.tar' \
  || { echo "run.sh: the printed step did not make the source package reachable" >&2; exit 1; }
in_root --user './dvp.sh format --check'

echo "== the fresh root's times${CPUS:+ on CPUs $CPUS}"
printf '%s\n' "${TIMES[@]}"
