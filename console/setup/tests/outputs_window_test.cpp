// The OUTPUTS window over a small patch and a fresh engine: values and sources reach the sheets
// only through the engine's answers to the window's read requests, a tick after they were asked
// for; the PLAN view's grid size, insert and group operations; views, titles and legends.
// Before any Qt header: the engine state and the head records have members named like Qt keywords.
#include "core/input/subsystem_hooks.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_stack_copy.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_tick.h"
#include "core/platform/clock.h"
#include "core/output/universe_settings.h"
#include "core/programmer/attribute_columns.h"
#include "core/programmer/palettes.h"
#include "core/programmer/programmer.h"
#include "core/heads/gel_table.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/show/grid_fill.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/layout_items.h"
#include "core/show/patch_window.h"
#include "core/show/selection.h"
#include "core/show/subselection.h"
#include "core/output/universe_settings.h"

#include "core/show/cue_table.h"
#include "console/windows/window_redraw.h"
#include "core/programmer/playback_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace {
// Before the Qt headers, which take the word the playback slots are named by: a playback drives
// channel 1 (an LTP channel) from the given step through the channel's first source slot, or
// (step < 0) nothing does.
void playback_drives_channel_one(int slot, int step) {
    engine::EnginePlayback& p = engine::es.engine_playback_slots[slot];
    engine::EngineChannel& c = engine::es.live_channels[1];
    p.channels[1].owner = step < 0 ? 0 : 0x02;
    p.step = uint16_t(step < 0 ? 0 : step);
    c.last_step = p.step;   // the step that set the channel
    p.next = nullptr;
    engine::es.active_playbacks = step < 0 ? nullptr : &p;
    c.source(0) = engine::ChannelSource{};
    c.source(0).playback = step < 0 ? nullptr : &p;
    c.source_count() = step < 0 ? 0 : 1;
    if (step < 0) c.flags() &= ~engine::ch_ltp;
    else c.flags() |= engine::ch_ltp;
}
// The programmer holds the channel at the level and the engine takes it in: the level the
// channel then computes is the level every source word carries.
void programmer_holds(uint32_t ch, uint8_t level) {
    set_channel_programmer_value(ch, level, nullptr);
    send_programmer_to_engine(0);
    engine::drain_engine_commands();
    engine::run_engine_step();
    engine::process_engine_events();
}
void playback_five_drives_channel_one(int step) { playback_drives_channel_one(5, step); }
}  // namespace

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <string>

#include "console/setup/outputs_window.h"
#include "console/patch/cue_window.h"
#include "console/windows/boxs.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/item_operations.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "core/input/command_line_messages.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/tests/window_harness.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/screen_table.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_widgets.h"
#include "console/windows/window_types.h"
#include "core/input/command_keys.h"
#include "core/input/panel_devices.h"
#include "core/input/setup_options.h"
#include "core/programmer/stack_tests.h"
#include "core/programmer/typed_attribute_entry.h"
#include "core/input/key_codes.h"

namespace {

constexpr int ow = outputs_window_id;

class OutputsWindow : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        engine::clear_engine_rings();
        engine::reset_tick_state();   // the channel trace too, which the engine's reset keeps
        engine::engine_init();
        engine::drain_engine_commands();
        engine::process_engine_events();
        reset_outputs_windows();
        free_outputs_engine_data();
        connect_outputs_engine_answers();
        ASSERT_TRUE(allocate_programmer());
        for (int id : {1, 25, 33, 34}) register_window_type(id, &outputs_window_init);
    }
    void TearDown() override {
        engine::drain_engine_commands();
        engine::process_engine_events();
        engine::clear_engine_rings();
        engine::engine_event_handlers() = engine::EngineEventHandlers{};
        free_programmer();
        free_outputs_engine_data();
        set_outputs_inputs_mode(false);
        WindowHarness::TearDown();
    }
    // One GUI pass asking for the data, one engine tick answering, the next GUI pass taking it.
    static void engine_round() {
        outputs_request_engine_data();
        engine::drain_engine_commands();
        engine::run_engine_step();
        engine::process_engine_events();
    }
    void open_dmx_view() {
        open_window(ow);
        press_button(ow, 201);   // CHANS, whose VIEW DMX opens the values
        press_button(ow, 204);
        ASSERT_EQ(outputs_window_state(ow).view, outputs_view_dmx);
    }
};

TEST_F(OutputsWindow, OpensInTheHeadsSheetTitledByTypeAndInputsMode) {
    patch(1, 1, make_type("Dim", {0}));
    open_window(ow);
    EXPECT_EQ(outputs_window_state(ow).view, outputs_view_heads);
    EXPECT_EQ(title(ow).rfind("OUTPUTS (", 0), 0u) << title(ow);
    open_window(25);
    EXPECT_STREQ(console_window(25)->type_name, "OUTPUTS INFO");
    press_button(25, 211);
    EXPECT_TRUE(outputs_inputs_mode());
    EXPECT_EQ(title(25).rfind("INPUTS INFO (", 0), 0u) << title(25);
    EXPECT_EQ(title(ow).rfind("INPUTS (", 0), 0u) << title(ow);
    EXPECT_EQ(cell(ow, 0, 0), "Dim");
    EXPECT_EQ(cell(ow, 0, 2), "1");
    EXPECT_EQ(std::string(console_window(ow)->column_titles[3]), "Int");
}

TEST_F(OutputsWindow, HeadInTheProgrammerShowsProgAsItsSourceOneTickAfterTheRequest) {
    patch(1, 1, make_type("Dim", {0}));
    patch(2, 2, make_type("Dim", {0}));
    open_window(ow);
    press_button(ow, 205);   // VIEW PLAYBACK: where each value comes from
    ASSERT_EQ(outputs_window_state(ow).heads_value_mode, outputs_origin);
    set_channel_programmer_value(1, 255, nullptr);
    send_programmer_to_engine(0);
    engine::drain_engine_commands();
    engine::run_engine_step();
    engine::process_engine_events();

    outputs_request_engine_data();
    EXPECT_EQ(cell(ow, 0, 3), "-");   // asked, not yet answered
    engine::drain_engine_commands();
    engine::process_engine_events();
    EXPECT_EQ(cell(ow, 0, 3), "Prog");
    EXPECT_EQ(cell_state(ow, 0, 3), 1);   // red: the programmer
    EXPECT_EQ(cell(ow, 1, 3), "-");

    // VIEW VALS: the level the engine reports, 127 as exactly half.
    press_button(ow, 203);
    programmer_holds(1, 127);
    outputs_request_engine_data();
    engine::drain_engine_commands();
    engine::process_engine_events();
    EXPECT_EQ(cell(ow, 0, 3), "50%");
    press_button(ow, 204);   // VIEW RAW
    EXPECT_EQ(cell(ow, 0, 3), "50%");
    EXPECT_EQ(button_label(205), "VIEW PLAYBACK");
}

// VIEW VALS names a palette a channel stands at; an unnamed one shows its letter and its own number.
TEST_F(OutputsWindow, AChannelAtAnUnnamedPaletteShowsThePalettesOwnNumber) {
    patch(1, 1, make_type("Spot", {0, 4}));
    open_window(ow);
    title(ow);
    uint32_t pan = 0;
    for (uint32_t k = 0; k < 64 && !pan; ++k)
        if (map_attribute_column(k) == 4) pan = 3 + k;
    ASSERT_LT(pan, console_window(ow)->columns);
    programmer_holds(2, 200);
    // The pan stands at the value of position palette 3, which has no name.
    engine::EngineChannel& c = engine::es.live_channels[2];
    c.palette_ref = 0x8000 | 2 << 12 | 3;
    c.raw_value = 200;
    channel_slot_table[2].programmer_half = 0x8000 | 2 << 12 | 3;   // the programmer's word names it
    engine_round();
    EXPECT_EQ(cell(ow, 0, pan), "P003");
}

// A value the programmer holds names the palette of the programmer's own reference word, whatever
// the engine's word carries; a value of a playback names the engine's.
TEST_F(OutputsWindow, AProgrammerValueNamesThePaletteOfTheProgrammersReference) {
    patch(1, 1, make_type("Spot", {0, 4}));
    open_window(ow);
    title(ow);
    uint32_t pan = 0;
    for (uint32_t k = 0; k < 64 && !pan; ++k)
        if (map_attribute_column(k) == 4) pan = 3 + k;
    ASSERT_LT(pan, console_window(ow)->columns);
    programmer_holds(2, 200);
    struct Case {
        uint16_t engine_ref, programmer_ref;
        const char* shown;
    } cases[] = {
        {0x8000 | 2 << 12 | 3, 0, "200"},                      // the programmer holds a plain value
        {0, 0x8000 | 2 << 12 | 7, "P007"},                     // the programmer holds palette 7
        {0x8000 | 2 << 12 | 3, 0x8000 | 2 << 12 | 7, "P007"},
    };
    for (const Case& c : cases) {
        engine::EngineChannel& e = engine::es.live_channels[2];
        e.palette_ref = c.engine_ref;
        e.raw_value = 200;
        channel_slot_table[2].programmer_half = c.programmer_ref;
        engine_round();
        EXPECT_EQ(cell(ow, 0, pan), c.shown) << c.engine_ref << " " << c.programmer_ref;
    }
    channel_slot_table[2].programmer_half = 0;
}

// The HEADS sheet heads its attribute columns with the short names of the attribute table, or with
// the own short names of the first selected head (without a selection, of the head in the first
// row): four letters of the channel's name.
TEST_F(OutputsWindow, HeadsHeadersAreTheShortNamesOrTheNamingHeadsOwn) {
    patch(1, 1, make_type("Dim", {0}));
    Personality* spot = make_type("Spot", {0, 2, 4});
    std::snprintf(spot->channels[0].name, sizeof spot->channels[0].name, "%s", "Intensity");
    std::snprintf(spot->channels[2].name, sizeof spot->channels[2].name, "%s", "Spin Pan");
    patch(2, 2, spot);
    open_window(ow);
    title(ow);
    auto header = [&](uint32_t attribute) {
        for (uint32_t k = 0; k < 64; ++k)
            if (map_attribute_column(k) == attribute && 3 + k < console_window(ow)->columns)
                return std::string(console_window(ow)->column_titles[3 + k]);
        return std::string("(no column)");
    };
    struct Case {
        bool spot_selected;
        uint32_t attribute;
        const char* title;
    } cases[] = {
        {false, 0, "Int"}, {false, 2, "Shut"}, {false, 4, "Pan"},   // the dimmer in the first row names nothing
        {true, 0, "Inte"}, {true, 2, "Shut"}, {true, 4, "Spin"},
    };
    for (const Case& c : cases) {
        deselect_all_heads();
        if (c.spot_selected) select_head(2);
        title(ow);
        EXPECT_EQ(header(c.attribute), c.title) << c.spot_selected << " " << c.attribute;
    }
    deselect_all_heads();
}

// VIEW Prog lists a programmer channel only while it is not parked.
TEST_F(OutputsWindow, TheProgFilterLeavesOutAParkedProgrammerChannel) {
    patch(1, 1, make_type("Dim", {0}));
    patch(2, 2, make_type("Dim", {0}));
    open_window(ow);
    programmer_holds(1, 200);
    programmer_holds(2, 100);
    engine_round();
    press_button(ow, 401);   // Prog
    ASSERT_EQ(encoder_legend(401), "View|Prog|");
    for (bool parked : {false, true}) {
        if (parked) channel_slot_table[2].selection_flags |= SEL_NO_PARK;
        else channel_slot_table[2].selection_flags &= ~SEL_NO_PARK;
        title(ow);
        const uint32_t columns = console_window(ow)->columns;
        ASSERT_GT(columns, 0u);
        EXPECT_EQ(console_window(ow)->item_count / columns, parked ? 1u : 2u) << parked;
        EXPECT_EQ(cell(ow, 0, 2), "1") << parked;
    }
    channel_slot_table[2].selection_flags &= ~SEL_NO_PARK;
}

// The attribute cells of a listed head are emptied by the source and selection filters only: a
// parked channel the programmer holds still shows its value, in grey.
TEST_F(OutputsWindow, UnderTheProgFilterAListedHeadShowsItsParkedProgrammerValue) {
    patch(1, 1, make_type("Spot", {0, 4}));
    open_window(ow);
    title(ow);
    uint32_t pan = 0;
    for (uint32_t k = 0; k < 64 && !pan; ++k)
        if (map_attribute_column(k) == 4) pan = 3 + k;
    ASSERT_LT(pan, console_window(ow)->columns);
    programmer_holds(1, 200);
    programmer_holds(2, 150);
    engine_round();
    press_button(ow, 401);   // Prog
    channel_slot_table[2].selection_flags |= SEL_NO_PARK;
    title(ow);
    EXPECT_EQ(cell(ow, 0, pan), "150");
    const WindowCell* c = cell_record(ow, 0, pan);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->colour, 3);
    channel_slot_table[2].selection_flags &= ~SEL_NO_PARK;
}

// A channel the programmer holds at a palette names that palette in VIEW VALS once the engine took
// the programmer in.
TEST_F(OutputsWindow, AChannelTheProgrammerHoldsAtAPaletteShowsThePalettesName) {
    patch(1, 1, make_type("Spot", {0, 4}));
    clear_palette_tables();
    const uint16_t id = palette_id(2, 3);
    ASSERT_EQ(new_single_entry_palette(2, 200, "Stage Left", id, palette_slot(id), 0), 1);
    open_window(ow);
    press_button(ow, 203);   // VIEW VALS
    title(ow);
    uint32_t pan = 0;
    for (uint32_t k = 0; k < 64 && !pan; ++k)
        if (map_attribute_column(k) == 4) pan = 3 + k;
    ASSERT_LT(pan, console_window(ow)->columns);
    set_channel_programmer_value(2, 200, nullptr);
    ASSERT_EQ(set_channel_from_palette(id, 2), 1);
    send_programmer_to_engine(0);
    engine::drain_engine_commands();
    engine::run_engine_step();
    engine::process_engine_events();
    engine_round();
    EXPECT_EQ(engine::es.live_channels[2].palette_ref, palette_reference(id));
    EXPECT_EQ(cell(ow, 0, pan), "Stage Left");
    clear_palette_tables();
}

