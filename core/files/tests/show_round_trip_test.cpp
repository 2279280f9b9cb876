#include "core/engine/cue_layout.h"
#include "core/engine/time_conversions.h"
#include "core/files/cue_records.h"
#include "core/files/fx_records.h"
#include "core/files/palette_records.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/show_file_hooks.h"
#include "core/files/show_load.h"
#include "core/show/show_hooks.h"
#include "core/files/show_save.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/files/tests/show_fixture.h"
#include "core/platform/clock.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/layout_items.h"
#include "core/show/page_table.h"
#include "core/programmer/palette_table.h"
#include "core/services/data_paths.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/input/engine_tick_source.h"
#include "core/show/channel_slots.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <gtest/gtest.h>

namespace {

class ShowRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("show");
        set_data_folder(dir.path());
        clock.wall_base_s = 1797500000;   // Dec 2026
        platform::set_clock(&clock);
        path = (dir.path() + "/show/fixture.shw").toStdString();
    }
    void TearDown() override {
        platform::set_clock(nullptr);
        set_data_folder(QString());
        clear_show_file_tables();
        // The loads told the engine of their patch; no engine runs here to take it.
        drain_engine_queue();
    }
    // Saves to path and returns the file's bytes.
    std::string save() {
        EXPECT_EQ(save_show_file(path.c_str(), 1), 1);
        return read_whole_file(path);
    }
    void reload() {
        clear_show_file_tables();
        ASSERT_EQ(load_show_file(path.c_str(), 0), 1);
    }

    QTemporaryDir dir;
    platform::ManualClock clock;
    std::string path;
};

TEST_F(ShowRoundTrip, LoadSaveLoadGivesTheSameTablesAndTheSameBytes) {
    build_fixture_show();
    std::string first = save();
    if (const char* keep = std::getenv("SHOW_FIXTURE_OUT")) {
        FILE* f = std::fopen(keep, "wb");
        std::fwrite(first.data(), 1, first.size(), f);
        std::fclose(f);
    }
    reload();
    std::string loaded = dump_show_tables();
    std::string second = save();
    reload();
    EXPECT_EQ(dump_show_tables(), loaded);
    EXPECT_EQ(second, first);
    EXPECT_EQ(save(), second);
}

TEST_F(ShowRoundTrip, RecordsKeepWhatTheyCarry) {
    build_fixture_show();
    save();
    reload();
    ASSERT_TRUE(cue_table[1] && cue_table[17] && cue_table[5000] && cue_table[2]);
    EXPECT_STREQ(cue_table[17]->name, "Big look, 1");
    EXPECT_EQ(cue_table[1]->entry_count, 12u);
    EXPECT_EQ(cue_table[1]->channel_time_count, 12u);
    EXPECT_EQ(cue_table[1]->entries[9].reference, 0xB002);
    ASSERT_EQ(cue_table[1]->fx_count, 1);
    EXPECT_EQ(cue_table[1]->fx_list->xfade, 1000);   // written as a crossfade time of 0
    EXPECT_EQ(cue_table[1]->fx_list->link_word, 0xdeadbeefu);
    EXPECT_EQ(cue_table[17]->fx_list->channel_count, 5u);

    const CueStack* s = cue_stack_table[1];
    ASSERT_TRUE(s);
    ASSERT_EQ(s->step_count, 3);
    EXPECT_STREQ(s->steps[1].comment_text, "hold, then fade; \\ slowly");
    EXPECT_STREQ(s->steps[0].macro_text, "GO 2");
    EXPECT_EQ(s->steps[0].comment_text, nullptr);
    EXPECT_FLOAT_EQ(s->steps[2].cue_id, 3.5f);
    ASSERT_TRUE(s->override_list);
    ASSERT_EQ(s->override_list->count, 3u);
    EXPECT_EQ(s->override_list->entries[1].channel, 2000u);
    EXPECT_EQ(s->override_list->entries[1].reference, 0x9005);
    EXPECT_EQ(s->option_list[9], 500);
    EXPECT_EQ(s->chase_crossfade, 128);   // the chase "Xfade" share
    EXPECT_EQ(cue_stack_table[2000]->chase_crossfade, 256);

    EXPECT_EQ(page_table[1].stacks[0], s);
    EXPECT_EQ(page_table[1].playback_words[0], 0x80000001u);
    EXPECT_EQ(page_table[0].stacks[5], cue_stack_table[2000]);
    EXPECT_EQ(current_pages[16], 500);
    EXPECT_EQ(extra_button_mode, 4);

    ASSERT_TRUE(palette_tables[2][1]);
    EXPECT_STREQ(palette_tables[2][1]->name, "Pal 3");
    EXPECT_EQ(palette_value_for_channel(10, 0xB002), 50);

    ASSERT_TRUE(find_wave(7));
    EXPECT_EQ(find_wave(7)->flags & 0x8000, 0);
    EXPECT_EQ(find_wave(3)->flags & 0x8000, 0x8000);
    ASSERT_TRUE(fx_table[1000] && fx_table[1000]->body);
    EXPECT_EQ(fx_table[1000]->body->fx_list->channel_count, 2u);
    EXPECT_EQ(fx_table[1]->cue_number, 1);
    EXPECT_EQ(show_load_state.loaded_with_errors, false);
}

