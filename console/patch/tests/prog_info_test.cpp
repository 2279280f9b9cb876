// The PROG and PROG INFO windows over a real programmer: the levels and times they show, SET
// with typed values and times, and ADD FX from a wave file chosen in the show's fx folder.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>

#include <string>
#include <vector>

#include "core/engine/fx_layout.h"
#include "core/engine/engine_clock.h"
#include "core/files/fx_records.h"
#include "core/show/attribute_ranges.h"
#include "core/input/command_keys.h"
#include "core/input/core_startup.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/gel_table.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/attribute_columns.h"
#include "core/show/cue_table.h"
#include "core/show/selection_order.h"
#include "core/programmer/fx_apply.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/programmer.h"
#include "core/programmer/park.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/services/data_paths.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "console/patch/prog_info.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_types.h"

namespace {

// Both ids are registered with the same init function, so the tests can open either window, or
// both together, and see what the two share and what each keeps for itself.
constexpr int pw = prog_window_id, pi = prog_info_window_id;
// This is a channel number, not a head number. The spot's attributes take consecutive channels
// from here, so the tests reach the gobo as spot + 1 and red as spot + 2.
constexpr uint32_t spot = 1;   // intensity, gobo, red on 1-3
constexpr uint32_t gobo_attribute = 8, red_attribute = 16;

// Turns an attribute number into a column of the levels view by searching the 64 display positions
// and adding the head columns that stand before them. An attribute without a position fails the
// test and gives 0, so the caller runs on but reads a head column.
uint32_t column_of(uint32_t attribute) {
    for (uint32_t n = 0; n < 64; ++n)
        if (map_attribute_column(n) == attribute) return prog_head_columns + n;
    ADD_FAILURE() << "attribute " << attribute << " has no column";
    return 0;
}

// Each entry is the folder, a space and the filter, in the order the chooser was asked for. The
// list is at file scope so that the hooks can reach it without capturing anything, and SetUp has
// to empty it because it outlives a single test.
std::vector<std::string> chooser_folders;
// The wave each chooser was told to show as the current one ("" none).
std::vector<std::string> chooser_current;

// Gives each test an allocated programmer, one spot head and both programmer windows registered
// but not opened. Tests put their values in first and then open a window. The global state touched
// here is put back in TearDown.
class ProgInfo : public WindowHarness {
protected:
    // The harness comes up first, since the later steps build on it. A failed allocation ends the
    // set-up at the assertion, and the test body is then not run.
    void SetUp() override {
        WindowHarness::SetUp();
        ASSERT_TRUE(allocate_programmer());
        // The list gives the attribute of each channel in turn: 0 (intensity), 8 (gobo) and 16
        // (red). Patched from channel 1 as head number 1, they land on channels 1, 2 and 3.
        Personality* p = make_type("Spot", {0, int(gobo_attribute), int(red_attribute)});
        patch(spot, 1, p);
        register_window_type(pw, &prog_info_init);
        register_window_type(pi, &prog_info_init);
        chooser_folders.clear();
        chooser_current.clear();
        // A null wave is recorded as an empty string, so a test can tell "opened on no current
        // wave" from "not called", which leaves no entry.
        window_hooks().set_file_chooser_current = [](const FxWave* w) { chooser_current.push_back(w ? w->name : ""); };
        // Records the request without showing a chooser. The tests then supply the chosen file
        // themselves through answer(), which is how the flow behind ADD FX and CHANGE FX goes on.
        window_hooks().open_file_chooser = [](int, const char* folder, const char* filter, int) {
            chooser_folders.push_back(std::string(folder) + " " + filter);
            return 1;
        };
    }
    // Undoes the set-up and also what single tests leave in global tables. The engine queue is
    // drained once before the programmer is freed and again after the tables are cleared, so that
    // commands posted in between do not reach the next test.
    void TearDown() override {
        window_hooks().set_file_chooser_current = nullptr;
        drain_engine();
        free_programmer();
        clear_fx_tables();
        clear_palette_tables();
        reset_window_hooks();
        drain_engine();
        set_show_folder_setting(QString());
        // The tick is a global which the tap-to-time test moves by hand, so it goes back to 0
        // here.
        engine::engine_tick = 0;
        WindowHarness::TearDown();
    }
    // What the programmer posted, with the blocks it handed over freed.
    struct EngineQueue : ProgrammerTest {
        using ProgrammerTest::take_commands;
        // Googletest declares TestBody pure virtual. The empty override completes the class, which
        // serves for access to the queue and holds no test of its own.
        void TestBody() override {}
    };
    // The using declaration in EngineQueue makes the fixture's take_commands callable from here.
    // It is called as a static function, so no ProgrammerTest object is built.
    static void drain_engine() { EngineQueue::take_commands(); }
};

TEST_F(ProgInfo, LevelsShowPercentValueOrRangeNameAndAdvShowsTheRawValue) {
    // The gobo's values 0-9 are the range "Open".
    Personality* p = at(spot).personality;
    // A type holds one table of ranges, and its channels point into it. This table has the single
    // entry 0 to 9, with both ends included.
    p->ranges = new_attribute_ranges(1);
    p->range_count = 1;
    p->ranges[0].low = 0, p->ranges[0].high = 9;
    std::snprintf(p->ranges[0].name, sizeof p->ranges[0].name, "%s", "Open");
    // Channel index 1 of the type is the gobo. Its slice of the range table starts at entry 0 and
    // is one entry long. Red gets no slice, which is why the same value 7 shows as "Open" on the
    // gobo and as "007" on red.
    p->channels[1].first_range = 0;
    p->channels[1].range_count = 1;
    // 127 of 255 is 49.8 per cent, which the cell shows rounded as 50%.
    set_channel_programmer_value(spot, 127, nullptr);
    set_channel_programmer_value(spot + 1, 7, nullptr);
    set_channel_programmer_value(spot + 2, 7, nullptr);
    open_window(pi);
    EXPECT_EQ(title(pi), "PROG INFO (No heads selected)");
    EXPECT_STREQ(console_window(pi)->type_name, "PROG INFO");
    ASSERT_EQ(console_window(pi)->rows, 1u) << "one row for the head";
    EXPECT_EQ(cell(pi, 0, 1), "Spot");
    EXPECT_EQ(cell(pi, 0, column_of(0)), "50%");
    EXPECT_EQ(cell(pi, 0, column_of(gobo_attribute)), "Open") << "the range's name";
    EXPECT_EQ(cell(pi, 0, column_of(red_attribute)), "007");
    EXPECT_EQ(cell_state(pi, 0, column_of(0)), 1) << "a value in the programmer";

    // Raising the intensity to full before ADV shows that ADV changes the gobo's text but leaves
    // intensity in per cent: 255 still reads as 100% and not as 255.
    set_channel_programmer_value(spot, 255, nullptr);
    press_button(pi, 204);   // ADV
    EXPECT_EQ(cell(pi, 0, column_of(gobo_attribute)), "007") << "ADV shows the raw value";
    EXPECT_EQ(cell(pi, 0, column_of(0)), "100%");
    press_button(pi, 203);
    EXPECT_EQ(cell(pi, 0, column_of(gobo_attribute)), "Open");
}

// A level taken from a palette shows the palette's name, or its letter and own number without one.
TEST_F(ProgInfo, ALevelFromAPaletteShowsItsNameOrItsLetterAndNumber) {
    Palette* named = new_palette(1);
    // A palette id holds the kind in its top four bits and the number below them. Kind 3 is
    // colour, so this is 0x3003, and the unnamed palette below is 0x3004.
    named->id = uint16_t(3 << 12 | 3);
    std::snprintf(named->name, sizeof named->name, "%s", "Deep Red");
    *palette_slot(named->id) = named;
    Palette* unnamed = new_palette(1);
    unnamed->id = uint16_t(3 << 12 | 4);
    *palette_slot(unnamed->id) = unnamed;
    struct Case {
        uint16_t number;   // of a colour palette
        const char* shown;
    };
    // Number 7 has no palette behind it, so its text must come from the reference alone: the
    // letter of the kind and three digits. A lookup that relied on the palette being there would
    // fail on this case.
    const Case cases[] = {{3, "Deep Red"}, {4, "C004"}, {7, "C007"}};   // 7 does not exist
    // The plain value puts the head into the programmer and so gives it a row. The loop then
    // checks that the palette reference decides the cell's text and that 99 does not show.
    set_channel_programmer_value(spot + 2, 99, nullptr);
    open_window(pi);
    for (const Case& k : cases) {
        // The top bit marks the level as coming from a palette, with the palette's id in the bits
        // below. For number 3 this gives 0x8000 | 0x3000 | 3 = 0xB003. It is written straight into
        // the slot, so no palette has to be applied to the head.
        slot_of(spot + 2)->programmer_half = uint16_t(0x8000 | 3 << 12 | k.number);
        // The returned title is not used. The call stands between the change and the read to bring
        // the window up to date, as it does in many tests below.
        title(pi);
        EXPECT_EQ(cell(pi, 0, column_of(red_attribute)), k.shown) << k.number;
    }
}

// A Generic Dimmer's type cell names its gel, with the gel's own colour as swatch.
TEST_F(ProgInfo, AGenericDimmersTypeCellShowsItsGelInTheGelsColour) {
    // The type is renamed in place to manufacturer "Generic" and short name "Dimmer", the pair by
    // which it counts as a Generic Dimmer. Its channels stay those of the spot.
    Personality* p = slot_of(spot)->personality;
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", "Generic");
    std::snprintf(p->short_name, sizeof p->short_name, "%s", "Dimmer");
    define_gel(2080, "Primary Red", 0xFF0030);
    slot_of(spot)->gel = 2080;
    set_channel_programmer_value(spot, 127, nullptr);
    open_window(pi);
    // The record starts zeroed, so a field that the window leaves alone reads as 0 and cannot pass
    // by chance.
    WindowCell c{};
    // Cells are numbered row by row, as row * columns + column. Item 1 is therefore row 0, column
    // 1, the type cell of the first head.
    prog_info_item_text(pi, 1, &c);
    EXPECT_STREQ(c.text2, "Primary Red");
    EXPECT_EQ(c.media, 0xFF0030u);
    // The gel's colour dot, and the cell keeps to its own row.
    EXPECT_TRUE(c.cell_flags & cell_colour_dot);
    EXPECT_EQ(c.paint_flags & cell_span_mask, 0);
    // The slot's gel number goes back to 0 before the gel table is reset, so that it does not name
    // an entry which is no longer there.
    slot_of(spot)->gel = 0;
    reset_gel_table();
}

// A virtual dimmer in the programmer shows on its LED head's row, not on a row of its own.
TEST_F(ProgInfo, AVirtualDimmerShowsOnItsHeadsRowOnly) {
    // The LED type has red, green and blue but no intensity channel. The dimmer patched next under
    // the same head number, 13, supplies the intensity that it lacks.
    Personality* led = make_type("LED", {16, 17, 18}, person_rgb_mixing);
    patch(101, 13, led);
    patch(50, 13, generic_dimmer());
    // The two entries are tied together by head number, so the indexes are rebuilt after both are
    // patched. The assertion below makes sure the dimmer really became a virtual one, as otherwise
    // the row count would prove nothing.
    rebuild_patch_indexes();
    ASSERT_TRUE(slot_of(50)->selection_flags & SEL_VDIM_ENTRY);
    // The value is put on the dimmer's channel 50, yet the row must belong to channel 101. That
    // shows the entry being traded for its LED head rather than just hidden.
    set_channel_programmer_value(50, 200, nullptr);
    open_window(pi);
    title(pi);
    ASSERT_EQ(console_window(pi)->rows, 1u);
    EXPECT_EQ(prog_info_state_of(pi).heads[0]->channel, 101u);
}

// The head's name cell carries its "Col tags" colour as a corner mark.
TEST_F(ProgInfo, TheHeadNameCellCarriesItsTagColour) {
    constexpr uint32_t col_tags = 158, parked_tags = 5;
    set_channel_programmer_value(spot, 127, nullptr);
    open_window(pi);
    ASSERT_EQ(console_window(pi)->rows, 1u);
    // The head is marked as parked in both rounds. With setting 0 it must still carry no mark, so
    // it is the setup option and not the park flag alone that brings the colour.
    for (const uint32_t setting : {0u, parked_tags}) {
        set_setup_value(col_tags, setting);
        at(spot).selection_flags |= prog_parked;
        WindowCell c{};
        prog_info_item_text(pi, 0, &c);
        EXPECT_EQ(c.paint_flags & 0x8000, setting ? 0x8000 : 0) << setting;
        EXPECT_EQ(c.media, setting ? 0xFF0000u : 0u) << setting;
    }
    // The flag and the setup value are both put back, because the setup value is not part of the
    // patch made for this test.
    at(spot).selection_flags &= ~prog_parked;
    set_setup_value(col_tags, 0);
}

// Both windows run the same code, so each must keep its view in a state record of its own.
// Switching PROG to its FX view must leave PROG INFO on the levels.
TEST_F(ProgInfo, TheTwoWindowsHaveTheirOwnTitleAndView) {
    set_channel_programmer_value(spot, 10, nullptr);
    open_window(pw);
    open_window(pi);
    EXPECT_EQ(title(pw), "PROG (No heads selected)");
    EXPECT_STREQ(console_window(pw)->type_name, "PROG");
    press_button(pw, 202);
    EXPECT_EQ(prog_info_state_of(pw).view, prog_view_fx);
    EXPECT_EQ(prog_info_state_of(pi).view, prog_view_levels);
    title(pw);
    // The programmer holds a level but no FX, so the FX view explains its empty table. Once the
    // entries and channels are cleared, the message for a wholly empty programmer takes its place.
    EXPECT_STREQ(console_window(pw)->message, "No FX in programmer - levels only");
    clear_programmer_entries();
    reset_programmer_channels();
    title(pi);
    EXPECT_STREQ(console_window(pi)->message, "Programmer is empty.");
}

// UPDATE's choice puts the shown programmer windows on the per-head times; a closed one keeps its view.
TEST_F(ProgInfo, TheUpdateChoiceShowsTheAdvancedTimesOfTheShownWindows) {
    set_channel_programmer_value(spot, 10, nullptr);
    open_window(pi);
    ASSERT_EQ(prog_info_state_of(pi).view, prog_view_levels);
    // This is a precondition: PROG was registered but not opened, so its view should stay as it
    // was. The view is read before the call instead of being assumed, so its start value does not
    // matter here.
    ASSERT_FALSE(window_item_check(pw));
    const uint16_t closed_view = prog_info_state_of(pw).view;
    set_prog_info_update_view();
    EXPECT_EQ(prog_info_state_of(pi).view, prog_view_advanced_times);
    // The view is held in the window's state record and also in the low byte of the console
    // window's view field. Both have to change together.
    EXPECT_EQ(console_window(pi)->view & 0xff, prog_view_advanced_times);
    EXPECT_EQ(prog_info_state_of(pw).view, closed_view) << "PROG is not shown";
}

TEST_F(ProgInfo, SetOnALevelTakesPerCentForIntensityAndPlainValuesElsewhere) {
    // Intensity is typed in per cent: 50 gives 127.5, which is cut to 127, and 150 is held at 255.
    // Red takes the number as it is, so 12 stays 12 and 300 is held at 255.
    struct Case {
        uint32_t attribute;
        const char* typed;
        int level;
    } cases[] = {{0, "100", 255}, {0, "50", 127}, {0, "150", 255}, {red_attribute, "300", 255}, {red_attribute, "12", 12}};
    set_channel_programmer_value(spot, 1, nullptr);
    set_channel_programmer_value(spot + 2, 1, nullptr);
    open_window(pi);
    for (const Case& c : cases) {
        set_cell_text(pi, 0, column_of(c.attribute), c.typed);
        // Picks the channel behind the column: attribute 0 is the spot's first channel, and the
        // other attribute used here, red, is two channels on.
        EXPECT_EQ(at(spot + (c.attribute ? 2 : 0)).value, c.level) << c.typed;
    }
}

TEST_F(ProgInfo, TypedTimesOnAnAdvancedTimeCellTruncateToTicks) {
    set_channel_programmer_value(spot, 100, nullptr);
    open_window(pi);
    // The order of the presses matters: ADV first and then the times button leads to the advanced
    // times. Without ADV, the same times button opens the simple times view.
    press_button(pi, 204);
    press_button(pi, 201);
    ASSERT_EQ(prog_info_state_of(pi).view, prog_view_advanced_times);
    // The typed form is delay/fade in seconds, at 33 ticks a second. "2/3" becomes 2 * 33 = 66
    // ticks of delay in second_fade_time and 3 * 33 = 99 ticks of fade in fade_time.
    set_cell_text(pi, 0, column_of(0), "2/3");
    EXPECT_EQ(at(spot).second_fade_time, 66) << "2 s delay";
    EXPECT_EQ(at(spot).fade_time, 99) << "3 s fade, truncated as every typed time";
    EXPECT_TRUE(at(spot).selection_flags & prog_own_times);
    EXPECT_EQ(cell_state(pi, 0, column_of(0)), 1) << "own times";
    // Empty text takes the channel's own times away: the flag goes, and the fade returns to 0
    // instead of keeping the old 99.
    set_cell_text(pi, 0, column_of(0), "");
    EXPECT_FALSE(at(spot).selection_flags & prog_own_times);
    EXPECT_EQ(at(spot).fade_time, 0);
}

TEST_F(ProgInfo, InTheAdvancedTimesTheCursorCellsFadeIsOn404AndItsDelayOn405) {
    set_channel_programmer_value(spot, 100, nullptr);
    open_window(pi);
    press_button(pi, 204);
    press_button(pi, 201);
    ASSERT_EQ(prog_info_state_of(pi).view, prog_view_advanced_times);
    set_cell_text(pi, 0, column_of(0), "2/3");
    ConsoleWindow* w = console_window(pi);
    // The encoders act on the cursor's cell, so the cursor has to be on the head's intensity
    // before the legends are read. In row 0 the cell number equals the column number.
    w->cursor = column_of(0);
    title(pi);
    // The legends turn ticks back into seconds, 99 into 3.00 and 66 into 2.00. Encoder 405 serves
    // the segments in the FX view, so its text must follow the view and not just the encoder's
    // number.
    const std::string fade = encoder_legend(404), delay = encoder_legend(405);
    EXPECT_NE(fade.find("fade|3.00"), std::string::npos) << fade;
    EXPECT_NE(delay.find("delay|2.00"), std::string::npos) << delay;
    EXPECT_EQ(delay.find("Segments"), std::string::npos) << "not the FX segments";
}

TEST_F(ProgInfo, SimpleTimesSetTheGeneralTimesAndFxInHasNoDelay) {
    set_channel_programmer_value(spot, 100, nullptr);
    open_window(pi);
    // ADV is off here, so the times button shows the simple view, whose upper rows edit the
    // programmer's general times rather than those of a head.
    press_button(pi, 201);
    ASSERT_EQ(prog_info_state_of(pi).view, prog_view_simple_times);
    title(pi);
    EXPECT_EQ(console_window(pi)->rows, 72u) << "no head selected: every attribute in display order";
    EXPECT_EQ(cell(pi, 9, 1), "All");
    // Row 1, column 2 is the general intensity fade in. The typed 3 seconds are stored as 99 ticks
    // in programmer_cue and read back as 3.00s.
    set_cell_text(pi, 1, 2, "3");
    EXPECT_EQ(programmer_cue->int_in_fade, 99);
    EXPECT_EQ(cell(pi, 1, 2), "3.00s");
    // This cell would be the FX delay in, a time that does not exist. The typed 5 is dropped and
    // the stored delay stays 0.
    set_cell_text(pi, 6, 1, "5");
    EXPECT_EQ(programmer_cue->fx_in_delay, 0);
    EXPECT_EQ(cell(pi, 10, 1), "None");
}

// The simple times view sums the programmer's own times up; the other views leave the summary clear.
TEST_F(ProgInfo, TheSimpleTimesViewKeepsATimeSummaryOfTheOwnTimes) {
    set_channel_programmer_value(spot, 100, nullptr);
    // The times are written directly into the channel as 99 and 33 ticks, 3 s and 1 s. The flag
    // set with them marks them as the channel's own, which is what the summary gathers.
    at(spot).fade_time = 99;
    at(spot).second_fade_time = 33;
    at(spot).selection_flags |= prog_own_times;
    open_window(pi);
    press_button(pi, 201);
    title(pi);
    // With a single timed channel, the largest fade and the smallest delay are simply that
    // channel's values. The reference stays bound to the window's state, while the check after the
    // view change fetches the state anew.
    const CueTimeSummary& sum = prog_info_state_of(pi).summary;
    EXPECT_EQ(sum.group_mask, 0x63u);
    EXPECT_EQ(sum.groups[1].largest_fade, 99);
    EXPECT_EQ(sum.attributes[0].smallest_delay, 33);
    EXPECT_TRUE(prog_summary_has_attribute(1));
    EXPECT_EQ(cell(pi, 10, 2), "3.00s");
    press_button(pi, 200);
    title(pi);
    EXPECT_EQ(prog_info_state_of(pi).summary.group_mask, 0u) << "cleared outside the times view";
}

TEST_F(ProgInfo, TheIntTypeCellStepsTheFadeTypeAfterGivingTheChannelsTheGeneralTimes) {
    set_channel_programmer_value(spot, 100, nullptr);
    // The general times are set to a 1 s delay and a 3 s fade while the channel has no times of
    // its own. The first step of the type has to copy them over, or the channel would gain a fade
    // type with zero times.
    programmer_cue->int_in_delay = 33;   // 1 s
    programmer_cue->int_in_fade = 99;    // 3 s
    open_window(pi);
    press_button(pi, 201);
    // Row 10 is the intensity row and column 3 its fade type. The first SET may only open the
    // menu, so the channel must still be without own times afterwards.
    set_cell_text(pi, 10, 3, "");
    EXPECT_STREQ(select_dialog_state.prompt, "Set fade type") << "SET with nothing typed first offers the menu";
    EXPECT_FALSE(at(spot).selection_flags & prog_own_times);
    // SET again with nothing typed steps the type.
    const uint32_t expected[] = {0x10000, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000, 0};
    // The type is a field within selection_flags which goes up by 0x10000 at each step. After
    // 0x60000 it wraps to 0, so seven calls go once round.
    for (uint32_t type : expected) {
        type_text("");
        // The window's setItem callback is called directly with the cell number, row * columns +
        // column. The empty text is supplied anew before each call.
        console_window(pi)->callbacks.setItem(pi, 10 * console_window(pi)->columns + 3);
        EXPECT_EQ(at(spot).selection_flags & prog_fade_type_mask, type);
    }
    // The type is back at 0 after the full round, yet the own times stay. Stepping past the last
    // type does not take the copied times away.
    EXPECT_TRUE(at(spot).selection_flags & prog_own_times);
    EXPECT_EQ(at(spot).fade_time, 99) << "3 whole seconds";
    EXPECT_EQ(at(spot).second_fade_time, 33) << "1 whole second";
    EXPECT_EQ(cell(pi, 10, 2), "3.00s");
}

TEST_F(ProgInfo, HeadRowsFollowTheSelectionOrderOrWithAutoRowOrderingTheSortedOrder) {
    // A second head of the same type, with head number 2 on channel 20. Column 2 of the levels
    // view shows the head number, which the checks below use to tell the rows apart.
    patch(20, 2, at(spot).personality);
    set_channel_programmer_value(spot, 10, nullptr);
    set_channel_programmer_value(20, 20, nullptr);
    // Head 2 is selected before head 1, so the selection order is the reverse of the sorted order
    // and the two ways of ordering the rows cannot be confused.
    select_head(20);
    select_head(spot);
    rebuild_channel_order(false);
    open_window(pi);
    title(pi);
    EXPECT_EQ(cell(pi, 0, 2), "2") << "the head selected first comes first";
    EXPECT_EQ(cell(pi, 1, 2), "1");
    set_setup_value(44, 1);   // "Auto row ordering"
    title(pi);
    EXPECT_EQ(cell(pi, 0, 2), "1");
    EXPECT_EQ(cell(pi, 1, 2), "2");
    set_setup_value(44, 0);
}

TEST_F(ProgInfo, RecordOnTheWindowIsRefusedWithItsMessage) {
    set_channel_programmer_value(spot, 10, nullptr);
    open_window(pi);
    // The record command is applied to a filled cell, so the refusal comes from the window and not
    // from a lack of something to record. The empty cue table then shows that no cue 1 was made.
    apply_mode(pi, mode_record, column_of(0));
    EXPECT_EQ(message(), "Recording to Prog window not supported");
    EXPECT_EQ(cue_table[1], nullptr);
}

TEST_F(ProgInfo, RecOptionsOpenedByItsButtonCloseAgainWhenTheCommandEnds) {
    open_window(pi);
    // In this view button 208 opens the record options. The same button reorders the FX when the
    // FX view is shown, as the tests further down use it.
    press_button(pi, 208);
    EXPECT_EQ(command_state.record_options_on_request, 1);
    clear_command_mode(0);
    EXPECT_EQ(command_state.record_options_on_request, 0);
}

// An FX of a one-attribute wave on the spot's red, straight into the programmer.
class ProgInfoFxEdits : public ProgInfo {
protected:
    // Borrowed from the programmer's list, which owns it. It may be used only while this FX stays
    // in the list, so the test that removes the FX goes back to programmer_cue afterwards.
    FxInstance* fx = nullptr;
    // The head has to be selected before the add, because the FX goes on the selected heads. Only
    // then is the window opened and switched to its FX view, so each test starts with the FX on
    // show.
    void SetUp() override {
        ProgInfo::SetUp();
        FxWave* w = create_fx_wave("Circle", 1, 1, 4);
        ASSERT_NE(w, nullptr);
        w->attributes[0] = red_attribute;
        select_head(spot);
        ASSERT_EQ(add_programmer_fx(w, 0, nullptr, 0, false, 0, 0), 1);
        fx = programmer_cue->fx_list;
        open_window(pi);
        press_button(pi, 202);
        title(pi);
    }
    // Stands for typing a value, choosing SET and pressing a button. The text must be in place and
    // the mode set before the press, and the mode is put back so that later presses act as plain
    // ones.
    void typed_button(int button, const char* text) {
        type_text(text);
        command_mode = mode_set;
        press_button(pi, button);
        command_mode = 0;
    }
};

TEST_F(ProgInfoFxEdits, TypedPartsAndTurnedSpeedsAndSizesStayWithinTheirRanges) {
    ASSERT_EQ(console_window(pi)->rows, 4u);
    // Seven bits from bit 9 of options hold the number of parts less one. A typed 5 is stored as
    // 4, 0 counts as one part, and 200 is held at 128 parts, the highest the field can take,
    // stored as 127.
    struct Case {
        const char* typed;
        int parts_less_one;
    } parts[] = {{"1", 0}, {"0", 0}, {"5", 4}, {"200", 127}};
    for (const Case& c : parts) {
        typed_button(401, c.typed);
        EXPECT_EQ((fx->options >> 9) & 0x7f, c.parts_less_one) << c.typed;
    }
    fx->period_ms = 100;
    turn_encoder(pi, 407, 5);
    EXPECT_EQ(fx->period_ms, 95u) << "a turn shortens the speed by a millisecond a step";
    // Five steps from 12 would give 7, so this reaches the lower limit, where the turn from 100 to
    // 95 does not. The press that follows starts from the held value and doubles 10 to 20.
    fx->period_ms = 12;
    turn_encoder(pi, 407, 5);
    EXPECT_EQ(fx->period_ms, 10u) << "never below 10 ms";
    press_button(pi, 407);
    EXPECT_EQ(fx->period_ms, 20u) << "the button doubles it";
    // A size of 256 is 100 per cent. Twenty steps from 250 would give 270, so the turn must stop
    // at the limit rather than pass over it.
    fx->size = 250;
    turn_encoder(pi, 403, 20);
    EXPECT_EQ(fx->size, 256) << "without SHIFT the size stops at 100 %";
}

TEST_F(ProgInfoFxEdits, SetOnTheParametersRowAndRemoveOnTheNameRow) {
    // The speed is typed in seconds and stored as a period in milliseconds, so 2 becomes 2000.
    set_cell_text(pi, 3, 2, "2");   // Speed, without ADV column 2
    EXPECT_EQ(fx->period_ms, 2000u);
    // Xfade is stored in tenths of a per cent. 150 would be 1500 and is held at 1000, which the
    // cell shows as 100%.
    set_cell_text(pi, 3, 3, "150");   // Xfade in per cent
    EXPECT_EQ(fx->xfade, 1000) << "at most 100 %";
    EXPECT_EQ(cell(pi, 3, 3), "100%");
    title(pi);
    // Column 0 of row 2 is the FX's name cell. Setting the cursor by hand does not tell the
    // window, so the message is posted and delivered for the soft buttons to follow, which gives
    // 211 its REMOVE FX label.
    console_window(pi)->cursor = 2 * console_window(pi)->columns;
    post_window_message(pi, message_command, command_cursor_moved, 0);
    deliver();
    EXPECT_EQ(button_label(211), "REMOVE FX");
    apply_mode(pi, mode_remove, 2 * console_window(pi)->columns);
    // The checks now go through programmer_cue, since the fixture's fx pointer names an FX that
    // has been taken out of the list.
    EXPECT_EQ(programmer_cue->fx_count, 0);
    title(pi);
    EXPECT_STREQ(console_window(pi)->message, "Programmer is empty.") << "the FX was all it held";
}

TEST_F(ProgInfoFxEdits, FxColumnsOfferTheirMenus) {
    struct Case {
        uint32_t column;   // without ADV
        const char* prompt;
        int count;
    } cases[] = {{5, "Set Speed options", 3}, {6, "Set zero size", 2}, {7, "Set direction", 15},
                 {11, "Set FX add mode", 4}, {15, "Set FX delay type", 3}, {2, "Set value", 0}};
    for (const Case& c : cases) {
        // Row 3 is the parameters row. The prompt is asked for at the cursor, so each case moves
        // the cursor first and then calls editPrompt.
        console_window(pi)->cursor = 3 * console_window(pi)->columns + c.column;
        int kind = 0, count = 0, choice = -1, value = 0;
        char prompt[200] = "", text[200] = "";
        const SelectChoice* list = nullptr;
        ASSERT_EQ(console_window(pi)->callbacks.editPrompt(pi, &kind, prompt, &list, &count, &choice, &value, text), 1);
        EXPECT_STREQ(prompt, c.prompt) << c.column;
        // The callback reports kind 2 when it offers a list and kind 1 for a value to be typed.
        // The count says something only for a list, so the plain value case leaves it unchecked.
        EXPECT_EQ(kind, c.count ? 2 : 1) << c.column;
        if (c.count) {
            EXPECT_EQ(count, c.count) << c.column;
        }
    }
    // A menu choice arrives as text holding the choice's number, here 5. The cell then shows the
    // name of that direction instead of the number.
    set_cell_text(pi, 3, 7, "5");   // "Right/Left" chosen from the direction menu
    EXPECT_EQ(fx_direction_id(fx), 5);
    EXPECT_EQ(cell(pi, 3, 7), "Right/Left");
}

// Focus hands the PROG window the soft buttons and encoders, with the encoders' button faces.
TEST_F(ProgInfoFxEdits, FocusMakesTheWindowTheOwnerOfTheButtonBank) {
    // The owner is cleared first because SetUp has already opened the window and may have made it
    // the owner. The check then proves that the focus message alone takes the buttons over.
    soft_button_owner_window = 0;
    post_window_message(pi, message_focus);
    deliver();
    EXPECT_EQ(soft_button_owner_window, pi);
    EXPECT_EQ(button_label(402), "dir ");
    EXPECT_EQ(button_label(407), "dbl/half ");
}

TEST_F(ProgInfoFxEdits, TheEncoderLegendsNameTheFxValuesAndTapsSetTheSpeed) {
    // 300 is above the 256 that stands for 100 per cent, so the size counts as oversize. While the
    // zero size bit is set the legend names that instead, and the oversize text is looked for once
    // the bit is cleared.
    fx->size = 300;
    fx->options |= 0x4;   // zero size
    title(pi);
    EXPECT_EQ(encoder_legend(403).substr(0, 8), "FX|Size|");
    EXPECT_NE(encoder_legend(403).find("(0 size)"), std::string::npos) << encoder_legend(403);
    fx->options &= uint16_t(~0x4);
    title(pi);
    EXPECT_NE(encoder_legend(403).find("oversize"), std::string::npos) << encoder_legend(403);
    EXPECT_EQ(encoder_legend(402), "FX|Direction|Fwd");
    // Parts and segments step in whole notches on fine encoders.
    for (int e : {401, 405, 403}) {
        const SoftButton* b = soft_button_widget(e);
        ASSERT_TRUE(b);
        // Encoders 401 and 405 must carry the slow flag and 403 must not, so the size still turns
        // finely while the two whole numbers go notch by notch.
        EXPECT_EQ(bool(b->encoderFaces[0].flags & encoder_flag_slow), e != 403) << e;
    }

    // Taps a second apart (33 engine ticks) on the tap-to-time button.
    for (uint32_t tick : {1000u, 1033u, 1066u, 1099u}) {
        // The engine's clock is set by hand, so the gaps between taps do not depend on how fast
        // the test runs. Four taps make three gaps of 33 ticks. At 30 ms a tick that is 990 ms,
        // checked with 2 ms to spare for rounding.
        engine::engine_tick = tick;
        press_button(pi, 406);
    }
    EXPECT_NEAR(double(fx->period_ms), 990.0, 2.0);
    EXPECT_EQ(button_label(406), "tap done ");
}

// A colour wave of three parts over the red attribute, saved in the show's fx folder.
class ProgInfoFx : public ProgInfo {
protected:
    // A folder for this test alone, which Qt removes with its contents when the fixture is
    // destroyed.
    QTemporaryDir dir;
    std::string fx_folder;
    void SetUp() override {
        ProgInfo::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The show folder setting decides where the window looks for waves, in its fx subfolder.
        // The same path is built by hand below, so the two must agree.
        set_show_folder_setting(dir.path() + "/show");
        fx_folder = (dir.path() + "/show/fx").toStdString();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(fx_folder)));
        FxWave* w = create_fx_wave("Rainbow", 1, 1, 3);
        ASSERT_NE(w, nullptr);
        w->attributes[0] = red_attribute;
        w->flags |= wave_palette | 0x20;
        // In a palette wave the samples pick a part and are not levels. Each part gets its own
        // palette when the FX is added, so this wave asks three times.
        for (uint16_t k = 0; k < 3; ++k) w->samples[k] = k;   // parts 0, 1, 2
        ASSERT_TRUE(save_wave_file((fx_folder + "/Rainbow.wve").c_str(), w));
        // Drops the wave from memory once it is saved. The tests then get it by loading the file,
        // the way a wave chosen on the console arrives.
        clear_fx_tables();
        // Colour palettes 1 and 5 hold the spot's red.
        for (int n : {0, 4}) {
            Palette* p = new_palette(1);
            // Tables count from 0 while palette numbers count from 1: n = 4 is palette 5 with id
            // 0x3005, held in entry 4. The colour kind, 3, has table index 2 for the same reason.
            p->id = uint16_t(0x3000 | (n + 1));
            // The one entry is for channel 3, the spot's red, with the value 40 * n: 0 in palette
            // 1 and 160 in palette 5. This entry makes the palettes count as holding the selected
            // head.
            p->entries[0] = {spot + 2, uint8_t(40 * n), 0, 0};
            palette_tables[2][n] = p;
        }
        select_head(spot);
    }
};

