// The PALETTE VIEW window over the real palette tables: its title naming the palette shown, a
// single capture of the output into an empty palette, FLIP on a position palette, EXPAND PALETTE
// over the cues, SET TRACKER's typed number, and the show file a palette load takes from the chooser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/engine/engine_command.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/attribute_columns.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/palettes.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_palettes.h"
#include "core/show/cue_table.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/services/data_paths.h"
#include "console/patch/palette_view.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

namespace {

constexpr int pv = palette_view_window_id;
constexpr int intensity = 1, position = 2, colour = 3;

class PaletteView : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        clear_palette_tables();
        palette_options = PaletteOptions{};
        ASSERT_TRUE(allocate_programmer());
        register_window_type(pv, &palette_view_window_init);
        saved_output_ = engine::es.engine_channel_buffers.output;
        saved_count_ = engine::es.channel_count;
        engine::es.engine_channel_buffers.output = output_;
        engine::es.channel_count = 512;
    }
    void TearDown() override {
        engine::es.engine_channel_buffers.output = saved_output_;
        engine::es.channel_count = saved_count_;
        clear_palette_tables();
        free_programmer();
        WindowHarness::TearDown();
    }
    static const Palette* palette(uint16_t id) { return *palette_slot(id); }
    static int level(uint16_t id, uint32_t channel) {
        const PaletteEntry* e = palette(id) ? find_palette_entry(palette(id), channel) : nullptr;
        return e ? e->level : -1;
    }
    // SET with the typed text on one cell.
    void apply_mode_typed(uint32_t item, const char* typed) {
        set_command_line_text(typed);
        apply_mode(pv, mode_set, item);
        set_command_line_text("");
    }
    void timer_tick() {
        post_window_message(pv, message_command, command_window_timer, 0);
        deliver();
    }
    uint8_t output_[512] = {};
    uint8_t* saved_output_ = nullptr;
    uint32_t saved_count_ = 0;
};

TEST_F(PaletteView, TitleNamesTheColourPaletteRecordedOnItemFour) {
    patch(1, 1, make_type("RGB", {16, 17, 18}));
    set_channel_programmer_value(1, 200, nullptr);
    const uint16_t id = palette_id(colour, 5);   // item 4 of the COLOUR window
    set_command_line_text("Warm");
    ASSERT_EQ(record_palette_entry(palette_reference(id), palette_type_attributes(colour), true), 1);
    set_command_line_text("");
    show_palette_in_view(id);
    open_window(pv);
    EXPECT_EQ(title(pv), "PALETTE VIEW (C5 Warm)");
    EXPECT_EQ(cell(pv, 0, 1), "RGB");
    // An empty slot names only the id.
    show_palette_in_view(palette_id(position, 7));
    EXPECT_EQ(title(pv), "PALETTE VIEW (P7)");
    EXPECT_STREQ(console_window(pv)->message, "Palette is empty.");
}

TEST_F(PaletteView, SingleCaptureRecordsTheOutputIntoTheEmptyPalette) {
    patch(1, 1, generic_dimmer());
    patch(2, 2, generic_dimmer());
    output_[0] = 255;
    output_[1] = 40;
    const uint16_t id = palette_id(intensity, 1);
    show_palette_in_view(id);
    open_window(pv);
    press_button(pv, 206);   // CAPTURE PALETTE
    EXPECT_EQ(palette_view_state().capture_state, capture_single);
    timer_tick();
    ASSERT_NE(palette(id), nullptr);
    EXPECT_EQ(level(id, 1), 255);
    EXPECT_EQ(level(id, 2), 40);
    EXPECT_EQ(palette_view_state().capture_state, capture_idle);

    // A second capture into the taken slot is refused.
    output_[0] = 10;
    press_button(pv, 206);   // the palette is shown now: SET TRACKER, not a capture
    EXPECT_EQ(palette_view_state().capture_state, capture_idle);
    palette_view_state().capture_state = capture_single;
    timer_tick();
    EXPECT_EQ(message(), "Palette not empty");
    EXPECT_EQ(level(id, 1), 255);
}

TEST_F(PaletteView, FlipTurnsPanHalfATurnAndMirrorsTilt) {
    Personality* mover = make_type("Mover", {4, 5});
    mover->pan_range = 540;
    patch(1, 1, mover);
    patch(3, 2, mover);
    const uint16_t id = palette_id(position, 1);
    Palette** slot = palette_slot(id);
    ASSERT_EQ(new_single_entry_palette(1, 100, "Flip", id, slot, 0), 1);
    set_palette_entry(2, 10, 0, slot);
    set_palette_entry(3, 200, 0, slot);
    show_palette_in_view(id);
    open_window(pv);
    title(pv);
    const struct {
        uint32_t row;
        uint32_t pan;
        int pan_after;
    } cases[] = {{0, 1, 185}, {1, 3, 115}};
    for (const auto& c : cases) {
        console_window(pv)->cursor = c.row * palette_view_columns;
        press_button(pv, 403);
        EXPECT_EQ(level(id, c.pan), c.pan_after) << "row " << c.row;
    }
    EXPECT_EQ(level(id, 2), 245);   // tilt 10 mirrored
    EXPECT_EQ(palette_flipped_pan(100, 0), 185);   // a type without a range counts 540 degrees
}

