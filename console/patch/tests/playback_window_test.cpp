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
#include "console/windows/item_operations.h"
#include "core/programmer/playback_tables.h"
#include "core/input/status_line.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/cue_store_window.h"
#include "console/cues/stack_store_window.h"
#include "console/patch/playback_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

namespace {

constexpr int pbw = playback_window_id;

// Fixture over global tables: each test starts with empty cue and page tables, reset playbacks and
// one unsplit wing. A test first puts stacks on pages, then opens the window and reads back cell
// text, messages or playback_state. Pages count from 1 and playbacks from 0, so
// page_table[1].stacks[0] is what the cell PB1 shows on page 1.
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
        // Zero is also what set_wings writes for a wing that is present, so this undoes both
        // wing_split and wing_groups_empty.
        for (uint32_t& m : wing_setup_word) m = 0;
        // Pages and playbacks hold plain pointers to the stacks, so both are emptied before the
        // cue tables that the stacks are freed with.
        clear_page_table();
        reset_playbacks_and_masters();
        clear_cue_tables();
        // One test installs its own copy hook; without this the hook would stay in place for the
        // tests that run after it.
        reset_playback_hooks();
        WindowHarness::TearDown();
    }
    // The first n wings are present, the others have no playback sections.
    static void set_wings(int n) {
        // Every word is written, so nothing remains of an earlier layout. With n = 1, word 0
        // becomes 0 and the rest wing_groups_empty; with n = 0 no wing is left and only the main
        // row shows.
        for (int w = 0; w < wing_count_of_playbacks; ++w) wing_setup_word[w] = w < n ? 0 : wing_groups_empty;
    }
    // Stack `number` named `name` with `steps` steps of cue 1, put on (page, playback).
    static CueStack* put_stack(uint16_t number, const char* name, uint16_t steps, uint16_t page, uint16_t p) {
        // The stack has to be entered in two places: the page table makes it appear on a playback,
        // and cue_stack_table makes it known by its number. A second call for the same page and
        // playback simply overwrites the pointer there.
        CueStack* s = new_cue_stack(number);
        std::snprintf(s->name, sizeof s->name, "%s", name);
        s->steps = new_cue_steps(steps);
        s->step_count = steps;
        // The comma keeps both assignments inside the loop. Step ids count from 1 while the index
        // counts from 0, so steps[1] has id 2.0, which the include test later reads as "step
        // 2.00".
        for (uint16_t i = 0; i < steps; ++i) s->steps[i].cue_number = 1, s->steps[i].cue_id = float(i + 1);
        page_table[page].stacks[p] = s;
        cue_stack_table[number] = s;   // freed with the tables
        return s;
    }
    // Selecting a cell: Enter on it with no command mode.
    void toggle(uint32_t row, uint32_t column) {
        title(pbw);
        // Items are numbered row by row, so the item depends on the current width: with 12
        // columns, row 2 column 0 is item 24. The mode of 0 makes this a plain selection.
        apply_mode(pbw, 0, row * console_window(pbw)->columns + column);
    }
    // Reads 12 columns whatever the window's width, which fits the unsplit layouts only; a split
    // wing gives 15.
    std::vector<std::string> row_texts(uint32_t row) {
        std::vector<std::string> out;
        for (uint32_t c = 0; c < 12; ++c) out.push_back(cell(pbw, row, c));
        return out;
    }
};