// An FX that cannot go on the heads keeps the reason on the line.
TEST_F(ProgInfoFx, AnFxWithNoHeadsToGoOnSaysWhy) {
    open_window(pi);
    press_button(pi, 206);
    answer(pi, (fx_folder + "/Rainbow.wve").c_str());
    answer(pi, "5");
    answer(pi, "1");
    // The selection goes away while the last palette is still being asked for, after the check
    // made when ADD FX was pressed. The add itself must therefore look at the selection again,
    // give up with its reason and leave no question pending.
    deselect_all_heads();
    answer(pi, "5");
    EXPECT_EQ(message(), "No heads selected");
    EXPECT_EQ(programmer_cue->fx_count, 0);
    EXPECT_EQ(prog_info_state_of(pi).pending, prog_pending_none);
}

TEST_F(ProgInfoFx, AddFxOfAThreePartWaveAsksForAPalettePerPart) {
    open_window(pi);
    press_button(pi, 206);
    ASSERT_EQ(chooser_folders.size(), 1u);
    EXPECT_EQ(chooser_folders[0], dir.path().toStdString() + "/show/fx .wve");
    answer(pi, (fx_folder + "/Rainbow.wve").c_str());
    EXPECT_EQ(message(), "Select palette 1 to use in FX");
    // Both palettes hold an entry for the spot's red, so both are offered. A palette without the
    // selected head would be left out of the list.
    ASSERT_EQ(select_dialog_state.count, 2) << "the palettes that hold the selected head";
    answer(pi, "5");
    EXPECT_EQ(message(), "Select palette 2 to use in FX");
    answer(pi, "1");
    EXPECT_EQ(message(), "Select palette 3 to use in FX");
    answer(pi, "5");
    EXPECT_EQ(message(), "Added FX");
    ASSERT_EQ(programmer_cue->fx_count, 1);
    // The answers are palette numbers, but the FX stores table entries counted from 0: "5" is kept
    // as 4 and "1" as 0.
    EXPECT_EQ(programmer_cue->fx_list->fx_palettes[0], 4u) << "palette 5 is entry 4";
    EXPECT_EQ(programmer_cue->fx_list->fx_palettes[1], 0u);
    EXPECT_EQ(prog_info_state_of(pi).view, prog_view_fx);
    EXPECT_EQ(prog_info_state_of(pi).pending, prog_pending_none);
    title(pi);
    EXPECT_EQ(console_window(pi)->rows, 4u) << "All, blank, name, parameters";
    EXPECT_EQ(cell(pi, 2, 0), "Rainbow");
    const WindowCell* wave_cell = cell_record(pi, 2, 0);
    ASSERT_NE(wave_cell, nullptr);
    EXPECT_TRUE(wave_cell->cell_flags & cell_picture) << "the wave's icon";
    // The picture in the name cell comes from the loaded wave, so its media number has to be that
    // wave's icon and not a fixed one.
    EXPECT_EQ(wave_cell->media, programmer_cue->fx_list->wave->icon_id);
}

