// Save and load of the heads part of a large show: 20 head types of 16 channels, 2000 heads
// patched (32000 L records), a layout item per head, 200 groups of 10 heads and 10 grids of 200;
// and of the whole large show: those heads with the recorded cues, stacks, palettes and waves.
#include "bench/large_show_records.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/record_reader.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/files/structure_wiring.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/show/cue_table.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/layout_items.h"
#include "core/show/object_store.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr uint32_t heads = 2000, head_channels = 16, head_types = 20;

// Drops the records, the structure tables, the channel slots and the head types together, so that
// a following load has to bring all of them back from the file.
void clear_heads_show() {
    clear_show_file_tables();
    clear_show_structure_tables();
    reset_channel_slots();
    clear_personality_list();
}

// Builds the show straight into the global tables: head types first, then the patch that refers to
// them by number, then the layout items, groups and grids that refer to the patched channels.
void build_heads_show() {
    reset_file_hook_recorder();
    console_settings = ConsoleSettings{};
    // 64 universes of 512 channels give 32768 slots, enough for the 32000 used. The count is set
    // before the slots are allocated.
    console_settings.universe_count = 64;
    allocate_channel_slots();
    register_personality_records();
    register_patch_records();
    clear_heads_show();
    // Type numbers start at 1, matching the 1 + h % head_types written in the patch records below.
    for (uint16_t t = 1; t <= head_types; ++t) {
        char name[32];
        std::snprintf(name, sizeof name, "maker_type%02u", t);
        uint16_t id = t;
        Personality* p = nullptr;
        register_personality(name, &id, head_channels, true, &p);
        for (uint32_t c = 0; c < head_channels; ++c) {
            std::snprintf(p->channels[c].name, sizeof p->channels[c].name, "Ch %u", c + 1);
            p->channels[c].attribute = int32_t(c);
            // Only the first channel of each type is HTP; the other fifteen are LTP.
            p->channels[c].type = c ? channel_ltp : channel_htp;
        }
        finalise_personality_channels(p);
    }
    std::string patch;
    char line[96];
    for (uint32_t h = 0; h < heads; ++h)
        for (uint32_t c = 0; c < head_channels; ++c) {
            // For h = 21 and c = 3 this gives L,154,"Head 22",0,2,3,0,ffff,0,0,16,0; where hex 154
            // is channel 340, 2 the type, 3 the channel within the head and hex 16 the head number
            // 22.
            std::snprintf(line, sizeof line, "L,%x,\"Head %u\",0,%x,%x,0,ffff,0,0,%x,0;", 1 + h * head_channels + c,
                          h + 1, 1 + h % head_types, c, h + 1);
            patch += line;
        }
    auto r = std::make_unique<RecordReader>();
    // The patch goes in through the same record reader that files use, as one text in memory whose
    // records end in semicolons.
    show_record_reader_from_memory(*r, patch.data(), patch.size(), record_format_version, 0);
    char letters[record_field_capacity];
    while (show_record_read_line(*r, letters)) read_patch_channel_record(*r, false);
    // A head is named by its first channel here, as in the groups and grids below, so the patch
    // has to be in place by now.
    for (uint32_t h = 0; h < heads; ++h) create_head_layout_item(1 + h * head_channels);
    for (uint16_t g = 1; g <= 200; ++g) {
        Group* group = new_group(g, 10);
        std::snprintf(group->name, sizeof group->name, "Group %u", g);
        // Groups take consecutive heads with no overlap: group 1 has heads 1 to 10, and group 200
        // ends with head 2000 at channel 31985.
        for (uint32_t i = 0; i < 10; ++i) group->members[i] = 1 + ((g - 1) * 10 + i) * head_channels;
        group_table[g] = group;
    }
    for (uint16_t n = 1; n <= 10; ++n) {
        Grid* grid = new_grid(n, 20, 10, 10);
        // Each grid is 20 by 10 and takes the next 200 heads, so the ten grids cover each head
        // once. Cell 0 of grid 2 is head 201, at channel 3201.
        for (uint32_t i = 0; i < 200; ++i) grid->cells[i] = {i + 1, {0, 0, 0}, 1 + ((n - 1) * 200 + i) * head_channels, 1, 0};
        grid_table[n] = grid;
    }
}

// Keeps the folder and path of one saved show. The show's data is in the global tables, so
// constructing a second one replaces what the first had built there.
struct HeadsShow {
    QTemporaryDir dir;
    std::string path;
    explicit HeadsShow(bool with_records) {
        build_heads_show();
        if (with_records) add_large_show_records(heads * head_channels);
        path = (dir.path() + (with_records ? "/whole.shw" : "/heads.shw")).toStdString();
        save_show_file(path.c_str(), 0);
    }
};

// Built at first use. The benchmarks on this show are registered ahead of those on the whole show,
// whose construction clears these tables.
HeadsShow& heads_show() {
    static HeadsShow show(false);
    return show;
}

// The same heads with the cues, stacks, palettes and waves added, saved under a file name of its
// own.
HeadsShow& whole_show() {
    static HeadsShow show(true);
    return show;
}

// Saves whatever the global tables hold, over the same file on each pass; the byte count is read
// back from the last one.
void BM_SaveHeadsShow(benchmark::State& state) {
    HeadsShow& show = heads_show();
    for (auto _ : state) benchmark::DoNotOptimize(save_show_file(show.path.c_str(), 0));
    FILE* f = std::fopen(show.path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    state.counters["bytes"] = double(std::ftell(f));
    std::fclose(f);
}
BENCHMARK(BM_SaveHeadsShow)->Unit(benchmark::kMillisecond);

void BM_LoadHeadsShow(benchmark::State& state) {
    HeadsShow& show = heads_show();
    for (auto _ : state) {
        // The clearing is timed along with the load. It also stops one pass from adding to the
        // heads and layout items of the pass before.
        clear_heads_show();
        benchmark::DoNotOptimize(load_show_file(show.path.c_str(), 0));
    }
    // Counted after the last load as a check on the result: 2000 when each head's item came back.
    uint32_t items = 0;
    for (const LayoutItem* i = layout_item_list; i; i = i->next) ++items;
    state.counters["layout_items"] = double(items);
}
BENCHMARK(BM_LoadHeadsShow)->Unit(benchmark::kMillisecond);

void BM_SaveWholeLargeShow(benchmark::State& state) {
    HeadsShow& show = whole_show();
    for (auto _ : state) benchmark::DoNotOptimize(save_show_file(show.path.c_str(), 0));
    FILE* f = std::fopen(show.path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    state.counters["bytes"] = double(std::ftell(f));
    std::fclose(f);
}
BENCHMARK(BM_SaveWholeLargeShow)->Unit(benchmark::kMillisecond);

// Loads heads and records together, from tables emptied on each pass.
void BM_LoadWholeLargeShow(benchmark::State& state) {
    HeadsShow& show = whole_show();
    for (auto _ : state) {
        clear_heads_show();
        benchmark::DoNotOptimize(load_show_file(show.path.c_str(), 0));
    }
    // Cue numbers start at 1 and include max_cue_number; an unused number has a null entry and
    // adds nothing.
    uint32_t cues = 0;
    for (uint32_t n = 1; n <= max_cue_number; ++n) cues += cue_table[n] != nullptr;
    state.counters["cues"] = double(cues);
}
BENCHMARK(BM_LoadWholeLargeShow)->Unit(benchmark::kMillisecond);

}  // namespace
