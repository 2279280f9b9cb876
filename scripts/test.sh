#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test
# through CTest, then runs each fuzzer for a short fixed time. Exit status is non-zero on any
# failure or sanitizer report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh test

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/corvane-ccache}
# Paths below the checkout are hashed relative to it, so a checkout in another folder still finds
# what an earlier build compiled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp}
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

werror=OFF
[ "${CI:-}" = true ] && werror=ON
# Line tables are enough for sanitizer reports and keep a cold build well inside CI's time.
checked_flags="-O1 -g1 -DNDEBUG"

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$checked_flags" \
  -DCORVANE_SANITIZE=ON -DCORVANE_WERROR=$werror -DCORVANE_BENCH=ON
cmake --build build/asan -j "$jobs"
# The started-program tests each run a console, a display or a second host under the sanitizers:
# no new test starts while the machine is already loaded past its cores, so their waits measure
# the program, not the queue for a core.
# A test that fails is run once more, so one late process on a loaded machine does not fail the
# run; a fault fails both times. Every test that needed its second run is listed after, to be
# looked at.
ctest_log=build/asan/ctest-run.log
ctest_status=0
ctest --test-dir build/asan --output-on-failure -j "$jobs" --test-load "$jobs" --timeout 300 \
  --repeat until-pass:2 2>&1 | tee "$ctest_log" || ctest_status=$?
rerun=$(sed -n 's/^.*Test *#[0-9]*: \([^ ]*\) \.*\**\(Failed\|Timeout\|Exception\|Subprocess aborted\).*$/\1/p' "$ctest_log" | sort -u)
if [ -n "$rerun" ]; then
  echo "Tests that failed once (run again):"
  echo "$rerun" | sed 's/^/  /'
fi
[ "$ctest_status" -eq 0 ] || exit "$ctest_status"
# CI installs every tool the tests need: there a skipped test is one that did not run, and fails.
skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$ctest_log" | sort -u)
if [ -n "$skipped" ]; then
  echo "Tests that were skipped:"
  echo "$skipped" | sed 's/^/  /'
  [ "${CI:-}" = true ] && { echo "A skipped test fails the CI run."; exit 1; }
fi

# ThreadSanitizer cannot share the AddressSanitizer build: the grid-lock stress test and the
# channel walk's helper threads get a build of their own.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_TSAN=ON -DCORVANE_SANITIZE=OFF -DCORVANE_WERROR=$werror
cmake --build build/tsan -j "$jobs" --target corvane_grid_lock_tests corvane_engine_tests corvane_pixel_map_tests corvane_hardware_tests \
  corvane_vis_prepare_thread_tests corvane_buffered_thumbnail_thread_tests corvane_msex_lists_thread_tests
tsan_defaults="halt_on_error=1:exitcode=66:suppressions=$PWD/scripts/tsan.supp"
TSAN_OPTIONS=${TSAN_OPTIONS:-$tsan_defaults} build/tsan/core/show/corvane_grid_lock_tests
# The channel walk shared with helper threads, and the input watch reports the console copies.
CORVANE_CHECK_RESTING=1 TSAN_OPTIONS=${TSAN_OPTIONS:-$tsan_defaults} build/tsan/core/engine/corvane_engine_tests \
  --gtest_filter='SharedWalk*:WalkChunks*:InputWatchReport*'
# The pixel-map renders shared with the same helpers.
TSAN_OPTIONS=${TSAN_OPTIONS:-$tsan_defaults} build/tsan/core/engine/corvane_pixel_map_tests \
  --gtest_filter='SharedWalk*'
# The Polvane worker's hand-offs with the GUI thread, and the Art-Net node list the views copy.
TSAN_OPTIONS=${TSAN_OPTIONS:-$tsan_defaults} build/tsan/core/output/corvane_hardware_tests \
  --gtest_filter='PolvaneWorker*:ArtnetNodeThread*'
# The visualiser's prepare passes against the GUI side's room try-locks (the pass handed over by
# Qt's queued signals runs in the ordinary test run: Qt's event loop is not built for the checker).
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS=${TSAN_OPTIONS:-$tsan_defaults} build/tsan/vis/corvane_vis_prepare_thread_tests \
  --gtest_filter='PrepareThread.PassesAgainst*'

# The media player's output copy handed from the GUI thread to the engine's pixel maps.
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS=${TSAN_OPTIONS:-$tsan_defaults} \
  build/tsan/media/src/corvane_buffered_thumbnail_thread_tests
# The console's MSEX lists read by the GUI while the media thread rewrites them.
TSAN_OPTIONS=${TSAN_OPTIONS:-$tsan_defaults} build/tsan/console/media/corvane_msex_lists_thread_tests

# Fuzzers: clang with libFuzzer, a short fixed run each.
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$checked_flags" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCORVANE_FUZZ=ON -DCORVANE_SANITIZE=ON -DCORVANE_TESTS=OFF -DCORVANE_WERROR=OFF
# Only the fuzzers and what they link: the programs and benchmarks are already built above.
fuzz_targets=$(ninja -C build/fuzz -t targets all | sed -n 's/^\(fuzz_[a-z0-9_]*\): phony$/\1/p')
cmake --build build/fuzz -j "$jobs" --target $fuzz_targets
seconds=${FUZZ_SECONDS:-20}
# Each fuzzer runs on one core: they run side by side, a core each, and every log is read after.
run_fuzzer() {
  local fuzzer=$1 name corpus seeds
  name=$(basename "$fuzzer")
  corpus="$root/build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=$(find "$root" -path "*/fuzz/seeds/$name" -type d -not -path "$root/build/*" | head -n1)
  # Every fuzzer starts from real messages: from nothing, its short run would not get past the framing.
  if [ -z "$seeds" ] || [ -z "$(ls -A "$seeds")" ]; then
    echo "fuzzer $name has no seeds: add real inputs under fuzz/seeds/$name beside its source"
    return 1
  fi
  # Crash and slow-unit files go beside the log, not into the source tree. An input that takes
  # seconds would freeze the console's GUI thread: it fails the run.
  if "$fuzzer" -max_total_time="$seconds" -timeout=5 -print_final_stats=0 -artifact_prefix="$root/build/fuzz/$name-" \
    "$corpus" "$seeds" >"build/fuzz/$name.log" 2>&1; then
    echo "Fuzzed $name for ${seconds}s"
  else
    tail -n 60 "build/fuzz/$name.log"
    echo "fuzzer $name found a problem"
    return 1
  fi
}
failed=0
for fuzzer in $(find build/fuzz -type f -name 'fuzz_*' -perm -u+x | sort); do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || failed=1; done
  run_fuzzer "$fuzzer" &
done
# wait -n answers 127 once no child is left.
while true; do
  wait -n && status=0 || status=$?
  [ "$status" = 127 ] && break
  [ "$status" = 0 ] || failed=1
done
[ "$failed" = 0 ] || { echo "A fuzzer found a problem."; exit 1; }
echo "All tests and fuzzers passed."
