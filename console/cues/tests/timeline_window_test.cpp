// The TIMELINE window through its messages: the stack of the selected playback as step columns
// over head rows and as a tracksheet, its buttons, encoders and lock, SET on steps and values,
// and the per-channel data that is rebuilt only when its inputs change.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_queues.h"
#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "core/show/attribute_ranges.h"
#include "core/show/cue_table.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tests/test_stacks.h"
#include "core/show/keypad_parse.h"
#include "core/show/selection.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/step_edits.h"
#include "console/cues/timeline_edit.h"
#include "console/cues/timeline_rows.h"
#include "console/cues/timeline_state.h"
#include "console/cues/timeline_window.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/tests/pixel_checks.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

namespace {

constexpr int tl = timeline_window_id;

// What the window posted to the engine since the last call; the stack copies are freed.
std::vector<engine::EngineCommand> drain_timeline_engine_commands() {
    std::vector<engine::EngineCommand> out;
    for (;;) {
        engine::EngineCommand c;
        engine::take_engine_command(c);
        if (c.type == 0) break;
        if (c.type == engine::cmd_stack_update || c.type == engine::cmd_playback_channel_list ||
            c.type == engine::cmd_load_playback)
            std::free(engine::get_pointer<void>(c, 1));
        out.push_back(c);
    }
    return out;
}
constexpr uint16_t stack_number = 7;

class TimelineWindow : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        reset_timeline_state();
        timeline_rows = TimelineRowData{};
        register_window_type(tl, &timeline_window_init);
        dimmer = make_type("dim", {0});
        spot = make_type("spot", {0, 4, 5, 6});
        for (uint32_t n = 1; n <= 3; ++n) patch(n, n, dimmer);
        patch(10, 10, spot);
        selected_playback = 0;
    }
    void TearDown() override {
        playback_state.stack[0] = nullptr;
        clear_cue_tables();   // the stacks with their steps, and the cues
        WindowHarness::TearDown();
    }
    // Step i plays cue 100 + i holding the channel levels given for it.
    using Levels = std::vector<std::pair<uint32_t, uint8_t>>;
    CueStack* make_stack(const std::vector<Levels>& steps) {
        std::vector<uint16_t> cues;
        for (const auto& levels : steps) {
            const uint16_t number = uint16_t(100 + cues.size());
            Cue* c = new_cue(number, uint32_t(levels.size()), 0);
            uint32_t k = 0;
            for (const auto& [channel, level] : levels) c->entries[k++] = {channel, level, 0, 0};
            cue_table[number] = c;
            cues.push_back(number);
        }
        CueStack* s = put_ring_stack(stack_number, cues);
        playback_state.stack[0] = s;
        return s;
    }
    void show_view(uint16_t view) {
        open_window(tl);
        post_window_message(tl, message_command, command_layout_value, view);
        deliver();
        title(tl);
    }
    // SET typed text on a cell, with Enter as the keys give it.
    void set_cell(uint32_t row, uint32_t column, const char* text) {
        ConsoleWindow* w = console_window(tl);
        title(tl);
        w->cursor = row * w->columns + column;
        type_text(text);
        press_enter(tl);
    }
    Personality* dimmer = nullptr;
    Personality* spot = nullptr;
};

TEST_F(TimelineWindow, TheSheetShowsEachStepsValuesWithIntensitiesInPerCentAndTrackedValues) {
    make_stack({{{1, 255}, {2, 127}, {11, 128}}, {{1, 0}}, {{2, 255}}});
    show_view(timeline_view_sheet);
    EXPECT_EQ(title(tl), "TIME LINE");
    ASSERT_EQ(console_window(tl)->rows, 3u);
    // Rows of heads 1 and 2 (intensity), and head 10's intensity and position rows.
    EXPECT_STREQ(console_window(tl)->column_titles[0], "Cue");
    EXPECT_STREQ(console_window(tl)->column_titles[1], "1");
    EXPECT_STREQ(console_window(tl)->column_titles[2], "2");
    EXPECT_STREQ(console_window(tl)->column_titles[3], "10");
    EXPECT_EQ(cell(tl, 0, 0), "1.00");
    EXPECT_EQ(cell(tl, 0, 1), "FL");
    EXPECT_EQ(cell(tl, 0, 2), "50");
    EXPECT_EQ(cell(tl, 0, 3), "128");
    EXPECT_EQ(cell(tl, 1, 1), "0");
    EXPECT_EQ(cell_state(tl, 1, 1), 64);   // below the value before
    EXPECT_EQ(cell(tl, 1, 2), "50");       // tracked from the first step
    EXPECT_EQ(cell_state(tl, 1, 2), 96);
    EXPECT_EQ(cell(tl, 2, 2), "FL");
    EXPECT_EQ(cell_state(tl, 2, 2), 48);

    post_window_message(tl, message_command, command_soft_button, 204);   // tracking off
    deliver();
    EXPECT_EQ(cell(tl, 1, 2), "");
}