TEST_F(OutputsWindow, DmxSheetShowsOneUniverseWithChannelNumbersAsHeaders) {
    patch(1, 1, make_type("Dim", {0}));
    open_dmx_view();
    title(ow);
    const ConsoleWindow* w = console_window(ow);
    // 25 channels a row, or 20 in a window narrower than 26 columns of 27 pixels.
    const bool narrow = w->width < 26 * 27;
    ASSERT_EQ(w->columns, narrow ? 21u : 26u) << w->width;
    EXPECT_EQ(w->item_count, narrow ? 538u : 533u);
    EXPECT_EQ(std::string(w->column_titles[1]), "1");
    EXPECT_EQ(std::string(w->column_titles[20]), "20");
    EXPECT_EQ(std::string(w->column_titles[0]), "");
    EXPECT_EQ(cell(ow, 0, 0), "1");
    EXPECT_EQ(cell(ow, 1, 0), narrow ? "21" : "26");
    engine::es.engine_channel_buffers.output[4] = 200;   // channel 5
    engine_round();
    EXPECT_EQ(cell(ow, 0, 5), "200");
    EXPECT_EQ(cell(ow, 0, 1), "000");
    EXPECT_EQ(cell_state(ow, 0, 1), 2);   // patched
    EXPECT_EQ(cell_state(ow, 0, 2), 0);
    EXPECT_EQ(encoder_legend(400), "Universe|1|");
}

// On the first-run panel (panel mode 8) only channels 1-48 are asked for, whatever the view.
TEST_F(OutputsWindow, TheFirstRunPanelRefreshesOnlyTheFirstFortyEightChannels) {
    patch(1, 1, make_type("Dim", {0}));
    open_dmx_view();
    title(ow);
    static int mode = 8;
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return mode; });
    const ConsoleWindow* w = console_window(ow);
    const uint32_t columns = w->columns - 1;   // channels a row, after the row's label
    const auto shown = [&](uint32_t ch) { return cell(ow, (ch - 1) / columns, (ch - 1) % columns + 1); };
    engine::es.engine_channel_buffers.output[47] = 200;   // channel 48
    engine::es.engine_channel_buffers.output[48] = 201;   // channel 49
    engine_round();
    EXPECT_EQ(shown(48), "200");
    EXPECT_EQ(shown(49), "000");
    mode = 12;
    engine_round();
    EXPECT_EQ(shown(49), "201");
    set_subsystem_hook(SubsystemHook::panel_mode, nullptr);
}

TEST_F(OutputsWindow, InputsModeShowsTheReceivedValues) {
    open_dmx_view();
    press_button(ow, 211);
    engine::es.engine_channel_buffers.dmx_input[0] = 77;
    engine::es.engine_channel_buffers.output[0] = 5;
    engine_round();
    EXPECT_EQ(cell(ow, 0, 1), "077");
    press_button(ow, 211);
    engine_round();
    EXPECT_EQ(cell(ow, 0, 1), "005");
}

TEST_F(OutputsWindow, InputStatisticShowsTheEnginesHighestValueUntilItIsStopped) {
    open_dmx_view();
    press_button(ow, 211);   // INPUTS
    EXPECT_EQ(button_label(209), "VIEW MIN MAX");
    press_button(ow, 209);
    answer(ow, "2");   // "Max"
    EXPECT_EQ(outputs_window_state(ow).input_filter, 2);
    EXPECT_EQ(button_label(209), "VIEW MAX");
    engine::es.engine_channel_buffers.dmx_input[0] = 200;
    engine_round();   // the engine starts the statistic and counts this step
    engine::es.engine_channel_buffers.dmx_input[0] = 10;
    engine_round();
    engine_round();
    EXPECT_EQ(cell(ow, 0, 1), "200");
    EXPECT_EQ(cell_state(ow, 0, 1), 1);   // nothing patched: above the live input is red
    EXPECT_EQ(cell_state(ow, 0, 2), 0);
    patch(1, 1, make_type("Dim", {0}));
    EXPECT_EQ(cell_state(ow, 0, 1), 2);   // a patched head takes the patch colours
    press_button(ow, 209);   // stops it
    EXPECT_EQ(outputs_window_state(ow).input_filter, 0);
    EXPECT_EQ(button_label(209), "VIEW MIN MAX");
    engine_round();
    EXPECT_EQ(cell(ow, 0, 1), "010");
}

TEST_F(OutputsWindow, SacnOverviewHasTwoHundredUniverses) {
    open_dmx_view();
    outputs_show_sacn();
    ASSERT_EQ(outputs_window_state(ow).network_view, 2);
    engine_round();
    EXPECT_EQ(cell(ow, 0, 0), "00");
    EXPECT_EQ(cell_state(ow, 0, 0), 0);   // no packets
    EXPECT_EQ(std::string(console_window(ow)->column_titles[15]), "15");
    press_button(ow, 210);   // back to the DMX values
    EXPECT_EQ(outputs_window_state(ow).network_view, 1);   // no SHIFT: Art-Net
}

int counter_reads = 0;
uint32_t count_counter_reads(uint16_t, engine::ReceiverCounter*, uint32_t) { return ++counter_reads, 0; }

TEST_F(OutputsWindow, OnlyOpenWindowsAskTheEngine) {
    patch(1, 1, make_type("Dim", {0}));
    engine::engine_hooks().receiver_counters = &count_counter_reads;
    counter_reads = 0;
    // Window 25 shows the Art-Net overview, then closes; window 1 stays open on its sheet.
    open_window(25);
    press_button(25, 201);
    press_button(25, 204);
    press_button(25, 210);
    ASSERT_EQ(outputs_window_state(25).network_view, 1);
    engine_round();
    EXPECT_EQ(counter_reads, 1);
    open_window(ow);
    close_window_and_refocus(25);
    deliver();
    engine_round();
    EXPECT_EQ(counter_reads, 1);   // the closed overview is not read
    close_window_and_refocus(ow);
    deliver();
    engine::drain_engine_commands();
    engine::process_engine_events();
    outputs_request_engine_data();
    EXPECT_EQ(engine::ring_count(engine::engine_command_queue), 0);   // nothing open: nothing asked
    engine::engine_hooks().receiver_counters = &engine::hook_nothing<uint32_t, uint16_t, engine::ReceiverCounter*, uint32_t>;
}

// The paints a widget gets and the area they cover.
struct PaintRecorder : QObject {
    int paints = 0;
    QRegion area;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            area += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// The open sheet follows the engine's answers: one that brings nothing new marks nothing and paints
// nothing, one that brings a new level repaints that level's cell alone.
TEST_F(OutputsWindow, TheHeadsSheetRepaintsOnlyTheCellWhoseLevelChanged) {
    patch(1, 1, make_type("Dim", {0}));
    patch(2, 2, make_type("Dim", {0}));
    panel_->show();
    open_window(ow);
    press_button(ow, 204);   // VIEW RAW: the level of each channel
    set_window_visible(ow, 1);
    // A GUI pass: the engine answers what the window asked for, the dirty windows redraw, Qt paints.
    auto pass = [] {
        outputs_request_engine_data();
        engine::drain_engine_commands();
        engine::process_engine_events();
        redraw_dirty_windows();
        for (int k = 0; k < 8 && queued_window_messages() > 0; ++k) drain_window_messages();
        QApplication::processEvents();
    };
    pass();
    pass();
    ASSERT_EQ(cell(ow, 0, 3), "0%");
    pass();   // the paint the reading asked for
    PaintRecorder recorder;
    window_widget(ow)->installEventFilter(&recorder);

    for (int k = 0; k < 3; ++k) {
        outputs_request_engine_data();
        engine::drain_engine_commands();
        engine::process_engine_events();
        EXPECT_EQ(window_dirty_flags[ow - 1], 0) << "an answer with nothing new marked the window for a redraw";
        pass();
    }
    EXPECT_EQ(recorder.paints, 0) << "nothing changed, yet the window painted";

    programmer_holds(2, 255);   // head 2's level
    pass();
    EXPECT_GE(recorder.paints, 1);
    EXPECT_EQ(recorder.area.boundingRect(), cell_rect(ow, 1, 3)) << "only head 2's level cell is painted";
    EXPECT_EQ(cell(ow, 1, 3), "100%");
    window_widget(ow)->removeEventFilter(&recorder);
}

TEST_F(OutputsWindow, GrabOfTheDmxSheetDrawsTheChannelNumbersInTheHeaders) {
    open_dmx_view();
    const QImage image = grab(ow);
    ASSERT_FALSE(image.isNull());
    // The heading strip above the first row holds text: pixels unlike its background.
    const QRect first = cell_rect(ow, 0, 1);
    const QRect heading(first.left(), first.top() - 18, first.width(), 16);
    // Column 0 (the row labels) has no heading: its left half stays plain.
    const QRect blank_heading(cell_rect(ow, 0, 0).left() + 1, first.top() - 18, first.width() / 2, 16);
    // Text pixels: dark ones on the light heading strip.
    auto distinct = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (x >= 0 && y >= 0 && x < image.width() && y < image.height() && qGray(image.pixel(x, y)) < 100) ++n;
        return n;
    };
    EXPECT_GT(distinct(heading), 5);
    EXPECT_EQ(distinct(blank_heading), 0);
}

TEST_F(OutputsWindow, PlanWithoutAGridSaysSoAndGridOperationsFillAndGroupIt) {
    Personality* dim = make_type("Dim", {0});
    for (uint32_t i = 1; i <= 16; ++i) patch(i, i, dim);
    open_window(ow);
    press_button(ow, 202);
    ASSERT_EQ(outputs_window_state(ow).view, outputs_view_plan);
    EXPECT_EQ(cell(ow, 0, 0), "No grid size defined");
    {
        // The hint's cell fills the window and its words stand out from its face in the middle.
        const QImage image = grab(ow);
        const QRect r = cell_rect(ow, 0, 0);
        EXPECT_GT(r.width(), console_window(ow)->client_width / 2);
        EXPECT_GT(r.height(), 100);
        const QRgb face = image.pixel(r.left() + 8, r.center().y()) & 0xffffff;
        int text = 0;
        for (int y = r.center().y() - 15; y <= r.center().y() + 15; ++y)
            for (int x = r.center().x() - 120; x <= r.center().x() + 120; ++x)
                text += (image.pixel(x, y) & 0xffffff) != face;
        EXPECT_GT(text, 30);
    }

    type_text("5");
    press_button(ow, 400);   // grid 5
    EXPECT_EQ(outputs_window_state(ow).grid_number, 5);
    EXPECT_EQ(encoder_legend(400), "Grid 5||");
    press_button(ow, 209);
    answer(ow, "4/4");
    ASSERT_NE(grid_table[5], nullptr);
    EXPECT_EQ(grid_table[5]->width, 4);
    EXPECT_EQ(grid_table[5]->height, 4);
    EXPECT_TRUE(outputs_window_state(ow).view_flags & outputs_grid_editing);

    for (uint32_t ch = 1; ch <= 16; ++ch) select_head(ch);
    title(ow);
    console_window(ow)->cursor = 0;
    press_button(ow, 210);
    answer(ow, "0");   // Horiz
    EXPECT_EQ(message(), "Inserted heads");
    EXPECT_EQ(cell(ow, 0, 0), "1");
    EXPECT_EQ(cell(ow, 0, 3), "4");
    EXPECT_EQ(cell(ow, 3, 3), "16");

    press_button(ow, 207);
    answer(ow, "0");   // Grid based
    EXPECT_EQ(message(), "Created grid groups");
}

TEST_F(OutputsWindow, BadGridSizesAreRefusedAndLoseNothing) {
    open_window(ow);
    press_button(ow, 202);
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {{"0/5", "Invalid size"}, {"2000/1", "Invalid size"}, {"abc", "Invalid size"}, {"4/-1", "Invalid size"}};
    for (const auto& c : cases) {
        press_button(ow, 209);
        answer(ow, c.typed);
        EXPECT_EQ(message(), c.message) << c.typed;
        EXPECT_EQ(grid_table[1], nullptr) << c.typed;
    }
    press_button(ow, 209);
    answer(ow, "3/2");
    ASSERT_NE(grid_table[1], nullptr);
    press_button(ow, 209);
    answer(ow, "0/0");
    EXPECT_EQ(message(), "Removed grid");
    EXPECT_EQ(grid_table[1], nullptr);
}

// A grid keeps its height in 16 bits: a taller one is refused rather than made with its
// height cut short.
TEST_F(OutputsWindow, AGridTallerThanItsRecordHoldsIsRefused) {
    reset(200);
    open_window(ow);
    press_button(ow, 202);
    press_button(ow, 209);
    answer(ow, "1/70000");
    EXPECT_EQ(message(), "Invalid size");
    EXPECT_EQ(grid_table[1], nullptr);
    press_button(ow, 209);
    answer(ow, "1/40000");
    ASSERT_NE(grid_table[1], nullptr);
    EXPECT_EQ(grid_table[1]->height, 40000);
}

TEST_F(OutputsWindow, TextThatIsNoSizeIsRefusedWithoutAskingToRemoveHeads) {
    Personality* dim = make_type("Dim", {0});
    for (uint32_t i = 1; i <= 4; ++i) patch(i, i, dim);
    open_window(ow);
    press_button(ow, 202);
    press_button(ow, 209);
    answer(ow, "2/2");
    ASSERT_NE(grid_table[1], nullptr);
    for (uint32_t ch = 1; ch <= 4; ++ch) select_head(ch);
    title(ow);
    console_window(ow)->cursor = 0;
    press_button(ow, 210);
    answer(ow, "0");   // Horiz
    ASSERT_EQ(cell(ow, 1, 1), "4");
    for (const char* typed : {"abc", "1/x", "1"}) {
        press_button(ow, 209);
        answer(ow, typed);
        EXPECT_EQ(message(), "Invalid size") << typed;
        EXPECT_NE(outputs_window_state(ow).pending_prompt, 1) << typed;   // no removal question
        EXPECT_EQ(cell(ow, 1, 1), "4") << typed;
    }
    press_button(ow, 209);
    answer(ow, "1/1");   // a real cut still asks
    EXPECT_EQ(outputs_window_state(ow).pending_prompt, 1);
}

TEST_F(OutputsWindow, FilterEncoderButtonCyclesTheHeadsSheetFilters) {
    patch(1, 1, make_type("Dim", {0}));
    open_window(ow);
    const char* legends[] = {"Prog", "Selected", "Sel Pb", "Active", "Parked", "All"};
    for (const char* l : legends) {
        press_button(ow, 401);
        EXPECT_EQ(encoder_legend(401), std::string("View|") + l + "|") << l;
    }
    EXPECT_EQ(outputs_window_state(ow).view, outputs_view_heads);
    outputs_set_view(ow, 14, 0);
    EXPECT_EQ(outputs_window_state(ow).view, outputs_view_heads_parked);
    EXPECT_EQ(encoder_legend(401), "View|Parked|");
    EXPECT_EQ(console_window(ow)->item_count, 0u);   // nothing parked
    press_button(ow, 403);
    EXPECT_EQ(outputs_window_state(ow).view, outputs_view_heads);
}

