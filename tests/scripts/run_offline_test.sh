#!/usr/bin/env bash
# scripts/run-offline.sh with a stand-in for the app that needs no display: the app gets the
# endpoints of a stand-in that answers, its own arguments, and its exit status passes through; a
# wrong stand-in option stops the try before the app runs; no stand-in is left running after;
# with SORVANE_SKIP_BUILD=1 the default app command (scripts/run.sh) installs and builds nothing;
# --help answers without building or starting anything; without a runtime folder, nothing is left
# under TMPDIR once the stand-in stops, also after Ctrl+C.
# Usage: run_offline_test.sh <source dir> <stand-in binary>
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export work XDG_RUNTIME_DIR=$work SORVANE_SKIP_BUILD=1 SORVANE_STANDIN=$2
endpoints=$work/sorvane-endpoints.json

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The command lines of the stand-ins serving an endpoints file of this test's, one a line.
standins() {
  local p cmdline
  for p in /proc/[0-9]*; do
    cmdline=$({ tr '\0' ' ' <"$p/cmdline"; } 2>/dev/null) || continue # it may have just ended
    case $cmdline in *"--endpoints-out $work/"*) echo "$cmdline" ;; esac
  done
}

# The app: notes what it was given, finds the stand-in and asks the server it was pointed at.
cat >"$work/fake-app.sh" <<'EOF'
set -eu
cp "$SORVANE_ENDPOINTS" "$work/app.endpoints"
printf '%s\n' "$SORVANE_ENDPOINTS" >>"$work/app.paths"
printf '%s\n' "$@" >"$work/app.args"
standins >"$work/app.standins"
server=$(sed -n 's|.*"server": "http://127\.0\.0\.1:\([0-9]*\)".*|\1|p' "$SORVANE_ENDPOINTS")
exec 3<>"/dev/tcp/127.0.0.1/$server"
printf 'GET /api/config HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
head -n 1 <&3 >"$work/app.answer"
exit 7
EOF
export -f standins
export SORVANE_OFFLINE_APP="bash '$work/fake-app.sh'"

rc=0
bash "$src/scripts/run-offline.sh" --seed-listener -- sorvane://song/1 --two >/dev/null || rc=$?
[ "$rc" -eq 7 ] || fail "the script ended with $rc, not the app's status 7"
grep -q '"server": "http://127\.0\.0\.1:[0-9]*"' "$endpoints" || fail "no 127.0.0.1 server in $endpoints"
cmp -s "$endpoints" "$work/app.endpoints" || fail "the app was not handed the stand-in's endpoints file"
[ "$(cat "$work/app.args")" = $'sorvane://song/1\n--two' ] || fail "app arguments: $(cat "$work/app.args")"
[ "$(wc -l <"$work/app.standins")" -eq 1 ] || fail "stand-ins while the app ran: $(cat "$work/app.standins")"
grep -q -- '--seed-listener' "$work/app.standins" || fail "the stand-in did not get its options"
grep -q '^HTTP/1\.[01] 200' "$work/app.answer" || fail "the stand-in answered: $(cat "$work/app.answer")"
[ -z "$(standins)" ] || fail "a stand-in is left after the app quit: $(standins)"

# A wrong stand-in option: the stand-in refuses it, and the app never starts.
rm -f "$work"/app.*
rc=0
bash "$src/scripts/run-offline.sh" --no-such-option 2>"$work/err" >/dev/null || rc=$?
[ "$rc" -ne 0 ] || fail "the script succeeded with a wrong stand-in option"
[ ! -e "$work/app.args" ] || fail "the app ran without the stand-in"
grep -q 'did not start' "$work/err" || fail "no word on the stand-in: $(cat "$work/err")"
[ -z "$(standins)" ] || fail "a stand-in is left: $(standins)"

# The default app command, in a copy of the scripts whose installer and build only leave a mark
# and whose built app notes its arguments.
tree=$work/tree
mkdir -p "$tree/scripts" "$tree/build/src/app"
cp "$src/scripts/run.sh" "$src/scripts/run-offline.sh" "$tree/scripts/"
for step in install-deps build; do
  printf 'touch "%s/%s.ran"\n' "$work" "$step" >"$tree/scripts/$step.sh"
