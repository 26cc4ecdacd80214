#!/usr/bin/env bash
# Configures (once) and builds in build/: the targets named, or everything.
set -euo pipefail
cd "$(dirname "$0")/.."
# Compiler cache shared by clones in other folders (CI builds a fresh clone each time).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
[ -f build/build.ninja ] || cmake --preset default
cmake --build --preset default ${1:+--target "$@"}