TEST_F(OutputsWindow, ScrollEncoderMovesTheCursorByRows) {
    Personality* dim = make_type("Dim", {0});
    for (uint32_t i = 1; i <= 40; ++i) patch(i, i, dim);
    open_window(ow);
    title(ow);
    const uint32_t columns = console_window(ow)->columns;
    console_window(ow)->cursor = 0;
    turn_encoder(ow, 405, 3);
    EXPECT_EQ(console_window(ow)->cursor, 3 * columns);
    EXPECT_EQ(encoder_legend(405), "Scroll|Window|");
}

TEST_F(OutputsWindow, UniversePagingStopsAtTheFirstAndLastUniverse) {
    reset(2);
    open_dmx_view();
    press_button(ow, 400);
    EXPECT_EQ(outputs_window_state(ow).universe, 1);
    press_button(ow, 400);
    EXPECT_EQ(outputs_window_state(ow).universe, 1);
    turn_encoder(ow, 400, -3);
    EXPECT_EQ(outputs_window_state(ow).universe, 0);
    turn_encoder(ow, 400, -1);
    EXPECT_EQ(outputs_window_state(ow).universe, 0);
}

// Every open OUTPUTS window shows the levels of its own view, whatever window 1 shows.
TEST_F(OutputsWindow, EachOpenWindowShowsTheLevelsOfItsOwnView) {
    reset(2);
    patch(1, 1, make_type("Dim", {0}));
    engine::es.engine_channel_buffers.output[4] = 200;         // universe 1 channel 5
    engine::es.engine_channel_buffers.output[512 + 6] = 77;    // universe 2 channel 7
    const struct {
        bool window_one_dmx;   // window 1 on the HEADS sheet, or on the DMX view of universe 1
        uint32_t channel;      // shown by window 25 on universe 2
        const char* shown;
    } cases[] = {{false, 7, "077"}, {true, 7, "077"}};
    for (const auto& c : cases) {
        open_window(ow);
        if (c.window_one_dmx) {
            press_button(ow, 201);
            press_button(ow, 204);
        }
        open_window(25);
        press_button(25, 201);
        press_button(25, 204);
        press_button(25, 400);   // universe 2
        ASSERT_EQ(outputs_window_state(25).universe, 1);
        engine_round();
        const uint32_t columns = console_window(25)->columns - 1;
        EXPECT_EQ(cell(25, (c.channel - 1) / columns, (c.channel - 1) % columns + 1), c.shown) << c.window_one_dmx;
        if (c.window_one_dmx) {
            const uint32_t one = console_window(ow)->columns - 1;
            EXPECT_EQ(cell(ow, 4 / one, 4 % one + 1), "200");
        }
        close_window_and_refocus(25);
        close_window_and_refocus(ow);
        deliver();
    }
}

TEST_F(OutputsWindow, ProgrammerChangesMarkTheShownGridsChanged) {
    open_window(ow);
    ASSERT_EQ(resize_grid(1, 2, 2), 1);
    grid_table[1]->changed = 0;
    outputs_mark_shown_grids_changed();
    EXPECT_EQ(grid_table[1]->changed & 1, 1);
}

TEST_F(OutputsWindow, TypedLevelsAreIntensityPercentOrDmxValues) {
    patch(1, 1, make_type("Spot", {0, 4}));
    open_window(ow);
    title(ow);
    uint32_t pan = 0;   // the sheet's pan column
    for (uint32_t k = 0; k < 64 && !pan; ++k)
        if (map_attribute_column(k) == 4) pan = 3 + k;
    ASSERT_LT(pan, console_window(ow)->columns);
    const struct {
        uint32_t column, channel;
        const char* typed;
        int level;
    } cases[] = {{3, 1, "50", 127}, {pan, 2, "50", 50}, {3, 1, "100", 255}, {pan, 2, "300", 50}};
    for (const auto& c : cases) {
        console_window(ow)->cursor = c.column;
        command_mode = mode_set;
        answer(ow, c.typed);
        command_mode = 0;
        EXPECT_EQ(channel_slot_table[c.channel].value, c.level) << c.typed;
    }
}

// VALS and RAW give a non-intensity level in the "Attribute display" units (the plain level with
// "Normal"), and the head's name carries its tag colour as a corner swatch.
TEST_F(OutputsWindow, TheHeadsSheetShowsLevelsInTheAttributeDisplayUnitsAndTheHeadsTagColour) {
    patch(1, 1, make_type("Spot", {0, 4}));
    open_window(ow);
    title(ow);
    uint32_t pan = 0;
    for (uint32_t k = 0; k < 64 && !pan; ++k)
        if (map_attribute_column(k) == 4) pan = 3 + k;
    ASSERT_LT(pan, console_window(ow)->columns);
    programmer_holds(2, 127);   // channel 2, the pan
    outputs_request_engine_data();
    engine::drain_engine_commands();
    engine::process_engine_events();
    const uint32_t display_before = setup_value(opt_attribute_display);
    for (uint32_t mode : {0u, 1u, 3u}) {
        set_setup_value(opt_attribute_display, mode);
        char expected[40] = "127";
        if (mode) format_attribute_value(expected, sizeof expected, 127, 1, 4, 2);
        if (mode == 1) {
            EXPECT_STRNE(expected, "127") << "Percent shows another form";
        }
        EXPECT_EQ(cell(ow, 0, pan), expected) << "display mode " << mode;
    }
    set_setup_value(opt_attribute_display, display_before);

    const uint32_t tags_before = setup_value(158);   // "Col tags"
    set_setup_value(158, 9);                          // by universe: universe 1 is brown
    const WindowCell* name = cell_record(ow, 0, 0);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->paint_flags & 0x8000);
    EXPECT_EQ(name->media, 0x804000u);
    set_setup_value(158, 0);
    name = cell_record(ow, 0, 0);
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->paint_flags & 0x8000);
    set_setup_value(158, tags_before);
}

TEST_F(OutputsWindow, TouchingANameOrNumberSelectsTheHeadAloneAndTheSheetsAskForLevels) {
    Personality* spot = make_type("Spot", {0, 4});
    patch(1, 1, spot);
    patch(3, 2, spot);
    open_window(ow);
    title(ow);
    auto touch = [&](uint32_t item) {
        console_window(ow)->cursor = item;
        command_mode = mode_select;
        press_enter(ow);
        command_mode = 0;
    };
    auto selected = [](uint32_t ch) { return (channel_slot_table[ch].selection_flags & SEL_SELECTED) != 0; };
    const uint32_t columns = console_window(ow)->columns;
    // Selected heads are listed first: the row of a head number, read from the sheet.
    auto row_of = [&](const char* number, uint32_t number_column) {
        for (uint32_t r = 0; r < 2; ++r)
            if (cell(ow, r, number_column) == number) return r;
        ADD_FAILURE() << number;
        return 0u;
    };
    select_head(1);
    touch(row_of("2", 2) * columns + 2);   // HEADS: head 2's number
    EXPECT_FALSE(selected(1));
    EXPECT_TRUE(selected(3));
    touch(row_of("1", 2) * columns);   // head 1's name
    EXPECT_TRUE(selected(1));
    EXPECT_FALSE(selected(3));

    struct Prompt {
        uint32_t item;
        const char* keypad;   // null: the cell can not be changed
    };
    auto check_prompts = [&](std::initializer_list<Prompt> prompts) {
        for (const Prompt& p : prompts) {
            console_window(ow)->cursor = p.item;
            close_keyboard_dialog();
            close_select_dialog();
            window_edit_prompt(ow);
            if (p.keypad) {
                EXPECT_EQ(keyboard_dialog_state.open, 1) << p.item;
                EXPECT_STREQ(keyboard_dialog_state.prompt, p.keypad) << p.item;
            } else {
                EXPECT_STREQ(select_dialog_state.prompt, "This field can not be changed") << p.item;
            }
        }
        close_keyboard_dialog();
        close_select_dialog();
    };
    check_prompts({{0, nullptr}, {2, nullptr}, {3, "Enter level"}, {columns + 3, "Enter level"}});

    press_button(ow, 201);   // CHANS: number, level
    title(ow);
    const uint32_t chans_columns = console_window(ow)->columns;
    ASSERT_GE(chans_columns, 2u);
    check_prompts({{0, nullptr}, {1, "Enter level"}});
    touch(row_of("2", 0) * chans_columns);   // head 2's number
    EXPECT_FALSE(selected(1));
    EXPECT_TRUE(selected(3));
    console_window(ow)->cursor = row_of("2", 0) * chans_columns + 1;
    command_mode = mode_set;
    answer(ow, "50");
    command_mode = 0;
    EXPECT_EQ(channel_slot_table[3].value, 127) << "a CHANS level is typed in per cent";
    EXPECT_TRUE(selected(3)) << "a level cell does not select";
}

// Two OUTPUTS windows showing different lists: a touch or a typed level in one acts on the head of
// the row it shows, also after the other was drawn last.
TEST_F(OutputsWindow, EachWindowTouchesAndSetsTheHeadsOfItsOwnRows) {
    Personality* dim = make_type("Dim", {0});
    for (uint32_t h = 1; h <= 3; ++h) patch(h, h, dim);
    open_window(ow);
    open_window(25);
    select_head(3);
    rebuild_channel_order(false);
    post_window_message(25, message_command, command_layout_value, 7);   // "Heads Sel Only"
    deliver();
    auto row_of = [&](const char* number) {
        for (uint32_t r = 0; r < 3; ++r)
            if (cell(ow, r, 2) == number) return r;
        ADD_FAILURE() << number;
        return 0u;
    };
    const uint32_t row_one = row_of("1"), row_two = row_of("2");
    const uint32_t columns = console_window(ow)->columns;
    ASSERT_EQ(cell(25, 0, 2), "3");
    ASSERT_EQ(cell(25, 1, 2), "");   // window 25 lists the selected head alone, and was drawn last

    console_window(ow)->cursor = row_one * columns + 3;
    command_mode = mode_set;
    answer(ow, "50");
    command_mode = 0;
    EXPECT_EQ(channel_slot_table[1].value, 127) << "the level reaches head 1, shown on that row of window 1";
    EXPECT_EQ(channel_slot_table[3].value, 0);

    title(25);
    console_window(ow)->cursor = row_two * columns + 2;
    command_mode = mode_select;
    press_enter(ow);
    command_mode = 0;
    EXPECT_TRUE(channel_slot_table[2].selection_flags & SEL_SELECTED);
    EXPECT_FALSE(channel_slot_table[3].selection_flags & SEL_SELECTED);
}

TEST_F(OutputsWindow, ChansSheetListsIntensityChannelsWithTheirLevels) {
    Personality* spot = make_type("Spot", {0, 4});
    patch(1, 1, spot);
    patch(3, 2, spot);
    open_window(ow);
    press_button(ow, 201);
    programmer_holds(1, 255);
    programmer_holds(3, 127);
    engine_round();
    EXPECT_EQ(std::string(console_window(ow)->column_titles[0]), "No");
    EXPECT_EQ(std::string(console_window(ow)->column_titles[1]), "Int");
    EXPECT_EQ(cell(ow, 0, 0), "1");
    EXPECT_EQ(cell(ow, 0, 1), "FL");
    EXPECT_EQ(cell(ow, 1, 0), "2");
    EXPECT_EQ(cell(ow, 1, 1), "50");
    EXPECT_EQ(cell(ow, 2, 0), "");   // the pan channels are not listed
    press_button(ow, 205);   // NAMES: name, number, level
    EXPECT_EQ(std::string(console_window(ow)->column_titles[0]), "Hd name");
    EXPECT_EQ(cell(ow, 0, 1), "1");
}

// A CHANS sheet longer than the window: paging down through it shows every head once, in both
// layouts (number and level; name, number and level).
TEST_F(OutputsWindow, EveryChannelOfALongChansSheetIsReachedByScrolling) {
    Personality* dim = make_type("Dim", {0});
    constexpr uint32_t heads = 400;
    for (uint32_t h = 1; h <= heads; ++h) patch(h, h, dim);
    open_window(ow);
    press_button(ow, 201);   // CHANS
    for (const bool names : {false, true}) {
        if (names) press_button(ow, 205);
        ASSERT_EQ((outputs_window_state(ow).view_flags & 0x0010) != 0, names);
        title(ow);
        ConsoleWindow* w = console_window(ow);
        const uint32_t per = names ? 3 : 2, number_kind = names ? 1 : 0;
        ASSERT_GT(w->visible_rows, 0);
        ASSERT_LT(uint32_t(w->visible_rows), w->rows) << "the sheet is longer than the window";
        std::map<std::string, int> shown;
        for (uint32_t top = 0; top + w->visible_rows <= w->rows; ++top) {
            w->first_item = top * w->columns;
            redraw_window(ow, true);
            ASSERT_EQ(w->first_item, top * w->columns);
            for (uint32_t k = 0; k < uint32_t(w->visible_rows) * w->columns && k < w->cell_count; ++k)
                if (k % w->columns % per == number_kind && w->cells[k].text2[0]) ++shown[w->cells[k].text2];
        }
        for (uint32_t h = 1; h <= heads; ++h)
            EXPECT_GT(shown[std::to_string(h)], 0) << "head " << h << (names ? " with NAMES" : "");
        w->first_item = w->cursor = 0;
    }
}

// A moving part of a multi-part head shows the colour of its own mixing channels, counted from its
// own first channel, not from the head's main part.
TEST_F(OutputsWindow, MovementPlotColoursAPartOfAMultiPartHeadByItsOwnChannels) {
    patch(1, 1, make_type("Dim", {0}));
    patch(2, 2, make_type("Spot", {4, 16, 17, 18}));
    channel_slot_table[1].patch_flags |= patch_multipart | patch_main_part;
    for (uint32_t ch = 2; ch <= 5; ++ch) channel_slot_table[ch].patch_flags |= patch_multipart;
    open_window(ow);
    press_button(ow, 201);
    press_button(ow, 204);
    press_button(ow, 206);
    ASSERT_EQ(outputs_window_state(ow).view, outputs_view_movement);
    engine::es.engine_channel_buffers.output[1] = 128;   // the part's pan
    engine::es.engine_channel_buffers.output[2] = 255;   // its cyan at full: it shows 0x00ffff
    engine_round();
    ConsoleWindow* w = console_window(ow);
    w->width = 420;
    w->height = 300;
    QImage image(420, 300, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
        QPainter p(&image);
        EXPECT_EQ(outputs_paint(ow, &p), 1);
    }
    EXPECT_EQ(outputs_window_state(ow).plot_dot_count, 1);
    EXPECT_EQ(image.pixel(205, 5), QColor(0x00, 0xff, 0xff).rgb());
}

