#!/usr/bin/env bash
# Start-up to first frame, whole process, offscreen: runs the app N times and reports the times
# it printed when its window first drew. Usage: bench/startup.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-10}
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 SORVANE_EXIT_AFTER_FIRST_FRAME=1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_CACHE_HOME=$tmp/cache
times=()
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$build/src/app/sorvane" >/dev/null 2>"$tmp/err" || { cat "$tmp/err"; exit 1; }
  end=$(date +%s%N)
  first=$(grep -o 'first frame after [0-9]* ms' "$tmp/err" | grep -o '[0-9]*' || echo "?")
  times+=("$first")
  echo "first frame: ${first} ms (process ran $(( (end - start) / 1000000 )) ms)"
done
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
echo "median first frame: $(echo "$sorted" | sed -n "$(( (runs + 1) / 2 ))p") ms over $runs runs (budget 400 ms)"
