#!/usr/bin/env bash
# Memory over hours of listening, shortened: plays a long run of short songs against the local
# stand-in services (under Xvfb, with a fresh signed-in profile) and samples the memory of the
# app's own process and of its whole process tree (the web engine's helpers included). After a
# warm-up of ten songs it prints the growth per minute of playing and per song (a least-squares
# slope over the samples, and the plain difference first to last), with the app's threads and
# open files at the start and the end of that stretch.
# Usage: bench/playing_memory.sh [build-dir] [songs] [song-seconds] [warm-up songs]
#   defaults: build, 76 songs of 10 s (about 14 minutes: 60 songs and 10 minutes after the
#   warm-up of 10 songs). With minute-long songs a shorter warm-up keeps the run short. Needs xvfb-run, dbus-run-session, playerctl. SORVANE_BENCH_SAMPLES=FILE keeps
#   every sample as CSV.
#   SORVANE_BENCH_SCREEN=now-playing (or lyrics) opens that screen once the first song plays,
#   with a click on the mini player (and on "Lyrics"); needs xdotool.
# Songs are started one by one through song links handed to the running app (as a second
# launch does), each when the one before has ended, so every song is a full song change.
set -euo pipefail
build=$(readlink -f "${1:-build}")
songs=${2:-76}
seconds=${3:-10}
warmup=${4:-10}
if [ -z "${SORVANE_PLAYMEM_INNER:-}" ]; then
  export SORVANE_PLAYMEM_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session -- bash "$0" "$build" "$songs" "$seconds" "$warmup"