TEST_F(OutputsWindow, MovementPlotDrawsEachHeadAtItsPanAndTiltAndOnlyInWindowOne) {
    patch(1, 1, make_type("Spot", {4, 16, 17, 18}));   // pan without tilt: drawn on the top edge
    open_window(ow);
    press_button(ow, 201);
    press_button(ow, 204);
    press_button(ow, 206);
    ASSERT_EQ(outputs_window_state(ow).view, outputs_view_movement);
    engine::es.engine_channel_buffers.output[0] = 128;
    engine::es.engine_channel_buffers.output[1] = 255;   // full cyan: the head shows 0x00ffff
    engine_round();
    ConsoleWindow* w = console_window(ow);
    w->width = 420;
    w->height = 300;
    QImage image(420, 300, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    {
        QPainter p(&image);
        EXPECT_EQ(outputs_paint(ow, &p), 1);
    }
    const QRgb text = scheme_colour(SchemeRole::text).rgb(), background = scheme_colour(SchemeRole::background).rgb();
    // x = 0x8000 × (420 - 20) ÷ 65536 = 200, y = 0: a 10-pixel dot from there, in the head's colour.
    const QRgb cyan = QColor(0x00, 0xff, 0xff).rgb();
    EXPECT_EQ(image.pixel(205, 5), cyan);
    EXPECT_NE(cyan, text);
    EXPECT_EQ(image.pixel(100, 150), background);
    EXPECT_EQ(outputs_window_state(ow).plot_dot_count, 1);
    // The head moves to the left edge: its old dot is wiped, not left behind as a trail.
    engine::es.engine_channel_buffers.output[0] = 0;
    engine_round();
    {
        QPainter p(&image);
        EXPECT_EQ(outputs_paint(ow, &p), 1);
    }
    EXPECT_EQ(image.pixel(205, 5), background);
    EXPECT_EQ(image.pixel(5, 5), cyan);

    open_window(25);
    outputs_set_view(25, outputs_view_movement, 0);
    console_window(25)->width = 420;
    console_window(25)->height = 300;
    QImage other(420, 300, QImage::Format_RGB32);
    {
        QPainter p(&other);
        EXPECT_EQ(outputs_paint(25, &p), 1);
    }
    EXPECT_EQ(other.pixel(205, 5), background);   // no dots outside window 1
    EXPECT_EQ(outputs_window_state(25).plot_dot_count, 0);
}

TEST_F(OutputsWindow, GridDepthTakesFreeOrLayerGridsOnly) {
    open_window(ow);
    press_button(ow, 202);
    type_text("10");
    press_button(ow, 400);
    press_button(ow, 209);
    answer(ow, "8/4/3");
    ASSERT_NE(grid_table[12], nullptr);
    EXPECT_EQ(grid_table[10]->depth, 3);
    EXPECT_EQ(grid_table[11]->layer, 1);
    EXPECT_EQ(grid_table[12]->width, 8);
    EXPECT_EQ(message(), "Created grid depth");
    type_text("10");
    press_button(ow, 400);
    EXPECT_EQ(encoder_legend(400).rfind("Grid 10 (3)|8x4", 0), 0u) << encoder_legend(400);
    type_text("12");
    press_button(ow, 400);
    EXPECT_EQ(encoder_legend(400).rfind("Grid 10-3|8x4", 0), 0u) << "a layer names its first grid and its place";

    ASSERT_EQ(resize_grid(21, 2, 2), 1);   // an unrelated grid in the way
    type_text("20");
    press_button(ow, 400);
    press_button(ow, 209);
    answer(ow, "2/2/2");
    EXPECT_EQ(message(), "Grid allready allocated");
    EXPECT_EQ(grid_table[20]->depth, 0);

    type_text("5099");
    press_button(ow, 400);
    press_button(ow, 209);
    answer(ow, "2/2/3");
    EXPECT_EQ(message(), "Not enough grids for required depth");
}

TEST_F(OutputsWindow, SimpleModeDisablesTheAdvancedButtonsButStillPagesUniverses) {
    reset(2);
    set_setup_value(setup_option_id("Console mode (advanced settings)"), 1);
    open_window(ow);
    outputs_set_view(ow, outputs_view_chart, 0);
    EXPECT_EQ(outputs_window_state(ow).view, outputs_view_heads);   // no chart in Simple Mode
    press_button(ow, 211);
    EXPECT_EQ(message(), "Button Diasbled.  Check Setup, View Settings, Advanced Settings");
    EXPECT_FALSE(outputs_inputs_mode());
    outputs_set_view(ow, outputs_view_dmx, 0);
    EXPECT_EQ(button_label(206), " ");
    press_button(ow, 206);
    EXPECT_EQ(message(), "Button disabled.  Check Setup, View Settings, Advanced Settings");
    EXPECT_TRUE(current_command_line_message().error);
    press_button(ow, 400);
    EXPECT_EQ(outputs_window_state(ow).universe, 1);
    press_button(ow, 203);
    EXPECT_EQ(outputs_window_state(ow).view, outputs_view_chans);
    reset_setup_values();
}

class OutputsPlan : public OutputsWindow {
protected:
    void SetUp() override {
        OutputsWindow::SetUp();
        Personality* dim = make_type("Dim", {0});
        for (uint32_t i = 1; i <= 4; ++i) patch(i, i, dim);
        ASSERT_EQ(resize_grid(1, 4, 1), 1);
        for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(set_grid_cell(grid_table[1], i, i + 1, 0, 0, 0, cell_used), 1);
        open_window(ow);
        press_button(ow, 202);
        title(ow);
    }
    void edit() {
        press_button(ow, 203);
        ASSERT_TRUE(outputs_window_state(ow).view_flags & outputs_grid_editing);
    }
};

// Cutting a generated group grid asks nothing (it is made again from its group); a user grid
// that would lose heads asks first.
TEST_F(OutputsPlan, OnlyCuttingAUserOrEditedGridAsksAboutItsHeads) {
    select_head(1);
    select_head(2);
    ASSERT_EQ(record_group_from_selection(3), 1);
    deselect_all_heads();
    ASSERT_EQ(build_group_grid(3, true), 1);
    ASSERT_TRUE(grid_table[103]->flags & grid_generated);
    const struct {
        uint16_t grid;
        bool asks;
    } cases[] = {{103, false}, {1, true}};
    for (const auto& c : cases) {
        outputs_window_state(ow).grid_number = c.grid;
        title(ow);
        press_button(ow, 209);
        answer(ow, "1/1");
        EXPECT_EQ(outputs_window_state(ow).pending_prompt == 1, c.asks) << c.grid;
        if (!c.asks) {
            EXPECT_EQ(grid_table[c.grid]->width, 1) << c.grid;
        }
        outputs_window_state(ow).pending_prompt = 0;
    }
}

// On the main screen the plan's cells share the window below its header; moved to an external
// monitor they share the area that monitor gives the window, less its 22-pixel title.
TEST_F(OutputsPlan, OnAnExternalMonitorTheGridFillsTheMonitorsAreaBelowTheTitle) {
    ScreenEntry kept[screen_table_size];
    std::copy(screen_table, screen_table + screen_table_size, kept);
    const uint16_t kept_total = used_screen_total;
    ConsoleWindow* w = console_window(ow);
    title(ow);
    EXPECT_EQ(w->column_widths[0], uint16_t(w->width / 4));
    EXPECT_EQ(w->row_height, uint16_t(w->height - w->title_height));

    record_screen_areas({QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)});
    set_window_screen(ow, 1);
    ASSERT_TRUE(w->state & window_off_main_screen);
    title(ow);
    ASSERT_GT(w->frame_height, 22);
    EXPECT_EQ(w->column_widths[0], uint16_t(w->frame_width / 4));
    EXPECT_EQ(w->row_height, uint16_t(w->frame_height - 22));

    set_window_screen(ow, 0);
    std::copy(kept, kept + screen_table_size, screen_table);
    used_screen_total = kept_total;
}

TEST_F(OutputsPlan, XyDataSpreadsThePositionsAndReordersTheCellsByThem) {
    set_key_down(key_shift, 1);
    press_button(ow, 206);
    set_key_down(key_shift, 0);
    EXPECT_EQ(message(), "Generated XY pos data for Grid");
    ASSERT_NE(grid_table[1]->positions, nullptr);
    EXPECT_FLOAT_EQ(grid_table[1]->positions[2].x, 0.5f) << "spread over (0, 0)-(1, 1)";
    // Head 3 moved to the left of head 1: the reorder puts it first.
    grid_table[1]->positions[2] = {0, -1.0f, 0.0f, 0.0f, 0.0f};
    press_button(ow, 206);
    EXPECT_EQ(message(), "Reordered grid using XY data");
    EXPECT_EQ(grid_table[1]->cells[0].head, 3u);
}

TEST_F(OutputsPlan, SetOnTheGridEncoderStoresTheGridsTextAndNoGridIsAnError) {
    command_mode = mode_set;
    type_text("Back wall pixels, stage left");
    press_button(ow, 400);
    EXPECT_STREQ(grid_table[1]->name, "Back wall pixel");
    EXPECT_EQ(message(), "Stored text");
    // The cut never leaves half a letter.
    command_mode = mode_set;
    type_text("Back wall pixe\xc3\xa9");
    press_button(ow, 400);
    EXPECT_STREQ(grid_table[1]->name, "Back wall pixe");
    EXPECT_FALSE(command_mode & mode_set);
    EXPECT_EQ(outputs_window_state(ow).grid_number, 1) << "SET does not select another grid";
    type_text("7");
    press_button(ow, 400);
    ASSERT_EQ(outputs_window_state(ow).grid_number, 7);
    command_mode = mode_set;
    type_text("Nothing");
    press_button(ow, 400);
    EXPECT_EQ(message(), "No grid");
    EXPECT_EQ(grid_table[7], nullptr);
    command_mode = 0;
}

TEST_F(OutputsPlan, LabelModesShowNamesNumbersOrLevels) {
    EXPECT_EQ(cell(ow, 0, 0), "");   // colours only
    press_button(ow, 204);
    answer(ow, "256");   // "Head nos"
    EXPECT_EQ(cell(ow, 0, 1), "2");
    press_button(ow, 204);
    answer(ow, "512");   // "Head nos + Int"
    programmer_holds(2, 255);
    engine_round();
    EXPECT_EQ(cell(ow, 0, 1), "2|FL");
    EXPECT_EQ(cell(ow, 0, 3), "");   // an empty cell
}

// "Head nos" numbers every placed head, a colour-mixing head without an intensity channel too;
// "Head names" leaves that one blank.
TEST_F(OutputsPlan, HeadNumbersStandUnderHeadsWithoutAnIntensityChannel) {
    patch(5, 5, make_type("LED", {16, 17, 18}, person_rgb_mixing));
    ASSERT_EQ(set_grid_cell(grid_table[1], 3, 5, 5, 0, 0, cell_used), 1);
    ASSERT_EQ(grid_table[1]->cells[3].intensity, 0u);
    ASSERT_NE(grid_table[1]->cells[3].colour[0], 0u);
    const struct {
        const char* mode;
        const char* text;
    } cases[] = {{"256", "5"}, {"128", ""}};   // "Head nos", "Head names"
    for (const auto& c : cases) {
        press_button(ow, 204);
        answer(ow, c.mode);
        EXPECT_EQ(cell(ow, 0, 3), c.text) << c.mode;
    }
}

// A group number typed into a cell of a group grid is written there and sent to the engine; a
// group without members places nothing.
TEST_F(OutputsPlan, AGroupTypedIntoAGroupGridReachesTheEngine) {
    select_head(2);
    select_head(3);
    ASSERT_EQ(record_group_from_selection(7), 1);
    deselect_all_heads();
    engine::drain_engine_commands();
    group_table[7]->members[1] = 4;   // changed since the engine last heard of it
    edit();
    Grid* g = grid_table[1];
    g->flags |= grid_of_groups;
    for (uint32_t i = 0; i < 3; ++i) clear_grid_cell(g, i);
    set_cell_text(ow, 0, 0, "7");
    EXPECT_EQ(g->cells[0].head, 7u);
    engine::drain_engine_commands();
    const engine::EngineGroupCopy* copy = engine::engine_group_copy(7);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->member_count, 2u);
    EXPECT_EQ(copy->members[1], 4u);
    set_cell_text(ow, 0, 1, "9");
    EXPECT_FALSE(g->cells[1].flags & cell_used);
    g->flags &= ~grid_of_groups;
}

// Touching a head says "Selected head" with the command line's text and that head's own level,
// not the selection's.
TEST_F(OutputsPlan, TouchingAHeadNamesTheTypedTextAndTheHeadsOwnLevel) {
    programmer_holds(2, 255);
    engine_round();
    select_head(1);
    set_command_line_text("2");
    set_key_down(key_shift, 1);   // added to head 1, whose level is 0
    ASSERT_EQ(outputs_plan_touch(ow, 1), 1);
    set_key_down(key_shift, 0);
    EXPECT_EQ(message(), "Selected head 2 (100%)");
    set_command_line_text("");
    deselect_all_heads();
}

TEST_F(OutputsPlan, HeadTestBringsTheCursorsHeadUpAndTakesItDownAgain) {
    console_window(ow)->cursor = 1;
    press_button(ow, 402);
    EXPECT_EQ(encoder_legend(402), "Head Test|On|");
    EXPECT_TRUE(channel_slot_table[2].selection_flags & SEL_IN_PROGRAMMER);
    console_window(ow)->cursor = 2;
    post_window_message(ow, message_command, command_cursor_moved, 0);
    deliver();
    EXPECT_FALSE(channel_slot_table[2].selection_flags & SEL_IN_PROGRAMMER);
    EXPECT_TRUE(channel_slot_table[3].selection_flags & SEL_IN_PROGRAMMER);
    press_button(ow, 402);
    EXPECT_FALSE(channel_slot_table[3].selection_flags & SEL_IN_PROGRAMMER);
}

