// The PLAYBACK window over the real page table and playback state: the rows the playback sections
// give (a wing's upper faders above its lower ones), and testing a playback from its cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/input/command_keys.h"
#include "core/input/setup_options.h"
#include "core/show/cue_table.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/playback_window.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

namespace {

constexpr int pbw = playback_window_id;

class PlaybackWindow : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        clear_cue_tables();
        clear_page_table();
        reset_playbacks_and_masters();
        register_window_type(pbw, &playback_window_init);
        set_wings(1);
    }
    void TearDown() override {
        for (uint16_t& m : wing_mode_flags) m = 0;
        clear_page_table();
        reset_playbacks_and_masters();
        clear_cue_tables();
        reset_playback_hooks();
        WindowHarness::TearDown();
    }
    // The first n wings are present, the others have no playback sections.
    static void set_wings(int n) {
        for (int w = 0; w < wing_count_of_playbacks; ++w) wing_mode_flags[w] = w < n ? 0 : wing_groups_empty;
    }
    // Stack `number` named `name` with `steps` steps of cue 1, put on (page, playback).
    static CueStack* put_stack(uint16_t number, const char* name, uint16_t steps, uint16_t page, uint16_t p) {
        CueStack* s = new_cue_stack(number);
        std::snprintf(s->name, sizeof s->name, "%s", name);
        s->steps = new_cue_steps(steps);
        s->step_count = steps;
        for (uint16_t i = 0; i < steps; ++i) s->steps[i].cue_number = 1, s->steps[i].cue_id = float(i + 1);
        page_table[page].stacks[p] = s;
        cue_stack_table[number] = s;   // freed with the tables
        return s;
    }
    // Selecting a cell: Enter on it with no command mode.
    void toggle(uint32_t row, uint32_t column) {
        title(pbw);
        apply_mode(pbw, 0, row * console_window(pbw)->columns + column);
    }
    std::vector<std::string> row_texts(uint32_t row) {
        std::vector<std::string> out;
        for (uint32_t c = 0; c < 12; ++c) out.push_back(cell(pbw, row, c));
        return out;
    }
};

std::vector<std::string> names(const char* format, int wing, int from, int count) {
    std::vector<std::string> out;
    char text[40];
    for (int k = 0; k < count; ++k) {
        if (wing) std::snprintf(text, sizeof text, format, wing, from + k);
        else std::snprintf(text, sizeof text, format, from + k);
        out.push_back(text);
    }
    return out;
}