TEST_F(TimelineWindow, AStepWithoutItsHLetterStopsIntensitiesTrackingIntoIt) {
    CueStack* s = make_stack({{{1, 200}}, {{2, 10}}, {{2, 20}}});
    at(1).patch_flags |= 1;   // HTP
    s->steps[1].step_flags |= track_h;
    show_view(timeline_view_sheet);
    EXPECT_EQ(cell(tl, 1, 1), "");
    EXPECT_EQ(cell(tl, 2, 1), "");   // and later steps no longer show it
}

// With tracking on, the first step on screen starts from the stack's tracked state there: a value
// that tracks into it shows, one an earlier step stopped gives no row at all.
TEST_F(TimelineWindow, TheFirstStepOnScreenStartsFromTheTrackedStateOfTheStack) {
    CueStack* s = make_stack({{{1, 200}, {2, 90}}, {{3, 10}}, {{3, 20}}});
    for (uint32_t ch : {1u, 2u}) at(ch).patch_flags = (at(ch).patch_flags | 1) & ~2u;   // HTP: no LTP bit
    s->steps[1].step_flags |= track_h;   // step 2 stops the earlier intensities
    s->steps[0].step_flags &= ~track_h;
    s->current_step = 2;
    timeline_state.steps_per_screen = 1;
    show_view(timeline_view_values);
    ASSERT_EQ(timeline_state.first_step, 2);
    ASSERT_NE(timeline_state.tracked_start_cue, nullptr);
    EXPECT_EQ(timeline_rows.row_of[1], -1);
    EXPECT_EQ(timeline_rows.row_of[2], -1);
    EXPECT_EQ(console_window(tl)->rows, 4u + 1u);

    // Without the stop, both values track in and give rows of their own.
    s->steps[1].step_flags &= ~track_h;
    title(tl);
    EXPECT_EQ(console_window(tl)->rows, 4u + 3u);

    // The tracksheet scrolled to step 3 shows channel 1 tracked from step 1.
    show_view(timeline_view_sheet);
    ConsoleWindow* w = console_window(tl);
    w->first_item = 2 * w->columns;
    title(tl);
    const int32_t column = timeline_rows.row_of[1] + 1;
    ASSERT_GT(column, 0);
    EXPECT_EQ(cell(tl, 2, uint32_t(column)), "78");
}

// Without a stack to show the draw stops at once: no items, no info text and no title of its own.
TEST_F(TimelineWindow, WithoutAStackTheWindowIsEmptyAndUntitled) {
    show_view(timeline_view_values);
    const ConsoleWindow* w = console_window(tl);
    EXPECT_EQ(w->item_count, 0u);
    EXPECT_STREQ(w->message, "");
    EXPECT_STRNE(w->title, "TIME LINE");
    make_stack({{{1, 255}}});
    title(tl);
    EXPECT_STREQ(w->title, "TIME LINE");
}

// Encoder 406 moves the cursor through the rows in the TIMELINE views, 405 in the TRACKSHEET.
TEST_F(TimelineWindow, TheVerticalScrollEncodersMoveTheCursorByRows) {
    make_stack({{{1, 255}, {2, 255}, {3, 255}, {10, 255}}, {{1, 0}}, {{1, 9}}});
    const struct {
        uint16_t view;
        int encoder;
    } cases[] = {{timeline_view_values, 406}, {timeline_view_sheet, 405}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoder);
        show_view(c.view);
        ConsoleWindow* w = console_window(tl);
        w->cursor = w->first_item = 0;
        turn_encoder(tl, c.encoder, 2);
        EXPECT_EQ(w->cursor, 2 * w->columns);
        turn_encoder(tl, c.encoder == 406 ? 405 : 406, 1);   // the other view's encoder does nothing
        EXPECT_EQ(w->cursor, 2 * w->columns);
    }
}