// On a group cell the head test brings up every member of the group, and takes them all down.
TEST_F(OutputsPlan, HeadTestOnAGroupCellTestsEveryMember) {
    select_head(2);
    select_head(3);
    ASSERT_EQ(record_group_from_selection(7), 1);
    deselect_all_heads();
    Grid* g = grid_table[1];
    g->flags |= grid_of_groups;
    for (uint32_t i = 0; i < 3; ++i) clear_grid_cell(g, i);
    ASSERT_EQ(set_grid_cell(g, 0, 7, 0, 0, 0, cell_used), 1);
    title(ow);
    console_window(ow)->cursor = 0;
    press_button(ow, 402);
    for (uint32_t ch : {2u, 3u}) EXPECT_TRUE(channel_slot_table[ch].selection_flags & SEL_IN_PROGRAMMER) << ch;
    EXPECT_FALSE(channel_slot_table[1].selection_flags & SEL_IN_PROGRAMMER);
    press_button(ow, 402);
    for (uint32_t ch : {2u, 3u}) EXPECT_FALSE(channel_slot_table[ch].selection_flags & SEL_IN_PROGRAMMER) << ch;
    g->flags &= ~grid_of_groups;
}

TEST_F(OutputsPlan, EditingRotatesAndMovesTheCursorsCell) {
    edit();
    console_window(ow)->cursor = 0;
    const struct {
        bool shift;
        int rotation;
    } presses[] = {{false, 45}, {false, 90}, {true, 45}, {true, 0}, {true, 315}};
    for (const auto& p : presses) {
        set_key_down(key_shift, p.shift ? 1 : 0);
        press_button(ow, 405);
        EXPECT_EQ(grid_table[1]->cells[0].rotation, p.rotation) << p.shift;
    }
    set_key_down(key_shift, 0);
    turn_encoder(ow, 405, 50);
    EXPECT_EQ(grid_table[1]->cells[0].rotation, 5);   // 315 + 50 wraps once
    console_window(ow)->cursor = 2;
    press_button(ow, 407);   // right, into the free cell
    EXPECT_EQ(grid_table[1]->cells[3].head, 3u);
    EXPECT_FALSE(grid_table[1]->cells[2].flags & cell_used);
    EXPECT_EQ(console_window(ow)->cursor, 3u);
    press_button(ow, 407);   // at the edge: stays
    EXPECT_EQ(grid_table[1]->cells[3].head, 3u);
}

TEST_F(OutputsPlan, AMarkedRangeShiftsAsAWholeAndStaysMarked) {
    ASSERT_EQ(resize_grid(1, 4, 2), 1);
    edit();
    title(ow);
    ConsoleWindow* w = console_window(ow);
    w->state |= window_selection;
    w->range_anchor = 0;
    w->range_end = 1;
    press_button(ow, 407);   // right by one column: the range overlaps where it goes
    EXPECT_FALSE(grid_table[1]->cells[0].flags & cell_used);
    EXPECT_EQ(grid_table[1]->cells[1].head, 1u);
    EXPECT_EQ(grid_table[1]->cells[2].head, 2u);
    ASSERT_TRUE(w->state & window_selection);
    EXPECT_EQ(std::min(w->range_anchor, w->range_end), 1u);
    EXPECT_EQ(std::max(w->range_anchor, w->range_end), 2u);
    press_button(ow, 406);   // down a row
    EXPECT_EQ(grid_table[1]->cells[5].head, 1u);
    EXPECT_EQ(grid_table[1]->cells[6].head, 2u);
    EXPECT_FALSE(grid_table[1]->cells[1].flags & cell_used);
    EXPECT_EQ(std::min(w->range_anchor, w->range_end), 5u);
    press_button(ow, 406);   // the last row: stays
    EXPECT_EQ(grid_table[1]->cells[5].head, 1u);
    EXPECT_EQ(command_mode, 0);
}

// While the grid is edited, the selected heads not yet in it wait in a spare row below it, from
// where they are moved in; the plain view shows the grid alone again.
TEST_F(OutputsPlan, EditingListsTheSelectedHeadsNotInTheGridBelowIt) {
    press_button(ow, 204);
    answer(ow, "256");   // "Head nos"
    select_head(2);
    select_head(4);
    edit();
    title(ow);
    EXPECT_EQ(console_window(ow)->rows, 2u);
    EXPECT_EQ(cell(ow, 1, 0), "4");   // head 2 is in the grid already
    EXPECT_EQ(cell(ow, 1, 1), "");
    ASSERT_EQ(outputs_plan_move_cell(ow, 3, 4), 1);
    EXPECT_EQ(grid_table[1]->cells[3].head, 4u);
    press_button(ow, 203);   // editing off
    title(ow);
    EXPECT_EQ(console_window(ow)->rows, 1u);
    EXPECT_EQ(grid_table[1]->capacity_rows, 1);
    EXPECT_EQ(cell(ow, 0, 3), "4");
}

TEST_F(OutputsPlan, StelmarAnswerAfterEditingWasSwitchedOnChangesNothing) {
    press_button(ow, 404);
    edit();
    answer(ow, "Y");
    EXPECT_FALSE(grid_table[1]->flags & 0x8);
    press_button(ow, 203);   // editing off again
    press_button(ow, 404);
    answer(ow, "Y");
    EXPECT_TRUE(grid_table[1]->flags & 0x8);
    EXPECT_EQ(message(), "Stelmar on");
}

TEST_F(OutputsWindow, ScopeTracesTheChosenChannelOverTenSecondsWithAGapAtThePen) {
    reset(2);
    open_dmx_view();
    press_button(ow, 208);
    ASSERT_EQ(outputs_window_state(ow).view, outputs_view_chart);
    EXPECT_EQ(encoder_legend(400), "Chan|1-1|");
    const struct {
        const char* typed;
        bool shift;
        int channel;
    } presses[] = {{"", false, 513}, {"", false, 513}, {"", true, 1}, {"600", false, 600}, {"5000", false, 513},
                   {"", true, 1}};
    for (const auto& p : presses) {
        type_text(p.typed);
        set_key_down(key_shift, p.shift ? 1 : 0);
        press_button(ow, 400);
        EXPECT_EQ(outputs_window_state(ow).scope_channel, p.channel) << p.typed << p.shift;
    }
    set_key_down(key_shift, 0);
    turn_encoder(ow, 400, -1);   // would leave the channels: ignored
    EXPECT_EQ(outputs_window_state(ow).scope_channel, 1);
    turn_encoder(ow, 400, 2);
    EXPECT_EQ(encoder_legend(400), "Chan|1-3|");
    turn_encoder(ow, 400, -2);

    // The engine traces channel 1's input at full for the first half second.
    platform::ManualClock clock;
    platform::set_clock(&clock);
    engine::reset_engine_wall_clock();
    press_button(ow, 211);   // INPUTS: the trace follows the DMX input
    engine::es.engine_channel_buffers.dmx_input[0] = 255;
    outputs_request_engine_data();
    engine::engine_tick_once();
    clock.advance_ms(500);
    engine::engine_tick_once();
    platform::set_clock(nullptr);
    engine::reset_engine_wall_clock();

    ConsoleWindow* w = console_window(ow);
    w->width = 1020;
    w->height = 265;
    QImage image(1020, 265, QImage::Format_RGB32);
    {
        QPainter p(&image);
        EXPECT_EQ(outputs_paint(ow, &p), 1);
    }
    const QRgb text = scheme_colour(SchemeRole::text).rgb(), background = scheme_colour(SchemeRole::background).rgb();
    EXPECT_EQ(image.pixel(2, 100), text);              // the axis
    EXPECT_EQ(image.pixel(5 + 20, 5), text);           // full: at the top
    EXPECT_EQ(image.pixel(5 + 60, 5), background);     // the 30 samples after the pen at 50 stay blank
    EXPECT_EQ(image.pixel(5 + 60, 260), background);
    EXPECT_EQ(image.pixel(5 + 200, 260), text);        // zero further on
}

TEST_F(OutputsWindow, HeadsWithAnElementGridChooseTheirOrientationBeforeTheInsert) {
    Personality* bar = make_type("Bar", {0, 0, 0, 0}, 0x100);
    bar->element_count = 4;
    patch(1, 1, bar);
    open_window(ow);
    press_button(ow, 202);
    press_button(ow, 209);
    answer(ow, "4/1");
    press_button(ow, 210);
    answer(ow, "0");
    EXPECT_TRUE(select_dialog_open());
    EXPECT_EQ(outputs_window_state(ow).pending_prompt, 9);
    answer(ow, "0");
    EXPECT_EQ(message(), "Inserted heads");
    EXPECT_EQ(outputs_window_state(ow).pending_prompt, 0);
}

TEST_F(OutputsWindow, InsertingWhileSteppingPlacesTheActiveHeadAndStepsBack) {
    Personality* dim = make_type("Dim", {0});
    for (uint32_t i = 1; i <= 3; ++i) patch(i, i, dim);
    open_window(ow);
    press_button(ow, 202);
    press_button(ow, 209);
    answer(ow, "4/1");
    for (uint32_t ch = 1; ch <= 3; ++ch) select_head(ch);
    select_next_head();
    select_next_head();
    ASSERT_TRUE(selection_state.stepping_active);
    ASSERT_NE(selection_state.stepped_head, nullptr);
    const uint16_t active = selection_state.stepped_head->head_number;
    title(ow);
    console_window(ow)->cursor = 0;
    press_button(ow, 210);
    answer(ow, "0");   // Horiz
    EXPECT_EQ(message(), "Inserted heads");
    // Only the active head goes in; the stepping then goes back one head.
    EXPECT_EQ(cell(ow, 0, 0), std::to_string(active));
    EXPECT_EQ(cell(ow, 0, 1), "");
    ASSERT_NE(selection_state.stepped_head, nullptr);
    EXPECT_EQ(selection_state.stepped_head->head_number, active - 1);
}

TEST_F(OutputsPlan, TouchingACellSelectsItsHeadAlone) {
    select_head(1);
    title(ow);
    console_window(ow)->cursor = 2;
    command_mode = mode_select;
    press_enter(ow);
    command_mode = 0;
    EXPECT_FALSE(channel_slot_table[1].selection_flags & SEL_SELECTED);
    EXPECT_TRUE(channel_slot_table[3].selection_flags & SEL_SELECTED);
}

// SELECT over a marked range of cells selects every head in it, not only the last one.
TEST_F(OutputsPlan, SelectOverAMarkedRangeTakesEveryHeadInIt) {
    select_head(4);
    title(ow);
    ConsoleWindow* w = console_window(ow);
    w->state |= window_selection;
    w->range_anchor = 0;
    w->range_end = 1;
    w->cursor = 1;
    command_mode = mode_select;
    press_enter(ow);
    command_mode = 0;
    EXPECT_TRUE(channel_slot_table[1].selection_flags & SEL_SELECTED);
    EXPECT_TRUE(channel_slot_table[2].selection_flags & SEL_SELECTED);
    EXPECT_FALSE(channel_slot_table[3].selection_flags & SEL_SELECTED);
}

// "Head nos" widens the editor's cells for three- and four-digit head numbers; the last such
// cell in grid order decides.
TEST_F(OutputsPlan, HeadNumbersOfThreeOrFourDigitsWidenTheEditorsCells) {
    edit();
    press_button(ow, 204);
    answer(ow, "256");   // "Head nos"
    ASSERT_EQ(grid_table[1]->cells[0].intensity, 1u);
    ASSERT_EQ(grid_table[1]->cells[1].intensity, 2u);
    const uint32_t kept[2] = {channel_slot_table[1].head_number, channel_slot_table[2].head_number};
    struct Case {
        uint32_t first, second, width;
    };
    for (const Case& c : {Case{1200, 2, 38}, Case{1200, 150, 29}, Case{5, 150, 29}}) {
        channel_slot_table[1].head_number = c.first;
        channel_slot_table[2].head_number = c.second;
        title(ow);
        EXPECT_EQ(console_window(ow)->column_widths[0], c.width) << c.first << " then " << c.second;
    }
    channel_slot_table[1].head_number = kept[0];
    channel_slot_table[2].head_number = kept[1];
}

// A typed "universe-channel" places the head patched there.
TEST_F(OutputsPlan, ATypedDmxAddressPlacesTheHeadPatchedThere) {
    edit();
    console_window(ow)->cursor = 3;
    command_mode = mode_set;
    answer(ow, "1-4");
    command_mode = 0;
    EXPECT_EQ(grid_table[1]->cells[3].head, 4u);
    EXPECT_EQ(grid_table[1]->cells[3].intensity, 4u);
    EXPECT_STREQ(command_line_text, "5");
}

// A group cell selects its group alone, or adds and takes it away with additive selection.
TEST_F(OutputsPlan, TouchingAGroupCellSelectsItsGroup) {
    select_head(1);
    select_head(2);
    ASSERT_EQ(record_group_from_selection(7), 1);
    deselect_all_heads();
    select_head(4);
    grid_table[1]->flags |= grid_of_groups;
    grid_table[1]->cells[0].head = 7;
    title(ow);
    ASSERT_EQ(outputs_plan_touch(ow, 0), 1);
    EXPECT_TRUE(group_is_selected(7));
    EXPECT_TRUE(channel_slot_table[1].selection_flags & SEL_SELECTED);
    EXPECT_FALSE(channel_slot_table[4].selection_flags & SEL_SELECTED) << "selected alone";
    grid_table[1]->flags &= ~grid_of_groups;
}

// COPY from the GROUP window writes every selected group as a group cell, one after another;
// another window gives nothing.
TEST_F(OutputsPlan, CopyFromTheGroupWindowPlacesTheSelectedGroups) {
    select_head(1);
    ASSERT_EQ(record_group_from_selection(3), 1);
    deselect_all_heads();
    select_head(2);
    ASSERT_EQ(record_group_from_selection(4), 1);
    deselect_all_heads();
    select_group(3);
    add_group_to_selection(4, true, false);
    ASSERT_EQ(count_selected_groups(), 2u);
    edit();
    set_operation_source_window(5);
    EXPECT_EQ(outputs_plan_copy_cell(ow, 2, 0), 1);
    set_operation_source_window(0);
    const GridCell* cells = grid_table[1]->cells;
    EXPECT_EQ(cells[2].head, 3u);
    EXPECT_EQ(cells[3].head, 4u);
    EXPECT_TRUE(cells[2].flags & cell_holds_group);
    EXPECT_EQ(cells[3].intensity, 2u) << "the group's first member";
    set_operation_source_window(12);
    EXPECT_EQ(outputs_plan_copy_cell(ow, 0, 0), 0);
    set_operation_source_window(0);
    EXPECT_EQ(cells[0].head, 1u) << "left as it was";
}

