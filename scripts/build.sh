#!/usr/bin/env bash
# Configures (once) and builds everything in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || cmake --preset default
cmake --build --preset default
