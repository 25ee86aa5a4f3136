#!/usr/bin/env bash
# Makes the Debian package from a finished build into a temporary folder and checks what it holds:
# the programs under /usr/lib/drivedesk with links in /usr/bin, the databases and skins beside them,
# the desktop entry, the MIME type and the icon, the programs' --version without a display, computed
# library dependencies, and no maintainer scripts. Usage: check-package-contents.sh [--quick] BUILD_DIR
# --quick leaves out the dependency computation (dpkg-shlibdeps runs `file` on every packed file, the
# slow part) and with it the check of the computed dependencies; the file list is the same.
set -euo pipefail

quick=0
if [ "${1:-}" = "--quick" ]; then
  quick=1
  shift
fi
build=${1:?usage: $0 [--quick] BUILD_DIR}
cpack_options=()
if [ "$quick" -eq 1 ]; then cpack_options+=(-D CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF); fi
out=$(mktemp -d /tmp/drivedesk-package.XXXXXX)
trap 'rm -rf "$out"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" "${cpack_options[@]}" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log"
  exit 1
}
deb=$(find "$out" -maxdepth 1 -name 'drivedesk_*.deb' | head -n 1)
[ -n "$deb" ] || { echo "no drivedesk_*.deb in $out"; cat "$out/cpack.log"; exit 1; }

listing=$(dpkg-deb -c "$deb")
failures=0
expect() {
  if ! grep -qE "$1" <<<"$listing"; then
    echo "missing from the package: $1"
    failures=$((failures + 1))
  fi
}

lib=' \./usr/lib/drivedesk'
for program in drivedesk drivedesk-cli drivedesk-sim; do
  expect "^-rwx.*$lib/$program\$"
  expect "^l.* \./usr/bin/$program -> \.\./lib/drivedesk/$program\$"
done
for file in DemoInverter.db DemoServo.db Resource.db DeviceList.xml; do
  expect "$lib/DataBase/$file\$"
done
for language in EN CN; do
  expect "$lib/skin/2\.0/$language/MainWindow\.xml\$"
  expect "$lib/skin/2\.0/$language/Net485Setting\.xml\$"
  expect "$lib/skin/2\.0/$language/CommunicationConfigure\.xml\$"
done
expect ' \./usr/share/applications/drivedesk\.desktop$'
expect ' \./usr/share/mime/packages/drivedesk\.xml$'
expect ' \./usr/share/icons/hicolor/scalable/apps/drivedesk\.svg$'

# The desktop entry names the icon and the MIME type the package registers for projects.
dpkg-deb -x "$deb" "$out/root"
desktop="$out/root/usr/share/applications/drivedesk.desktop"
grep -qx 'Icon=drivedesk' "$desktop" || { echo "the desktop entry names no Icon=drivedesk"; failures=$((failures + 1)); }
grep -q 'MimeType=application/x-drivedesk-project;' "$desktop" ||
  { echo "the desktop entry names no project MIME type"; failures=$((failures + 1)); }
grep -q 'glob pattern="\*\.RZMProj"' "$out/root/usr/share/mime/packages/drivedesk.xml" ||
  { echo "the MIME type does not match *.RZMProj"; failures=$((failures + 1)); }

# The packed programs tell their version without a display.
version=$(dpkg-deb -f "$deb" Version)
for program in drivedesk drivedesk-cli; do
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$out/root/usr/lib/drivedesk/$program" --version 2>&1) ||
    { echo "$program --version failed: $said"; failures=$((failures + 1)); }
  [ "$said" = "$program $version" ] || { echo "$program --version said \"$said\", not \"$program $version\""; failures=$((failures + 1)); }
done

# Library dependencies are computed, and nothing runs at install time.
depends=$(dpkg-deb -f "$deb" Depends)
if [ "$quick" -eq 0 ]; then
  for library in libc6 libqt6widgets6 libsqlite3-0; do
    grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends"; failures=$((failures + 1)); }
  done
fi
dpkg-deb -e "$deb" "$out/control"
for script in preinst postinst prerm postrm; do
  if [ -e "$out/control/$script" ]; then
    echo "the package carries a $script script"
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "package listing:"
  echo "$listing"
  exit 1
fi
echo "$(basename "$deb"): contents as expected; Depends: $depends"
