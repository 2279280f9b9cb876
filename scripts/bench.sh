#!/usr/bin/env bash
# Builds and runs the benchmarks (optimised, no sanitizers). Extra arguments go to each benchmark.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh test
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/corvane-ccache}
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=ON
cmake --build build/bench -j "$(nproc)"
for b in build/bench/bench/bench_*; do [ -x "$b" ] && "$b" "$@"; done
