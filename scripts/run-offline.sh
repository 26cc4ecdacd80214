#!/usr/bin/env bash
# Tries the app fully offline: installs what is missing, builds the app and the stand-in services,
# starts the stand-in, runs the app against it (SORVANE_ENDPOINTS) and stops the stand-in when the
# app quits. The endpoints file is kept in the runtime folder.
#
#   bash scripts/run-offline.sh [stand-in options] [-- app arguments]
#
# Arguments go to the stand-in (--fault catalogue=down, --seed-listener, see
# tools/standin/README.md); those after "--" go to the app.
# SORVANE_SKIP_BUILD=1 skips installing and building, here and in the default app command;
# SORVANE_STANDIN is the stand-in binary (default: the one built in build/); SORVANE_OFFLINE_APP
# is the shell command that runs the app, given the app arguments (default: bash scripts/run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

standin_args=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  standin_args+=("$1")
  shift
done
[ $# -eq 0 ] || shift # the "--"

if [ "${SORVANE_SKIP_BUILD:-}" != 1 ]; then
  bash scripts/install-deps.sh
  bash scripts/build.sh sorvane sorvane-standin
fi

endpoints=${XDG_RUNTIME_DIR:-$(mktemp -d)}/sorvane-endpoints.json
rm -f "$endpoints"
"${SORVANE_STANDIN:-build/tools/standin/sorvane-standin}" --quiet --endpoints-out "$endpoints" "${standin_args[@]}" &
standin=$!
trap 'kill "$standin" 2>/dev/null || true; wait "$standin" 2>/dev/null || true' EXIT

# The stand-in writes the file whole once it listens; it exits at once on a wrong option.
deadline=$((SECONDS + 30))
until [ -s "$endpoints" ]; do
  if ! kill -0 "$standin" 2>/dev/null; then
    echo "run-offline: the stand-in services did not start" >&2
    exit 1
  fi
  if [ $SECONDS -ge $deadline ]; then
    echo "run-offline: the stand-in services wrote no endpoints file in 30 s" >&2
    exit 1
  fi
  sleep 0.1
done

SORVANE_ENDPOINTS=$endpoints bash -c "${SORVANE_OFFLINE_APP:-bash scripts/run.sh} \"\$@\"" sorvane "$@"
