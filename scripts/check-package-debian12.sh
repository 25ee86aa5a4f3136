#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 tree and checks that it works there: apt-get
# resolves its dependencies, `drivedesk --version` and `drivedesk-cli --version` answer from
# /usr/bin, dpkg lists the desktop entry and the MIME type, the installed command-line tool reads a
# register of a simulated drive from the installed demo database, and the window starts with its
# installed skin. Needs root and the Debian mirror; not part of test.sh.
# Usage: scripts/check-package-debian12.sh [BUILD_DIR [ROOT_DIR]]   (defaults: build, /tmp/deb12)
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build}")
root=${2:-/tmp/deb12}
mirror=http://deb.debian.org/debian

command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y debootstrap
if [ ! -x "$root/usr/bin/apt-get" ]; then
  debootstrap --variant=minbase bookworm "$root" "$mirror"
fi

(cd "$build" && cpack -G DEB)
deb=$(ls -t "$build"/drivedesk_*.deb | head -n 1)
rm -f "$root"/drivedesk_*.deb
cp "$deb" "$root/"

mounted_proc=0
if ! mountpoint -q "$root/proc"; then
  mount -t proc proc "$root/proc"
  mounted_proc=1
fi
cleanup() { if [ "$mounted_proc" -eq 1 ]; then umount "$root/proc"; fi; }
trap cleanup EXIT

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }

in_root apt-get update
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "./$(basename "$deb")"
in_root drivedesk --version
in_root drivedesk-cli --version
in_root dpkg -L drivedesk | grep -E 'applications/drivedesk\.desktop$|mime/packages/drivedesk\.xml$'

# The installed command-line tool reads a register of a simulated drive (in its own process) served
# from the installed demo database.
in_root drivedesk-cli --link usb --usb sim --db /usr/lib/drivedesk/DataBase/DemoInverter.db read F00.00

# The window finds its skin beside its real path: without one it ends at once with exit 1; with it, it
# runs until stopped (timeout's 124).
status=0
in_root env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/root timeout 10 drivedesk || status=$?
if [ "$status" -ne 124 ]; then
  echo "drivedesk ended with $status instead of running its window"
  exit 1
fi
echo "drivedesk installs and runs in $root"