// The playback start mode keeps no PROG INFO open after an add: the FX store takes its place.
TEST_F(ProgInfoFx, InThePlaybackStartModeAnAddedFxOpensTheFxStoreInsteadOfThisWindow) {
    FxWave* w = create_fx_wave("Pulse", 1, 1, 2);
    ASSERT_NE(w, nullptr);
    // The wave drives intensity and is not a palette wave, so the add needs no palette questions
    // and is complete as soon as the file is answered.
    w->attributes[0] = 0;
    ASSERT_TRUE(save_wave_file((fx_folder + "/Pulse.wve").c_str(), w));
    clear_fx_tables();
    constexpr int fx_store = 24;
    register_window_type(fx_store, [](int id) { std::snprintf(console_window(id)->type_name, 16, "%s", "FX"); });
    // The normal start mode runs first, while the FX store has not been opened yet, so its not
    // being shown means something. The playback mode then has to swap the two windows.
    for (const bool playback_start : {false, true}) {
        start_flags.playback_start_mode = playback_start;
        open_window(pi);
        press_button(pi, 206);
        answer(pi, (fx_folder + "/Pulse.wve").c_str());
        EXPECT_EQ(message(), "Added FX");
        // The windows change through posted messages, so these are delivered before the shown
        // states are read.
        deliver();
        EXPECT_EQ((console_window(pi)->state & window_shown) != 0, !playback_start) << playback_start;
        EXPECT_EQ((console_window(fx_store)->state & window_shown) != 0, playback_start) << playback_start;
    }
    // The start flags are global and would change how windows open in later tests.
    start_flags.playback_start_mode = 0;
}