TEST_F(TimelineWindow, TheTimelineHeaderRowsShowNameTimeAndTrackingLetters) {
    CueStack* s = make_stack({{{1, 255}}, {{1, 0}}, {{1, 100}}});
    std::snprintf(s->steps[0].text, sizeof s->steps[0].text, "%s", "Opening");
    s->steps[0].wait = 100;   // 3 s
    s->steps[1].step_flags |= step_wait_for_go | track_l;
    s->steps[2].step_flags |= step_timecode;
    s->steps[2].trigger_time = 1050;
    show_view(timeline_view_values);
    ConsoleWindow* w = console_window(tl);
    EXPECT_EQ(w->columns, 4u);
    EXPECT_EQ(w->rows, 5u);
    EXPECT_STREQ(w->column_titles[0], "Heads");
    EXPECT_STREQ(w->column_titles[2], "2.00");
    EXPECT_EQ(cell(tl, 0, 0), "Name");
    EXPECT_EQ(cell(tl, 0, 1), "Opening");
    EXPECT_EQ(cell(tl, 1, 1), "3.00s");
    EXPECT_EQ(cell(tl, 1, 2), "Halt");
    EXPECT_EQ(cell(tl, 1, 3).rfind("TC:", 0), 0u);
    EXPECT_EQ(cell(tl, 2, 1), "HLF");
    EXPECT_EQ(cell(tl, 2, 2), "HF");
    EXPECT_EQ(cell(tl, 4, 0), "dim 1");
    EXPECT_EQ(cell(tl, 4, 1), "FL");
    EXPECT_EQ(cell(tl, 4, 3), "39");
}

TEST_F(TimelineWindow, SetOnTheHeaderRowsNamesRetimesAndCyclesTheTrackingLetters) {
    CueStack* s = make_stack({{{1, 255}}, {{1, 0}}});
    std::snprintf(cue_table[101]->name, sizeof cue_table[101]->name, "%s", "Kept");
    show_view(timeline_view_values);
    set_cell(0, 1, "A name longer than fifteen");
    EXPECT_STREQ(s->steps[0].text, "A name longer t");
    EXPECT_STREQ(cue_table[100]->name, "A name longer t");   // an unnamed cue takes it
    set_cell(0, 2, "Other");
    EXPECT_STREQ(cue_table[101]->name, "Kept");

    set_cell(1, 1, "2.5");
    EXPECT_EQ(s->steps[0].wait, seconds_to_ticks(2.5));
    set_cell(1, 1, "+5");   // a plain step takes no relative time
    EXPECT_EQ(s->steps[0].wait, seconds_to_ticks(2.5));
    s->steps[1].step_flags |= step_timecode;
    s->steps[1].trigger_time = 1000;
    set_cell(1, 2, "+5");
    EXPECT_EQ(s->steps[1].trigger_time, 1005u);
    set_cell(1, 2, "+1.10");
    EXPECT_EQ(s->steps[1].trigger_time, 1115u);

    // Empty text on Tracking: H L F as a count, through all eight and back.
    const char* const cycle[] = {"", "H", "L", "HL", "F", "HF", "LF", "HLF"};
    std::vector<std::string> seen;
    for (int k = 0; k < 8; ++k) {
        set_cell(2, 1, "");
        seen.push_back(cell(tl, 2, 1));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{cycle[0], cycle[1], cycle[2], cycle[3], cycle[4], cycle[5], cycle[6],
                                              cycle[7]}));
    set_cell(2, 1, "lh");
    EXPECT_EQ(cell(tl, 2, 1), "HL");
}