// A cue that refers to the palette for one channel of a head takes the palette for the whole head:
// the head's channel without a reference refers to it, the missing one is added, and all take the
// palette's levels. SHIFT does the same for every palette.
TEST_F(PaletteView, ExpandPaletteGivesEveryCueThePalettesWholeHeads) {
    Personality* mover = make_type("Mover", {4, 5});
    patch(1, 1, mover);   // channels 1 and 2
    patch(3, 2, mover);   // channels 3 and 4
    patch(5, 3, mover);   // channels 5 and 6: not in the cue
    const uint16_t id = palette_id(position, 1), ref = palette_reference(id);
    Palette** slot = palette_slot(id);
    ASSERT_EQ(new_single_entry_palette(1, 100, "Pos", id, slot, 0), 1);
    for (auto [ch, level] : {std::pair{2u, 10}, {3u, 200}, {4u, 50}, {5u, 9}}) set_palette_entry(ch, uint8_t(level), 0, slot);
    cue_table[1] = new_cue(1, 3, 0);
    cue_table[1]->entries[0] = CueEntry{1, 0, 0, ref};    // stale level
    cue_table[1]->entries[1] = CueEntry{2, 77, 0, 0};     // hard value of the same head
    cue_table[1]->entries[2] = CueEntry{3, 1, 0, ref};    // channel 4 of this head is missing
    show_palette_in_view(id);
    open_window(pv);
    EXPECT_EQ(button_label(210), "EXPAND PALETTE");
    EXPECT_EQ(button_label(210, true), "EXPAND ALL PALETTE");
    press_button(pv, 210);
    EXPECT_EQ(message(), "Expanded palette in all Cues");
    const Cue* cue = cue_table[1];
    ASSERT_NE(cue, nullptr);
    std::string entries;
    for (uint32_t i = 0; i < cue->entry_count; ++i)
        entries += std::to_string(cue->entries[i].channel) + "=" + std::to_string(cue->entries[i].level) +
                   (cue->entries[i].reference == ref ? "P " : " ");
    EXPECT_EQ(entries, "1=100P 2=10P 3=200P 4=50P ");

    set_palette_entry(4, 60, 0, slot);
    set_key_down(key_shift, 1);
    press_button(pv, 210);
    set_key_down(key_shift, 0);
    EXPECT_EQ(message(), "Expanded all palettes in all Cues");
    EXPECT_EQ(cue_table[1]->entries[3].level, 60);
    clear_cue_tables();
}

TEST_F(PaletteView, SetTrackerTakesTrackersOneToTenOnly) {
    const struct {
        const char* typed;
        int tracker;
    } cases[] = {{"3", 3}, {"10", 10}, {"11", 1}, {"", 1}, {"0", 1}, {"-4", 1}, {"99999999999", 1}, {"x", 1}};
    patch(1, 1, generic_dimmer());
    const uint16_t id = palette_id(position, 2);
    Palette** slot = palette_slot(id);
    ASSERT_EQ(new_single_entry_palette(1, 9, "T", id, slot, 0), 1);
    show_palette_in_view(id);
    open_window(pv);
    for (const auto& c : cases) {
        (*slot)->flags = 0;
        set_command_line_text(c.typed);
        press_button(pv, 206);
        // The palette lists are taken (their blocks freed as the engine would); every other
        // command goes back on the queue with the blocks it carries.
        bool listed = false;
        std::vector<engine::EngineCommand> others;
        while (engine::ring_count(engine::engine_command_queue) > 0) {
            engine::EngineCommand taken{};
            engine::take_engine_command(taken);
            if (taken.type != engine::cmd_palette_list) {
                others.push_back(taken);
                continue;
            }
            listed = true;
            std::free(engine::get_pointer<uint16_t>(taken, 1));
        }
        for (const engine::EngineCommand& c : others) engine::post_engine_command(c);
        EXPECT_TRUE(listed) << "the engine hears of the tracker palettes";
        EXPECT_EQ(palette_tracker_number(c.typed), c.tracker) << c.typed;
        EXPECT_EQ(int((*slot)->flags >> 12) + 1, c.tracker) << c.typed;
        char expected[64];
        std::snprintf(expected, sizeof expected, "PALETTE VIEW (P2 T TRACKER %i)", c.tracker);
        EXPECT_EQ(title(pv), expected);
    }
    set_command_line_text("");
}

