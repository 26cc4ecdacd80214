#!/usr/bin/env bash
# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/
# (ccache shared with the plain build's clones). Any report stops the test that made it.
# Known faults inside Qt and QtWebEngine are listed in scripts/sanitizers/*.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
[ -f build-asan/build.ninja ] || cmake --preset asan >/dev/null
cmake --build --preset asan
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
dbus-run-session -- ctest --preset asan "$@"