// REORDER FX through its menu: Normal is channel order whatever the FX held or the heads' numbers
// say, Random shuffles.
TEST_F(ProgInfoFx, ReorderNormalPutsTheFxHeadsInChannelOrderAndRandomShufflesThem) {
    FxWave* w = create_fx_wave("Pulse", 1, 1, 2);
    ASSERT_NE(w, nullptr);
    w->attributes[0] = 0;
    ASSERT_TRUE(save_wave_file((fx_folder + "/Pulse.wve").c_str(), w));
    clear_fx_tables();
    Personality* dim = make_type("Dim", {0});
    deselect_all_heads();
    for (uint32_t ch : {62u, 60u, 61u, 63u}) {
        // The numbers run against the channels: channel 60 is head 40 and channel 63 is head 37.
        // Sorting by head number would give 63, 62, 61, 60, which Normal must not do.
        patch(ch, 100 - ch, dim);   // numbered against the channel order
        select_head(ch);
    }
    open_window(pi);
    press_button(pi, 206);
    answer(pi, (fx_folder + "/Pulse.wve").c_str());
    ASSERT_EQ(message(), "Added FX");
    // Reads the channels of the first FX in the order they are stored. Without an FX it gives an
    // empty list instead of following a null pointer.
    const auto order = [] {
        std::vector<uint32_t> v;
        const FxInstance* fx = programmer_cue->fx_list;
        for (uint32_t i = 0; fx && i < fx->channel_count; ++i) v.push_back(fx->channels[i].channel);
        return v;
    };
    ASSERT_EQ(order(), (std::vector<uint32_t>{62, 60, 61, 63}));
    // A fixed seed makes the shuffle come out the same on each run, so the check that the order
    // changed cannot fail by chance.
    seed_selection_shuffle(7);
    struct Case {
        const char* mode;
        std::vector<uint32_t> expected;   // empty: the four in another order than before
    };
    // The second "0" starts from the reversed order, while the first starts from the order of
    // selection. Both must end in the same channel order, whatever came before.
    const Case cases[] = {{"0", {60, 61, 62, 63}}, {"1", {63, 62, 61, 60}}, {"0", {60, 61, 62, 63}}, {"4", {}}};
    for (const Case& c : cases) {
        const std::vector<uint32_t> before = order();
        // Nothing is selected while the reorder runs, so the heads it sorts can only be those that
        // the FX already holds.
        deselect_all_heads();
        press_button(pi, 208);
        ASSERT_EQ(prog_info_state_of(pi).pending, prog_pending_reorder) << c.mode;
        answer(pi, c.mode);
        EXPECT_EQ(message(), "Reordered FX") << c.mode;
        std::vector<uint32_t> got = order();
        if (!c.expected.empty()) {
            EXPECT_EQ(got, c.expected) << c.mode;
        } else {
            // A shuffle has no fixed result to compare with. It is enough that the order differs
            // from before and that, once sorted, it is still the same four channels, with none
            // lost or doubled.
            EXPECT_NE(got, before) << "shuffled";
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, (std::vector<uint32_t>{60, 61, 62, 63})) << "the same heads";
        }
    }
}