TEST_F(PlaybackWindow, RowsFollowTheWingsOfTheConsole) {
    std::vector<std::string> main_row = names("PB%i", 0, 1, 10);
    main_row.insert(main_row.end(), {"", ""});   // two fillers
    struct Case {
        int wings;
        std::vector<std::vector<std::string>> rows;
    };
    const std::vector<Case> cases = {
        {0, {main_row}},
        {1, {main_row, names("W%i-%i", 1, 13, 12), names("W%i-%i", 1, 1, 12)}},
        {2, {main_row, names("W%i-%i", 1, 13, 12), names("W%i-%i", 1, 1, 12), names("W%i-%i", 2, 13, 12),
             names("W%i-%i", 2, 1, 12)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wings);
        set_wings(c.wings);
        open_window(pbw);
        EXPECT_EQ(title(pbw), "PLAYBACKS (Page 1: )");
        const ConsoleWindow* w = console_window(pbw);
        ASSERT_EQ(w->columns, 12u);
        ASSERT_EQ(w->rows, uint32_t(c.rows.size()));
        for (uint32_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(row_texts(r), c.rows[r]) << "row " << r;
        // The wing's second section holds playbacks 22-33, shown first.
        if (c.wings) {
            EXPECT_EQ(playback_window_item_playback(12), 22u);
            EXPECT_EQ(playback_window_first_item_of(10), 24);
        }
        EXPECT_EQ(playback_window_item_playback(10), playback_item_none);   // a filler
    }
}

TEST_F(PlaybackWindow, ASectionBeyondItsColumnsShowsItsSparePlaybacksInRowsOfTheirOwn) {
    // A split wing: its second section runs 25-57 over 15 columns, so 18 spare playbacks follow in
    // two rows of nine.
    wing_mode_flags[0] = wing_split;
    open_window(pbw);
    title(pbw);
    const ConsoleWindow* w = console_window(pbw);
    ASSERT_EQ(w->columns, 15u);
    ASSERT_EQ(w->rows, 5u);
    EXPECT_EQ(cell(pbw, 1, 0), "W1-16");   // the second section above the first
    EXPECT_EQ(cell(pbw, 2, 0), "W1-1");
    EXPECT_EQ(cell(pbw, 3, 0), "PB41|S");
    EXPECT_EQ(cell(pbw, 3, 8), "PB49|S");
    EXPECT_EQ(cell(pbw, 3, 9), "");
    EXPECT_EQ(cell(pbw, 4, 8), "PB58|S");
    EXPECT_EQ(playback_window_first_item_of(58), -1);   // beyond the rows of nine
}

TEST_F(PlaybackWindow, CellsNameTheWindowPagesStack) {
    put_stack(4, "Intro wash", 3, 1, 0);
    put_stack(5, "", 2, 1, 22);
    put_stack(6, "Other page", 1, 2, 1);
    open_window(pbw);
    EXPECT_EQ(cell(pbw, 0, 0), "PB1|Intro wash|3");
    EXPECT_EQ(cell_state(pbw, 0, 0), 2);
    EXPECT_EQ(cell(pbw, 1, 0), "W1-13|CS5|2");
    EXPECT_EQ(cell(pbw, 0, 1), "PB2");   // its stack is on page 2 only
    EXPECT_EQ(cell_state(pbw, 0, 1), 0);
    EXPECT_EQ(playback_window_item_stack(0), 4);
    EXPECT_EQ(playback_window_item_stack(1), 0);
    EXPECT_EQ(playback_window_item_stack(10), 0);   // a filler
}

TEST_F(PlaybackWindow, SelectingACellTogglesTheTestAtFull) {
    CueStack* s = put_stack(4, "Intro wash", 3, 1, 0);
    open_window(pbw);
    toggle(0, 0);
    EXPECT_EQ(playback_state.test_level[0], 256);
    EXPECT_EQ(playback_state.stack[0], s);
    EXPECT_EQ(last_message(), "Testing Playback");
    EXPECT_EQ(encoder_legend(404), "Cursor|100%|");
    EXPECT_EQ(cell(pbw, 0, 0), "PB1 T|Intro wash|3");
    toggle(0, 0);
    EXPECT_EQ(playback_state.test_level[0], 0);
    EXPECT_EQ(last_message(), "Stopped testing Playback");
    EXPECT_EQ(encoder_legend(404), "Cursor|0%|");
    EXPECT_EQ(cell(pbw, 0, 0), "PB1|Intro wash|3");
}

TEST_F(PlaybackWindow, NothingToTestWithoutAStackOrWhileTestingIsDisabled) {
    put_stack(4, "Intro wash", 3, 1, 0);
    open_window(pbw);
    toggle(0, 1);   // no stack on PB2
    EXPECT_EQ(playback_state.test_level[1], 0);
    toggle(0, 10);  // a filler
    set_setup_value(7, 1);
    toggle(0, 0);
    EXPECT_EQ(playback_state.test_level[0], 0);
    set_setup_value(7, 0);
}

TEST_F(PlaybackWindow, AStackFromAnotherPageIsReplacedOnlyWhenIdle) {
    struct Case {
        const char* name;
        uint16_t active, output;
        bool replaced;
    };
    const Case cases[] = {
        {"running", 1, 0, false},
        {"fading out with a level", 0, 200, false},
        {"idle", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_page_table();
        reset_playbacks_and_masters();
        clear_cue_tables();
        CueStack* here = put_stack(4, "Page one", 3, 1, 0);
        CueStack* there = put_stack(7, "Page two", 2, 2, 0);
        playback_state.stack[0] = there;
        playback_state.loaded_page[0] = 2;
        playback_state.active[0] = c.active;
        playback_state.output_level[0] = c.output;
        open_window(pbw);
        toggle(0, 0);
        if (c.replaced) {
            EXPECT_EQ(playback_state.stack[0], here);
            EXPECT_EQ(playback_state.loaded_page[0], 1);
            EXPECT_EQ(playback_state.test_level[0], 256);
        } else {
            EXPECT_EQ(last_message(), "Playback already active");
            EXPECT_TRUE(last_message_is_error());
            EXPECT_EQ(playback_state.stack[0], there);
            EXPECT_EQ(playback_state.test_level[0], 0);
        }
    }
}

}  // namespace
