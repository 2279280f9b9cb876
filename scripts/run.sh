#!/usr/bin/env bash
# Installs what is needed, builds corvane-console and starts it. Extra arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh build
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/corvane-ccache}
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF
cmake --build build/release -j "$(nproc)" --target corvane-console
# Without a display the console runs on Qt's offscreen platform.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}; fi
exec build/release/apps/corvane-console/corvane-console "$@"
