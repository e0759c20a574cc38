#!/usr/bin/env bash
# Startup to the first mapped window, and resident memory 2 s after it, for
# kestrion and for the peer serial tools cutecom and gtkterm, under one Xvfb
# and in turns: every round starts each tool once. kestrion starts twice, with
# an empty run library and as kestrion_full with a full one (1000 runs, each
# a 255-sample step with its set and model), whose newest eight it reads at
# start. One unmeasured round warms the caches first. Prints one line per
# tool with the medians:
#   TOOL MAP_MS RSS_KIB
#
# usage: bench/startup.sh KESTRION_BINARY [ROUNDS, default 5]
# Needs Xvfb, xdotool, cutecom and gtkterm (tools/bench installs them).
set -euo pipefail
kestrion=$(realpath "$1")
rounds=${2:-5}
tools=(kestrion kestrion_full cutecom gtkterm)

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Every tool starts from the same empty home, without a desktop session; the
# accessibility bridge, which would wait for a session bus, is off for all.
mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run NO_AT_BRIDGE=1
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  sleep 0.02
done
[ -s "$work/display" ] || { echo "startup.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

# A full run library: one run file written 1000 times under the names the
# program gives runs, a second apart.
full=$work/full/kestrion/runs
mkdir -p "$full"
awk 'BEGIN {
  printf "{\n \"format\": \"kestrion-run 1\",\n \"host\": \"bench\",\n \"port\": \"SIM\",\n"
  printf " \"time\": \"2027-01-01T00:00:00+00:00\",\n \"takenAtMs\": 1798761600000,\n"
  printf " \"settings\": {\"type\": \"PSD\", \"regul\": 1, \"W\": 1, \"Tvz\": 0.03125, \"K\": 2,"
  printf " \"Ti\": 0.5, \"Td\": 0.05, \"N\": 5, \"Beta\": 1, \"Awindup\": 0, \"filter\": 0,"
  printf " \"Hyst\": 0},\n \"tvz\": 0.03125,\n \"requested\": 255,\n"
  printf " \"model\": {\"gain\": 1, \"T1\": 0.5, \"T2\": 0.1, \"L\": 0, \"fitErrorPercent\": 0.2},\n"
  printf " \"notes\": [],\n \"samples\": ["
  for (k = 0; k < 255; k++)
    printf "%s\n  [%d, 1, %.6f, %.6f]", (k ? "," : ""), k, 1 - exp(-k / 20), 2 * exp(-k / 30)
  printf "\n ]\n}\n"
}' >"$work/run.json"
for i in $(seq 0 999); do
  cp "$work/run.json" "$full/$(date -u -d "@$((1798761600 + i))" +%Y%m%dT%H%M%S).000Z-SIM.kestrion-run.json"
done

# Started in the background, the tool takes the subshell's place, so that $!
# is its process.
run_tool() {
  case $1 in
    kestrion) exec "$kestrion" ;;
    kestrion_full) XDG_DATA_HOME=$work/full exec "$kestrion" ;;
    *) exec "/usr/bin/$1" ;;
  esac
}

# Starts one tool; prints the microseconds until a window of its process is
# mapped (polled every few milliseconds) and its VmRSS 2 s later, in KiB. A
# tool that ends before it maps a window is started again, twice at most (a
# Qt program aborts when its display connection fails, which a machine busy
# with other X servers can cause); its error output is shown if it never maps.
launch() {
  local start end pid rss attempt
  for attempt in 1 2 3; do
    start=${EPOCHREALTIME/./}
    run_tool "$1" >/dev/null 2>"$work/stderr" &
    pid=$!
    until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
      if ! kill -0 "$pid" 2>/dev/null || (( ${EPOCHREALTIME/./} - start > 30000000 )); then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=
        break
      fi
      sleep 0.003
    done
    [ -n "$pid" ] && break
  done
  if [ -z "$pid" ]; then
    echo "startup.sh: $1 mapped no window in 3 starts; the last said:" >&2
    cat "$work/stderr" >&2
    return 1
  fi
  end=${EPOCHREALTIME/./}
  sleep 2
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$((end - start)) $rss"
}

median() {
  sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

for tool in "${tools[@]}"; do launch "$tool" >/dev/null; done
for _ in $(seq "$rounds"); do
  for tool in "${tools[@]}"; do
    launch "$tool" >>"$work/$tool"
  done
done
for tool in "${tools[@]}"; do
  map_us=$(cut -d' ' -f1 "$work/$tool" | median)
  rss=$(cut -d' ' -f2 "$work/$tool" | median)
  awk -v t="$tool" -v us="$map_us" -v kib="$rss" 'BEGIN {printf "%s %.1f %d\n", t, us / 1000, kib}'
done
