#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop reads from it (the
# desktop entry and the AppStream metainfo, with their own validators, and the icons), then
# builds the .deb into build/packages and lists its contents and dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
id=app.sorvane.Sorvane
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

echo "== install into a temporary prefix"
cmake --install "$build" --prefix "$stage/usr" >/dev/null
share="$stage/usr/share"
test -x "$stage/usr/bin/sorvane"
desktop-file-validate "$share/applications/$id.desktop"
grep -qx "Exec=$stage/usr/bin/sorvane %u" "$share/applications/$id.desktop"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"
test -s "$share/icons/hicolor/scalable/apps/$id.svg"
for size in 16 24 32 48 64 128 256 512; do
  png="$share/icons/hicolor/${size}x${size}/apps/$id.png"
  file -b "$png" | grep -q "PNG image data, $size x $size" || { echo "bad icon: $png" >&2; exit 1; }
done
echo "desktop entry, metainfo and icons: ok"

echo "== package"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB -B "$PWD/packages" >/dev/null)
deb=$(ls "$build"/packages/*.deb)
echo "$deb"
contents=$(dpkg-deb --contents "$deb" | awk '$6 !~ /\/$/ {print $6}')
echo "$contents"
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
echo "Recommends: $(dpkg-deb --field "$deb" Recommends)"
# Read from the binary, and named by hand.
for needed in libqt6core6 libqt6webenginecore6 libc6 qml6-module-qt-labs-folderlistmodel fonts-inter fonts-quicksand; do
  grep -q "$needed" <<<"$depends" || { echo "the package does not depend on $needed" >&2; exit 1; }
done
for file in bin/sorvane "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" share/doc/sorvane/NotoSerif-OFL.txt; do
  grep -qx "./usr/$file" <<<"$contents" || { echo "the package lacks /usr/$file" >&2; exit 1; }
done
echo "package: ok"
