#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need; only missing ones are fetched.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git dpkg-dev file
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3 libpugixml-dev libusb-1.0-0-dev libserialport-dev libsocketcan-dev
  libmodbus-dev mbpoll
  clang libclang-rt-14-dev llvm
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libqt6svg6
  xvfb xauth fonts-wqy-microhei fonts-dejavu-core
  dbus at-spi2-core python3-pyatspi imagemagick poppler-utils openbox x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