// A stack that is no longer the one under its number is let go at the end of the draw; the next
// draw takes the stack the selected playback holds.
TEST_F(TimelineWindow, AStackNoLongerUnderItsNumberIsDroppedAfterTheDraw) {
    CueStack* s = make_stack({{{1, 255}}, {{1, 0}}});
    show_view(timeline_view_values);
    EXPECT_EQ(timeline_state.shown, s);
    cue_stack_table[stack_number] = nullptr;   // taken out of the table; the playback still holds it
    mark_window_dirty(tl);
    title(tl);
    EXPECT_EQ(timeline_state.shown, nullptr);
    cue_stack_table[stack_number] = s;
    title(tl);
    EXPECT_EQ(timeline_state.shown, s);
}

// Encoder 404 on the Time row hands the turned steps to every kind of step: a plain step takes
// them as seconds (a turn down is a "-" text and changes nothing), a remote step as its number, a
// timecode step as hundredths; the selected playback's engine copy takes the new times at once.
TEST_F(TimelineWindow, TheEncoderOnTheTimeRowRetimesEveryKindOfStep) {
    CueStack* s = make_stack({{{1, 255}}, {{1, 0}}, {{1, 9}}});
    s->steps[1].step_flags |= step_remote;
    s->steps[2].step_flags |= step_timecode;
    s->steps[2].trigger_time = 1000;
    show_view(timeline_view_values);
    drain_timeline_engine_commands();
    struct Case {
        uint32_t column;
        int steps;
        uint32_t wait, trigger;
    } cases[] = {{1, 3, seconds_to_ticks(3), 0}, {1, -2, seconds_to_ticks(3), 0}, {2, 4, 0, 4}, {3, 5, 0, 1005},
                 {3, -7, 0, 998}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column * 100 + c.steps);
        ConsoleWindow* w = console_window(tl);
        title(tl);
        w->cursor = w->columns + c.column;
        turn_encoder(tl, 404, c.steps);
        const CueStep& step = s->steps[c.column - 1];
        EXPECT_EQ(step.wait, c.wait);
        EXPECT_EQ(step.trigger_time, c.trigger);
        bool posted = false;
        for (const engine::EngineCommand& e : drain_timeline_engine_commands())
            posted |= e.type == engine::cmd_stack_update && (e.args[0] & 0xffff) == 0 && (e.args[0] >> 16) == 0;
        EXPECT_TRUE(posted) << "the selected playback's stack goes to the engine with its new times";
    }
}

TEST_F(TimelineWindow, SheetValuesTakePerCentForIntensityAndTheEncoderStopsAtTheEnds) {
    make_stack({{{1, 10}, {11, 10}}});
    show_view(timeline_view_sheet);
    struct Case {
        uint32_t column;
        const char* typed;
        uint8_t level;
    };
    for (const Case& c : {Case{1, "FL", 255}, Case{1, "50", 127}, Case{1, "200", 255}, Case{2, "200", 200},
                          Case{2, "-4", 0}}) {
        SCOPED_TRACE(c.typed);
        set_cell(0, c.column, c.typed);
        const uint32_t ch = c.column == 1 ? 1 : 11;
        const Cue* cue = cue_table[100];
        EXPECT_EQ(cue->entries[ch == 1 ? 0 : 1].level, c.level);
    }
    ConsoleWindow* w = console_window(tl);
    w->cursor = 2;
    title(tl);
    EXPECT_EQ(encoder_legend(404), "||000");
    turn_encoder(tl, 404, 3);
    EXPECT_EQ(cue_table[100]->entries[1].level, 3);
    turn_encoder(tl, 404, -10);
    EXPECT_EQ(cue_table[100]->entries[1].level, 0);
    w->cursor = 1;
    turn_encoder(tl, 404, 300);
    EXPECT_EQ(cue_table[100]->entries[0].level, 255);
}

