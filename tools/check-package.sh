#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop reads from it (the
# desktop entry and the AppStream metainfo, with their own validators, and the icons), then
# builds the .deb into build/packages, lists its contents and dependencies, and holds it to
# Debian's rules with lintian: no error and no warning.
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
for file in bin/sorvane "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" share/doc/sorvane/NotoSerif-OFL.txt \
    share/doc/sorvane/copyright share/doc/sorvane/changelog.gz share/man/man1/sorvane.1.gz; do
  grep -qx "./usr/$file" <<<"$contents" || { echo "the package lacks /usr/$file" >&2; exit 1; }
done
grep -q "fonts-noto-color-emoji" <<<"$(dpkg-deb --field "$deb" Recommends)" \
  || { echo "the package does not recommend the colour emoji font" >&2; exit 1; }

# The version software centres, the changelog and the program show is the package's.
version=$(dpkg-deb --field "$deb" Version)
newest=$(sed -n 's/.*<release [^>]*version="\([^"]*\)".*/\1/p' "$share/metainfo/$id.metainfo.xml" | head -1)
[ "$newest" = "$version" ] || { echo "the metainfo's newest release is $newest, the package is $version" >&2; exit 1; }
logged=$(dpkg-parsechangelog -l "$build/packaging/changelog" -S Version)
[ "$logged" = "$version" ] || { echo "the changelog's newest entry is $logged, the package is $version" >&2; exit 1; }
echo "package: ok"

echo "== lintian"
# Informational tags are printed; an error or a warning, or lintian failing to run, fails the check.
command -v lintian >/dev/null || { echo "lintian is not installed (scripts/install-deps.sh installs it)" >&2; exit 1; }
rc=0
lintian --info --fail-on error,warning "$deb" || rc=$?
[ $rc -eq 0 ] || { echo "lintian: the package has errors or warnings (or lintian failed: $rc)" >&2; exit 1; }
echo "lintian: ok"
