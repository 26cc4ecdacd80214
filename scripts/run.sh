#!/usr/bin/env bash
# Installs what is missing, builds what running needs (the app, and the stand-in services for
# trying it offline; the tests are built by the test command) and starts the app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh sorvane sorvane-standin
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
exec ./build/src/app/sorvane "$@"
