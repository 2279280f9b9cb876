// Save and load of a large show: 5000 cues, 500 stacks of 20 steps, 1000 palettes, 10 waves.
#include "bench/large_show_records.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/input/setup_options.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace {

constexpr uint32_t channels = 2000 * 16;   // room for 2000 heads of 16 channels

// Empties the tables and resets the hooks before patching, then adds the records over the same
// 32000 channels.
void build_large_show() {
    clear_show_file_tables();
    reset_file_hook_recorder();
    test_patch_reset(channels);
    // Heads sit end to end from channel 1: head 0 takes 1 to 16, and head 1999 takes 31985 to
    // 32000, the last channel there is room for. The third argument cycles through 1 to 20.
    for (uint32_t h = 0; h < 2000; ++h) test_patch_head(1 + h * 16, 16, uint16_t(1 + h % 20));
    add_large_show_records(channels);
}

// Holds only the temporary folder and the path in it; the show itself lives in the global tables.
// The folder is deleted with this object.
struct LargeShow {
    QTemporaryDir dir;
    std::string path;
    LargeShow() {
        build_large_show();
        path = (dir.path() + "/large.shw").toStdString();
        save_show_file(path.c_str(), 0);
    }
};

// Built on first use, outside the timed loops, and kept until the program ends, so save and load
// share one file.
LargeShow& large_show() {
    static LargeShow show;
    return show;
}

// Argument 0 the full format, 8 the reduced one.
void BM_SaveLargeShow(benchmark::State& state) {
    LargeShow& show = large_show();
    set_setup_value(opt_show_file_format, uint16_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(save_show_file(show.path.c_str(), 0));
    // The size is that of the file the last timed save left, so it belongs to the format under
    // test.
    FILE* f = std::fopen(show.path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    state.counters["bytes"] = double(std::ftell(f));
    std::fclose(f);
}
BENCHMARK(BM_SaveLargeShow)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_LoadLargeShow(benchmark::State& state) {
    LargeShow& show = large_show();
    set_setup_value(opt_show_file_format, uint16_t(state.range(0)));
    // The file may still hold the other format from an earlier run, so it is written anew in the
    // chosen one before loading is timed.
    save_show_file(show.path.c_str(), 0);
    for (auto _ : state) {
        // Each load starts from empty tables; the clearing is part of the measured time.
        clear_show_file_tables();
        benchmark::DoNotOptimize(load_show_file(show.path.c_str(), 0));
    }
}
BENCHMARK(BM_LoadLargeShow)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
