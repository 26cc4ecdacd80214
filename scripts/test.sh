#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on a private session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
dbus-run-session -- ctest --preset default "$@"
