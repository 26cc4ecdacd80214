#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on a private session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# Install into a temporary prefix, validate the desktop entry and metainfo, build the .deb.
bash tools/check-package.sh
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
dbus-run-session -- ctest --preset default "$@"
