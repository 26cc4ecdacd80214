#!/usr/bin/env bash
# Installs the Debian bookworm packages the build, the app and the tests need (idempotent).
set -euo pipefail
PKGS=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6sql6-sqlite
  qt6-declarative-dev qt6-declarative-dev-tools qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtqml-workerscript qml6-module-qtqml-models qml6-module-qtquick-shapes
  qml6-module-qt-labs-folderlistmodel qml6-module-qt5compat-graphicaleffects qt6-webengine-dev
  qml6-module-qtwebengine qt6-webchannel-dev qml6-module-qtwebchannel libgtest-dev googletest
  libbenchmark-dev ccache xvfb xauth dbus dbus-x11 playerctl libgl1-mesa-dri fonts-inter
  fonts-material-design-icons-iconfont fonts-quicksand imagemagick
  clang libclang-rt-14-dev librsvg2-bin desktop-file-utils appstream dpkg-dev file lintian fonts-noto-color-emoji
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Another install or an automatic upgrade may hold the package manager's locks: wait for them,
# up to ten minutes, rather than failing at once.
lock_wait=600
apt_get() {
  local deadline=$((SECONDS + lock_wait)) log rc
  log=$(mktemp)
  while :; do
    rc=0
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$((deadline - SECONDS)) "$@" 2>&1 \
      | tee "$log" || rc=$?
    if [ $rc -eq 0 ] || ! grep -q "Could not get lock\|Unable to lock\|is another process using it" "$log"; then
      rm -f "$log"
      return $rc
    fi
    if [ $SECONDS -ge $deadline ]; then
      echo "install-deps: the package manager stayed busy for $lock_wait s; try again when it is done" >&2
      rm -f "$log"
      return $rc
    fi
    echo "install-deps: the package manager is busy (another install or an automatic upgrade); waiting..." >&2
    sleep 5
  done
}
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  apt_get update -q
  apt_get install -y -q --no-install-recommends "${missing[@]}"
fi
