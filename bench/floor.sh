#!/usr/bin/env bash
# The app against the floor of its design (bench/floor_program.cpp: a Qt Quick window with a
# short list and the hidden player page made as the app makes it), in one interleaved block
# under Xvfb, every program on Qt Quick's default (GL) renderer over Mesa, every run in a fresh
# home folder, all services the local stand-in. Prints, per build folder, the medians of
#   first full paint: start of the process to the window's first frame,
#   tree memory:      distinct resident pages of the process tree 5 s after start
#                     (bench/tree_memory.py),
# and the shader programs the first frame built (last run),
# for the floor, the floor without its web page, the app at first launch and the app signed
# in on Home, the app's ratios to the floor, and the browse growth (bench/browse_walk.cpp:
# eight searches scrolled to their end, a dozen album and artist pages opened and left, back
# to Home).
# Usage: bench/floor.sh [build-dir[,other-build-dir...]] [runs (7)] [walks (3)]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
builds=()
IFS=, read -ra dirs <<<"${1:-build}"
for d in "${dirs[@]}"; do builds+=("$(readlink -f "$d")"); done
runs=${2:-7}
walks=${3:-3}
if [ -z "${SORVANE_FLOOR_INNER:-}" ]; then
  export SORVANE_FLOOR_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- bash "$0" "$(IFS=,; echo "${builds[*]}")" "$runs" "$walks"
fi
export QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1
unset QT_QUICK_BACKEND QSG_RHI_BACKEND
work=$(mktemp -d)
standin_pid=""
cleanup() { [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

"${builds[0]}/tools/standin/sorvane-standin" --quiet --endpoints-out "$work/endpoints.json" >/dev/null &
standin_pid=$!
for _ in $(seq 50); do [ -s "$work/endpoints.json" ] && break; sleep 0.1; done
export SORVANE_ENDPOINTS=$work/endpoints.json

n=0
# A fresh home for one run, seeded with the profile the subject needs.
fresh_home() {
  local build=$1 profile=$2
  n=$((n + 1))
  local home="$work/home-$n"
  mkdir -p "$home/run" && chmod 700 "$home/run"
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
  export XDG_RUNTIME_DIR=$home/run SORVANE_INSTANCE="floor-$n"
  [ "$profile" = none ] || "$build/bench/seed_profile" "$profile" 2>/dev/null
}

# subject: "<name> <profile> <program> [args]"
subjects=()
for b in "${!builds[@]}"; do
  build=${builds[$b]}
  subjects+=("$b:floor none $build/bench/floor_program"
             "$b:floor-no-web none $build/bench/floor_program --no-web"
             "$b:app-first-launch empty $build/src/app/sorvane"
             "$b:app-signed-in-home signed-in $build/src/app/sorvane")
done

declare -A paints=() mems=() mains=() programs=()
for i in $(seq 0 "$runs"); do   # run 0 warms the caches and is not counted
  for s in "${subjects[@]}"; do
    read -r key profile program args <<<"$s"
    build=${builds[${key%%:*}]}
    fresh_home "$build" "$profile"
    out=$(SORVANE_EXIT_AFTER_FIRST_FRAME=1 $program $args 2>&1 >/dev/null || true)
    paint=$(grep -o 'first frame after [0-9]*' <<<"$out" | grep -o '[0-9]*$' || echo 99999)
    # Qt keeps one binary per shader program in the fresh home's cache: what the first frame
    # built, each ~30 ms of a software GL's compiler on a fresh start.
    programs[$key]=$(find "$XDG_CACHE_HOME" -path '*qtshadercache*' -type f 2>/dev/null | wc -l)

    fresh_home "$build" "$profile"
    $program $args >/dev/null 2>&1 &
    pid=$!
    sleep 5
    read -r total main < <(python3 "$here/tree_memory.py" "$pid")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    if [ "$i" -gt 0 ]; then
      paints[$key]+=" $paint"; mems[$key]+=" $total"; mains[$key]+=" $main"
    fi
  done
done

# A build folder by its last two path parts, so that two checkouts' "build" folders differ.
name_of() { echo "$(basename "$(dirname "$1")")/$(basename "$1")"; }

printf '%-44s %14s %14s %14s %9s\n' subject "first paint" "tree memory" "main process" programs
declare -A mp=() mm=()
for s in "${subjects[@]}"; do
  read -r key _ <<<"$s"
  mp[$key]=$(printf '%s\n' ${paints[$key]} | median)
  mm[$key]=$(printf '%s\n' ${mems[$key]} | median)
  main=$(printf '%s\n' ${mains[$key]} | median)
  b=${key%%:*}
  label="$(name_of "${builds[$b]}") ${key#*:}"
  printf '%-44s %11s ms %10s MiB %10s MiB %9s\n' "$label" "${mp[$key]}" "$((mm[$key] / 1024))" "$((main / 1024))" "${programs[$key]}"
done
echo
for b in "${!builds[@]}"; do
  for app in app-first-launch app-signed-in-home; do
    awk -v name="$(name_of "${builds[$b]}") $app" -v p="${mp[$b:$app]}" -v fp="${mp[$b:floor]}" \
        -v m="${mm[$b:$app]}" -v fm="${mm[$b:floor]}" \
        'BEGIN { printf "%-44s paint %.2fx  tree memory %.3fx  of the floor\n", name, p / fp, m / fm }'
  done
done

echo
for b in "${!builds[@]}"; do
  build=${builds[$b]}
  growth=()
  for _ in $(seq "$walks"); do
    fresh_home "$build" signed-in
    line=$("$build/bench/browse_walk" "$here/tree_memory.py" 2>/dev/null | grep -E "growth|trim|artwork" | tr "\n" " " || true)
    echo "$(name_of "$build") walk: ${line:-failed}"
    g=$(grep -o 'growth -\?[0-9]*' <<<"$line" | grep -o -- '-\?[0-9]*$' || echo 999999)
    growth+=("$g")
  done
  g=$(printf '%s\n' "${growth[@]}" | median)
  awk -v name="$(name_of "$build")" -v g="$g" -v n="$walks" \
      'BEGIN { printf "%s browse growth (median of %d): %.1f MiB\n", name, n, g / 1024 }'
done