TEST_F(PaletteView, LoadTakesOnlyAShowFileInTheDataFolderThatFitsThePath) {
    QTemporaryDir data, outside;
    ASSERT_TRUE(data.isValid() && outside.isValid());
    set_data_folder(data.path());
    QDir(data.path()).mkpath("show");
    const QString inside_file = data.path() + "/show/other.s";
    const QString outside_file = outside.path() + "/other.s";
    for (const QString& f : {inside_file, outside_file}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const std::string too_long = data.path().toStdString() + "/show/" + std::string(170, 'a') + ".s";
    const struct {
        std::string chosen;
        bool taken;
        const char* message;
    } cases[] = {
        {too_long, false, "Show file path too long"},
        {outside_file.toStdString(), false, "Show file must be in the data folder"},
        {data.path().toStdString() + "/show/../../" + outside_file.section('/', -2).toStdString(), false,
         "Show file must be in the data folder"},
        {data.path().toStdString() + "/show/missing.s", false, "Show file must be in the data folder"},
        {inside_file.toStdString(), true, ""},
    };
    for (const auto& c : cases) {
        clear_command_line_message();
        EXPECT_EQ(take_palette_import_path(c.chosen.c_str()), c.taken) << c.chosen;
        EXPECT_EQ(message(), c.message) << c.chosen;
        EXPECT_EQ(std::string(palette_view_state().import_path), c.taken ? c.chosen : "") << c.chosen;
    }

    // Through the window: the chooser's answer with a too-long path loads nothing.
    open_window(pv);
    palette_view_state().capture_state = capture_choosing_file;
    set_command_line_text(too_long.substr(0, command_line_capacity - 1).c_str());
    press_enter(pv);
    EXPECT_EQ(message(), "Show file path too long");
    EXPECT_EQ(palette_view_state().capture_state, capture_idle);
    EXPECT_STREQ(palette_view_state().import_path, "");
    set_data_folder(QString());
}

// The window column of an attribute in a head row.
uint32_t column_of(uint32_t attribute) {
    for (uint32_t n = 0; n < 64; ++n)
        if (map_attribute_column(n) == attribute) return palette_view_head_columns + n;
    return 0;
}

TEST_F(PaletteView, TypedValuesAreIntensityPercentOrBytesAndTheEncoderAddsWithinAByte) {
    Personality* spot = make_type("Spot", {0, 4});
    patch(1, 1, spot);
    const uint16_t id = palette_id(position, 3);
    Palette** slot = palette_slot(id);
    ASSERT_EQ(new_single_entry_palette(1, 0, "Mix", id, slot, 0), 1);
    set_palette_entry(2, 250, 0, slot);
    show_palette_in_view(id);
    open_window(pv);
    title(pv);
    const uint32_t intensity_cell = column_of(0), pan_cell = column_of(4);
    apply_mode_typed(intensity_cell, "50");
    EXPECT_EQ(level(id, 1), 127);
    // The encoder's legend on the cell shows the level as every window does: 127 is 49 per cent.
    console_window(pv)->cursor = intensity_cell;
    title(pv);
    EXPECT_EQ(encoder_legend(404).substr(encoder_legend(404).rfind('|') + 1), "49%");
    apply_mode_typed(pan_cell, "50");
    EXPECT_EQ(level(id, 2), 50);
    apply_mode_typed(pan_cell, "300");
    EXPECT_EQ(level(id, 2), 255);

    console_window(pv)->cursor = pan_cell;
    set_palette_entry(2, 254, 0, slot);
    turn_encoder(pv, 404, 3);
    EXPECT_EQ(level(id, 2), 255);
    set_palette_entry(2, 1, 0, slot);
    turn_encoder(pv, 404, -3);
    EXPECT_EQ(level(id, 2), 0);
    EXPECT_EQ(level(id, 1), 127);

    // REM on the pan cell takes only that channel out; on the head's name all of it.
    apply_mode(pv, mode_remove, pan_cell);
    EXPECT_EQ(level(id, 2), -1);
    EXPECT_EQ(level(id, 1), 127);
}

TEST_F(PaletteView, RowsFollowTheSelectionOrderUnlessAutoRowOrderingIsOn) {
    patch(1, 1, generic_dimmer());
    patch(2, 2, generic_dimmer());
    const uint16_t id = palette_id(intensity, 4);
    Palette** slot = palette_slot(id);
    ASSERT_EQ(new_single_entry_palette(1, 10, "Two", id, slot, 0), 1);
    set_palette_entry(2, 20, 0, slot);
    select_head(2);
    select_head(1);
    rebuild_channel_order(true);
    show_palette_in_view(id);
    open_window(pv);
    EXPECT_EQ(cell(pv, 0, 2), "2");
    EXPECT_EQ(cell(pv, 1, 2), "1");
    set_setup_value(44, 1);   // "Auto row ordering"
    EXPECT_EQ(cell(pv, 0, 2), "1");
    EXPECT_EQ(cell(pv, 1, 2), "2");
    set_setup_value(44, 0);
}

}  // namespace