TEST_F(ShowRoundTrip, ALoadedStackGetsItsTriggerFlagsAndStepStartsFromItsSteps) {
    build_fixture_show();
    CueStack* s = cue_stack_table[1];
    s->steps[1].step_flags |= step_trigger_b;   // a real-time step the saved flags do not mention
    s->stack_flags &= ~0xE0u;
    save();
    reload();
    s = cue_stack_table[1];
    ASSERT_TRUE(s);
    EXPECT_EQ(s->stack_flags & 0xE0u, 0x20u);
    // Chase steps follow each other by the chase time; the real-time step starts a new run.
    const uint32_t chase = uint32_t(engine_ms_to_ticks(s->chase_step_ms));
    EXPECT_EQ(s->steps[0].start_tick, 0u);
    EXPECT_EQ(s->steps[1].start_tick, 0u);
    EXPECT_EQ(s->steps[2].start_tick, chase);
}

TEST_F(ShowRoundTrip, MemoryLoadReadsWhatTheFileHolds) {
    build_fixture_show();
    std::string text = save();
    reload();
    std::string from_file = dump_show_tables();
    clear_show_file_tables();
    ASSERT_EQ(load_show_text(text.data(), text.size(), 0), 1);
    EXPECT_EQ(dump_show_tables(), from_file);
}

TEST_F(ShowRoundTrip, LoadWritesTheStatusFileOnlyAfterAGoodLoad) {
    build_fixture_show();
    save();
    reload();
    const uint32_t head_nine = head_number_index[9];
    ASSERT_NE(head_nine, 0u);
    head_number_index[9] = 0;   // a derived index the load must build again
    file_hook_calls.status_file_names.clear();
    reload();
    // Named once, after the load; never emptied first, which a failed write would leave behind.
    ASSERT_EQ(file_hook_calls.status_file_names.size(), 1u);
    EXPECT_EQ(file_hook_calls.status_file_names[0], path);
    EXPECT_STREQ(show_save_state.last_save_text.text, "Show loaded");
    EXPECT_STREQ(show_save_state.last_backup_text.text, "Show loaded");
    EXPECT_EQ(head_number_index[9], head_nine);
    // A copy cut in half does not read whole: the status file is not written at all.
    QFile whole(QString::fromStdString(path));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const std::string cut = path + ".cut.shw";
    QFile half(QString::fromStdString(cut));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly) && half.write(bytes.left(bytes.size() / 2)) == bytes.size() / 2);
    half.close();
    clear_show_file_tables();
    file_hook_calls.status_file_names.clear();
    EXPECT_EQ(load_show_file(cut.c_str(), 0), 0);
    EXPECT_TRUE(file_hook_calls.status_file_names.empty());
}

// Callers name the show through data_path_utf8, whose buffer the console's status file write
// uses as well: the status file still names the show that was loaded.
TEST_F(ShowRoundTrip, TheStatusFileNamesTheShowLoadedThroughTheDataPathBuffer) {
    build_fixture_show();
    save();
    clear_show_file_tables();
    const std::string wanted = data_path_utf8("show/fixture.shw");
    void (*recorder)(const char*) = show_file_hooks.save_status_file;
    show_file_hooks.save_status_file = [](const char* show) {
        const std::string kept = show ? show : "";
        data_path_utf8("show/status.dat");   // as the status file write does
        file_hook_calls.status_file_names.push_back(kept);
    };
    file_hook_calls.status_file_names.clear();
    EXPECT_EQ(load_show_file(data_path_utf8("show/fixture.shw"), 0), 1);
    show_file_hooks.save_status_file = recorder;
    ASSERT_EQ(file_hook_calls.status_file_names.size(), 1u);
    EXPECT_EQ(file_hook_calls.status_file_names[0], wanted);
}

// After a load the visualiser rebuilds its rooms as for a new show (its settings from the show),
// also when the show brought no layout items.
TEST_F(ShowRoundTrip, ALoadTellsTheVisualiserOfANewShow) {
    build_fixture_show();
    save();
    vis_update_flags = 0;
    reload();
    EXPECT_TRUE(vis_update_flags & layout_new_show);
    vis_update_flags = 0;
    const std::string empty = (dir.path() + "/show/empty.shw").toStdString();
    std::fclose(std::fopen(empty.c_str(), "wb"));
    clear_show_file_tables();
    vis_update_flags = 0;
    EXPECT_EQ(load_show_file(empty.c_str(), 0), 1);
    EXPECT_TRUE(vis_update_flags & layout_new_show);
}