// CHANGE FX puts the chosen wave on the FX; a wave that cannot be read is no wave it can take.
TEST_F(ProgInfoFx, ChangeFxTakesTheChosenWaveAndRefusesAnUnreadableOne) {
    // Two waves with the same attribute, both able to go on the dimmer. The change from Pulse to
    // Ramp is thus not refused for compatibility, and the refusal below comes from the file that
    // cannot be read.
    for (const char* name : {"Pulse", "Ramp"}) {
        FxWave* w = create_fx_wave(name, 1, 1, 2);
        ASSERT_NE(w, nullptr);
        w->attributes[0] = 0;
        ASSERT_TRUE(save_wave_file((fx_folder + "/" + name + ".wve").c_str(), w));
    }
    clear_fx_tables();
    Personality* dim = make_type("Dim", {0});
    deselect_all_heads();
    patch(60, 60, dim);
    select_head(60);
    open_window(pi);
    press_button(pi, 206);
    answer(pi, (fx_folder + "/Pulse.wve").c_str());
    ASSERT_EQ(message(), "Added FX");
    ASSERT_EQ(chooser_current, std::vector<std::string>{""}) << "ADD FX opens on no current wave";
    const struct {
        const char* file;
        const char* said;
        const char* wave;
    } cases[] = {{"Missing.wve", "FX not compatible", "Pulse"}, {"Ramp.wve", "FX changed", "Ramp"}};
    // The order of the cases matters. The missing file comes first and must leave Pulse in place,
    // which is why the chooser is expected to open on Pulse in both rounds.
    for (const auto& k : cases) {
        title(pi);
        console_window(pi)->cursor = 0;
        press_button(pi, 207);
        ASSERT_EQ(prog_info_state_of(pi).pending, prog_pending_change_file) << k.file;
        EXPECT_EQ(chooser_current.back(), "Pulse") << "CHANGE FX opens on the FX's own wave";
        answer(pi, (fx_folder + "/" + k.file).c_str());
        EXPECT_EQ(message(), k.said) << k.file;
        ASSERT_NE(programmer_cue->fx_list, nullptr);
        // After a refused change the FX must still have its old wave, so the pointer is checked
        // before the name is read through it.
        ASSERT_NE(programmer_cue->fx_list->wave, nullptr);
        EXPECT_STREQ(programmer_cue->fx_list->wave->name, k.wave) << k.file;
    }
}