fi
export QT_QPA_PLATFORM=xcb QTWEBENGINE_DISABLE_SANDBOX=1
work=$(mktemp -d)
standin_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A process and all its descendants.
tree_pids() {
  local pids=("$1") i=0
  while [ $i -lt ${#pids[@]} ]; do
    for c in $(cat /proc/"${pids[$i]}"/task/*/children 2>/dev/null); do pids+=("$c"); done
    i=$((i + 1))
  done
  echo "${pids[@]}"
}
# A process's own memory (KiB): the proportional share of its anonymous and shared-memory pages
# (heaps, the script engines' heaps, graphics buffers) and of its swap. The pages of libraries are
# left out: their proportional share moves with whatever else runs the same libraries.
own() { awk '/^(Pss_Anon|Pss_Shmem|SwapPss):/ {s += $2} END {print s + 0}' /proc/"$1"/smaps_rollup 2>/dev/null || echo 0; }
pss() { awk '/^Pss:/ {print $2}' /proc/"$1"/smaps_rollup 2>/dev/null || echo 0; }
tree_sum() {
  local total=0 v
  for p in $(tree_pids "$2"); do v=$("$1" "$p"); total=$((total + ${v:-0})); done
  echo "$total"
}
threads() { awk '/^Threads:/ {print $2}' /proc/"$1"/status; }
fds() { ls /proc/"$1"/fd | wc -l; }

"$build/tools/standin/sorvane-standin" --quiet --song-seconds "$seconds" --endpoints-out "$work/endpoints.json" >/dev/null &
standin_pid=$!
for _ in $(seq 50); do [ -s "$work/endpoints.json" ] && break; sleep 0.1; done

home=$work/home
mkdir -p "$home"
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/run SORVANE_INSTANCE=bench-playing SORVANE_ENDPOINTS=$work/endpoints.json
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/bench/seed_profile" signed-in

# The catalogue's songs, played round and round.
ids=(9300001 9300002 9300003 9300004 9300005 9300006 9300007 9300008 9300014 9300009 9300010 9300011 9300012 9300013)
"$build/src/app/sorvane" "sorvane://song/${ids[0]}" >"$work/app.log" 2>&1 &
app_pid=$!

status() { playerctl -p sorvane status 2>/dev/null || echo none; }
# Clicks at a point given from the window's bottom-left corner (the window's default size).
click_from_bottom() {
  local win X Y WIDTH HEIGHT SCREEN
  win=$(xdotool search --pid "$app_pid" --onlyvisible 2>/dev/null | head -1)
  [ -n "$win" ] || { echo "no window to click"; exit 1; }
  eval "$(xdotool getwindowgeometry --shell "$win")"
  sleep 2   # the mini player slides in
  xdotool mousemove $((X + $1)) $((Y + HEIGHT - $2)) click 1
  sleep 1.5
}
open_screen() {
  case "${SORVANE_BENCH_SCREEN:-}" in
    "") ;;
    now-playing) click_from_bottom 200 120 ;;
    lyrics) click_from_bottom 200 120; click_from_bottom 42 40 ;;
    *) echo "SORVANE_BENCH_SCREEN: now-playing or lyrics"; exit 2 ;;
  esac
}
samples=$work/samples.csv
echo "seconds,playing_seconds,songs,main_kib,tree_kib,threads,fds,main_pss_kib,tree_pss_kib" >"$samples"
started=1 playing_ms=0 not_playing_since="" last_sample=0 begin=$(date +%s%N) last_tick=$begin
while :; do
  sleep 0.25
  kill -0 "$app_pid" 2>/dev/null || { echo "the app quit:"; tail -20 "$work/app.log"; exit 1; }
  now=$(date +%s%N)
  st=$(status)
  if [ "$st" = Playing ]; then
    [ -z "${opened:-}" ] && { opened=1; open_screen; now=$(date +%s%N); }
    playing_ms=$((playing_ms + (now - last_tick) / 1000000))
    not_playing_since=""
  elif [ -z "$not_playing_since" ]; then
    not_playing_since=$now
  fi
  last_tick=$now
  elapsed=$(( (now - begin) / 1000000000 ))
  if [ $((elapsed - last_sample)) -ge 5 ] || [ "$last_sample" = 0 ]; then
    last_sample=$((elapsed > 0 ? elapsed : 1))
    echo "$elapsed,$((playing_ms / 1000)),$started,$(own "$app_pid"),$(tree_sum own "$app_pid"),$(threads "$app_pid"),$(fds "$app_pid"),$(pss "$app_pid"),$(tree_sum pss "$app_pid")" >>"$samples"
  fi
  # A song has ended (nothing is queued, so the player stops): start the next one.
  if [ -n "$not_playing_since" ] && [ $(( (now - not_playing_since) / 1000000 )) -ge 700 ]; then
    if [ $(( (now - not_playing_since) / 1000000000 )) -ge 30 ]; then
      echo "nothing played for 30 s after song $started ($(status))"; exit 1
    fi
    if [ "$playing_ms" -gt 0 ] && [ -z "${handed:-}" ]; then
      [ "$started" -ge "$songs" ] && break
      "$build/src/app/sorvane" "sorvane://song/${ids[$((started % ${#ids[@]}))]}" >/dev/null 2>&1 || true
      started=$((started + 1))
      handed=1
    fi
  fi
  [ "$st" = Playing ] && handed=""
done
[ -n "${SORVANE_BENCH_SAMPLES:-}" ] && cp "$samples" "$SORVANE_BENCH_SAMPLES"

# Least-squares slope, first-to-last difference and growth of the floor over the samples after
# the warm-up, for the main process (column 4) and the tree (5) against playing time (2) and
# songs (3). Reported
# after the first ten songs, and after the first round of the stand-in's songs: that round
# fills what is kept per song and album (covers, lyrics, video ids), a second one adds nothing.
for warm in "$warmup" $((${#ids[@]} + 1)); do
[ "$warm" -lt $((songs - 1)) ] || continue
awk -F, -v warm="$warm" '
  NR > 1 && $3 > warm { n++; x[n] = $2 / 60; m[n] = $4 / 1024; t[n] = $5 / 1024; s[n] = $3; th[n] = $6; fd[n] = $7 }
  END {
    if (n < 3) { print "too few samples after the warm-up"; exit 1 }
    for (i = 1; i <= n; i++) { sx += x[i]; sm += m[i]; st += t[i] }
    mx = sx / n; mm = sm / n; mt = st / n
    for (i = 1; i <= n; i++) { dx = x[i] - mx; vx += dx * dx; cm += dx * (m[i] - mm); ct += dx * (t[i] - mt) }
    minutes = x[n] - x[1]; nsongs = s[n] - s[1]
    printf "after %d warm-up songs: %.1f minutes of playing, %d songs\n", warm, minutes, nsongs
    # The floors: the lowest sample of the first and of the last third, and the playing time
    # between the middles of the two. Collected script heaps and allocator arenas rise and
    # fall by a MiB or two between collections; the floor is what stays.
    k = int(n / 3); fm = lm = ft = lt = 1e18
    for (i = 1; i <= k; i++) { if (m[i] < fm) fm = m[i]; if (t[i] < ft) ft = t[i] }
    for (i = n - k + 1; i <= n; i++) { if (m[i] < lm) lm = m[i]; if (t[i] < lt) lt = t[i] }
    span = (x[n - int(k / 2)] - x[1 + int(k / 2)]); songspan = s[n - int(k / 2)] - s[1 + int(k / 2)]
    printf "%-6s %10s %10s %12s %12s %12s %12s\n", "", "start MiB", "end MiB", "MiB/min fit", "MiB/min e2e", "MiB/min floor", "MiB/song floor"
    printf "%-6s %10.1f %10.1f %12.3f %12.3f %12.3f %12.3f\n", "main", m[1], m[n], cm / vx, (m[n] - m[1]) / minutes, (lm - fm) / span, (lm - fm) / songspan
    printf "%-6s %10.1f %10.1f %12.3f %12.3f %12.3f %12.3f\n", "tree", t[1], t[n], ct / vx, (t[n] - t[1]) / minutes, (lt - ft) / span, (lt - ft) / songspan
    printf "threads %d -> %d, open files %d -> %d\n", th[1], th[n], fd[1], fd[n]
  }' "$samples"
done