TEST_F(ShowRoundTrip, EmptyFileLoadsNothingAndSucceeds) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fclose(f);
    build_fixture_show();
    clear_show_file_tables();
    EXPECT_EQ(load_show_file(path.c_str(), 0), 1);
    EXPECT_EQ(cue_table[1], nullptr);
}

// A wave read in from its file goes to the other consoles; one the show load reads, or one of
// that name already loaded, does not.
TEST_F(ShowRoundTrip, AWaveReadFromItsFileIsMarkedForTheShowSync) {
    static std::vector<uint32_t> marked;
    marked.clear();
    show_hooks().wave_changed = [](uint32_t wave) { marked.push_back(wave); return 1; };
    build_fixture_show();
    std::string wve = (dir.path() + "/show/my.wve").toStdString();
    ASSERT_EQ(save_wave_file(wve.c_str(), find_wave(7)), 1);
    save();
    reload();
    EXPECT_TRUE(marked.empty()) << "the show load";
    EXPECT_EQ(load_wave_file(wve.c_str(), false), find_wave(7));
    EXPECT_TRUE(marked.empty()) << "already loaded";
    EXPECT_EQ(load_wave_file(wve.c_str(), true), find_wave(7));
    EXPECT_EQ(marked, (std::vector<uint32_t>{7})) << "reloaded from its file";
    show_hooks().wave_changed = nullptr;
}

TEST_F(ShowRoundTrip, WaveFileRoundTrip) {
    build_fixture_show();
    std::string wve = (dir.path() + "/show/my.wve").toStdString();
    ASSERT_EQ(save_wave_file(wve.c_str(), find_wave(7)), 1);
    std::string text = read_whole_file(wve);
    EXPECT_EQ(text.rfind("\\ Corvane FX file.\n\\ FX file for My Wave\n", 0), 0u);
    FxWave* same = load_wave_file(wve.c_str(), false);
    EXPECT_EQ(same, find_wave(7));   // same name, no replace: the loaded wave
    FxWave* old = find_wave(7);
    unlink_wave(old);
    free_fx_wave(old);
    FxWave* fresh = load_wave_file(wve.c_str(), false);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->id, 1);   // lowest free id
    EXPECT_EQ(fresh->attribs, 5);
    start_flags.playback_start_mode = 1;
    EXPECT_EQ(save_wave_file((dir.path() + "/show/none.wve").toStdString().c_str(), fresh), 0);
    EXPECT_FALSE(QFile::exists(dir.path() + "/show/none.wve"));
}

}  // namespace

namespace {

TEST_F(ShowRoundTrip, ReducedFormatRoundTrip) {
    build_fixture_show();
    set_setup_value(opt_show_file_format, 8);
    std::string first = save();
    EXPECT_NE(first.find("\nf,1001,"), std::string::npos);
    reload();
    std::string loaded = dump_show_tables();
    std::string second = save();
    reload();
    EXPECT_EQ(dump_show_tables(), loaded);
    EXPECT_TRUE(second == first);
}

TEST_F(ShowRoundTrip, ReducedPaletteSharesValuesOfTheSameHeadType) {
    reset_fixture_patch();
    Palette* p = new_palette(4);
    p->id = 0x3001;
    // Channels 2 and 10 are offset 1 of two heads of type 1, 34 and 35 offsets 1 and 2 of type 2.
    p->entries[0] = {2, 50, 0, 0};
    p->entries[1] = {10, 50, 0, 0};
    p->entries[2] = {34, 50, 0, 0};
    p->entries[3] = {35, 7, 0, 0};
    palette_tables[2][0] = p;
    char buffer[4096];
    RecordWriter w;
    show_record_writer_to_memory(w, buffer, sizeof buffer);
    write_reduced_palette_record(w, p, false);
    std::string text(buffer, show_record_bytes_written(w));
    EXPECT_NE(text.find("\n2,a,22,,\n3,\n2,32,,22,32,,,7,,"), std::string::npos) << text;
    clear_show_file_tables();
    std::string show = "V,0055,\"Corvane 1\",01080005,0000,0000,;\n" + text;
    ASSERT_EQ(load_show_text(show.data(), show.size(), 0), 1);
    const Palette* back = palette_tables[2][0];
    ASSERT_TRUE(back);
    ASSERT_EQ(back->entry_count, 4u);
    EXPECT_EQ(back->entries[1].level, 50);   // taken from channel 2
    EXPECT_EQ(back->entries[3].level, 7);
}

}  // namespace