// A wave the cells of a selected element head can take asks how the cells share it.
TEST_F(ProgInfoFx, AnElementHeadAsksWhetherTheFxRunsOverItsCells) {
    FxWave* w = create_fx_wave("Pulse", 1, 1, 2);
    ASSERT_NE(w, nullptr);
    w->attributes[0] = 0;
    ASSERT_TRUE(save_wave_file((fx_folder + "/Pulse.wve").c_str(), w));
    clear_fx_tables();
    Personality* bar = make_type("Bar", {0, 0, 0}, person_duplicate);
    // The three channels share attribute 0 and differ only in their element number, 1 to 3. The
    // numbers are set in the type here and again on the patched channels 40 to 42 below, so that
    // both agree.
    for (uint16_t k = 0; k < 3; ++k) bar->channels[k].element = uint16_t(k + 1);
    patch(40, 40, bar);
    for (uint16_t k = 0; k < 3; ++k) at(40 + k).element = uint16_t(k + 1);
    deselect_all_heads();
    select_head(40);
    open_window(pi);
    press_button(pi, 206);
    answer(pi, (fx_folder + "/Pulse.wve").c_str());
    EXPECT_STREQ(select_dialog_state.prompt, "Use FX on head sub elements?");
    ASSERT_EQ(select_dialog_state.count, 3);
    EXPECT_STREQ(select_dialog_state.choices[2].text, "Inc elements (synced)");
    // The answer is the choice's own number, and 2 is the synced form. The FX then gets one entry
    // for each of the three cells and three parts, stored as parts less one in the bits from 9 up:
    // 3 - 1 = 2.
    answer(pi, "2");
    EXPECT_EQ(message(), "Added FX");
    ASSERT_EQ(programmer_cue->fx_count, 1);
    EXPECT_EQ(programmer_cue->fx_list->channel_count, 3u) << "one entry a cell";
    EXPECT_EQ(programmer_cue->fx_list->options >> 9, 2) << "three synced parts";
}

