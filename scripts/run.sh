#!/usr/bin/env bash
# Installs what is missing, builds what running needs (the app, and the stand-in services for
# trying it offline; the tests are built by the test command) and starts the app.
# SORVANE_SKIP_BUILD=1 skips installing and building: the app already built in build/ starts.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${SORVANE_SKIP_BUILD:-}" != 1 ]; then
  bash scripts/install-deps.sh
  bash scripts/build.sh sorvane sorvane-standin
fi
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
exec ./build/src/app/sorvane "$@"