done
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/built-app.args"\n' "$work" >"$tree/build/src/app/sorvane"
chmod +x "$tree/build/src/app/sorvane"
rc=0
env -u SORVANE_OFFLINE_APP bash "$tree/scripts/run-offline.sh" -- --three >/dev/null || rc=$?
[ "$rc" -eq 0 ] || fail "the default app command ended with $rc"
[ "$(cat "$work/built-app.args" 2>/dev/null)" = "--three" ] || fail "the built app did not start with its arguments"
for step in install-deps build; do
  [ ! -e "$work/$step.ran" ] || fail "SORVANE_SKIP_BUILD=1, yet $step.sh ran"
done
[ -z "$(standins)" ] || fail "a stand-in is left: $(standins)"

# --help and -h, also after a stand-in option: the script answers itself, with the stand-in's own
# options, and neither installs, builds nor starts a service (the stand-in is only asked for its
# help, through a wrapper that notes how it was called).
rm -f "$endpoints"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/standin.calls"\nexec "%s" "$@"\n' "$work" "$SORVANE_STANDIN" \
  >"$work/standin"
chmod +x "$work/standin"
for args in "--help" "-h" "--seed-listener --help"; do
  rc=0
  # shellcheck disable=SC2086 # the words of $args are the arguments
  env -u SORVANE_SKIP_BUILD SORVANE_STANDIN="$work/standin" bash "$tree/scripts/run-offline.sh" $args -- --app \
    >"$work/help" 2>&1 || rc=$?
  [ "$rc" -eq 0 ] || fail "$args ended with $rc: $(cat "$work/help")"
  for step in install-deps build; do
    [ ! -e "$work/$step.ran" ] || fail "$args ran $step.sh"
  done
  [ "$(sort -u "$work/standin.calls")" = "--help" ] || fail "$args called the stand-in with: $(cat "$work/standin.calls")"
  if [ -n "$(standins)" ] || [ -e "$endpoints" ]; then fail "$args started the stand-in"; fi
  for says in 'after "--" go to the app' '--seed-listener-foreign' '--fault <SERVICE=KIND>' \
    "$endpoints" '/standin/faults?catalogue=down'; do
    grep -qF -- "$says" "$work/help" || fail "$args does not say $says: $(cat "$work/help")"
  done
done

# No runtime folder: the runs keep their endpoints file in one place under TMPDIR and leave
# nothing there once the stand-in stops, after the app quits or after Ctrl+C.
export TMPDIR=$work/tmp
mkdir "$TMPDIR"
rm -f "$work"/app.*
for run in 1 2; do
  rc=0
  env -u XDG_RUNTIME_DIR bash "$src/scripts/run-offline.sh" >/dev/null || rc=$?
  [ "$rc" -eq 7 ] || fail "run $run without a runtime folder ended with $rc"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "run $run left in TMPDIR: $(ls -AR "$TMPDIR")"
done
[ "$(sort -u "$work/app.paths" | wc -l)" -eq 1 ] || fail "the runs used different files: $(cat "$work/app.paths")"
case $(head -n 1 "$work/app.paths") in
  "$TMPDIR"/*) ;;
  *) fail "the endpoints file is not under TMPDIR: $(cat "$work/app.paths")" ;;
esac
[ -z "$(standins)" ] || fail "a stand-in is left: $(standins)"

# Ctrl+C while the app runs: the terminal interrupts the script's whole process group (job
# control gives the background script a group of its own, with interrupts not ignored).
printf 'touch "%s/app.running"\nexec sleep 600\n' "$work" >"$work/fake-app-waits.sh"
set -m
env -u XDG_RUNTIME_DIR SORVANE_OFFLINE_APP="bash '$work/fake-app-waits.sh'" bash "$src/scripts/run-offline.sh" \
  >/dev/null &
script=$!
set +m
for _ in $(seq 300); do
  [ ! -e "$work/app.running" ] || break
  sleep 0.1
done
[ -e "$work/app.running" ] || fail "the app did not start"
kill -INT -- "-$script"
rc=0
wait "$script" || rc=$?
[ "$rc" -ne 0 ] || fail "the interrupted script reported success"
[ -z "$(standins)" ] || fail "a stand-in is left after Ctrl+C: $(standins)"
[ -z "$(ls -A "$TMPDIR")" ] || fail "Ctrl+C left in TMPDIR: $(ls -AR "$TMPDIR")"
echo "ok"