namespace {

// The reduced format leaves out an FX's entries when they share the instance's speed, size and
// crossfade; the load spreads the offsets again, so the heads keep their phases.
TEST_F(ShowRoundTrip, AReducedShowKeepsTheSpreadOfAnFxWithoutChannelData) {
    build_fixture_show();
    Cue* c = new_cue(30, 0, 0);
    FxInstance* fx = new_fx_instance(4, 0, 0, 0);
    fx->wave = find_wave(3);   // two attributes: two heads of two entries
    fx->options = 0x32;
    fx->period_ms = 2000, fx->xfade = 1000, fx->size = 180, fx->spread = 1000;
    const uint16_t offsets[4] = {0, 0, 500, 500};
    for (uint32_t i = 0; i < 4; ++i) fx->channels[i] = {1 + i, 2000, 1000, 180, offsets[i], uint16_t(i % 2 ? 2 : 0x8002)};
    c->fx_list = fx;
    c->fx_count = 1;
    cue_table[30] = c;
    set_setup_value(opt_show_file_format, 8);
    save();
    reload();
    ASSERT_TRUE(cue_table[30] && cue_table[30]->fx_list);
    const FxInstance* back = cue_table[30]->fx_list;
    ASSERT_EQ(back->channel_count, 4u);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(back->channels[i].offset, offsets[i]) << "entry " << i;
    set_setup_value(opt_show_file_format, 0);
}

TEST_F(ShowRoundTrip, ReducedFormatLoadsTheSameShowAsTheFullFormat) {
    build_fixture_show();
    save();
    reload();
    std::string full = dump_show_tables();
    set_setup_value(opt_show_file_format, 8);
    std::string text = save();
    EXPECT_NE(text.find("\ns,0011,"), std::string::npos);
    EXPECT_EQ(text.find("\nS,"), std::string::npos);
    reload();
    EXPECT_EQ(dump_show_tables(), full);
}

}  // namespace

namespace {

uint32_t ticking_clock = 0;
uint32_t tick_per_call() { return ++ticking_clock; }

TEST_F(ShowRoundTrip, CueSliceStopsOnceTwoTicksHavePassed) {
    reset_fixture_patch();
    for (uint16_t n = 1; n <= 10; ++n) cue_table[n] = new_cue(n, 1, 0);
    set_engine_tick_source(&tick_per_call, nullptr);
    char buffer[8192];
    RecordWriter w;
    show_record_writer_to_memory(w, buffer, sizeof buffer);
    EXPECT_EQ(write_all_cue_records(w, 0, 100), 4u);   // cues 1-3, then the clock has moved on by 3
    EXPECT_EQ(write_all_cue_records(w, 0, 5001), 5001u);   // a full save ignores the clock
    reset_file_hook_recorder();
}

// The file manager's line for a wave file: its sizes and the names of its first three
// attributes, or "Any attribute"; the icon comes along as the extra word.
TEST_F(ShowRoundTrip, AWaveFileSummaryNamesItsSizesAndAttributes) {
    const struct {
        uint16_t flags;
        uint16_t attribs;
        const char* text;
    } cases[] = {
        {0x0, 2, "2 heads 2 channels 3 steps: Pan Tilt "},
        {0x1, 2, "2 heads 2 channels 3 steps: Any attribute"},
        {0x0, 4, "2 heads 4 channels 3 steps: Pan Tilt Iris"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FxWave* w = new_fx_wave(9, 2, c.attribs, 3);
        ASSERT_NE(w, nullptr);
        std::snprintf(w->name, sizeof w->name, "Sweep");
        const uint32_t attributes[] = {4, 5, 3, 0};
        for (uint16_t a = 0; a < c.attribs; ++a) w->attributes[a] = attributes[a];
        w->flags = c.flags;
        w->icon_id = 0x2a000005;
        const std::string wve = (dir.path() + "/show/sweep.wve").toStdString();
        ASSERT_EQ(save_wave_file(wve.c_str(), w), 1);
        free_fx_wave(w);
        char text[199];
        uint32_t extra = 0;
        uint32_t kept[3] = {};
        FxWave header{};
        header.attributes = kept;
        EXPECT_EQ(read_wave_file_summary(wve.c_str(), text, &extra, &header), c.flags);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(extra, 0x2a000005u);
        EXPECT_STREQ(header.name, "Sweep");
        EXPECT_EQ(header.heads, 2);
        EXPECT_EQ(header.steps, 3);
        EXPECT_EQ(kept[1], 5u);
    }
    char text[199] = "x";
    EXPECT_EQ(read_wave_file_summary((dir.path() + "/show/none.wve").toStdString().c_str(), text, nullptr, nullptr), 0);
    EXPECT_STREQ(text, "");
}

}  // namespace