// A bar of three cells gets the columns of its second and third cells after the 64 attribute
// columns, named by the palette's first head; a palette of single heads keeps 67 columns.
TEST_F(PaletteView, AMultiCellHeadAddsItsCellColumnsAfterTheAttributes) {
    Personality* bar = make_type("Bar", {0, 16, 17, 16, 17, 16, 17}, person_repeat);
    const char* names[] = {"Dimmer", "Red", "Magenta", "Red", "Magenta", "Red", "Magenta"};
    for (int k = 0; k < 7; ++k) std::snprintf(bar->channels[k].name, sizeof bar->channels[k].name, "%s", names[k]);
    patch(1, 1, bar);
    const uint16_t elements[] = {0, 1, 1, 2, 2, 3, 3};
    for (uint32_t i = 0; i < 7; ++i) at(1 + i).element = elements[i];
    for (uint32_t ch = 1; ch <= 7; ++ch) set_channel_programmer_value(ch, uint8_t(10 * ch), nullptr);
    const uint16_t id = palette_id(colour, 2);
    ASSERT_EQ(record_palette_entry(palette_reference(id), palette_type_attributes(colour), true), 1);
    show_palette_in_view(id);
    open_window(pv);
    title(pv);
    const ConsoleWindow* w = console_window(pv);
    ASSERT_EQ(w->columns, palette_view_columns + 4);
    const char* headers[] = {"Red2", "Mage2", "Red3", "Mage3"};
    for (uint32_t k = 0; k < 4; ++k) EXPECT_STREQ(w->column_titles[palette_view_columns + k], headers[k]) << k;
    // The third cell's red (channel 6, level 60) shows its own value in its column.
    EXPECT_EQ(cell(pv, 0, palette_view_columns + 2), "23.5%");

    const uint16_t single = palette_id(colour, 3);
    patch(20, 2, make_type("RGB", {16, 17, 18}));
    clear_programmer(0, true);
    set_channel_programmer_value(20, 5, nullptr);
    ASSERT_EQ(record_palette_entry(palette_reference(single), palette_type_attributes(colour), true), 1);
    show_palette_in_view(single);
    title(pv);
    EXPECT_EQ(w->columns, palette_view_columns);
}

namespace {

std::vector<uint16_t> announced_palettes;

}  // namespace

// Every edit of the shown palette's values is announced, so that the other consoles of a session
// and the show's changed mark follow it: a typed value, an encoder turn, FLIP and UNLINK.
TEST_F(PaletteView, EveryValueEditAnnouncesThePalette) {
    Personality* mover = make_type("Mover", {0, 4, 5});
    mover->pan_range = 540;
    patch(1, 1, mover);
    const uint16_t id = palette_id(position, 2), other = palette_id(position, 9);
    Palette** slot = palette_slot(id);
    ASSERT_EQ(new_single_entry_palette(2, 100, "Edit", id, slot, 0), 1);
    ASSERT_EQ(new_single_entry_palette(2, 30, "Base", other, palette_slot(other), 0), 1);
    show_palette_in_view(id);
    open_window(pv);
    title(pv);
    playback_hooks().palette_changed = [](uint16_t changed) { announced_palettes.push_back(changed); return 1; };
    const uint32_t pan_cell = column_of(4);
    const struct {
        const char* edit;
        std::function<void()> run;
        int pan_after;
    } cases[] = {
        {"typed value", [&] { apply_mode_typed(pan_cell, "60"); }, 60},
        {"encoder turn", [&] { console_window(pv)->cursor = pan_cell; turn_encoder(pv, 404, 5); }, 65},
        {"flip", [&] { console_window(pv)->cursor = 0; press_button(pv, 403); }, 150},
        {"unlink", [&] {
             set_palette_entry(2, 30, palette_reference(other), slot);
             announced_palettes.clear();
             press_button(pv, 205);
         }, 30},
    };
    for (const auto& c : cases) {
        announced_palettes.clear();
        c.run();
        EXPECT_EQ(level(id, 2), c.pan_after) << c.edit;
        EXPECT_NE(std::find(announced_palettes.begin(), announced_palettes.end(), id), announced_palettes.end()) << c.edit;
    }
    EXPECT_EQ(palette(id)->entries[0].reference, 0);   // unlinked
    reset_playback_hooks();
}
