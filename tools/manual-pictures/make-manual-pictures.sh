#!/usr/bin/env bash
# Makes the pictures of the console manual (resources/manual/corvane/pictures) from the console
# itself: starts corvane-console on a fresh data folder on its own Xvfb display, works it with
# xdotool as an operator would (universe 1 enabled, ten dimmers patched, five at full, recorded on
# PB1) and grabs the main window with ImageMagick's import after each step.
#
#   tools/manual-pictures/make-manual-pictures.sh build/release/apps/corvane-console/corvane-console
#
# The clicks are places on the default panel of a 1280 x 1024 screen, counted from the main
# window's corner; a changed panel layout needs them measured again. Needs Xvfb, xdotool and
# ImageMagick (import, convert).
set -euo pipefail

program=$(realpath "${1:?usage: make-manual-pictures.sh path/to/corvane-console [picture folder]}")
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${2:-$root/resources/manual/corvane/pictures}")
display=${MANUAL_PICTURES_DISPLAY:-:67}
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "make-manual-pictures: $tool is not installed" >&2; exit 1; }
done
mkdir -p "$out"

work=$(mktemp -d)
xvfb_pid=""
console_pid=""
finish() {
  if [ -n "$console_pid" ]; then kill "$console_pid" 2>/dev/null || true; wait "$console_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "make-manual-pictures: Xvfb $display did not start" >&2; exit 1; }

# A home of its own: the first start makes the data folder in its documents folder.
mkdir -p "$work/home/Documents"
(cd "$work/home" && HOME="$work/home" QT_QPA_PLATFORM=xcb exec "$program") >"$work/console.log" 2>&1 &
console_pid=$!

window=""
for _ in $(seq 300); do
  window=$(xdotool search --name '^Corvane PC$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "make-manual-pictures: the console's main window did not open within 30 s" >&2; exit 1; }
sleep 8   # the first start expands and indexes the head library

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.5; }
soft_button() { click $((117 + 74 * $1)) 53; }   # the top row, 0 to 11
key() { xdotool key "$1"; sleep 1.5; }
# The main window as far as the screen shows it, at three quarters of its size in 128 colours.
grab() {
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local w=$((WIDTH < 1280 - X ? WIDTH : 1280 - X)) h=$((HEIGHT < 1024 - Y ? HEIGHT : 1024 - Y))
  import -window root -crop "${w}x${h}+${X}+${Y}" +repage "$work/shot.png"
  convert "$work/shot.png" -resize 75% -colors 128 -strip "PNG8:$out/$1.png"
  echo "$out/$1.png"
}

click 549 386            # Continue Show
key ctrl+h
grab desk

key ctrl+s
soft_button 2            # VIEW DMX I/O
xdotool mousemove --window "$window" 294 133 click --repeat 2 --delay 80 1   # universe 1's Status
sleep 1
click 486 319            # Enabled
grab setup-dmx

key ctrl+t
soft_button 0            # VIEW HEADS
xdotool keydown shift; sleep 0.3
soft_button 5            # CHOOSE DIMMER
xdotool keyup shift; sleep 0.5
xdotool type --delay 100 "10@1-1"
soft_button 6            # PATCH IT
sleep 1
click 440 329            # No to the visualiser question
grab patch

click 1103 658           # CLOSE
for k in "1162 660" "1162 569" "1192 630" "1252 630" "1238 689"; do click $k; done   # 1 THRU 5 FULL ENTER
key ctrl+r
grab prog

click 1252 529           # RECORD
click 123 562            # PB1's S
sleep 1
click 1103 503           # CLEAR
key ctrl+l
grab cue-stack