// A pixel-map wave on a selected group asks which colour system of the group's heads it drives
// and keeps the answer with the FX (a group with one drives it unasked); without a group it is
// refused.
TEST_F(ProgInfoFx, APixelMapFxOnAGroupAsksWhichColourSystemItDrives) {
    FxWave* w = create_fx_wave("Map", 1, 1, 2);
    ASSERT_NE(w, nullptr);
    w->attributes[0] = red_attribute;
    w->flags2 |= wave_pixel_map;
    ASSERT_TRUE(save_wave_file((fx_folder + "/Map.wve").c_str(), w));
    clear_fx_tables();
    Personality* led = make_type("Led", {0, 16, 17, 18, 19});   // red, green, blue, white
    patch(40, 40, led);
    patch(50, 41, led);
    // Both heads of group 3 are of the LED type, so the systems offered follow from its red,
    // green, blue and white channels. Amber is not among them, so no system that needs it may
    // appear.
    make_group(3, {40, 50});
    Personality* strobe = make_type("Strobe", {2});
    patch(60, 42, strobe);
    make_group(4, {60});
    struct Case {
        uint32_t group;      // 0: a head only
        const char* typed;   // the colour system chosen; none when nothing is asked
        const char* said;
        int fx_added;
        // Codes below 32 name a colour system and codes from 32 up a single attribute, as 32 plus
        // its number: 32 is intensity, 34 the shutter and 51 white.
        uint16_t mix_code;
    };
    const Case cases[] = {
        {3, "10", "Added FX", 1, 10},
        {4, nullptr, "Added FX", 1, 32 + 2},   // the shutter alone: the one choice, taken without asking
        {0, nullptr, "Pixel map FX requires a group to be selected", 0, 0},
    };
    open_window(pi);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // The FX of the earlier cases stay in the programmer, so the count is compared with what
        // it was before this case and not with a fixed number.
        const int before = programmer_cue->fx_count;
        deselect_all_heads();
        if (c.group) {
            select_group(c.group);
        } else {
            select_head(40);
        }
        press_button(pi, 206);
        answer(pi, (fx_folder + "/Map.wve").c_str());
        if (c.typed) {
            ASSERT_TRUE(select_dialog_state.open);
            EXPECT_STREQ(select_dialog_state.prompt, "Choose attributes to apply FX to");
            ASSERT_EQ(select_dialog_state.count, 4) << "RGB and RGBW (no amber), then the other attributes";
            const char* texts[] = {"RGB", "RGBW", "Int", "White"};
            const uint32_t codes[] = {0, 10, 32, 32 + 19};
            for (int k = 0; k < 4; ++k) {
                EXPECT_STREQ(select_dialog_state.choices[k].text, texts[k]) << k;
                EXPECT_EQ(select_dialog_state.choices[k].value, codes[k]) << k;
            }
            answer(pi, c.typed);
        } else {
            // No question may be open in these two cases: one has a single possible choice, and
            // the other is refused before there is anything to choose.
            EXPECT_FALSE(select_dialog_state.open);
        }
        EXPECT_EQ(message(), c.said);
        EXPECT_EQ(prog_info_state_of(pi).pending, prog_pending_none);
        ASSERT_EQ(programmer_cue->fx_count, before + c.fx_added);
        if (c.fx_added) {
            // A new FX is appended at the end of the list, so the one just added is found by
            // walking to the last entry. The head of the list is still the FX from the first case.
            const FxInstance* added = programmer_cue->fx_list;
            while (added->next) added = added->next;
            EXPECT_EQ(added->extra_words[fx_word_mix_code], c.mix_code) << "the colour system chosen";
        }
    }
}

// A palette wave offers the palettes of its kind that hold the selected heads, by letter, number
// and name; with nothing selected every palette of the kind that has entries.
TEST_F(ProgInfoFx, APaletteWaveOffersThePalettesOfItsKind) {
    // This wave is built on its own rather than loaded through the window, so the test frees it
    // itself at the end.
    FxWave* w = new_fx_wave(150, 1, 1, 3);
    w->flags = wave_palette | 0x20;
    std::snprintf(palette_tables[2][4]->name, sizeof palette_tables[2][4]->name, "%s", "Deep red");
    Palette* elsewhere = new_palette(1);
    elsewhere->id = 0x3007;
    // The entry is for channel 51, which the selected spot does not have. The palette is therefore
    // left out while the spot is selected and comes in as C7 once nothing is.
    elsewhere->entries[0] = {spot + 50, 10, 0, 0};
    palette_tables[2][6] = elsewhere;
    palette_tables[2][8] = new_palette(0);   // no entries: never offered
    // Reads the list anew at each call, because every listing replaces the choices of the one
    // before.
    auto texts = [] {
        std::vector<std::string> v;
        for (int k = 0; k < select_choice_count(); ++k) v.push_back(select_choices()[k].text);
        return v;
    };
    EXPECT_EQ(list_palettes_for_wave(w), 2);
    EXPECT_EQ(texts(), (std::vector<std::string>{"C1 ", "C5 Deep red"}));
    // The value behind a choice is the palette's number, 5, and not its place in the list or its
    // table entry, 4.
    EXPECT_EQ(select_choices()[1].value, 5u);
    deselect_all_heads();
    EXPECT_EQ(list_palettes_for_wave(w), 3);
    EXPECT_EQ(texts().back(), "C7 ");
    // Without the palette flag the wave uses no palettes, so the list must come back empty even
    // though the tables are still filled.
    w->flags = 0x20;
    EXPECT_EQ(list_palettes_for_wave(w), 0) << "not a palette wave";
    free_fx_wave(w);
}