// The elements of one head are outlined together: lines only where the neighbour is another
// head or the grid ends.
TEST_F(OutputsPlan, TheElementsOfOneHeadShareOneOutline) {
    Grid* g = grid_table[1];
    ASSERT_EQ(set_grid_cell(g, 0, 1, 0, 0, 0, cell_used | cell_one_element), 1);
    ASSERT_EQ(set_grid_cell(g, 1, 1, 0, 0, 0, cell_used | cell_one_element), 1);
    title(ow);
    const auto lines = [&](uint32_t column) {
        const WindowCell* c = cell_record(ow, 0, column);
        return c ? c->paint_flags & 0xf : 0xff;
    };
    EXPECT_EQ(lines(0), 4 | 1 | 2) << "left edge, top and bottom, none towards its own element";
    EXPECT_EQ(lines(1), 8 | 1 | 2) << "a line towards head 3";
    EXPECT_EQ(lines(2), 0) << "a plain head cell is not outlined";
}

TEST_F(OutputsPlan, AnEmptyCellActsOnTheHeadsInLineBesideIt) {
    auto touch = [&](uint32_t item) {
        title(ow);
        console_window(ow)->cursor = item;
        command_mode = mode_select;
        press_enter(ow);
        command_mode = 0;
    };
    auto selected = [](uint32_t ch) { return (channel_slot_table[ch].selection_flags & SEL_SELECTED) != 0; };
    for (uint32_t ch : {1u, 2u, 3u}) select_head(ch);
    touch(3);   // the last column, heads to its left: deselected up to the gap
    for (uint32_t ch : {1u, 2u, 3u}) EXPECT_FALSE(selected(ch)) << ch;
    clear_grid_cell(grid_table[1], 0);
    touch(0);   // column 0: every head to the right toggles
    EXPECT_TRUE(selected(2));
    EXPECT_TRUE(selected(3));
    EXPECT_FALSE(selected(1));
}

// DRAG MOVE is the console's drag-and-drop flag: the MOVE key's lamp follows it, the pointer code
// reads it, and SHIFT+MOVE on the keys lights the button as well.
TEST_F(OutputsPlan, DragMoveTurnsTheConsolesDragAndDropOnAndOff) {
    edit();
    const auto lit = [] { return (SoftButtonBank::at(205)->faces[face_normal].style & 0xff) == 3; };
    for (int on : {1, 0}) {
        press_button(ow, 205);
        EXPECT_EQ(command_state.drag_drop_move, on);
        EXPECT_EQ(panel_hardware.front.key_lamp[lamp_move], on ? 4 : 0);
        EXPECT_EQ(lit(), on == 1);
    }
    command_state.drag_drop_move = 1;   // as SHIFT+MOVE leaves it
    title(ow);
    outputs_set_soft_buttons(ow);
    EXPECT_TRUE(lit());
    command_state.drag_drop_move = 0;
}

TEST_F(OutputsPlan, ADragOverThePlanSelectsTheHeadsOfTheDraggedCells) {
    select_head(1);
    title(ow);
    ConsoleWindow* w = console_window(ow);
    w->range_anchor = 1;
    w->range_end = 2;
    w->cursor = 2;
    w->state |= window_selection;
    outputs_window_proc(ow, message_pointer_release, 0, 0);   // as the pointer code hands the drag's end over
    EXPECT_FALSE(channel_slot_table[1].selection_flags & SEL_SELECTED);
    EXPECT_TRUE(channel_slot_table[2].selection_flags & SEL_SELECTED);
    EXPECT_TRUE(channel_slot_table[3].selection_flags & SEL_SELECTED);
}

TEST_F(OutputsPlan, ARangeInsertPlacesTheSelectedHeadsAndNothingAfterThem) {
    edit();
    for (uint32_t i = 0; i < 4; ++i) clear_grid_cell(grid_table[1], i);
    select_head(3);
    select_head(1);
    title(ow);
    ConsoleWindow* w = console_window(ow);
    w->range_anchor = 0;
    w->range_end = 3;
    w->cursor = 3;
    w->state |= window_selection;
    press_button(ow, 210);
    answer(ow, "0");
    EXPECT_EQ(message(), "Inserted selected heads using cursor select direction");
    EXPECT_EQ(grid_table[1]->cells[0].head, 3u);   // in the order they were selected
    EXPECT_EQ(grid_table[1]->cells[1].head, 1u);
    EXPECT_FALSE(grid_table[1]->cells[2].flags & cell_used);
    EXPECT_FALSE(grid_table[1]->cells[3].flags & cell_used);
    EXPECT_EQ(outputs_window_state(ow).insert_next_channel, 0u);
}

TEST_F(OutputsPlan, TypedHeadsFillCellsOneAfterAnotherAndRemoveEmptiesOne) {
    edit();
    console_window(ow)->cursor = 3;
    command_mode = mode_set;
    answer(ow, "4");
    command_mode = 0;
    EXPECT_EQ(grid_table[1]->cells[3].head, 4u);
    EXPECT_STREQ(command_line_text, "5");   // ready for the next cell
    type_text("9");   // no such head: the cell stays
    console_window(ow)->cursor = 0;
    command_mode = mode_set;
    press_enter(ow);
    command_mode = 0;
    EXPECT_EQ(grid_table[1]->cells[0].head, 1u);
    type_text("");
    apply_mode(ow, mode_remove, 1);
    EXPECT_FALSE(grid_table[1]->cells[1].flags & cell_used);
    EXPECT_TRUE(grid_table[1]->cells[0].flags & cell_used);
}

TEST_F(OutputsPlan, MakeGroupRecordsTheSelectionNamedByItsHeads) {
    select_head(2);
    select_head(3);
    set_key_down(key_shift, 1);
    press_button(ow, 207);
    set_key_down(key_shift, 0);
    EXPECT_EQ(message().rfind("Recorded Group ", 0), 0u) << message();
    const uint32_t n = uint32_t(std::atoi(message().c_str() + 15));
    ASSERT_NE(group_table[n], nullptr);
    EXPECT_EQ(group_table[n]->member_count, 2u);
    EXPECT_STREQ(group_table[n]->name, "H2>3");
}

// MAKE GROUP with nothing selected takes the heads of the marked cells; with neither it says
// that no group was made.
TEST_F(OutputsPlan, MakeGroupWithoutASelectionTakesTheMarkedCellsHeads) {
    set_key_down(key_shift, 1);
    press_button(ow, 207);
    EXPECT_EQ(message(), "Make group failed");
    EXPECT_EQ(group_table[1], nullptr);
    title(ow);
    ConsoleWindow* w = console_window(ow);
    w->state |= window_selection;
    w->range_anchor = 0;
    w->range_end = 1;
    w->cursor = 1;
    type_text("Pair");
    press_button(ow, 207);
    set_key_down(key_shift, 0);
    EXPECT_EQ(message(), "Recorded Group 1");
    ASSERT_NE(group_table[1], nullptr);
    EXPECT_EQ(group_table[1]->member_count, 2u);
    EXPECT_STREQ(group_table[1]->name, "Pair") << "the typed name stays for the group";
    EXPECT_FALSE(channel_slot_table[3].selection_flags & SEL_SELECTED);
}

// Encoder 404 outside the editor says whether the media feed drives the grid, on the grids
// the feed can drive; in the editor it zooms.
TEST_F(OutputsPlan, TheStelmarEncoderShowsWhetherTheFeedDrivesTheGrid) {
    EXPECT_EQ(encoder_legend(404), "Stelmar|Pixmap|Off");
    press_button(ow, 404);
    answer(ow, "Y");
    EXPECT_EQ(message(), "Stelmar on");
    EXPECT_EQ(encoder_legend(404), "Stelmar|Pixmap|On");
    EXPECT_TRUE(grid_table[1]->flags & grid_media_feed) << "the flag the feed reads";
    edit();
    EXPECT_EQ(encoder_legend(404), "Zoom|100%|");
    press_button(ow, 203);
    ASSERT_EQ(resize_grid(11, 2, 1), 1);
    type_text("11");
    press_button(ow, 400);
    EXPECT_EQ(encoder_legend(404), "||") << "grid 11 is beyond the feed";
}

// A group grid's encoder names its group under the size, unless the grid has a text of its own.
TEST_F(OutputsPlan, TheGridEncoderOfAGroupGridNamesItsGroup) {
    select_head(1);
    ASSERT_EQ(record_group_from_selection(3), 1);
    std::snprintf(group_table[3]->name, sizeof group_table[3]->name, "%s", "Wash");
    ASSERT_EQ(resize_grid(103, 2, 1), 1);
    type_text("103");
    press_button(ow, 400);
    EXPECT_EQ(encoder_legend(400), "Group 3|2x1|Wash");
    std::snprintf(grid_table[103]->name, sizeof grid_table[103]->name, "%s", "Truss");
    outputs_set_encoder_legend(ow, 400);
    EXPECT_EQ(encoder_legend(400), "Group 3|2x1|Truss");
}

// "Head names" shows a group cell's group by its name.
TEST_F(OutputsPlan, HeadNamesShowAGroupCellsGroupName) {
    select_head(2);
    ASSERT_EQ(record_group_from_selection(7), 1);
    std::snprintf(group_table[7]->name, sizeof group_table[7]->name, "%s", "Front");
    deselect_all_heads();
    grid_table[1]->flags |= grid_of_groups;
    ASSERT_EQ(set_grid_cell(grid_table[1], 0, 7, 0, 0, 0, cell_used), 1);
    press_button(ow, 204);
    answer(ow, "128");   // "Head names"
    EXPECT_EQ(cell(ow, 0, 0), "Front");
    grid_table[1]->flags &= ~grid_of_groups;
}

// In the editor a line marks where the grid proper ends above the spare rows of unplaced heads:
// along its last row and down its last column.
TEST_F(OutputsPlan, TheEditorMarksTheEndOfTheGridAboveTheUnplacedHeads) {
    select_head(4);
    edit();
    title(ow);
    ASSERT_EQ(console_window(ow)->rows, 2u);
    const auto lines = [&](uint32_t row, uint32_t column) {
        const WindowCell* c = cell_record(ow, row, column);
        return c ? c->paint_flags & 0xf : 0xff;
    };
    const struct {
        uint32_t row, column, lines;
    } cases[] = {{0, 0, 2}, {0, 2, 2}, {0, 3, 2 | 8}, {1, 0, 1}, {1, 3, 1}};
    for (const auto& c : cases) EXPECT_EQ(lines(c.row, c.column), c.lines) << c.row << "," << c.column;
    press_button(ow, 203);   // the plain view has no spare rows and no line
    title(ow);
    EXPECT_EQ(lines(0, 3), 0u);
}

// A SELECT over several cells passes an empty one by: it does not act on the heads beside it.
TEST_F(OutputsPlan, ASelectOverSeveralCellsPassesAnEmptyCellBy) {
    title(ow);
    ConsoleWindow* w = console_window(ow);
    w->state |= window_selection;
    w->range_anchor = 2;
    w->range_end = 3;
    w->cursor = 3;
    command_mode = mode_select;
    press_enter(ow);
    command_mode = 0;
    EXPECT_TRUE(channel_slot_table[3].selection_flags & SEL_SELECTED);
    EXPECT_FALSE(channel_slot_table[1].selection_flags & SEL_SELECTED);
}

// The DMX sheet asks for a value, but not on a row at or past the console's channel count.
TEST_F(OutputsWindow, TheDmxSheetAsksForAValueOnlyWithinTheChannelCount) {
    reset(1);
    open_dmx_view();
    title(ow);
    const uint32_t columns = console_window(ow)->columns;
    ASSERT_GT(columns, 1u);
    struct Case {
        uint32_t row;
        int asked;
    } cases[] = {{0, 1}, {patch_channel_count() - 1, 1}, {patch_channel_count(), 0}};
    for (const Case& c : cases) {
        console_window(ow)->cursor = c.row * columns + 1;
        int kind = -1, count = 0, choice = 0, value = 0;
        char prompt[200] = {}, text[200] = {};
        const SelectChoice* list = nullptr;
        EXPECT_EQ(outputs_edit_prompt(ow, &kind, prompt, &list, &count, &choice, &value, text), c.asked) << c.row;
        if (c.asked) {
            EXPECT_STREQ(prompt, "Enter value") << c.row;
            EXPECT_EQ(kind, 1) << c.row;
        }
    }
}

TEST_F(OutputsWindow, BarChartDrawsEachChannelsLevelInItsUniversesRow) {
    open_dmx_view();
    press_button(ow, 207);
    ASSERT_EQ(outputs_window_state(ow).view, outputs_view_chart);
    engine::es.engine_channel_buffers.output[0] = 240;   // a bar of 20 pixels
    engine_round();
    ConsoleWindow* w = console_window(ow);
    w->width = 700;
    w->height = 200;
    const uint32_t flags = engine_universe_table.flags[0];
    const QRgb rest = scheme_colour(SchemeRole::dim_face).rgb();
    // A universe that outputs draws in the text colour, one that does not in the cell colour.
    const struct {
        bool outputs;
        QRgb level;
    } cases[] = {{false, scheme_colour(SchemeRole::cell_face).rgb()}, {true, scheme_colour(SchemeRole::text).rgb()}};
    for (const auto& c : cases) {
        engine_universe_table.flags[0] = c.outputs ? flags | universe_output_enabled : flags & ~universe_output_enabled;
        QImage image(700, 200, QImage::Format_RGB32);
        {
            QPainter p(&image);
            EXPECT_EQ(outputs_paint(ow, &p), 1);
        }
        ASSERT_NE(c.level, rest);
        EXPECT_EQ(image.pixel(50, 40), c.level) << c.outputs;   // channel 1 from the row's bottom at 45 up to 25
        EXPECT_EQ(image.pixel(50, 24), rest) << c.outputs;
        EXPECT_EQ(image.pixel(51, 40), rest) << c.outputs;      // channel 2 at zero
    }
    engine_universe_table.flags[0] = flags;
}

