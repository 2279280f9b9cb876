#!/usr/bin/env bash
# The whole console under load: for each universe count, a data folder whose show fills every
# slot with 16-channel dimmers and runs a chase on PB1 from start-up, Art-Net out on every
# universe to a receiver on the directed broadcast of loopback, in a network namespace of its own.
# Two shows: "steps" (2 s steps changing every channel once a step) and "fading" (the same chase
# crossfading over each whole step, so every channel changes on every tick). Prints the console's
# CPU as a share of one core, each busy thread's share, its resident memory and the ArtDmx frames
# per second per universe.
# Usage (root): bench/console_load.sh [seconds, default 60] [build folder, default build/bench]
# UNIVERSES="16 64 200", SHOWS="steps fading" and WARMUP=12 (seconds from start to measuring) may be set.
# Goals with every channel fading: 3% of one core at 16 universes, 4% at 64, 7% at 200, at 33 Hz.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$root/build/bench}
warmup=${WARMUP:-12}
universe_counts=${UNIVERSES:-"16 64 200"}
shows=${SHOWS:-"steps fading"}
case "$seconds" in '' | *[!0-9]*) echo "seconds must be a whole number" >&2; exit 2 ;; esac
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespace)" >&2; exit 2; }
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/corvane-ccache}
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=ON >/dev/null
cmake --build "$build" --target corvane-console console_load_tool >/dev/null
console=$build/apps/corvane-console/corvane-console
tool=$build/bench/console_load_tool

ns=cvbench-$$
scratch=$(mktemp -d /tmp/cv-console-load-XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  ip netns del "$ns" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
ip netns add "$ns"
ip netns exec "$ns" ip link set lo up

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# "tid name ticks" of every thread, user and system time.
thread_ticks() {
  for t in /proc/"$1"/task/*; do
    [ -r "$t/stat" ] && awk -v tid="${t##*/}" '{ from = index($0, "("); to = match($0, /\) [A-Z] /);
      name = substr($0, from + 1, to - from - 1); gsub(/ /, "_", name);
      split(substr($0, to + 2), f, " "); print tid, name, f[12] + f[13] }' "$t/stat"
  done
}

for show in $shows; do
for n in $universe_counts; do
  home=$scratch/home-$show-$n
  mkdir -p "$home"
  "$tool" write "$home" "$n" $([ "$show" = fading ] && echo fading) >/dev/null
  ip netns exec "$ns" env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_RUNTIME_DIR="$home" \
    QT_QPA_PLATFORM=offscreen "$console" >"$home/console-output.txt" 2>&1 &
  pid=$!
  sleep "$warmup"   # start-up, the show load and the output hold-off
  kill -0 "$pid" 2>/dev/null || { echo "$n universes: the console stopped"; cat "$home/console-output.txt"; exit 1; }
  before=$(cpu_ticks "$pid")
  thread_ticks "$pid" >"$home/threads-before.txt"
  rates=$(ip netns exec "$ns" "$tool" receive "$seconds" "$n")
  after=$(cpu_ticks "$pid")
  thread_ticks "$pid" >"$home/threads-after.txt"
  rss=$(awk '/^VmRSS/ { print $2 " " $3 }' "/proc/$pid/status")
  cpu=$(awk -v d="$((after - before))" -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * d / t / s }')
  echo "$show, $n universes, ${seconds} s: CPU ${cpu}% of one core, VmRSS $rss, $rates"
  threads=$(awk -v t="$ticks" -v s="$seconds" 'NR == FNR { before[$1] = $3; next }
    { share = 100 * ($3 - before[$1]) / t / s; if (share >= 0.5) printf "%s %.1f%%, ", $2, share }' \
    "$home/threads-before.txt" "$home/threads-after.txt")
  echo "  threads: ${threads%, }"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
done
done