TEST_F(TimelineWindow, ButtonsSwitchViewsAndTheLockByCueIdTakesTheFirstOfTwoSteps) {
    CueStack* s = make_stack({{{1, 255}}, {{1, 0}}, {{1, 0}}});
    s->steps[2].cue_id = 2.0f;   // two steps share id 2
    show_view(timeline_view_sheet);
    press_button(tl, 201);
    EXPECT_EQ(timeline_state.view, timeline_view_graph);
    EXPECT_EQ(button_label(201), "VIEW TIMELINE");
    press_button(tl, 202);
    EXPECT_EQ(timeline_state.view, timeline_view_values);
    press_button(tl, 200);
    press_button(tl, 203);
    EXPECT_EQ(timeline_state.view, timeline_view_sheet_raw);

    type_text("2");
    press_button(tl, 205);
    EXPECT_EQ(message(), "Locked window to chosen cue");
    EXPECT_TRUE(timeline_state.locked);
    EXPECT_EQ(timeline_state.first_step, 1);
    EXPECT_EQ(button_label(205), "UNLOCK WINDOW");
    type_text("9");
    press_button(tl, 205);
    EXPECT_EQ(message(), "Cue ID not found on current cue stack");

    // The locked stack goes: the next draw unlocks and follows the selected playback.
    playback_state.stack[0] = nullptr;
    cue_stack_table[stack_number] = nullptr;
    title(tl);
    EXPECT_FALSE(timeline_state.locked);
    EXPECT_EQ(button_label(205), "CHOOSE CUE");
    EXPECT_EQ(console_window(tl)->item_count, 0u);
    cue_stack_table[stack_number] = s;   // freed with the others
}

TEST_F(TimelineWindow, ScalesStayInTheirRangesByEncoderAndButton) {
    make_stack({{{1, 255}}, {{1, 0}}});
    show_view(timeline_view_graph);
    turn_encoder(tl, 400, -100);
    EXPECT_EQ(timeline_state.row_height, 4u);
    turn_encoder(tl, 400, 500);
    EXPECT_EQ(timeline_state.row_height, 60u);
    turn_encoder(tl, 403, -50);
    EXPECT_EQ(timeline_state.steps_per_screen, 1u);
    set_key_down(key_shift, 1);
    press_button(tl, 403);
    set_key_down(key_shift, 0);
    EXPECT_EQ(timeline_state.steps_per_screen, 1u);
    turn_encoder(tl, 403, 5000);
    EXPECT_EQ(timeline_state.steps_per_screen, 1023u);
    press_button(tl, 403);
    EXPECT_EQ(timeline_state.steps_per_screen, 1023u);

    // Horizontal scrolling locks the window on the stack; selecting another playback unlocks it.
    timeline_state.steps_per_screen = 1;
    turn_encoder(tl, 407, 1);
    EXPECT_EQ(timeline_state.first_step, 1);
    EXPECT_TRUE(timeline_state.locked);
    timeline_release_lock();
    EXPECT_FALSE(timeline_state.locked);
}

TEST_F(TimelineWindow, TheFilterEncoderButtonsStepThroughGroupsHeadsCategoriesAndChannels) {
    make_stack({{{10, 255}, {11, 1}, {12, 2}, {13, 3}}});
    show_view(timeline_view_sheet);
    EXPECT_EQ(console_window(tl)->columns, 4u);   // I, P and C rows of head 10
    press_button(tl, 400);
    EXPECT_EQ(timeline_state.channel_filter, filter_all_channels);
    EXPECT_EQ(encoder_legend(400), "Vert|Scale|All chans");
    title(tl);
    EXPECT_EQ(console_window(tl)->columns, 5u);
    EXPECT_STREQ(console_window(tl)->column_titles[1], "10 ");
    press_button(tl, 400);   // stays at All chans
    EXPECT_EQ(timeline_state.channel_filter, filter_all_channels);
    set_key_down(key_shift, 1);
    for (int k = 0; k < 4; ++k) press_button(tl, 400);
    set_key_down(key_shift, 0);
    EXPECT_EQ(timeline_state.channel_filter, filter_groups);
    title(tl);
    EXPECT_EQ(console_window(tl)->columns, 2u);   // one row for the head
    press_button(tl, 401);
    EXPECT_EQ(timeline_state.channel_filter, filter_intensity);
    EXPECT_EQ(encoder_legend(401), "Attrib|Mask|Int");
}