// A wing playback that tests a cue stack is named "Stack Store" by the sheet's origin view.
TEST_F(OutputsWindow, APlaybackTestingAStackShowsAsTheStackStore) {
    patch(1, 1, make_type("Dim", {0}));
    reset_test_state();
    CueStack* stack = new_cue_stack(1);
    stack->steps = new_cue_steps(1);
    stack->step_count = 1;
    cue_stack_table[1] = stack;
    ASSERT_EQ(test_cue_stack(1, 256, false), 1);
    int q = -1;
    ASSERT_TRUE(get_stack_test_playback(1, &q));
    ASSERT_GE(q, 10) << "a wing playback";
    engine::drain_engine_commands();
    playback_drives_channel_one(q, 0);
    open_window(ow);
    press_button(ow, 205);   // VIEW PLAYBACK
    engine_round();
    EXPECT_EQ(cell(ow, 0, 3), "Stack Store");
    outputs_window_state(ow).origin_mode = 1;   // CUE IDS: a store's name takes no cue id
    engine_round();
    EXPECT_EQ(cell(ow, 0, 3), "Stack Store");
    ASSERT_EQ(test_cue_stack(1, 0, false), 1);
    engine::drain_engine_commands();
    playback_drives_channel_one(q, -1);
    reset_test_state();
    cue_stack_table[1] = nullptr;
    free_cue_steps(stack->steps, 1);
    free_cue_stack(stack);
}

TEST_F(OutputsWindow, CueIdsShowThePlaybackAndTheCueOfTheStepThatSetsTheChannel) {
    patch(1, 1, make_type("Dim", {0}));
    CueStack* stack = new_cue_stack(3);
    stack->steps = new_cue_steps(3);
    stack->step_count = 3;
    stack->steps[1].cue_id = 2.5f;
    stack->steps[2].cue_id = 3;
    stack->current_step = 2;
    playback_state.stack[5] = stack;
    playback_five_drives_channel_one(1);
    open_window(ow);
    press_button(ow, 206);   // VIEW CUE IDS
    engine_round();
    EXPECT_EQ(cell(ow, 0, 3), "6 2.50");
    EXPECT_EQ(cell_state(ow, 0, 3), 3);   // not the stack's current step
    playback_five_drives_channel_one(2);
    engine_round();
    EXPECT_EQ(cell(ow, 0, 3), "6 3.00");
    EXPECT_EQ(cell_state(ow, 0, 3), 2);
    press_button(ow, 205);   // VIEW PLAYBACK: the playback alone
    EXPECT_EQ(cell(ow, 0, 3), "6");
    playback_five_drives_channel_one(-1);
    playback_state.stack[5] = nullptr;
    free_cue_steps(stack->steps, 3);
    free_cue_stack(stack);
}

// VIEW COLOURS on the CHANS sheet: the engine is asked how each channel is held, and a level a
// playback drives takes the text colour of that state.
TEST_F(OutputsWindow, ColoursShowHowThePlaybackHoldsEachChannel) {
    patch(1, 1, make_type("Dim", {0}));
    playback_five_drives_channel_one(7);
    open_window(ow);
    press_button(ow, 201);   // CHANS: number, level
    engine_round();
    EXPECT_EQ(outputs_engine_value(1), 0) << "without COLOURS the engine is not asked";
    const int32_t plain = cell_state(ow, 0, 1);
    press_button(ow, 207);   // VIEW COLOURS
    ASSERT_TRUE(outputs_window_state(ow).view_flags & 0x0800);
    engine_round();
    EXPECT_EQ(outputs_engine_value(1), 0x8000 | 7) << "the step that set the channel, held at its step value";
    EXPECT_EQ(cell_state(ow, 0, 1), 32) << "held at its step value";
    EXPECT_NE(plain, 112);
    // The states the engine reports (bits 13-15 of the answer) and their text colours; no state
    // bits, plain.
    const struct {
        uint16_t state;
        int32_t colour;
    } cases[] = {{0x0000, 112}, {0x2000, 48}, {0x4000, 64}, {0x6000, 96}, {0x8000, 32}};
    for (const auto& c : cases) {
        outputs_engine_data().engine_values[1] = uint16_t(c.state | 7);
        EXPECT_EQ(cell_state(ow, 0, 1), c.colour) << std::hex << c.state;
    }
    press_button(ow, 207);
    EXPECT_EQ(cell_state(ow, 0, 1), plain);
    playback_five_drives_channel_one(-1);
}

TEST_F(OutputsPlan, GroupGridsAreRecreatedAtOnceWhenGeneratedAndAfterYesWhenEdited) {
    make_group(3, {1, 2});
    ASSERT_EQ(build_group_grid(3, false), 1);
    type_text("103");
    press_button(ow, 400);
    EXPECT_EQ(encoder_legend(400).rfind("Group 3|", 0), 0u) << encoder_legend(400);
    press_button(ow, 211);
    EXPECT_EQ(message(), "Recreated Grid from Group");
    grid_table[103]->flags &= ~grid_generated;   // edited by hand since
    press_button(ow, 211);
    answer(ow, "N");
    EXPECT_EQ(message(), "Cancelled");
    press_button(ow, 211);
    answer(ow, "Y");
    EXPECT_EQ(message(), "Recreated Grid from Group");

    type_text("1");
    press_button(ow, 400);
    press_button(ow, 403);
    EXPECT_EQ(message(), "Grid set to auto multi head");
    EXPECT_EQ(encoder_legend(403), "Multi Head|On|");
    press_button(ow, 403);
    EXPECT_EQ(message(), "Grid set to manual multi head");
}

TEST_F(OutputsPlan, AColourWheelCellShowsTheColourOfItsRange) {
    Personality* wheel = make_type("Wheel", {0, 6});
    // Built-in colour 2 is red (0xFF0000): the cell word carries red in its low byte, as for "blue 2".
    give_test_ranges(wheel, 1, {{0, 63, 0, 0x06000002, "Red"}, {64, 127, 0, 0, "blue 2"}, {128, 255, 0, 0, "Lime"}});
    patch(5, 5, wheel);
    ASSERT_EQ(set_grid_cell(grid_table[1], 3, 5, 0, 0, 0, cell_used), 1);
    ASSERT_TRUE(grid_table[1]->cells[3].flags & cell_wheel_colour);
    const struct {
        uint8_t level;
        uint32_t colour;
    } cases[] = {{10, 0x0000FF}, {100, 0xFF0000}, {200, 0xFFFFFF}};
    for (const auto& c : cases) {
        programmer_holds(6, c.level);
        engine_round();
        mark_window_dirty(ow);
        EXPECT_EQ(uint32_t(cell_state(ow, 0, 3)) & 0xffffff, c.colour) << int(c.level);
    }
}

TEST_F(OutputsPlan, ThePlanIntensityTypeDimsTheColourLeavesItOrDrawsALevelBar) {
    programmer_holds(1, 127);   // head 1 at half
    engine_round();
    const uint32_t option = setup_option_id("Plan intensity type");
    auto colour_with = [&](uint32_t v) {
        set_setup_value(option, v);
        mark_window_dirty(ow);
        return uint32_t(cell_state(ow, 0, 0));
    };
    const uint32_t plain = colour_with(2) & 0xffffff;
    EXPECT_EQ(colour_with(2) & 0x7f000000u, 0u) << "the colour alone";
    uint32_t dimmed = 0;
    for (int i = 0; i < 3; ++i) dimmed |= (((plain >> (8 * i)) & 0xff) * 127 / 255) << (8 * i);
    EXPECT_EQ(colour_with(1) & 0x7fffffffu, dimmed);
    const uint32_t barred = colour_with(0);
    EXPECT_EQ(barred & 0x7f000000u, 0x40000000u | (127u / 4 << 24));
    EXPECT_EQ(barred & 0xffffff, plain);
    set_setup_value(option, 0);
}

TEST_F(OutputsPlan, CurrentCueColoursTheCellsFromTheSelectedPlaybacksCue) {
    Cue* cue = new_cue(7, 1, 0);
    cue->entries[0] = CueEntry{2, 255, 0, 0};
    cue_table[7] = cue;
    CueStack* stack = new_cue_stack(3);
    stack->steps = new_cue_steps(1);
    stack->step_count = 1;
    stack->steps[0].cue_number = 7;
    playback_state.stack[selected_playback] = stack;
    programmer_holds(1, 255);   // what plays says otherwise
    engine_round();
    press_button(ow, 204);
    answer(ow, "8192");   // "Current cue"
    EXPECT_EQ(title(ow).rfind("OUTPUTS (Cur Cue)", 0), 0u) << title(ow);
    const uint32_t bar = 0x3f000000u;   // the intensity bar: level 255 ÷ 4
    EXPECT_EQ(uint32_t(cell_state(ow, 0, 1)) & bar, bar);
    EXPECT_EQ(uint32_t(cell_state(ow, 0, 0)) & bar, 0u);
    press_button(ow, 204);
    answer(ow, "0");   // "Colours": the output again
    EXPECT_EQ(uint32_t(cell_state(ow, 0, 0)) & bar, bar);
    EXPECT_EQ(uint32_t(cell_state(ow, 0, 1)) & bar, 0u);
    playback_state.stack[selected_playback] = nullptr;
    free_cue_steps(stack->steps, 1);
    free_cue_stack(stack);
}

// A cue the CUE window is locked to for editing is the current cue the plan shows, whatever the
// selected playback plays; unlocked, the plan follows the playback again.
TEST_F(OutputsPlan, CurrentCueIsTheCueTheCueWindowIsLockedTo) {
    Cue* playing = new_cue(7, 1, 0);
    playing->entries[0] = CueEntry{2, 255, 0, 0};
    cue_table[7] = playing;
    Cue* edited = new_cue(8, 1, 0);
    edited->entries[0] = CueEntry{3, 255, 0, 0};
    cue_table[8] = edited;
    CueStack* stack = new_cue_stack(3);
    stack->steps = new_cue_steps(1);
    stack->step_count = 1;
    stack->steps[0].cue_number = 7;
    playback_state.stack[selected_playback] = stack;
    press_button(ow, 204);
    answer(ow, "8192");   // "Current cue"
    const uint32_t bar = 0x3f000000u;   // the intensity bar: level 255 ÷ 4
    auto lit = [&](uint32_t column) {
        mark_window_dirty(ow);
        return (uint32_t(cell_state(ow, 0, column)) & bar) == bar;
    };
    EXPECT_TRUE(lit(1));
    EXPECT_FALSE(lit(2));
    ASSERT_EQ(cue_window_show_cue(8, nullptr, 0, 0), 1);
    EXPECT_EQ(cue_window_cue_number(), 8);
    EXPECT_FALSE(lit(1));
    EXPECT_TRUE(lit(2));
    cue_window_end_choose();
    EXPECT_EQ(cue_window_cue_number(), 7);
    EXPECT_TRUE(lit(1));
    EXPECT_FALSE(lit(2));
    playback_state.stack[selected_playback] = nullptr;
    EXPECT_EQ(cue_window_cue_number(), 0) << "no stack, no cue";
    free_cue_steps(stack->steps, 1);
    free_cue_stack(stack);
}

}  // namespace

// PATCH PIXMAP on an operator's grid: asked first, then the layers; no more than 20 pixel-map
// layers in all.
TEST_F(OutputsPlan, PatchPixmapAsksForLayersAndKeepsToTwentyInAll) {
    EXPECT_EQ(button_label(211), "PATCH PIXMAP");
    press_button(ow, 211);
    EXPECT_TRUE(confirm_dialog_state.open);
    EXPECT_STREQ(confirm_dialog_state.question, "Patch a Pixelmap Engine to use on this grid?");
    answer(ow, "N");
    EXPECT_FALSE(keyboard_dialog_state.open);

    // The four dimmers flagged as pixel-map layers: sixteen more fit, seventeen do not.
    for (uint32_t ch = 1; ch <= 4; ++ch) channel_slot_table[ch].patch_flags |= patch_pixmap_fx;
    struct Case {
        const char* layers;
        const char* said;
        bool error;
    } cases[] = {{"17", "Too many pixelmap layers patched", true}, {"16", "Patch Pixelmap failed", true}};
    for (const Case& c : cases) {
        clear_recent_command_line_messages();
        press_button(ow, 211);
        answer(ow, "Y");
        ASSERT_TRUE(keyboard_dialog_state.open) << c.layers;
        EXPECT_STREQ(keyboard_dialog_state.prompt, "Enter number of layers");
        answer(ow, c.layers);
        // Sixteen fit: the patch is tried, and without the engine's head files here it fails.
        EXPECT_EQ(message(), c.said) << c.layers;
        EXPECT_EQ(current_command_line_message().error, c.error);
    }
    // The heads it tried to patch were to be named after this grid.
    EXPECT_EQ(current_pixmap_grid, 1u);
    current_pixmap_grid = 0;
    for (uint32_t ch = 1; ch <= 4; ++ch) channel_slot_table[ch].patch_flags &= ~patch_pixmap_fx;
}

