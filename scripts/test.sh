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
# Sanitizer leg: the tests again under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/).
leg=$SECONDS; bash scripts/test-sanitizers.sh "$@"; echo "sanitizer leg: $((SECONDS - leg)) s"
# Fuzz leg: every fuzz target replays its seed corpus, then fuzzes for 5 s (build-fuzz/, clang).
leg=$SECONDS; bash scripts/fuzz.sh 5; echo "fuzz leg: $((SECONDS - leg)) s"
