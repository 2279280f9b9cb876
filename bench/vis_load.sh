#!/usr/bin/env bash
# The console's visualiser window under load: a data folder whose show hangs SPOTS lit spots in the
# 3D layout, the console started on an Xvfb of its own (Mesa's software renderer), its
# "Visualiser > View Visualiser" clicked, the renderer and shadows set in the window's settings
# dialog, and after a warm-up the console's CPU measured from /proc for a number of seconds. The
# frame rate is the console's own: the "3D view: N frames in T s" lines of its log, the median of
# those after the first. Cases, one a line in CASES as "name renderer shadows show width height":
#   renderer gl3 or gl2; shadows on (the default: only set objects cast them, and this show has
#   none), fixtures ("Fixtures cast shadows" too: a depth map per beam over the heads) or off;
#   show moving (every head moves on every tick) or still.
# Goals: 200 heads at 1280 x 900, gl3 >= 25 fps without shadows and >= 15 with, gl2 >= 25; the
# 400 x 300 window on a still show <= 30% of one core, and no frames drawn while nothing changes.
# Usage: bench/vis_load.sh [seconds, default 30] [build folder, default build/release]
# SPOTS=200, WARMUP=10 (seconds from opening the window to measuring) and CASES may be set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=${2:-$root/build/release}
warmup=${WARMUP:-10}
spots=${SPOTS:-200}
cases=${CASES:-"gl3-shadows gl3 fixtures moving 1280 900
gl3-no-shadows gl3 off moving 1280 900
gl2 gl2 off moving 1280 900
still-400x300 gl3 on still 400 300
still-1280x900 gl3 on still 1280 900"}
case "$seconds" in '' | *[!0-9]*) echo "seconds must be a whole number" >&2; exit 2 ;; esac
for tool in Xvfb xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/corvane-ccache}
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BENCH=ON >/dev/null
cmake --build "$build" --target corvane-console vis_load_tool >/dev/null
console=${CONSOLE:-$build/apps/corvane-console/corvane-console}
writer=$build/bench/vis_load_tool

scratch=$(mktemp -d /tmp/cv-vis-load-XXXXXX)
display_number=$((200 + $$ % 500))
export DISPLAY=:$display_number
xvfb="" pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
Xvfb "$DISPLAY" -screen 0 1920x1200x24 -nolisten tcp >"$scratch/xvfb.txt" 2>&1 &
xvfb=$!
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# The id of the first window of that exact name, once it is there (up to 30 s).
window_named() {
  for _ in $(seq 300); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Clicks at x y inside a window (no window manager: the window's own place on the screen).
click_in() {
  local x y
  eval "$(xdotool getwindowgeometry --shell "$1")"
  x=$((X + $2)) y=$((Y + $3))
  xdotool mousemove "$x" "$y" click 1
  sleep 1
}

echo "$spots lit heads, ${seconds} s a case after ${warmup} s, $(nproc) cores"
while read -r name renderer shadows show width height; do
  [ -n "$name" ] || continue
  home=$scratch/home-$name
  mkdir -p "$home"
  "$writer" "$home" "$spots" "$show" "$width" "$height" >/dev/null
  env HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb "$console" >"$home/console-output.txt" 2>&1 &
  pid=$!
  main=$(window_named "Corvane PC") || { echo "$name: no console window"; cat "$home/console-output.txt"; exit 1; }
  sleep 3
  # The menu bar's "Visualiser", then its first entry, "View Visualiser".
  click_in "$main" 347 11
  click_in "$main" 390 35
  vis=$(window_named "Corvane Visualiser") || { echo "$name: no visualiser window"; exit 1; }
  sleep 2
  if [ "$renderer" = gl2 ] || [ "$shadows" != on ]; then
    click_in "$vis" 20 11    # File
    click_in "$vis" 50 63    # Settings
    dialog=$(window_named "Quillon Settings") || { echo "$name: no settings dialog"; exit 1; }
    [ "$shadows" = off ] && click_in "$dialog" 41 492   # "Render shadows"
    [ "$shadows" = fixtures ] && click_in "$dialog" 41 521   # "Fixtures cast shadows"
    [ "$renderer" = gl2 ] && click_in "$dialog" 41 361  # "Old rendering"
    click_in "$dialog" 375 697                         # OK
  fi
  sleep "$warmup"
  kill -0 "$pid" 2>/dev/null || { echo "$name: the console stopped"; cat "$home/console-output.txt"; exit 1; }
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  cpu=$(awk -v d="$((after - before))" -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * d / t / s }')
  log=$(ls "$home"/Documents/Corvane/log/*.log | head -1)
  rates=$(grep -o '3D view: [0-9]* frames in [0-9.]* s' "$log" | awk '{ printf "%.1f\n", $3 / $6 }' | tail -n +2 | sort -n || true)
  count=$(printf '%s\n' "$rates" | grep -c . || true)
  median=$(printf '%s\n' "$rates" | awk 'NF { v[n++] = $1 } END { if (n) print v[int((n - 1) / 2)]; else print "-" }')
  echo "$name ($renderer, shadows $shadows, $show show, ${width}x${height}): CPU ${cpu}% of one core, ${median} fps median of $count periods of 10 s (rates: $(echo $rates))"
done <<<"$cases"