// The per-channel data covers every patched channel: a redraw of an unchanged timeline keeps it,
// a change of the cues on screen or of the patch rebuilds it.
// The per-channel data is made again on every draw: a cue or patch change shows at the next one.
TEST_F(TimelineWindow, ThePerChannelDataFollowsItsInputsAtEveryDraw) {
    make_stack({{{1, 255}}, {{2, 0}}});
    show_view(timeline_view_graph);
    for (int k = 0; k < 5; ++k) {
        mark_window_dirty(tl);
        title(tl);
    }
    EXPECT_EQ(console_window(tl)->rows, 4u + 2u);
    EXPECT_EQ(timeline_rows.row_of[2], 1);
    cue_table[101]->entries[0].channel = 3;
    title(tl);
    EXPECT_EQ(timeline_rows.row_of[2], -1);
    EXPECT_EQ(timeline_rows.row_of[3], 1);
    patch(20, 20, dimmer);
    cue_table[101]->entries[0].channel = 20;
    title(tl);
    EXPECT_EQ(timeline_rows.row_of[20], 1);
    EXPECT_EQ(console_window(tl)->rows, 4u + 2u);
}

// View 0 draws each value as a bar: from the level before to the new one over the fade's part of
// the step, and a line for other attributes; rows of every second head are shaded.
TEST_F(TimelineWindow, TheTimelineGraphFadesFromThePreviousLevelOverTheStepsFadeTime) {
    make_stack({{{1, 0}, {10, 0}, {11, 64}}, {{1, 255}, {11, 192}}});
    Cue* c = cue_table[101];
    c->int_in_delay = 25, c->int_in_fade = 50, c->pos_fade = 100;
    c->longest_total = 100;
    show_view(timeline_view_graph);
    ConsoleWindow* w = console_window(tl);
    ASSERT_EQ(w->columns, 3u);
    auto graph = [&](uint32_t row, uint32_t column) {
        WindowCell cell{};
        timeline_item_text(tl, row * w->columns + column, &cell);
        EXPECT_TRUE(cell.paint_flags & cell_timeline_bar) << row << "," << column;
        const auto* b = reinterpret_cast<const uint8_t*>(cell.text2);
        return std::vector<int>{b[1], b[2] & 0x3, b[4], b[5], b[6], b[7]};   // kind, fill/shade, levels, fade
    };
    // Head 1's intensity rises 0 -> 255: a ramp from a quarter to three quarters of the step.
    EXPECT_EQ(graph(4, 2), (std::vector<int>{2, 0, 0, 255, 63, 191}));
    // Head 10 (shaded): its position line from 64 to 192 over the whole step.
    EXPECT_EQ(graph(6, 2), (std::vector<int>{1, 2, 64, 192, 0, 255}));
    // The first step has no level before it: a position line starts filled at its own level.
    EXPECT_EQ(graph(6, 1), (std::vector<int>{1, 3, 64, 64, 0, 0}));
}

// The graph shows a value's range picture where its fade ends, a mixing head's colour as a dot,
// and with one row a head the pictures of the head's other channels as the row's markers.
TEST_F(TimelineWindow, TheGraphMarksRangePicturesAndMixColoursAtTheFadeEnd) {
    constexpr uint32_t red_wheel = 0x21000010;
    spot->ranges = new_attribute_ranges(1);
    spot->range_count = 1;
    spot->ranges[0].channel = 3;
    spot->ranges[0].low = 0, spot->ranges[0].high = 127;
    spot->ranges[0].value = int32_t(red_wheel);
    std::snprintf(spot->ranges[0].name, sizeof spot->ranges[0].name, "%s", "Red");
    spot->channels[3].first_range = 0;
    spot->channels[3].range_count = 1;
    Personality* led = make_type("led", {0, 16, 17, 18}, person_rgb_mixing);
    patch(20, 20, led);
    make_stack({{{10, 255}, {13, 50}, {20, 255}, {21, 255}, {22, 128}, {23, 0}}});
    Cue* c = cue_table[100];
    c->colour_fade = 50, c->longest_total = 100;
    struct Marker {
        uint32_t picture;
        int position, dot;
    };
    auto marker = [&](uint32_t row, int k, uint32_t* media = nullptr) {
        ConsoleWindow* w = console_window(tl);
        WindowCell cell{};
        timeline_item_text(tl, row * w->columns + 1, &cell);
        EXPECT_TRUE(cell.paint_flags & cell_timeline_bar) << row;
        const auto* b = reinterpret_cast<const uint8_t*>(cell.text2) + 8 + 8 * k;
        Marker m{};
        std::memcpy(&m.picture, b, 4);
        m.position = b[4], m.dot = b[6];
        if (media) *media = cell.media;
        return m;
    };
    show_view(timeline_view_graph);
    // Rows: head 10 I, C; head 20 I, C (its red).
    ASSERT_EQ(console_window(tl)->rows, 8u);
    EXPECT_EQ(marker(5, 0).picture, red_wheel);
    EXPECT_EQ(marker(5, 0).position, 127) << "the colour fade ends half way";
    EXPECT_EQ(marker(4, 0).picture, 0u) << "an intensity without ranges";
    uint32_t mix = 0;
    const Marker dot = marker(7, 0, &mix);
    EXPECT_EQ(dot.picture, 0u);
    EXPECT_EQ(dot.dot, 1);
    EXPECT_EQ(mix, 0xFF8000u) << "full red, half green, no blue";
    // The end level is printed only where no picture shows the value.
    const struct {
        uint32_t row;
        bool printed;
    } printed[] = {{5, false}, {4, true}, {7, true}};
    for (const auto& p : printed) {
        WindowCell cell{};
        timeline_item_text(tl, p.row * console_window(tl)->columns + 1, &cell);
        EXPECT_EQ((uint8_t(cell.text2[2]) & 4) != 0, p.printed) << p.row;
    }
    // One row a head: the wheel is the colour marker of the head's intensity row.
    timeline_state.channel_filter = filter_all_heads;
    title(tl);
    ASSERT_EQ(console_window(tl)->rows, 6u);
    EXPECT_EQ(marker(4, 1).picture, red_wheel);
    EXPECT_EQ(marker(4, 0).picture, 0u);
}

