#!/usr/bin/env bash
# Tries the app fully offline: installs what is missing, builds the app and the stand-in services,
# starts the stand-in, runs the app against it (SORVANE_ENDPOINTS) and stops the stand-in when the
# app quits. The endpoints file is kept in the runtime folder; without one, in a folder of this
# user's under TMPDIR that is removed again when the stand-in stops.
#
#   bash scripts/run-offline.sh [stand-in options] [-- app arguments]
#   bash scripts/run-offline.sh --help
#
# Arguments go to the stand-in (--fault catalogue=down, --seed-listener, see
# tools/standin/README.md); those after "--" go to the app.
# SORVANE_SKIP_BUILD=1 skips installing and building, here and in the default app command;
# SORVANE_STANDIN is the stand-in binary (default: the one built in build/); SORVANE_OFFLINE_APP
# is the shell command that runs the app, given the app arguments (default: bash scripts/run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

standin=${SORVANE_STANDIN:-build/tools/standin/sorvane-standin}
if [ -n "${XDG_RUNTIME_DIR:-}" ]; then
  folder=$XDG_RUNTIME_DIR
else
  # One folder per user, not one per run: nothing piles up, and --help can say where it is.
  folder=${TMPDIR:-/tmp}/sorvane-offline-$(id -u)
fi
endpoints=$folder/sorvane-endpoints.json

usage() {
  cat <<EOF
Usage: bash scripts/run-offline.sh [stand-in options] [-- app arguments]

Tries the app fully offline. Installs what is missing and builds the app and the stand-in
services (SORVANE_SKIP_BUILD=1 skips both), starts the stand-in on 127.0.0.1 (catalogue,
chart, lyrics, backend, player page), runs the app against it and stops the stand-in when
the app quits. The stand-in keeps everything in memory: accounts and pictures made in one
run are gone in the next.

Arguments before "--" go to the stand-in; arguments after "--" go to the app (its own
--help lists them), e.g.
  bash scripts/run-offline.sh --seed-listener --fault lyrics=slow:3000 -- sorvane://song/9300002

EOF
  if [ -x "$standin" ] && options=$(timeout 10 "$standin" --help 2>/dev/null); then
    # Its own help, less what this script sets itself or answers in its place.
    echo "Stand-in options (its own --help; more in tools/standin/README.md):"
    printf '%s\n' "$options" | awk '
      /^  -/ { skip = /^  (-h, --help|--help-all|--endpoints-out|--quiet) / }
      /^  / && !skip { print }'
  else
    echo "Stand-in options: see tools/standin/README.md (--fault SERVICE=KIND, --player-fault KIND,"
    echo "--seed-listener, --seed-listener-foreign, --song-seconds N, --port N). Build the stand-in"
    echo "(bash scripts/build.sh sorvane-standin) to list them here."
  fi
  cat <<EOF

Switching a fault while it runs: the stand-in prints its address when it starts, and the
endpoints file names it:
  $endpoints
(in \$XDG_RUNTIME_DIR when that is set; else in \${TMPDIR:-/tmp}/sorvane-offline-<uid>/, a
folder removed again when the stand-in stops). From another terminal:
  base=\$(sed -n 's|.*"server": "\(http://[^"]*\)".*|\1|p' '$endpoints')
  curl -X POST "\$base/standin/faults?catalogue=down"     # a service fails; KIND as --fault
  curl "\$base/standin/faults"                            # what is switched on
  curl -X POST "\$base/standin/faults?all=none"           # everything answers again
  curl -X POST "\$base/standin/player-fault?fault=throw:2000"
  curl -X POST "\$base/standin/seed-listener"
The control address is never affected by a fault. Faults, their kinds and the seeded
listener are described in tools/standin/README.md.

Environment: SORVANE_SKIP_BUILD=1 (build nothing), SORVANE_STANDIN (the stand-in binary,
default build/tools/standin/sorvane-standin), SORVANE_OFFLINE_APP (the shell command that
runs the app, given the app arguments; default bash scripts/run.sh).
EOF
}

standin_args=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case $1 in
    -h | --help)
      usage
      exit 0
      ;;
  esac
  standin_args+=("$1")
  shift
done
[ $# -eq 0 ] || shift # the "--"

if [ "${SORVANE_SKIP_BUILD:-}" != 1 ]; then
  bash scripts/install-deps.sh
  bash scripts/build.sh sorvane sorvane-standin
fi

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  # A shared TMPDIR: the folder must be this user's own, never someone's link.
  mkdir -m 700 "$folder" 2>/dev/null || true # left by a run that was killed outright
  if [ -L "$folder" ] || [ ! -d "$folder" ] || [ ! -O "$folder" ]; then
    echo "run-offline: $folder is not a folder of this user's own" >&2
    exit 1
  fi
fi
rm -f "$endpoints"
"$standin" --quiet --endpoints-out "$endpoints" "${standin_args[@]}" &
standin_pid=$!
stop() {
  kill "$standin_pid" 2>/dev/null || true
  wait "$standin_pid" 2>/dev/null || true
  # The runtime folder is the system's, emptied at log-out, and the file stays there as it always
  # has; the folder under TMPDIR is this script's, and goes.
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    rm -f "$endpoints"
    rmdir "$folder" 2>/dev/null || true
  fi
}
trap stop EXIT # also on Ctrl+C, a hang-up or SIGTERM: bash runs it before dying of the signal

# The stand-in writes the file whole once it listens; it exits at once on a wrong option.
deadline=$((SECONDS + 30))
until [ -s "$endpoints" ]; do
  if ! kill -0 "$standin_pid" 2>/dev/null; then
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