TEST_F(ProgInfoFx, AWaveNamedOutsideTheFxFolderIsNotOpened) {
    // A wave file elsewhere in the show folder.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(fx_folder + "/Rainbow.wve"), dir.path() + "/show/Other.wve"));
    // Four ways to name a file that is not in the fx folder: a full path beside it, a path that
    // enters the folder and leaves it again, a relative path that climbs out, and a full path
    // elsewhere. Other.wve is a readable wave, so its refusal rests on where it is.
    const std::string outside[] = {dir.path().toStdString() + "/show/Other.wve", fx_folder + "/../Other.wve",
                                   "../Other.wve", "/etc/passwd"};
    open_window(pi);
    for (const std::string& typed : outside) {
        press_button(pi, 206);
        answer(pi, typed.c_str());
        EXPECT_EQ(message(), "Can't open wve file") << typed;
        EXPECT_EQ(prog_info_state_of(pi).pending, prog_pending_none) << typed;
        // SetUp cleared the tables, so an empty wave list shows that the file was refused before
        // loading and not loaded and then turned down.
        EXPECT_EQ(wave_list, nullptr) << typed << " was loaded";
    }
    press_button(pi, 206);
    // After four refusals a plain name still works. It is looked up in the fx folder, and the
    // first palette question shows that the wave was read.
    answer(pi, "Rainbow.wve");
    EXPECT_EQ(message(), "Select palette 1 to use in FX") << "a plain name in the fx folder";
}

// The selection is checked when the button is pressed, before the chooser hook is called, so the
// operator does not pick a file that has no heads to go on.
TEST_F(ProgInfoFx, AddFxWithoutSelectedHeadsSaysSoAndOpensNoChooser) {
    deselect_all_heads();
    open_window(pi);
    press_button(pi, 206);
    EXPECT_EQ(message(), "No selected heads");
    EXPECT_TRUE(chooser_folders.empty());
}

TEST_F(ProgInfoFx, ReorderIsOfferedOnlyForAnFxThatKeepsNoOrderOfItsOwn) {
    FxWave* w = create_fx_wave("Pulse", 1, 1, 2);
    ASSERT_NE(w, nullptr);
    w->attributes[0] = 0;
    ASSERT_TRUE(save_wave_file((fx_folder + "/Pulse.wve").c_str(), w));
    clear_fx_tables();
    open_window(pi);
    press_button(pi, 206);
    answer(pi, (fx_folder + "/Pulse.wve").c_str());
    ASSERT_EQ(message(), "Added FX");
    press_button(pi, 202);
    EXPECT_EQ(button_label(208), "REORDER FX");
    // The flag is set by hand on an FX that could be reordered a moment before, so it is the one
    // thing that changes. The buttons are then redrawn directly, and the label must turn blank.
    programmer_cue->fx_list->layout_flags |= fx_on_groups;
    prog_info_soft_buttons(pi);
    EXPECT_EQ(button_label(208), " ") << "an FX on groups";
}

}  // namespace

// With the fan on, the turn is multiplied by each row's place in the run: from 10, five steps give
// 10 + 5, 10 + 10 and 10 + 15. With it off, each row gets the same five steps.
TEST_F(ProgInfo, WithFanEncoderFourOFourMovesTheChosenCellsByOneTwoAndThreeSteps) {
    Personality* p = at(spot).personality;
    patch(20, 2, p);
    patch(40, 3, p);
    for (uint32_t head : {spot, 20u, 40u}) set_channel_programmer_value(head + 2, 10, nullptr);   // red
    open_window(pi);
    title(pi);
    ConsoleWindow* w = console_window(pi);
    const uint32_t red = column_of(red_attribute);
    w->cursor = red;
    // The range runs from its anchor to its end as cell numbers. Both have the same column, so it
    // covers red in rows 0 to 2, and the selection flag set below makes the window act on the
    // range instead of the cursor cell.
    w->range_anchor = red;                   // the red column of the three rows
    w->range_end = 2 * w->columns + red;
    w->state |= window_selection;
    struct Case {
        bool fan;
        int r1, r2, r3;
    };
    // Each run starts from 10 on all three.
    for (const Case& c : {Case{false, 15, 15, 15}, Case{true, 15, 20, 25}}) {
        for (uint32_t head : {spot, 20u, 40u}) set_channel_programmer_value(head + 2, 10, nullptr);
        programmer_fan.fan_mode_on = c.fan;
        turn_encoder(pi, 404, 5);
        EXPECT_EQ(at(spot + 2).value, c.r1) << c.fan;
        // Channels 22 and 42 are the red channels of the heads patched at 20 and 40, two above
        // their first channel.
        EXPECT_EQ(at(22).value, c.r2) << c.fan;
        EXPECT_EQ(at(42).value, c.r3) << c.fan;
    }
    programmer_fan.fan_mode_on = false;
}

namespace {

// SET on a run of head-name cells: the first replaces the selection, each further one joins it.
TEST_F(ProgInfo, SetOnARunOfHeadNamesSelectsEveryHeadOfTheRun) {
    Personality* p = at(spot).personality;
    patch(20, 2, p);
    patch(40, 3, p);
    for (uint32_t head : {spot, 20u, 40u}) set_channel_programmer_value(head, 100, nullptr);
    // Head 1 is selected beforehand and lies outside the run, so its losing the selection shows
    // that the run replaces what was there instead of adding to it.
    select_head(spot);
    open_window(pi);
    title(pi);
    ConsoleWindow* w = console_window(pi);
    ASSERT_EQ(w->rows, 3u);
    ASSERT_EQ(cell(pi, 1, 2), "2");
    ASSERT_EQ(cell(pi, 2, 2), "3");
    // Column 0 of row 1 has the cell number columns, and that of row 2 is 2 * columns. The run
    // therefore starts below head 1 and covers two name cells.
    w->cursor = w->range_anchor = w->columns;   // the name cells of heads 2 and 3
    w->range_end = 2 * w->columns;
    w->state |= window_selection;
    type_text("1");
    command_mode = mode_set;
    press_enter(pi);
    command_mode = 0;
    EXPECT_FALSE(at(spot).selection_flags & SEL_SELECTED) << "the run replaced the selection";
    EXPECT_TRUE(at(20).selection_flags & SEL_SELECTED);
    EXPECT_TRUE(at(40).selection_flags & SEL_SELECTED) << "the second head joined the first";
}

// SET on a part's palette column of the name row offers the palettes of the wave's kind.
TEST_F(ProgInfoFx, ThePartPaletteColumnsOfTheNameRowOfferThePalettes) {
    open_window(pi);
    press_button(pi, 206);
    answer(pi, (fx_folder + "/Rainbow.wve").c_str());
    // One answer for each of the wave's three parts. Part 1 gets palette 5, so the change to
    // palette 1 at the end can be seen.
    for (const char* choice : {"5", "1", "5"}) answer(pi, choice);
    ASSERT_EQ(message(), "Added FX");
    title(pi);
    struct Case {
        uint32_t column;   // without ADV: parts 1-3 in columns 2-4
        // Columns 2 and 4 belong to the first and last part and offer the two palettes. Column 5
        // lies past the third part, so it has no palette to choose and falls back to kind 1.
        int kind, count;
    } cases[] = {{2, 2, 2}, {4, 2, 2}, {5, 1, 0}};
    for (const Case& c : cases) {
        console_window(pi)->cursor = 2 * console_window(pi)->columns + c.column;
        int kind = 0, count = 0, choice = -1, value = 0;
        char prompt[200] = "", text[200] = "";
        const SelectChoice* list = nullptr;
        ASSERT_EQ(console_window(pi)->callbacks.editPrompt(pi, &kind, prompt, &list, &count, &choice, &value, text), 1);
        EXPECT_EQ(kind, c.kind) << c.column;
        if (c.kind == 2) {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(count, c.count) << c.column;
            EXPECT_EQ(list[1].value, 5u) << "palette 5, chosen by its number";
        }
    }
    set_cell_text(pi, 2, 2, "1");   // palette 1 chosen for part 1
    // Typing palette number 1 stores table entry 0, in place of the 4 that the first answer had
    // left there.
    EXPECT_EQ(programmer_cue->fx_list->fx_palettes[0], 0u);
}

}  // namespace