// The base task asks on every pass; only a new step or a moved position repaints the window.
TEST_F(TimelineWindow, TheProgressCheckMarksTheWindowOnlyWhenTheStepOrItsPositionMoved) {
    CueStack* s = make_stack({{{1, 255}}, {{1, 0}}});
    show_view(timeline_view_graph);
    ASSERT_TRUE(window_is_shown(tl));
    EXPECT_EQ(timeline_check_progress(), 0);   // drawn at step 0, not playing: nothing moved
    s->current_step = 1;
    EXPECT_EQ(timeline_check_progress(), 1);
    EXPECT_EQ(timeline_check_progress(), 0);
    cue_table[101]->longest_total = 100;       // a fade of 100 ticks, half way on the injected tick
    s->steps[1].runtime_flags |= 1;
    s->steps[1].start_tick = 1000;
    engine::engine_tick = 1050;
    playback_state.step_running[0] = 1;
    EXPECT_EQ(timeline_check_progress(), 1);
    EXPECT_EQ(timeline_state.progress, 127);
    EXPECT_EQ(timeline_check_progress(), 0);
    playback_state.step_running[0] = 0;

    // Held: a fading step stands at its stored time; a step that does not fade stands at its end
    // once it has a stored time, unless it is a timecode first step.
    s->steps[1].trigger_time = 25;
    EXPECT_EQ(timeline_step_progress(), 63);
    s->steps[1].runtime_flags = 0;
    playback_state.active[0] = 1;
    EXPECT_EQ(timeline_step_progress(), 255);
    s->current_step = 0;
    s->steps[0].trigger_time = 25;
    s->steps[0].step_flags |= step_timecode;
    EXPECT_EQ(timeline_step_progress(), 0);
    s->steps[0].step_flags &= ~step_timecode;
    EXPECT_EQ(timeline_step_progress(), 255);
    playback_state.active[0] = 0;
}

// View 0 rows are never taller than 30, whatever the vertical scale says.
TEST_F(TimelineWindow, TimelineRowsAreAtMostThirtyHigh) {
    make_stack({{{1, 255}, {2, 255}, {3, 255}, {10, 255}}});
    timeline_state.row_height = 60;
    show_view(timeline_view_graph);
    EXPECT_LE(console_window(tl)->row_height, 30);
}