// ARRANGE VIS (SHIFT and 211): the plane chosen, then the spacing typed or left to spread the grid
// over the plane; the grid's heads get their 3D positions there, each cell's own.
TEST_F(OutputsPlan, ArrangeVisLaysTheGridsHeadsOutOnTheChosenPlane) {
    EXPECT_EQ(button_label(211, true), "ARRANGE VIS");
    struct Case {
        const char* plane;
        const char* spacing;
        float x, y, z;   // head 2, in the second of four cells
    } cases[] = {
        {"4", "", -5, 0, -5},       // floor: 20 / 4 m apart, 10 m deep
        {"1", "2/3", -2, 20, -9},   // back wall
        {"0", "1", -1, 15, -5},     // top: only the horizontal typed, 10 m deep
    };
    set_key_down(key_shift, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plane) + " " + c.spacing);
        press_button(ow, 211);
        ASSERT_TRUE(select_dialog_state.open);
        EXPECT_STREQ(select_dialog_state.prompt, "Choose positioning");
        answer(ow, c.plane);
        ASSERT_TRUE(keyboard_dialog_state.open);
        EXPECT_STREQ(keyboard_dialog_state.prompt, "Enter spacing horiz/vert, ENTER for default");
        answer(ow, c.spacing);
        EXPECT_EQ(message(), "Created Vis positions using grid");
        const LayoutItem* head = find_head_layout_item(2);
        ASSERT_NE(head, nullptr);
        EXPECT_FLOAT_EQ(head->x, c.x);
        EXPECT_FLOAT_EQ(head->y, c.y);
        EXPECT_FLOAT_EQ(head->z, c.z);
    }
    EXPECT_EQ(find_head_layout_item(4), nullptr) << "head 4 is in no cell";
    // Without a grid there is nothing to arrange.
    delete_grid(1);
    press_button(ow, 211);
    EXPECT_EQ(message(), "No grid");
    EXPECT_FALSE(select_dialog_state.open);
    set_key_down(key_shift, 0);
    clear_layout_items();
}
namespace {

// A head type with more attributes than the window's width shows: its sheet gives the names whole
// and shows only the columns that fit whole, the rest reached by scrolling. Heads of longer and
// longer names widen the name columns, so the right edge falls in other columns in turn.
TEST_F(OutputsWindow, TheHeadsSheetShowsWholeNamesAndItsLastColumnInsideTheWindow) {
    patch(1, 1, make_type("Moving Spot", {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                          20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35}));
    open_window(ow);
    const char* names[] = {"Dim", "Dimmer 2", "Dimmer Three", "Dimmer Numb 4", "Dimmer Number 5"};
    for (uint32_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(names[k]);
        patch(100 + 10 * k, 2 + k, make_type(names[k], {0}));
        const QImage image = grab(ow);
        const ConsoleWindow* w = console_window(ow);
        ASSERT_TRUE(w);
        ASSERT_LT(w->visible_columns, w->columns) << "the type should not fit the window";
        const QFontMetrics metrics(QApplication::font());
        EXPECT_GE(w->column_widths[0], metrics.horizontalAdvance(names[k])) << "a head's name is cut";
        EXPECT_GE(w->column_widths[1], metrics.horizontalAdvance("Moving Spot")) << "a type's name is cut";
        // The last shown column holding a value (a column of an attribute the type lacks is narrow).
        uint32_t shown = w->visible_columns - 1u;
        while (shown > 0 && w->column_widths[shown] <= 2) --shown;
        const QRect last = cell_rect(ow, 0, shown);
        const int right = 2 + w->client_width;   // the cells start 2 pixels in
        EXPECT_LE(cell_rect(ow, 0, w->visible_columns - 1u).right(), right) << "the last column runs past the window";
        // Right of it, to the window's edge, nothing of a cell is drawn.
        const QRgb background = scheme_colour(SchemeRole::background).rgb();
        for (int x = cell_rect(ow, 0, w->visible_columns - 1u).right() + 2; x < right - 1; ++x)
            EXPECT_EQ(image.pixel(x, last.center().y()), background) << "x " << x;
        EXPECT_NE(image.pixel(last.center()), background) << "the last whole column is drawn";
    }
}

}  // namespace

namespace {

// A bar head of two elements on channels 5 and 6, each element a cell of its own.
class OutputsPlanElements : public OutputsPlan {
protected:
    void SetUp() override {
        OutputsPlan::SetUp();
        Personality* bar = make_type("Bar", {0, 0}, person_duplicate);
        patch(5, 5, bar);
        channel_slot_table[5].element = 1;
        channel_slot_table[6].element = 2;
        ASSERT_EQ(resize_grid(1, 2, 1), 1);
        for (uint32_t i = 0; i < 2; ++i) {
            ASSERT_EQ(set_grid_cell(grid_table[1], i, 5, 5 + i, i + 1, 0, cell_used | cell_one_element), 1);
            grid_table[1]->cells[i].intensity = 5 + i;
        }
        title(ow);
    }
    static bool in_sub_selection(uint32_t element) { return selection_state.element_subselection[element] != 0; }
    bool lit(uint32_t column) {
        title(ow);
        const WindowCell* c = cell_record(ow, 0, column);
        return c && (c->cell_flags & 0x0200);
    }
};

}  // namespace

// A single touch leaves that element of the head alone selected and says so; with SHIFT the
// first element toggles the head and a later one adds itself; a drag adds each element it crosses.
TEST_F(OutputsPlanElements, TouchingAnElementCellSubSelectsThatElement) {
    select_head(1);
    ASSERT_EQ(outputs_plan_touch(ow, 1), 1);
    EXPECT_FALSE(channel_slot_table[1].selection_flags & SEL_SELECTED) << "a single touch selects alone";
    EXPECT_TRUE(channel_slot_table[5].selection_flags & SEL_SELECTED);
    EXPECT_TRUE(in_sub_selection(2));
    EXPECT_FALSE(in_sub_selection(1));
    EXPECT_EQ(message().rfind("Selected head ", 0), 0u) << message();
    EXPECT_TRUE(lit(1));
    EXPECT_FALSE(lit(0)) << "element 1 is outside the sub-selection";
    set_key_down(key_shift, 1);
    ASSERT_EQ(outputs_plan_touch(ow, 0), 1);   // the first element toggles the head: it goes
    EXPECT_FALSE(channel_slot_table[5].selection_flags & SEL_SELECTED);
    EXPECT_FALSE(in_sub_selection(1));
    ASSERT_EQ(outputs_plan_touch(ow, 0), 1);   // and comes back with that element
    EXPECT_TRUE(channel_slot_table[5].selection_flags & SEL_SELECTED);
    EXPECT_TRUE(in_sub_selection(1));
    EXPECT_TRUE(in_sub_selection(2)) << "added to the element already chosen";
    EXPECT_TRUE(lit(0));
    EXPECT_TRUE(lit(1));
    set_key_down(key_shift, 0);
    deselect_all_heads();
    outputs_window_state(ow).head_select_from_drag = 1;
    ASSERT_EQ(outputs_plan_touch(ow, 0), 1);
    outputs_window_state(ow).head_select_from_drag = 0;
    EXPECT_TRUE(channel_slot_table[5].selection_flags & SEL_SELECTED);
    EXPECT_TRUE(in_sub_selection(1));
}

// Typed "head.element" cells step through the head's elements, then on to the next head's first.
TEST_F(OutputsPlanElements, TypedElementsStepThroughTheHeadAndOnToTheNext) {
    Personality* bar = channel_slot_table[5].personality;
    for (uint32_t k = 0; k < 2; ++k) bar->channels[k].element = uint16_t(k + 1);
    edit();
    for (uint32_t i = 0; i < 2; ++i) clear_grid_cell(grid_table[1], i);
    title(ow);
    console_window(ow)->cursor = 0;
    command_mode = mode_set;
    answer(ow, "5.1");
    EXPECT_STREQ(command_line_text, "5.2");
    console_window(ow)->cursor = 1;
    command_mode = mode_set;
    press_enter(ow);
    command_mode = 0;
    EXPECT_EQ(grid_table[1]->cells[1].intensity, 6u) << "the second element's channel";
    EXPECT_STREQ(command_line_text, "6.1");
}

// On an automatic multi-head grid a spread element stands for its head: rotating or shifting with
// the cursor on it acts on the head's own cell, where the cursor goes.
TEST_F(OutputsPlanElements, RotatingOrShiftingASpreadElementActsOnItsHeadsCell) {
    Personality* bar = channel_slot_table[5].personality;
    for (uint32_t k = 0; k < 2; ++k) bar->channels[k].element = uint16_t(k + 1);
    ASSERT_EQ(resize_grid(1, 4, 1), 1);
    Grid* g = grid_table[1];
    for (uint32_t i = 0; i < 4; ++i) clear_grid_cell(g, i);
    g->flags |= grid_expands_elements;
    uint32_t cell = 0;
    ASSERT_EQ(insert_duplicate_element_head(g, &channel_slot_table[5], &cell, 0, 0), 1);
    ASSERT_TRUE(g->cells[1].flags & cell_expanded);
    edit();
    title(ow);
    console_window(ow)->cursor = 1;
    turn_encoder(ow, 405, 20);
    EXPECT_EQ(console_window(ow)->cursor, 0u);
    EXPECT_EQ(g->cells[0].rotation, 20);
    console_window(ow)->cursor = 1;
    turn_encoder(ow, 407, 1);   // one column to the right, onto its own spread element
    EXPECT_EQ(g->cells[0].intensity, 0u);
    EXPECT_EQ(g->cells[1].intensity, 5u) << "the head moved from its own cell";
    EXPECT_EQ(g->cells[2].intensity, 6u);
    EXPECT_EQ(console_window(ow)->cursor, 1u);
    g->flags &= ~grid_expands_elements;
}

// MOVE on an automatic multi-head grid takes a head's spread elements along with its first one.
TEST_F(OutputsPlanElements, MovingAnExpandedHeadTakesItsElementsAlong) {
    Personality* bar = channel_slot_table[5].personality;
    for (uint32_t k = 0; k < 2; ++k) bar->channels[k].element = uint16_t(k + 1);
    ASSERT_EQ(resize_grid(1, 4, 1), 1);
    Grid* g = grid_table[1];
    for (uint32_t i = 0; i < 4; ++i) clear_grid_cell(g, i);
    g->flags |= grid_expands_elements;
    uint32_t cell = 0;
    ASSERT_EQ(insert_duplicate_element_head(g, &channel_slot_table[5], &cell, 0, 0), 1);
    ASSERT_EQ(g->cells[1].intensity, 6u) << "the second element spread beside the first";
    edit();
    title(ow);
    ASSERT_EQ(outputs_plan_move_cell(ow, 2, 0), 1);
    const struct {
        uint32_t cell, intensity;
    } cases[] = {{0, 0}, {1, 0}, {2, 5}, {3, 6}};
    for (const auto& c : cases) EXPECT_EQ(g->cells[c.cell].intensity, c.intensity) << c.cell;
    EXPECT_TRUE(g->cells[3].flags & cell_expanded);
    g->flags &= ~grid_expands_elements;
}

// The seven parts of a "BB7" head, each a head of its own, lie around one free cell of a 4 x 3
// grid; the parts 3-6 leave their side towards that cell open, other layouts close every side.
TEST_F(OutputsPlan, TheSevenPartLayoutLeavesItsInnerPartsOpenTowardsTheMiddle) {
    Personality* part = make_type("Part", {0});
    for (uint32_t k = 0; k < 7; ++k) {
        patch(11 + k, 11 + k, part);
        channel_slot_table[11 + k].patch_flags |= patch_multipart | (k == 0 ? patch_first_part | patch_main_part : 0);
    }
    ASSERT_EQ(resize_grid(1, 4, 3), 1);
    Grid* g = grid_table[1];
    for (uint32_t i = 0; i < 12; ++i) clear_grid_cell(g, i);
    static constexpr uint32_t at[7][2] = {{1, 2}, {0, 1}, {1, 0}, {2, 0}, {3, 1}, {2, 2}, {1, 1}};
    for (uint32_t k = 0; k < 7; ++k)
        g->cells[at[k][1] * 4 + at[k][0]] = GridCell{11 + k, {0, 0, 0}, 11 + k, uint16_t(cell_used | cell_expanded), 0};
    const auto lines = [&](uint32_t k) {
        const WindowCell* c = cell_record(ow, at[k][1], at[k][0]);
        return c ? c->paint_flags & 0xf : 0xff;
    };
    const struct {
        uint16_t order;
        uint32_t part, lines;
    } cases[] = {
        {0, 3, 8 | 1 | 2},          {0, 4, 4 | 8 | 1 | 2},  {0, 5, 8 | 1 | 2},  {0, 6, 8}, {0, 0, 4 | 2},
        {0x8002, 3, 8 | 1},         {0x8002, 4, 8 | 1 | 2}, {0x8002, 5, 8 | 2}, {0x8002, 6, 0},
        {0x8002, 0, 4 | 2},
    };
    for (const auto& c : cases) {
        part->element_order = c.order;
        title(ow);
        EXPECT_EQ(lines(c.part), c.lines) << "order " << c.order << ", part " << c.part;
    }
}

// With SHIFT held and no head selected, the head test keeps the heads it brought up while the
// cursor moves on, so they gather; without SHIFT only the cursor's head stays up.
TEST_F(OutputsPlan, TheHeadTestGathersTheCursorsHeadsWhileShiftIsHeld) {
    const auto move_to = [&](uint32_t cell) {
        console_window(ow)->cursor = cell;
        post_window_message(ow, message_command, command_cursor_moved, 0);
        deliver();
    };
    const auto up = [](uint32_t ch) { return (channel_slot_table[ch].selection_flags & SEL_IN_PROGRAMMER) != 0; };
    console_window(ow)->cursor = 0;
    press_button(ow, 402);
    ASSERT_TRUE(up(1));
    set_key_down(key_shift, 1);
    move_to(1);
    move_to(2);
    set_key_down(key_shift, 0);
    for (uint32_t ch : {1u, 2u, 3u}) EXPECT_TRUE(up(ch)) << ch;
    move_to(0);
    EXPECT_TRUE(up(1));
    for (uint32_t ch : {2u, 3u}) EXPECT_FALSE(up(ch)) << ch;
    set_key_down(key_shift, 1);
    press_button(ow, 402);   // off: the grid's heads go, SHIFT or not
    set_key_down(key_shift, 0);
    for (uint32_t ch : {1u, 2u, 3u}) EXPECT_FALSE(up(ch)) << ch;
}

// An unplaced head waiting in the editor's spare row is shifted up into the grid, and along the
// spare row; at the last of the editor's rows nothing moves.
TEST_F(OutputsPlan, AnUnplacedHeadIsShiftedUpIntoTheGrid) {
    clear_grid_cell(grid_table[1], 0);
    select_head(4);
    edit();
    title(ow);
    ASSERT_EQ(console_window(ow)->rows, 2u);
    ASSERT_EQ(grid_table[1]->cells[4].head, 4u);
    console_window(ow)->cursor = 4;
    press_button(ow, 406);   // down: already in the last row
    EXPECT_EQ(grid_table[1]->cells[4].head, 4u);
    press_button(ow, 407);   // right, along the spare row
    ASSERT_EQ(grid_table[1]->cells[5].head, 4u);
    EXPECT_FALSE(grid_table[1]->cells[4].flags & cell_used);
    console_window(ow)->cursor = 4;
    grid_table[1]->cells[4] = grid_table[1]->cells[5];
    clear_grid_cell(grid_table[1], 5);
    set_key_down(key_shift, 1);
    press_button(ow, 406);   // up into the free cell above it
    set_key_down(key_shift, 0);
    EXPECT_EQ(grid_table[1]->cells[0].head, 4u);
    EXPECT_EQ(console_window(ow)->cursor, 0u);
    title(ow);
    EXPECT_EQ(console_window(ow)->rows, 1u) << "placed: no spare row left";
}