// Builds the expected cell texts. A wing of 0 means the format takes one number, otherwise it
// takes the wing and then the number, and the format must match. For example ("W%i-%i", 1, 13, 12)
// gives W1-13 to W1-24.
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
    // Each wing adds two rows below the main one, so 0, 1 and 2 wings give 1, 3 and 5 rows. Within
    // a wing, faders 13-24 come before 1-12.
    const std::vector<Case> cases = {
        {0, {main_row}},
        {1, {main_row, names("W%i-%i", 1, 13, 12), names("W%i-%i", 1, 1, 12)}},
        {2, {main_row, names("W%i-%i", 1, 13, 12), names("W%i-%i", 1, 1, 12), names("W%i-%i", 2, 13, 12),
             names("W%i-%i", 2, 1, 12)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wings);
        // The wing words are set before opening, so the window lays out its rows from this case's
        // wings.
        set_wings(c.wings);
        open_window(pbw);
        EXPECT_EQ(title(pbw), "PLAYBACKS (Page 1: )");
        const ConsoleWindow* w = console_window(pbw);
        // The size checks are ASSERTs because the loop below reads cells, and the items below are
        // worked out, on the strength of them.
        ASSERT_EQ(w->columns, 12u);
        ASSERT_EQ(w->rows, uint32_t(c.rows.size()));
        for (uint32_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(row_texts(r), c.rows[r]) << "row " << r;
        // The wing's second section holds playbacks 22-33, shown first.
        if (c.wings) {
            // Item 12 is row 1 column 0, W1-13: ten main playbacks and twelve lower faders come
            // before it, hence playback 22. In the other direction, playback 10 is W1-1 at row 2
            // column 0, hence item 24.
            EXPECT_EQ(playback_window_item_playback(12), 22u);
            EXPECT_EQ(playback_window_first_item_of(10), 24);
        }
        EXPECT_EQ(playback_window_item_playback(10), playback_item_none);   // a filler
    }
}

TEST_F(PlaybackWindow, ASectionBeyondItsColumnsShowsItsSparePlaybacksInRowsOfTheirOwn) {
    // A split wing: its second section runs 25-57 over 15 columns, so 18 spare playbacks follow in
    // two rows of nine.
    wing_setup_word[0] = wing_split;
    open_window(pbw);
    title(pbw);
    const ConsoleWindow* w = console_window(pbw);
    ASSERT_EQ(w->columns, 15u);
    // One main row, two wing rows and two spare rows.
    ASSERT_EQ(w->rows, 5u);
    EXPECT_EQ(cell(pbw, 1, 0), "W1-16");   // the second section above the first
    EXPECT_EQ(cell(pbw, 2, 0), "W1-1");
    // Fifteen columns from playback 25 reach playback 39, so the first spare one is 40, labelled
    // PB41 because labels count from 1. The second spare row starts at PB50 and ends at PB58,
    // which is playback 57.
    EXPECT_EQ(cell(pbw, 3, 0), "PB41|S");
    EXPECT_EQ(cell(pbw, 3, 8), "PB49|S");
    // The spare rows fill nine cells; the columns after them are blank although the window is 15
    // wide.
    EXPECT_EQ(cell(pbw, 3, 9), "");
    EXPECT_EQ(cell(pbw, 4, 8), "PB58|S");
    EXPECT_EQ(playback_window_first_item_of(58), -1);   // beyond the rows of nine
}

TEST_F(PlaybackWindow, CellsNameTheWindowPagesStack) {
    put_stack(4, "Intro wash", 3, 1, 0);
    // Playback 22 is the cell W1-13, and the empty name makes the cell fall back to the stack
    // number, "CS5".
    put_stack(5, "", 2, 1, 22);
    put_stack(6, "Other page", 1, 2, 1);
    open_window(pbw);
    // The parts of the text are the playback label, the stack's name and its step count.
    EXPECT_EQ(cell(pbw, 0, 0), "PB1|Intro wash|3");
    EXPECT_EQ(cell_state(pbw, 0, 0), 2);
    EXPECT_EQ(cell(pbw, 1, 0), "W1-13|CS5|2");
    EXPECT_EQ(cell(pbw, 0, 1), "PB2");   // its stack is on page 2 only
    EXPECT_EQ(cell_state(pbw, 0, 1), 0);
    // This gives the stack's number, not the playback's. Zero stands for no stack, both on an
    // empty playback and on a filler.
    EXPECT_EQ(playback_window_item_stack(0), 4);
    EXPECT_EQ(playback_window_item_stack(1), 0);
    EXPECT_EQ(playback_window_item_stack(10), 0);   // a filler
}

TEST_F(PlaybackWindow, SelectingACellTogglesTheTestAtFull) {
    CueStack* s = put_stack(4, "Intro wash", 3, 1, 0);
    open_window(pbw);
    toggle(0, 0);
    // Full level is 256, which the encoder legend shows as 100%.
    EXPECT_EQ(playback_state.test_level[0], 256);
    // Starting the test also loads the page's stack into the playback, which held none after the
    // reset.
    EXPECT_EQ(playback_state.stack[0], s);
    EXPECT_EQ(last_message(), "Testing Playback");
    EXPECT_EQ(encoder_legend(404), "Cursor|100%|");
    // The "T" after the label marks a playback under test and goes away again with the second
    // toggle.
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
    // Nothing is asserted for the filler itself; the call only has to return without harm to the
    // steps that follow.
    toggle(0, 10);  // a filler
    // PB1 does have a stack, so its level staying 0 here comes from the setup value alone.
    set_setup_value(7, 1);
    toggle(0, 0);
    EXPECT_EQ(playback_state.test_level[0], 0);
    // Put back by hand, since this fixture's own TearDown does not touch setup values.
    set_setup_value(7, 0);
}

TEST_F(PlaybackWindow, AStackFromAnotherPageIsReplacedOnlyWhenIdle) {
    struct Case {
        const char* name;
        uint16_t active, output;
        bool replaced;
    };
    // Either sign of life is enough to refuse: an active playback at level 0, or an inactive one
    // still giving out 200. Only when both are 0 may the stack be replaced.
    const Case cases[] = {
        {"running", 1, 0, false},
        {"fading out with a level", 0, 200, false},
        {"idle", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_page_table();
        // The playback still points at the previous case's stack, so it is reset before
        // clear_cue_tables.
        reset_playbacks_and_masters();
        clear_cue_tables();
        CueStack* here = put_stack(4, "Page one", 3, 1, 0);
        CueStack* there = put_stack(7, "Page two", 2, 2, 0);
        // The playback holds page 2's stack while the window shows page 1, so the cell names one
        // stack and the playback has another loaded.
        playback_state.stack[0] = there;
        playback_state.loaded_page[0] = 2;
        playback_state.active[0] = c.active;
        playback_state.output_level[0] = c.output;
        open_window(pbw);
        toggle(0, 0);
        if (c.replaced) {
            EXPECT_EQ(playback_state.stack[0], here);
            // The loaded page has to change together with the stack, or the playback would claim
            // page 2 for a stack from page 1.
            EXPECT_EQ(playback_state.loaded_page[0], 1);
            EXPECT_EQ(playback_state.test_level[0], 256);
        } else {
            EXPECT_EQ(last_message(), "Playback already active");
            EXPECT_TRUE(last_message_is_error());
            // A refusal changes nothing: the old stack stays loaded and no test level is set.
            EXPECT_EQ(playback_state.stack[0], there);
            EXPECT_EQ(playback_state.test_level[0], 0);
        }
    }
}

}  // namespace

namespace {

// Adds what the item commands need: the two store windows as sources, a programmer, and known
// record and command modes. Commands that overwrite or remove stop at a question, so such tests
// run the command, check asked(), and only then reply().
class PlaybackWindowItems : public PlaybackWindow {
protected:
    void SetUp() override {
        PlaybackWindow::SetUp();
        register_window_type(stack_store, &cue_stack_store_window_init);
        register_window_type(cue_store, &cue_store_window_init);
        allocate_programmer();
        record_mode = 0;
        record_multi_step = false;
    }
    void TearDown() override {
        // A test may end with its question unanswered, so the dialog is closed before the
        // programmer and the tables go.
        close_confirm_dialog();
        record_mode = 0;
        command_mode = 0;
        free_programmer();
        PlaybackWindow::TearDown();
    }
    static constexpr int stack_store = 13, cue_store = 16;
    // Item numbers of the main row (PB1-PB10) and of the cell of W1-1.
    static constexpr uint32_t w1_1 = 24;
    // COPY or MOVE: Enter on the source item of one window, then on the destination cell.
    void copy_or_move(int source_window, uint32_t source, uint16_t mode, uint32_t destination) {
        title(source_window);
        // Enter acts on the item under the cursor, so the cursor is set in each window before its
        // Enter. The mode stays set between the two, which is how the second Enter is taken as the
        // destination; callers clear it afterwards or through reply().
        console_window(source_window)->cursor = source;
        command_mode = mode;
        press_enter(source_window);
        title(pbw);
        console_window(pbw)->cursor = destination;
        press_enter(pbw);
    }
    // The question the window asked, and its answer; the command waits for the answer meanwhile.
    std::string asked() const { return confirm_dialog_state.open ? confirm_dialog_state.question : ""; }
    // A COPY or MOVE still holds its mode; REM and REC ended theirs with the Enter that asked.
    void reply(uint16_t mode, const char* text) {
        // Filled in only when empty, so that whatever a COPY or MOVE still holds in the mode is
        // kept for the answer.
        if (!command_mode) command_mode = mode;
        answer(pbw, text);
        command_mode = 0;
    }
};

TEST_F(PlaybackWindowItems, CopyAndMoveBetweenCellsRefuseWhatTheyCannotDo) {
    struct Case {
        const char* name;
        uint16_t mode;
        uint32_t source, destination;
        const char* error;
    };
    // In the main row item and playback numbers agree: item 0 holds the stack, items 1 and 2 are
    // empty.
    const Case cases[] = {
        {"copy onto itself", mode_copy, 0, 0, "Source and destination the same"},
        {"move onto itself", mode_move, 0, 0, "Source and destination the same"},
        {"copy from an empty cell", mode_copy, 1, 2, "Source playback empty"},
        {"move from an empty cell", mode_move, 1, 2, "Source playback empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_page_table();
        clear_cue_tables();
        CueStack* s = put_stack(4, "Wash", 2, 1, 0);
        open_window(pbw);
        copy_or_move(pbw, c.source, c.mode, c.destination);
        command_mode = 0;
        EXPECT_EQ(message(), c.error);
        EXPECT_TRUE(last_message_is_error());
        EXPECT_EQ(page_table[1].stacks[0], s);
        EXPECT_EQ(page_table[1].stacks[2], nullptr);
    }
}

TEST_F(PlaybackWindowItems, CopyOntoAFullCellAsksFirstAndMoveTakesTheStack) {
    CueStack* wash = put_stack(4, "Wash", 2, 1, 0);
    CueStack* spots = put_stack(5, "Spots", 1, 1, 1);
    open_window(pbw);
    copy_or_move(pbw, 0, mode_copy, 1);
    EXPECT_EQ(asked(), "Remove existing Cue Stack.  Are you sure?");
    EXPECT_EQ(page_table[1].stacks[1], spots) << "nothing changes before the answer";
    reply(mode_copy, "N");
    EXPECT_EQ(page_table[1].stacks[1], spots);
    // The NO ended the command, so source and destination are entered again before the YES.
    copy_or_move(pbw, 0, mode_copy, 1);
    reply(mode_copy, "Y");
    ASSERT_NE(page_table[1].stacks[1], nullptr);
    EXPECT_NE(page_table[1].stacks[1], wash) << "a copy of its own";
    EXPECT_STREQ(page_table[1].stacks[1]->name, "Wash");

    // The destination cell is empty, so no question comes up. Item 24 is playback 10, and the move
    // carries over the very same stack object, where the copy made a new one.
    copy_or_move(pbw, 0, mode_move, w1_1);
    command_mode = 0;
    EXPECT_EQ(page_table[1].stacks[0], nullptr);
    EXPECT_EQ(page_table[1].stacks[10], wash);
    EXPECT_EQ(cell(pbw, 2, 0), "W1-1|Wash|2");
}

TEST_F(PlaybackWindowItems, MoveInViewAllMovesThePlaybackOnEveryPage) {
    CueStack* one = put_stack(4, "One", 1, 1, 0);
    CueStack* two = put_stack(5, "Two", 1, 2, 0);
    // Page 3 has a stack on the destination playback but none on the source, which is enough to
    // make the move ask.
    CueStack* in_the_way = put_stack(6, "Old", 1, 3, 1);
    open_window(pbw);
    playback_window_state().view_all = true;
    copy_or_move(pbw, 0, mode_move, 1);
    EXPECT_EQ(asked(), "Remove existing Cue Stacks.  Are you sure?");
    reply(mode_move, "Y");
    EXPECT_EQ(page_table[1].stacks[1], one);
    EXPECT_EQ(page_table[2].stacks[1], two);
    // The move takes empty places along too: page 3 had nothing on PB1, so its PB2 ends up empty.
    EXPECT_EQ(page_table[3].stacks[1], nullptr);
    EXPECT_EQ(page_table[1].stacks[0], nullptr);
    EXPECT_EQ(page_table[2].stacks[0], nullptr);
    EXPECT_NE(in_the_way, nullptr);
}

TEST_F(PlaybackWindowItems, RemoveAndWholeStackRecordsAskFirst) {
    struct Case {
        uint16_t mode, record;
        const char* question;
    };
    const Case cases[] = {
        {mode_remove, 0, "Remove Playback(s).  Are you sure?"},
        {mode_record, 1, "Merge programmer with entire Cue Stack.  Are you sure?"},
        {mode_record, 2, "Remove programmer from entire Cue Stack.  Are you sure?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        clear_page_table();
        clear_cue_tables();
        CueStack* s = put_stack(4, "Wash", 2, 1, 0);
        // The record mode picks the question: 1 merges into the whole stack, 2 removes from it.
        // For the remove command it is left at 0.
        record_mode = c.record;
        open_window(pbw);
        apply_mode(pbw, c.mode, 0);
        EXPECT_EQ(asked(), c.question);
        reply(c.mode, "N");
        EXPECT_EQ(page_table[1].stacks[0], s) << "a NO leaves the stack";
        // An error here would mean the command had gone on after the NO.
        EXPECT_FALSE(last_message_is_error()) << "nothing was tried after the NO: " << message();
        record_mode = 0;
    }
    clear_page_table();
    clear_cue_tables();
    put_stack(4, "Wash", 2, 1, 0);
    // The window is still open from the last case and finds the new stack through the page table.
    apply_mode(pbw, mode_remove, 0);
    reply(mode_remove, "Y");
    EXPECT_EQ(page_table[1].stacks[0], nullptr);
}

TEST_F(PlaybackWindowItems, RecordingManyCuesTakesOnePlaybackAndNotAStacksRecording) {
    open_window(pbw);
    record_multi_step = true;
    title(pbw);
    ConsoleWindow* w = console_window(pbw);
    // Items 0 to 2 are three playbacks, too many for one recording of several cues. The range
    // counts only together with the window_selection bit, so clearing that bit below is enough to
    // return to a single item.
    w->range_anchor = 0;
    w->range_end = 2;
    w->state |= window_selection;
    apply_mode(pbw, mode_record, 0);
    EXPECT_EQ(message(), "Cannot record multiple items when recording multiple Cues");
    w->state &= ~window_selection;
    multi_step_stack = 5;   // the recording goes into a stack from the CUE STACK window
    apply_mode(pbw, mode_record, 1);
    // With a stack already chosen as the target, Enter on a playback neither creates a stack there
    // nor notes a page for the recording.
    EXPECT_EQ(page_table[1].stacks[1], nullptr);
    EXPECT_EQ(multi_step_page, 0);
    // The fixture does not reset this variable, so it must not be left at 5 for later tests.
    multi_step_stack = 0;
    record_multi_step = false;
}

TEST_F(PlaybackWindowItems, StoreWindowsAssignTheirChosenStackOrCue) {
    CueStack* stored = put_stack(8, "Stored", 3, 2, 5);
    // The stack stays in cue_stack_table under number 8, so the store window can still offer it.
    page_table[2].stacks[5] = nullptr;   // on no playback: assigned as it is, not copied
    cue_table[7] = new_cue(7, 0, 0);
    struct Case {
        const char* name;
        int window;
        uint32_t source, destination;
        const char* error;
    };
    // Store items count from 0 and numbers from 1: item 7 is stack 8, item 6 is cue 7, and item 2
    // is number 3, which exists in neither. A full destination is refused outright here, without
    // the question that a copy between playbacks asks.
    const Case cases[] = {
        {"an empty stack number", stack_store, 2, 1, "No source cue stack"},
        {"an empty cue number", cue_store, 2, 1, "No source cue"},
        {"onto a full cell", stack_store, 7, 0, "Destination playback not empty"},
    };
    put_stack(4, "Wash", 2, 1, 0);
    open_window(stack_store);
    open_window(cue_store);
    open_window(pbw);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copy_or_move(c.window, c.source, mode_copy, c.destination);
        command_mode = 0;
        EXPECT_EQ(message(), c.error);
        EXPECT_EQ(page_table[1].stacks[1], nullptr);
    }
    copy_or_move(stack_store, 7, mode_copy, 1);
    command_mode = 0;
    // The same pointer, not merely an equal stack.
    EXPECT_EQ(page_table[1].stacks[1], stored);
    copy_or_move(cue_store, 6, mode_copy, 2);
    command_mode = 0;
    // A cue cannot sit on a playback by itself, so a stack of one step is made to hold it. The
    // ASSERTs guard the reads of that stack.
    ASSERT_NE(page_table[1].stacks[2], nullptr);
    ASSERT_EQ(page_table[1].stacks[2]->step_count, 1u);
    EXPECT_EQ(page_table[1].stacks[2]->steps[0].cue_number, 7u);
}

TEST_F(PlaybackWindowItems, TypedTextNamesTheStack) {
    put_stack(4, "Wash", 2, 1, 0);
    open_window(pbw);
    // The text changes the stack itself, and the cell then shows it from there.
    set_cell_text(pbw, 0, 0, "Finale");
    EXPECT_STREQ(page_table[1].stacks[0]->name, "Finale");
    EXPECT_EQ(cell(pbw, 0, 0), "PB1|Finale|2");
}

TEST_F(PlaybackWindowItems, IncludeBringsTheCurrentOrTypedStepIntoTheProgrammer) {
    // The steps made by put_stack all refer to cue 1, so that cue has to exist for an include to
    // find it.
    cue_table[1] = new_cue(1, 0, 0);
    CueStack* s = put_stack(4, "Wash", 3, 1, 0);
    playback_state.stack[0] = s;
    playback_state.loaded_page[0] = 1;
    // The current step is an index from 0, so 1 means the second step, whose id is 2.00.
    playback_state.current_step[0] = 1;
    open_window(pbw);
    apply_mode(pbw, mode_include, 0);
    EXPECT_EQ(message(), "Included Cue Q1, PB1 step 2.00 into programmer");
    // The include also notes where the cue came from, as playback 0 and stack number 4.
    EXPECT_EQ(update_pending.stack_playback, 0);
    EXPECT_EQ(update_pending.cue_stack, 4);
    // A typed number wins over the current step, which is still the second one.
    type_text("3");
    apply_mode(pbw, mode_include, 0);
    EXPECT_EQ(message(), "Included Cue Q1, PB1 step 3.00 into programmer");
}

TEST_F(PlaybackWindowItems, PageAndViewEncodersAndTheirLegends) {
    open_window(pbw);
    // The legends are read only after the focus message has been delivered.
    post_window_message(pbw, message_focus);
    deliver();
    EXPECT_EQ(encoder_legend(400), "View Page|1|");
    // The button steps the view from Page to Active to All and back to Page. In All the page
    // encoder shows no number, as no single page is meant.
    press_button(pbw, 401);
    EXPECT_EQ(encoder_legend(400), "View Active|1|");
    press_button(pbw, 401);
    EXPECT_EQ(encoder_legend(400), "View All||");
    EXPECT_EQ(encoder_legend(401), "View|All|");
    press_button(pbw, 401);
    EXPECT_EQ(encoder_legend(401), "View|Page|");
    // One page per turn, whatever its steps, and never past 1 or 499.
    turn_encoder(pbw, 400, 5);
    // Five steps in one turn still move from page 1 to 2. Of the two turns back, the first reaches
    // page 1 and the second stays there.
    EXPECT_EQ(playback_window_state().window_page, 2);
    turn_encoder(pbw, 400, -3);
    turn_encoder(pbw, 400, -3);
    EXPECT_EQ(playback_window_state().window_page, 1);
    // A typed page beyond the range is ignored rather than clamped: 500 leaves page 1, while 499
    // is taken.
    type_text("500");
    press_button(pbw, 400);
    EXPECT_EQ(playback_window_state().window_page, 1);
    type_text("499");
    press_button(pbw, 400);
    EXPECT_EQ(title(pbw), "PLAYBACKS (Page 499: )");
    turn_encoder(pbw, 400, 1);
    EXPECT_EQ(playback_window_state().window_page, 499);
    press_button(pbw, 402);
    EXPECT_EQ(playback_window_state().window_page, current_pages[0]);
    EXPECT_EQ(button_label(402), "Cur Page ");
}

TEST_F(PlaybackWindowItems, DefaultStackOnlyFromPageOne) {
    // The playback is selected and has a stack loaded, so its coming from page 2 is the one thing
    // that stands in the way.
    CueStack* s = put_stack(4, "Wash", 2, 2, 0);
    playback_state.stack[0] = s;
    playback_state.loaded_page[0] = 2;
    selected_playback = 0;
    open_window(pbw);
    press_button(pbw, 403);
    EXPECT_EQ(message(), "Default Cue Stack must be on Page 1");
    EXPECT_TRUE(last_message_is_error());
    // Bit 0 of the playback's word on page 1 must still be clear after the refusal.
    EXPECT_EQ(page_table[1].playback_words[0] & 1u, 0u);
}

TEST_F(PlaybackWindowItems, ResetAllRatesAsksAndAnswersOnTheCommandLine) {
    struct Case {
        const char* answer;
        uint16_t rate;
        const char* message;
    };
    for (const Case& c : {Case{"N", 128, "Cancelled"}, Case{"Y", 256, "Reset all rates to 100%"}}) {
        SCOPED_TRACE(c.answer);
        open_window(pbw);
        // Set again on each pass. A rate of 256 is 100%, so 128 is half speed; N must keep it and
        // Y must bring it to 256. Playback 3 has no stack, and its rate is reset all the same.
        playback_state.speed_rate[3] = 128;
        press_button(pbw, 211);
        EXPECT_EQ(asked(), "Reset all playback rates to 100%?");
        // No command mode is involved, so the answer goes in directly and not through reply().
        answer(pbw, c.answer);
        EXPECT_EQ(playback_state.speed_rate[3], c.rate);
        EXPECT_EQ(message(), c.message);
    }
}

// COPY and MOVE alike hand the CUE STACK window's chosen cues to the destination playback.
TEST_F(PlaybackWindowItems, CopyAndMoveFromTheCueStackWindowTakeItsChosenCues) {
    // Static so that the hook's lambda can reach it without a capture. It therefore outlives each
    // pass and is cleared at the start of the next.
    static std::vector<std::pair<uint16_t, uint16_t>> calls;
    playback_hooks().copy_selected_cues_to_playback = [](uint16_t page, uint16_t p) {
        calls.emplace_back(page, p);
        return 1;
    };
    for (const uint16_t mode : {mode_copy, mode_move}) {
        SCOPED_TRACE(mode);
        calls.clear();
        open_window(pbw);
        title(pbw);
        set_operation_source_window(14);   // the cues were chosen there: this is the destination step
        // The destination bit puts the command straight into its second half, as if the source had
        // already been entered, so a single Enter completes it.
        command_mode = uint16_t(mode | mode_destination_step);
        console_window(pbw)->cursor = 3;
        press_enter(pbw);
        command_mode = 0;
        ASSERT_EQ(calls.size(), 1u);
        // Cursor item 3 in the main row is playback 3, on the window's page 1. Exactly one call is
        // expected for either mode.
        EXPECT_EQ(calls[0], std::make_pair(uint16_t(1), uint16_t(3)));
    }
}

}  // namespace