TEST_F(TimelineWindow, TheSheetFollowsThePlaybacksStepUnlessLocked) {
    // Sixty steps, more than the window shows.
    std::vector<std::vector<std::pair<uint32_t, uint8_t>>> steps;
    for (int i = 0; i < 60; ++i) steps.push_back({{1, uint8_t(i)}});
    CueStack* s = make_stack(steps);
    show_view(timeline_view_sheet);
    ConsoleWindow* w = console_window(tl);
    ASSERT_GT(w->visible_rows, 0);
    ASSERT_LT(w->visible_rows, 60);
    s->current_step = 50;
    timeline_follow_step(tl, 0);
    EXPECT_EQ(w->first_item, uint32_t(60 - w->visible_rows) * w->columns);   // the last row at the bottom
    title(tl);
    EXPECT_EQ(cell(tl, 50, 0), "51.00");
    press_button(tl, 205);   // locked: the window stays
    s->current_step = 0;
    timeline_follow_step(tl, 0);
    EXPECT_NE(w->first_item, 0u);
}

TEST_F(TimelineWindow, AnOffscreenGrabShowsTheTitleAndTheFirstRow) {
    set_colour_scheme(5);   // the light colours with plain faces
    make_stack({{{1, 255}}, {{1, 0}}});
    show_view(timeline_view_sheet);
    const QImage image = grab(tl);
    ASSERT_FALSE(image.isNull());
    // "TIME LINE" at the caption's left; the caption is bare further right.
    EXPECT_GT(count_whitish(image, QRect(4, 3, 80, 16)), 20);
    EXPECT_EQ(count_whitish(image, QRect(300, 3, 150, 16)), 0);
    // Glyph pixels: those that differ from the cell's own face at its corner.
    auto glyphs = [&](const QRect& cell) {
        const QRect inner = cell.adjusted(3, 3, -3, -3);
        return inner.width() * inner.height() - count_near(image, inner, rgb(image, cell.left() + 2, cell.top() + 2));
    };
    const QRect id = cell_rect(tl, 0, 0), value = cell_rect(tl, 0, 1), second = cell_rect(tl, 1, 1);
    EXPECT_EQ(id.top(), 22 + 20);
    EXPECT_GT(glyphs(id), 5);       // "1.00"
    EXPECT_GT(glyphs(value), 3);    // "FL"
    EXPECT_GT(glyphs(second), 3);   // "0" 
}

}  // namespace

// A clock step's Time cell shows the time of day the clock trigger fires at, as typed.
TEST_F(TimelineWindow, AClockStepShowsTheTimeOfDayItWasGiven) {
    CueStack* s = make_stack({{{1, 255}}, {{1, 0}}});
    s->steps[1].step_flags |= step_trigger_b;
    show_view(timeline_view_values);
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case& c : {Case{"12/30/05", "SC:12/30/05"}, Case{"*/15/00", "SC:*/15/00"}, Case{"S+0/10/00", "SC:S+00/10/00"}}) {
        SCOPED_TRACE(c.typed);
        set_cell(1, 2, c.typed);
        EXPECT_EQ(cell(tl, 1, 2), c.shown);
    }
    EXPECT_EQ(s->steps[1].trigger_time & 0xffffff, 10u * 6000);
}

// The playback position runs down the whole column of the current step in view 0: through the
// step's time bar and every head row, also the rows without a value in the step; other columns
// carry none.
TEST_F(TimelineWindow, ThePlaybackPositionRunsDownTheWholeColumnOfTheCurrentStep) {
    CueStack* s = make_stack({{{1, 255}, {2, 255}, {3, 255}}, {{2, 0}}});
    s->current_step = 1;
    show_view(timeline_view_graph);
    post_window_message(tl, message_command, command_soft_button, 204);   // tracking off
    deliver();
    title(tl);
    ConsoleWindow* w = console_window(tl);
    ASSERT_EQ(w->rows, 7u);   // four header rows, heads 1 to 3
    auto position = [&](uint32_t row, uint32_t column) {
        WindowCell cell{};
        timeline_item_text(tl, row * w->columns + column, &cell);
        return (cell.paint_flags & cell_timeline_bar) && (uint8_t(cell.text2[2]) & 8);
    };
    for (uint32_t row = 3; row < 7; ++row) {
        EXPECT_TRUE(position(row, 2)) << "current step, row " << row;
        EXPECT_FALSE(position(row, 1)) << "earlier step, row " << row;
    }
}
