#!/usr/bin/env bash
# Start-up and memory, as a listener meets them, under Xvfb with software GL, for three profiles:
# empty (first launch), signed-in, and signed-in with a 10,000-song library. For each: start to
# first frame (median of N runs), the process tree's resident memory 5 s after start (summed
# PSS of the app and its web-engine helpers, so shared pages count once), and the time from
# launch to "Playing" for a song link against the local stand-in services.
# Usage: bench/profiles.sh [build-dir[,other-build-dir...]] [runs]
#   (needs xvfb-run, dbus-run-session, playerctl). With several build folders the runs of each
#   measure alternate between them, so a busy machine slows them alike: compare their ratios.
#   SORVANE_BENCH_FONTS=packaged runs the app seeing only the faces its package depends on (as
#   on a machine with nothing else installed); Qt enumerates every installed face at start.
set -euo pipefail
builds=()
IFS=, read -ra dirs <<<"${1:-build}"
for d in "${dirs[@]}"; do builds+=("$(readlink -f "$d")"); done
runs=${2:-7}
if [ -z "${SORVANE_PROFILES_INNER:-}" ]; then
  export SORVANE_PROFILES_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- bash "$0" "$(IFS=,; echo "${builds[*]}")" "$runs"
fi
export QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1
build=${builds[0]}
if [ "${SORVANE_BENCH_FONTS:-}" = packaged ]; then
  export FONTCONFIG_FILE=$build/packaging/packaged-fonts/fonts.conf
  test -s "$FONTCONFIG_FILE"
fi
work=$(mktemp -d)
standin_pid=""
cleanup() { [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# Summed PSS (KiB) of a process and all its descendants.
tree_pss() {
  local pids=("$1") i=0
  while [ $i -lt ${#pids[@]} ]; do
    for c in $(cat /proc/"${pids[$i]}"/task/*/children 2>/dev/null); do pids+=("$c"); done
    i=$((i + 1))
  done
  local total=0
  for p in "${pids[@]}"; do
    local v
    v=$(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null || echo 0)
    total=$((total + ${v:-0}))
  done
  echo "$total"
}

"$build/tools/standin/sorvane-standin" --quiet --endpoints-out "$work/endpoints.json" >/dev/null &
standin_pid=$!
for _ in $(seq 50); do [ -s "$work/endpoints.json" ] && break; sleep 0.1; done

printf '%-10s %-28s %12s %12s %14s\n' profile build "first frame" "memory +5s" "first play"
for profile in empty signed-in library; do
  home="$work/$profile"
  mkdir -p "$home"
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
  export XDG_RUNTIME_DIR=$home/run SORVANE_INSTANCE="bench-$profile"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  "$build/bench/seed_profile" "$profile"

  declare -A frames=() mems=() plays=()
  for _ in $(seq "$runs"); do
    for b in "${!builds[@]}"; do
      out=$(SORVANE_EXIT_AFTER_FIRST_FRAME=1 "${builds[$b]}/src/app/sorvane" 2>&1 >/dev/null || true)
      frames[$b]+=" $(grep -o 'first frame after [0-9]*' <<<"$out" | grep -o '[0-9]*$' || echo 99999)"
    done
  done

  for _ in $(seq 3); do
    for b in "${!builds[@]}"; do
      "${builds[$b]}/src/app/sorvane" >/dev/null 2>&1 &
      pid=$!
      sleep 5
      mems[$b]+=" $(tree_pss "$pid")"
      kill "$pid"; wait "$pid" 2>/dev/null || true
    done
  done

  for _ in $(seq 3); do
    for b in "${!builds[@]}"; do
      start=$(date +%s%N)
      SORVANE_ENDPOINTS="$work/endpoints.json" "${builds[$b]}/src/app/sorvane" "sorvane://song/9300001" >/dev/null 2>&1 &
      pid=$!
      played=99999
      for _ in $(seq 300); do
        if [ "$(playerctl -p sorvane status 2>/dev/null)" = "Playing" ]; then
          played=$(( ($(date +%s%N) - start) / 1000000 )); break
        fi
        sleep 0.05
      done
      plays[$b]+=" $played"
      kill "$pid"; wait "$pid" 2>/dev/null || true
    done
  done

  for b in "${!builds[@]}"; do
    frame=$(printf '%s\n' ${frames[$b]} | median)
    mem=$(( $(printf '%s\n' ${mems[$b]} | median) / 1024 ))
    play=$(printf '%s\n' ${plays[$b]} | median)
    printf '%-10s %-28s %9s ms %8s MiB %11s ms\n' "$profile" "$(basename "$(dirname "${builds[$b]}")")/$(basename "${builds[$b]}")" "$frame" "$mem" "$play"
  done
  unset frames mems plays
done
