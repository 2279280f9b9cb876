// The CUE window over the cue the selected playback plays: one row per head with its levels and
// times, the title naming cue and stack, and SET on a level, read back from the cue and from the
// engine's output once the playback took the change.
#include <gtest/gtest.h>

#include "core/programmer/free_numbers.h"

#include <string>
#include <vector>

#include "core/files/tests/engine_queue_drain.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_output.h"
#include "core/engine/engine_stack_copy.h"
#include "core/engine/engine_state.h"
#include "core/heads/attributes.h"
#include "core/heads/gel_table.h"
#include "core/input/setup_options.h"
#include "core/output/engine_senders.h"
#include "core/output/tests/artnet_loopback.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/programmer/attribute_columns.h"
#include "core/show/cue_table.h"
#include "core/show/selection.h"
#include "core/engine/fx_layout.h"
#include "core/show/fx_table.h"
#include "core/programmer/engine_push.h"
#include "core/show/page_table.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/palettes.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_engine_hooks.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/programmer/tests/test_stacks.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/cue_window.h"
#include "console/patch/fx_encoder_turns.h"
#include "core/programmer/fx_apply.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "console/windows/select_dialog.h"
#include "console/windows/tests/soft_button_bank.h"

namespace {

constexpr int cw = cue_window_id;
// These numbers are channels as well as heads: entries, FX channels and the output are addressed
// by them. The spot's second channel is written as spot + 1 throughout, so moving a head means
// keeping the gap between 1 and 10 free of overlaps.
constexpr uint32_t dimmer = 1, spot = 10;   // the spot takes 10 (intensity) and 11 (red)
constexpr uint32_t red_attribute = 16;

// The window column of an attribute in the head rows.
uint32_t column_of(uint32_t attribute) {
    // The mapping runs from column to attribute, so the column is found by trying the 64 column
    // numbers in turn; the first match wins. The label columns in front of the attribute columns
    // are added as cue_head_columns, which keeps the tests independent of where an attribute's
    // column stands.
    for (uint32_t n = 0; n < 64; ++n)
        if (map_attribute_column(n) == attribute) return cue_head_columns + n;
    // The failure is recorded but does not stop the test, which goes on with column 0, the "Head
    // name" column. Later mismatches in the same test then follow from this one.
    ADD_FAILURE() << "attribute " << attribute << " has no column";
    return 0;
}

// An FX of the wave on these channels, each of its own size, put last in the cue's FX.
FxInstance* add_fx(Cue* c, FxWave* wave, std::initializer_list<uint32_t> channels, uint16_t size = 100);

// Fixture for the window over cues held in the real, global tables. A test builds cues, puts a
// stack on playback 0 with hold_stack, opens the window and then calls title(cw), which brings the
// rows and cells up to date with the cue. After changing a cue or a step directly, call title(cw)
// again before reading anything laid out, such as rows or row_starts.
class CueWindow : public WindowHarness {
protected:
    void SetUp() override {
        // The harness comes up before anything of the window is registered or patched, and
        // TearDown takes it down last, after the tables and hooks are reset.
        WindowHarness::SetUp();
        // A console just started: tick 0 and no push yet, so an edit's push waits for the next tick.
        engine::engine_tick.store(0);
        reset_engine_push_state();
        // The cue, page and playback tables are globals that outlive a test, so they are emptied
        // here as well as in TearDown; a test starts from known contents whatever ran before it.
        clear_cue_tables();
        clear_page_table();
        reset_playbacks_and_masters();
        register_window_type(cw, &cue_window_init);
        // The second argument is the head number, which the window shows in column 2: 1 for the
        // dimmer and 2 for the spot. The first is the channel the head starts on, so the spot is
        // head 2 on channel 10.
        patch(dimmer, 1, generic_dimmer());
        patch(spot, 2, make_type("Spot", {0, int(red_attribute)}));
        // The window follows the selected playback, and hold_stack places its stack on playback 0.
        // The two must name the same playback or the window finds no cue.
        selected_playback = 0;
    }
    void TearDown() override {
        drain_engine_queue();   // the FX a pushed cue sent, taken as a running engine would
        clear_page_table();
        reset_playbacks_and_masters();
        clear_cue_tables();
        // Several tests install a cue_changed hook that reaches a local variable through a static
        // pointer. The hooks have to go before the next test runs, or an edit there would write
        // through a pointer to a variable that no longer exists.
        reset_playback_hooks();
        WindowHarness::TearDown();
    }
    // A cue of (channel, level) entries in the cue table.
    static Cue* make_cue(uint16_t number, const char* name, std::initializer_list<std::pair<uint32_t, uint8_t>> entries) {
        // The second number is the room for entries and the third the room for own times. With 0
        // the cue has no channel_times, so tests that fill own times themselves call new_cue with
        // a count instead, and others check that the window makes the room.
        Cue* c = new_cue(number, uint32_t(entries.size()), 0);
        std::snprintf(c->name, sizeof c->name, "%s", name);
        uint32_t i = 0;
        // The entry is assigned as a whole, so its palette reference is 0 and the level counts as
        // a plain value. Tests that want a level taken from a palette set the reference
        // afterwards.
        for (auto [channel, level] : entries) c->entries[i++] = {channel, level, 0, 0};
        // The cue is filed under its own number, which is how a step's cue_number finds it. The
        // returned pointer is good for edits in place; tests of operations that may put another
        // cue in the slot read cue_table again.
        cue_table[number] = c;
        return c;
    }
    // Cue 1 with one FX of that size, a second a cycle, held by playback 0 and shown.
    FxInstance* show_one_fx_cue(uint16_t size, Cue*& c) {
        // The FX keeps only a pointer to its wave, so the wave has to outlive the test body. Being
        // static, it is also shared by the tests that call this helper: one that changes its flags
        // must put them back, as the colour-mixing test does.
        static FxWave wave{};
        c = make_cue(1, "Fx", {{dimmer, 10}});
        FxInstance* fx = add_fx(c, &wave, {dimmer}, size);
        fx->period_ms = 1000;
        hold_stack({1});
        open_window(cw);
        return fx;
    }
    // Stack 1 of steps playing these cues, held by playback 0 at the given step.
    static CueStack* hold_stack(std::initializer_list<uint16_t> cues, uint16_t current = 0) {
        CueStack* s = put_ring_stack(1, cues);
        // Steps are counted from 0 while the title shows cue ids from 1.00, so current 1 is the
        // step shown as "Cue id 2.00".
        s->current_step = current;
        // The playback holds a pointer to the stack, not a copy. Tests use that: they change
        // current_step through the returned pointer and expect the window to follow at its next
        // redraw.
        playback_state.stack[0] = s;
        return s;
    }
};

TEST_F(CueWindow, ShowsThePlayingCueOneRowPerHead) {
    // Level 127 is 49.8 per cent of 255 and is shown as 50%, while the spot's red, 7, is shown as
    // the three digits 007. The two spot entries belong to one head and so share a row.
    make_cue(1, "Front", {{dimmer, 127}, {spot, 255}, {spot + 1, 7}});
    hold_stack({1});
    open_window(cw);
    EXPECT_EQ(title(cw), "CUE (Q1: Front used in CS1 Cue id 1.00)");
    EXPECT_STREQ(console_window(cw)->type_name, "CUE");
    ASSERT_EQ(console_window(cw)->rows, 2u) << "the spot's two entries make one row";
    EXPECT_STREQ(console_window(cw)->column_titles[0], "Head name");
    EXPECT_EQ(cell(cw, 0, 2), "1");
    EXPECT_EQ(cell(cw, 1, 1), "Spot");
    EXPECT_EQ(cell(cw, 1, 2), "2");
    EXPECT_EQ(cell(cw, 0, column_of(0)), "50%");
    EXPECT_EQ(cell(cw, 1, column_of(0)), "100%");
    EXPECT_EQ(cell(cw, 1, column_of(red_attribute)), "007") << "attributes other than intensity are plain values";
    EXPECT_EQ(cell(cw, 0, column_of(red_attribute)), "") << "the dimmer has no red";
    // The cell states used in the head rows are 1 for a value held in the cue and 3 for a label.
    // The times views add 2 for a time that comes from the cue's general times.
    EXPECT_EQ(cell_state(cw, 1, column_of(0)), 1) << "a value held in the cue";
    EXPECT_EQ(cell_state(cw, 1, 1), 3) << "a label";
}

TEST_F(CueWindow, FollowsTheStepUntilLockedAndFallsBackWhenTheLockedCueGoes) {
    make_cue(1, "One", {{dimmer, 10}});
    make_cue(2, "Two", {{dimmer, 20}, {spot, 30}});
    make_cue(3, "Three", {{spot, 40}});
    CueStack* s = hold_stack({1, 2});
    open_window(cw);
    EXPECT_EQ(title(cw), "CUE (Q1: One used in CS1 Cue id 1.00)");
    // Only the stack's step changes here and nobody tells the window. The redraw looks the step up
    // again, finds cue 2 and lays out its two heads.
    s->current_step = 1;
    EXPECT_EQ(title(cw), "CUE (Q2: Two used in CS1 Cue id 2.00)");
    EXPECT_EQ(console_window(cw)->rows, 2u);

    EXPECT_EQ(cue_window_show_cue(4, nullptr, 0, 0), 0) << "an empty number";
    // Without a stack the title has no "used in" part, since the window knows the cue but no step
    // that plays it. The call also locks the window, so the playback no longer decides what is
    // shown.
    ASSERT_EQ(cue_window_show_cue(3, nullptr, 0, 0), 1);
    EXPECT_EQ(title(cw), "CUE (Q3: Three)");
    // The cue is freed and its slot emptied behind the window's back. The next redraw has to
    // notice this through the table, because a pointer kept from the last redraw no longer points
    // at a cue. It drops the lock and returns to the playback, which by now stands on step 1, cue
    // 2.
    free_cue(cue_table[3]);
    cue_table[3] = nullptr;
    EXPECT_EQ(title(cw), "CUE (Q2: Two used in CS1 Cue id 2.00)") << "back to following the playback";
    EXPECT_EQ(cue_window_state().locked, 0);
}

TEST_F(CueWindow, AStepChangeOfTheFollowedStackRedrawsAndEndingTheChoiceFollowsAgain) {
    make_cue(1, "One", {{dimmer, 10}});
    make_cue(2, "Two", {{spot, 20}});
    CueStack* s = hold_stack({1, 2});
    open_window(cw);
    EXPECT_EQ(title(cw), "CUE (Q1: One used in CS1 Cue id 1.00)");
    struct Case {
        bool locked;
        uint16_t playback;
        bool redrawn;
    };
    // A step change dirties the window only if it is unlocked and the change is on the playback it
    // follows. Playback 1 is not the selected one, and a locked window shows its chosen cue
    // whatever the playback does.
    for (const Case& k : {Case{false, 0, true}, Case{false, 1, false}, Case{true, 0, false}}) {
        cue_window_state().locked = k.locked;
        // The dirty flags are indexed by window id less one. Clearing the flag before each case
        // makes sure that the redraw request seen afterwards comes from this call.
        window_dirty_flags[cw - 1] = 0;
        cue_window_stack_changed(k.playback);
        EXPECT_EQ(window_dirty_flags[cw - 1] != 0, k.redrawn) << k.locked << " " << k.playback;
    }
    // The third argument is the step counted from 0, so 1 gives "Cue id 2.00". The stack itself
    // still stands on step 0, and that is why ending the choice brings back cue 1.
    ASSERT_EQ(cue_window_show_cue(2, s, 1, 0), 1);
    EXPECT_EQ(title(cw), "CUE (Q2: Two used in CS1 Cue id 2.00)");
    cue_window_end_choose();
    EXPECT_EQ(title(cw), "CUE (Q1: One used in CS1 Cue id 1.00)") << "the playback's step again";
}

TEST_F(CueWindow, WithoutACueTheWindowIsEmptyAndAnEmptyCueSaysSo) {
    // Nothing is on the playback at first, which gives "No cue."; a cue without entries gives
    // another message. Both leave zero rows, so the message is the only way to tell the two apart.
    open_window(cw);
    title(cw);
    EXPECT_EQ(console_window(cw)->rows, 0u);
    EXPECT_STREQ(console_window(cw)->message, "No cue.");
    make_cue(1, "Empty", {});
    hold_stack({1});
    title(cw);
    EXPECT_EQ(console_window(cw)->rows, 0u);
    EXPECT_STREQ(console_window(cw)->message, "No levels in the cue.");
}

TEST_F(CueWindow, TheTitleHidesTheCueNumberWithTheSetupOption) {
    make_cue(1, "Front", {{dimmer, 1}});
    CueStack* s = hold_stack({1});
    open_window(cw);
    set_setup_value(64, 1);
    EXPECT_EQ(title(cw), "CUE (CS1 Cue id 1.00 Front)");   // the cue's name stands for the empty step text
    // A step's text replaces the cue's name while the setup option is on. With the option off both
    // appear: the number and name first, then the step's text after its cue id.
    std::snprintf(s->steps[0].text, sizeof s->steps[0].text, "%s", "Opening");
    EXPECT_EQ(title(cw), "CUE (CS1 Cue id 1.00 Opening)");
    set_setup_value(64, 0);
    EXPECT_EQ(title(cw), "CUE (Q1: Front used in CS1 Cue id 1.00 Opening)");
    // The setup values are global, so the option is taken back here to keep later tests from
    // seeing titles without cue numbers.
    reset_setup_values();
}

// A cue the table holds under another number than its own is no longer the cue it names: the
// title gives only the stack's step, or nothing without one.
TEST_F(CueWindow, TheTitleOfACueTheTableNoLongerHoldsUnderItsNumberNamesOnlyTheStep) {
    Cue* c = make_cue(1, "Front", {{dimmer, 1}});
    CueStack* s = hold_stack({1});
    open_window(cw);
    // The cue stays in slot 1 but now calls itself 7. The title compares the two and, as they
    // differ, gives neither the number nor the name; what is left is the stack and step, or plain
    // "CUE" when there is no stack.
    c->number = 7;
    struct Case {
        const char* step_text;
        bool stack;
        const char* title;
    } cases[] = {
        {"", true, "CUE (CS1 Cue id 1.00)"},
        {"Opening", true, "CUE (CS1 Cue id 1.00 Opening)"},
        {"", false, "CUE"},
    };
    for (const Case& k : cases) {
        std::snprintf(s->steps[0].text, sizeof s->steps[0].text, "%s", k.step_text);
        cue_window_show_cue(1, k.stack ? s : nullptr, 0, 0);
        EXPECT_EQ(title(cw), k.title) << k.step_text << (k.stack ? " with the stack" : " without a stack");
    }
    // The last case left the window locked on the cue without a stack. With the number matching
    // its slot again the title names the cue, but still has no step to mention.
    c->number = 1;
    EXPECT_EQ(title(cw), "CUE (Q1: Front)");
}

TEST_F(CueWindow, SetOnALevelStoresItInTheCue) {
    struct Case {
        uint32_t channel;
        const char* typed;
        uint8_t stored;
    };
    // An intensity is typed in per cent: 50 gives 127.5 and is stored as 127, and 150 is held at
    // 255. Other attributes are typed as plain levels, so 300 is held at 255 and 7 stays 7.
    // Negative input and text that is no number end as 0.
    const Case cases[] = {
        {dimmer, "150", 255},     // per cent, beyond full
        {dimmer, "50", 127},      // per cent, truncated
        {dimmer, "nan", 0},       // no number: nothing undefined is stored
        {dimmer, "-5", 0},
        {spot + 1, "7", 7},       // a plain value
        {spot + 1, "300", 255},
    };
    Cue* c = make_cue(1, "Front", {{dimmer, 30}, {spot, 255}, {spot + 1, 99}});
    c->entries[2].reference = 0x8000 | (3 << 12) | 4;   // red taken from colour palette 4
    hold_stack({1});
    open_window(cw);
    int notes = 0;
    // The hook is given a lambda without captures, which cannot see the test's local counter. The
    // static pointer is the way round this; it is set again on each run so that it points at the
    // current counter.
    static int* counted = nullptr;
    counted = &notes;
    playback_hooks().cue_changed = [](uint16_t) { ++*counted; };
    for (const Case& k : cases) {
        // Rows stand for heads while entries stand for channels. The dimmer is row 0 and entry 0;
        // the spot's red is row 1 but entry 2, because entry 1 is the spot's intensity in the same
        // row.
        const uint32_t row = k.channel == dimmer ? 0 : 1;
        const uint32_t column = column_of(k.channel == dimmer ? 0 : red_attribute);
        const uint32_t index = k.channel == dimmer ? 0 : 2;
        // Cleared for each case so that the changed flag seen afterwards was set by this edit and
        // not by an earlier one.
        c->flags = 0;
        set_cell_text(cw, row, column, k.typed);
        EXPECT_EQ(int(c->entries[index].level), int(k.stored)) << k.typed;
        EXPECT_EQ(c->entries[index].reference, 0) << "a typed level leaves the palette";
        EXPECT_TRUE(c->flags & cue_flag_changed) << k.typed;
    }
    EXPECT_EQ(notes, 6) << "each edit is announced";
    const uint8_t before = c->entries[1].level;
    set_cell_text(cw, 1, 1, "10");
    EXPECT_EQ(c->entries[1].level, before) << "the head type column holds no level";
}

// A level taken from a palette shows the palette's name, or its letter and own number without one.
TEST_F(CueWindow, ALevelFromAPaletteShowsItsNameOrItsLetterAndNumber) {
    // The palette tables are global and the fixture does not clear them, so this test empties them
    // before filling its two colour palettes and again at the end.
    clear_palette_tables();
    Palette* named = new_palette(1);
    named->id = palette_id(3, 3);
    std::snprintf(named->name, sizeof named->name, "%s", "Deep Red");
    *palette_slot(named->id) = named;
    Palette* unnamed = new_palette(1);
    unnamed->id = palette_id(3, 4);
    *palette_slot(unnamed->id) = unnamed;
    struct Case {
        uint16_t number;   // of a colour palette
        const char* shown;
    };
    // The fallback is the kind's letter and the number with three digits. Palette 7 gets the same
    // text as the nameless palette 4, so a reference to a palette that is not there still shows
    // what the cue asks for.
    const Case cases[] = {{3, "Deep Red"}, {4, "C004"}, {7, "C007"}};   // 7 does not exist
    Cue* c = make_cue(1, "Front", {{spot, 255}, {spot + 1, 99}});
    hold_stack({1});
    open_window(cw);
    for (const Case& k : cases) {
        // The reference is made of bit 15, the palette kind from bit 12 up, and the number below.
        // The shift binds tighter than the or, so palette 4 of kind 3 gives 0xB004.
        c->entries[1].reference = uint16_t(0x8000 | 3 << 12 | k.number);
        title(cw);
        EXPECT_EQ(cell(cw, 0, column_of(red_attribute)), k.shown) << k.number;
    }
    clear_palette_tables();
}

// Enter acts on its press only: a key release neither answers the options dialog nor sets.
TEST_F(CueWindow, EnterActsOnThePressNotTheRelease) {
    Cue* c = make_cue(1, "Front", {{dimmer, 30}});
    hold_stack({1});
    open_window(cw);
    title(cw);
    c->cue_options = 0;
    press_button(cw, 210);
    ASSERT_TRUE(select_dialog_open());
    *select_dialog_state.bitmap ^= 1;
    // Closing the dialog does not answer it: options_pending stays 1 and the ticked bitmap waits
    // for Enter with "Y" typed. The test uses this gap to send a key release first and the real
    // press after it.
    close_select_dialog();
    type_text("Y");
    post_window_message(cw, message_command, command_key, 13);
    deliver();
    EXPECT_EQ(c->cue_options & 1, 0) << "a release answers nothing";
    EXPECT_EQ(cue_window_state().options_pending, 1);
    press_enter(cw);
    EXPECT_EQ(c->cue_options & 1, 1) << "the press applies the options";
    EXPECT_EQ(cue_window_state().options_pending, 0);
}

// A dimmer's row names its gel with the gel's colour where other heads show their type.
TEST_F(CueWindow, ADimmersRowNamesItsGel) {
    make_cue(1, "Front", {{dimmer, 30}, {spot, 40}});
    hold_stack({1});
    open_window(cw);
    const uint16_t gel = 7;
    std::snprintf(gel_table[gel].name, sizeof gel_table[gel].name, "%s", "Pale Rose");
    gel_table[gel].colour = 0xffc0c0;
    slot_of(dimmer)->gel = gel;
    title(cw);
    ASSERT_EQ(console_window(cw)->rows, 2u);
    for (uint32_t row = 0; row < 2; ++row) {
        const WindowCell* c = cell_record(cw, row, 1);
        ASSERT_NE(c, nullptr);
        // The row is recognised by the head's own text and not by its position, so the test holds
        // whichever of the two heads comes first.
        const bool is_dimmer = cell(cw, row, 0) == std::string(slot_of(dimmer)->text);
        if (is_dimmer) {
            EXPECT_EQ(cell(cw, row, 1), "Pale Rose");
            EXPECT_TRUE(c->cell_flags & cell_colour_dot);
            // For a cell with the colour dot the media field carries the gel's colour as 0xRRGGBB,
            // here the value put into the gel table above.
            EXPECT_EQ(c->media, 0xffc0c0u);
        } else {
            EXPECT_FALSE(c->cell_flags & cell_colour_dot) << "a head type names itself";
        }
    }
    // The gel belongs to the global slot and gel tables, so both are put back. Otherwise the
    // dimmer's row could name this gel in place of its type elsewhere.
    slot_of(dimmer)->gel = 0;
    reset_gel_table();
}

// Between a change of the cue and the next layout a row whose entry the cue no longer holds stands
// on the cue's first entry, never past the entries.
TEST_F(CueWindow, ARowPastTheCuesEntriesStandsOnItsFirstEntry) {
    Cue* c = make_cue(1, "Front", {{dimmer, 30}, {spot, 40}});
    hold_stack({1});
    open_window(cw);
    title(cw);
    ConsoleWindow* w = console_window(cw);
    ASSERT_EQ(w->rows, 2u);
    // Calls the cell callback directly, with the item number made of row times columns plus column
    // 2. Going through title(cw) would lay the rows out again and remove the very state this test
    // needs, rows that are older than the cue.
    const auto head_cell = [&](uint32_t row) {
        WindowCell cell{};
        cue_window_item_text(cw, row * w->columns + 2, &cell);   // the head number
        return std::string(cell.text1) + "|" + cell.text2 + "|" + cell.text3;
    };
    ASSERT_NE(head_cell(0), head_cell(1));
    const std::vector<uint32_t>& starts = cue_window_state().row_starts;
    ASSERT_EQ(starts.size(), 2u);
    // row_starts gives for each row the index of its first entry. The row that does not start at
    // entry 0 becomes the stale one: it starts at 1, and with entry_count cut to 1 that index is
    // just past the end, so the cell must fall back to entry 0.
    const uint32_t stale_row = starts[0] == 0 ? 1 : 0;
    ASSERT_GE(starts[stale_row], 1u);
    const uint32_t entries = c->entry_count;
    c->entry_count = 1;   // the stale row's entry is gone; no layout yet
    EXPECT_EQ(head_cell(stale_row), head_cell(1 - stale_row)) << "the first entry's head";
    // The entries were never removed, only hidden by the count. It goes back to 2 so that the cue
    // is whole again when the fixture clears the tables.
    c->entry_count = entries;
}

// A cue removed between two redraws is not read by the next callback: the cell comes out empty,
// and the next redraw says there is no cue.
TEST_F(CueWindow, ACueRemovedBeforeTheRedrawIsNotReadByTheCells) {
    make_cue(2, "Side", {{dimmer, 30}, {spot, 40}});
    open_window(cw);
    ASSERT_EQ(cue_window_show_cue(2, nullptr, 0, 0), 1);
    title(cw);
    ConsoleWindow* w = console_window(cw);
    ASSERT_EQ(w->rows, 2u);
    const uint32_t columns = w->columns;
    // There is no redraw between the removal and the callback below, so the window's row layout
    // still describes two heads of a cue that is gone. The callback has to leave the cell empty
    // and drop the shown cue by itself.
    ASSERT_EQ(remove_cue(2), 1);
    WindowCell cell{};
    cue_window_item_text(cw, columns + 2, &cell);
    EXPECT_STREQ(cell.text1, "");
    EXPECT_EQ(cue_window_state().shown, nullptr);
    title(cw);
    EXPECT_STREQ(w->message, "No cue.");
}

TEST_F(CueWindow, SetIsRefusedWithoutTheRightToModify) {
    Cue* c = make_cue(1, "Front", {{dimmer, 30}});
    hold_stack({1});
    open_window(cw);
    // This setting is global. It blocks edits for every window until it is set back to 0 at the
    // end of the test.
    console_settings.modifications_disabled = 1;
    set_cell_text(cw, 0, column_of(0), "100");
    EXPECT_EQ(c->entries[0].level, 30);
    EXPECT_EQ(last_message(), "Modification not allowed");
    EXPECT_TRUE(last_message_is_error());
    console_settings.modifications_disabled = 0;
}

// Simple Times sums the own times up per time group and attribute: ranges, the common fade type,
// "Mixed" where the channels disagree, "None" for a group without own times.
TEST_F(CueWindow, SimpleTimesSumUpTheOwnTimesPerGroupAndAttribute) {
    // The third argument makes room for own times, which run parallel to the entries:
    // channel_times[i] belongs to entries[i]. Each holds a delay, a fade and flags, where bit 0
    // says the entry has times of its own.
    Cue* c = new_cue(1, 3, 3);
    c->entries[0] = {dimmer, 10, 0, 0};
    c->entries[1] = {spot, 20, 0, 0};
    c->entries[2] = {spot + 1, 30, 0, 0};
    c->channel_times[0] = {0, 100, 1};
    c->channel_times[1] = {33, 200, 1 | 0x10000};   // intensity: a Fade against the dimmer's Default
    c->channel_times[2] = {66, 66, 1};
    cue_table[1] = c;
    hold_stack({1});
    open_window(cw);
    press_button(cw, 201);
    title(cw);
    const CueTimeSummary& sum = cue_window_state().summary;
    EXPECT_EQ(sum.group_mask, 0x63u | 0x84u) << "intensity in and out, colour";
    // Both intensity channels fall in group 0, so its fades run from the dimmer's 100 ticks to the
    // spot's 200. The delay and fade limits are kept as numbers; a fade type has no range, so two
    // different types give -1, which the cell shows as "Mixed".
    EXPECT_EQ(sum.groups[0].smallest_fade, 100);
    EXPECT_EQ(sum.groups[0].largest_fade, 200);
    EXPECT_EQ(sum.groups[2].largest_delay, 66);
    EXPECT_EQ(sum.attributes[0].fade_type, -1);
    // Attributes are asked for as a 64-bit mask with one bit per attribute number. The one is
    // widened to 64 bits before the shift, since a plain int could not hold the higher attributes.
    EXPECT_TRUE(summary_has_attribute(uint64_t(1) << red_attribute));
    EXPECT_FALSE(summary_has_attribute(uint64_t(1) << 1));
    EXPECT_EQ(summary_fade_type(uint64_t(1) << red_attribute), 0);
    // Rows 10 to 12 are the intensity, position and colour groups; columns 1 to 3 are delay, fade
    // and type. Fades of 100 and 200 ticks read "3.00s > 6.00s", the colour delay has one value
    // and shows no range, and position has no channel with times here, hence "None".
    const struct {
        uint32_t row, column;
        const char* text;
    } cells[] = {{10, 2, "3.00s > 6.00s"}, {10, 3, "Mixed"}, {12, 1, "2.00s"}, {11, 1, "None"}};
    for (const auto& k : cells) EXPECT_EQ(cell(cw, k.row, k.column), k.text) << k.row << " " << k.column;
}

TEST_F(CueWindow, AdvancedTimesShowOwnTimesOrTheGroupsGeneralTimes) {
    Cue* c = new_cue(1, 2, 2);
    c->entries[0] = {dimmer, 10, 0, 0};
    c->entries[1] = {spot + 1, 20, 0, 0};
    c->channel_times[1] = {33, 100, 1};   // about 1 s delay, 3 s fade
    // General times apply to entries without their own. The dimmer takes this fade of 66 ticks,
    // shown as 2.00s. The colour fade below must not show at all, because red has its own 33 and
    // 100 ticks.
    c->int_in_fade = 66;
    c->colour_fade = 200;
    cue_table[1] = c;
    hold_stack({1});
    open_window(cw);
    // The view is set through the window's own callback. The TIMES button would lead to Simple
    // Times here, since ADV has not been switched on.
    console_window(cw)->callbacks.setView(cw, cue_view_advanced_times, 0);
    EXPECT_EQ(cell(cw, 0, column_of(0)), "2.00s");
    EXPECT_EQ(cell_state(cw, 0, column_of(0)), 2) << "from the general times";
    EXPECT_EQ(cell(cw, 1, column_of(red_attribute)), "1.00/3.00s");
    EXPECT_EQ(cell_state(cw, 1, column_of(red_attribute)), 1);
}

TEST_F(CueWindow, SetOnAnAdvancedTimeGivesTheEntryItsOwnTimes) {
    // One number is a fade with no delay, and two with a slash are delay and fade. A negative time
    // is stored as 0 but still counts as an own time, while empty input clears the flag and hands
    // the entry back to the general times.
    struct Case {
        const char* typed;
        uint16_t delay, fade;
        bool own;
    };
    // Seconds become ticks truncated, as every typed time: 1 s is 33 ticks, 3 s 99.
    const Case cases[] = {
        {"2", 0, 66, true},
        {"1/3", 33, 99, true},
        {"-4", 0, 0, true},
        {"", 0, 0, false},   // back to the general times
    };
    Cue* c = new_cue(1, 2, 2);
    c->entries[0] = {dimmer, 10, 0, 0};
    c->entries[1] = {spot + 1, 20, 0, 0};
    // A general fade of 10 ticks gives the longest fade a floor. With own fades of 66 and 99 those
    // win; once the own fade is 0 or removed the result falls back to 10, which shows that it is
    // worked out again and not just raised.
    c->int_in_fade = 10;
    cue_table[1] = c;
    hold_stack({1});
    open_window(cw);
    console_window(cw)->callbacks.setView(cw, cue_view_advanced_times, 0);
    for (const Case& k : cases) {
        set_cell_text(cw, 1, column_of(red_attribute), k.typed);
        const CueTimeEntry& t = c->channel_times[1];
        EXPECT_EQ(t.delay, k.delay) << k.typed;
        EXPECT_EQ(t.fade, k.fade) << k.typed;
        EXPECT_EQ((t.flags & 1) != 0, k.own) << k.typed;
        EXPECT_EQ(c->longest_fade, k.fade > 10 ? k.fade : 10) << "the cue's longest fade follows: " << k.typed;
    }
    EXPECT_EQ(c->channel_times[0].flags & 1, 0u) << "the other entry keeps the general times";
}

// Style word of a soft button's normal face.
int button_style(int id) {
    // A button that does not exist gives -1, which differs from every full style word the tests
    // compare with.
    const SoftButton* b = SoftButtonBank::at(id);
    return b ? b->faces[face_normal].style : -1;
}

TEST_F(CueWindow, ChooseCueTakesACueIdOfTheStackOrWithShiftACueNumber) {
    struct Case {
        const char* typed;
        bool shift;
        uint16_t shown;   // the cue then shown
        const char* message;
        bool error;
    };
    // Without Shift the text is a cue id of the stack: 3 means the third step, which plays cue 3.
    // Id 2 exists but holds no cue, and id 7 does not exist. With Shift it is a cue number, which
    // need not be in the stack. Input that is out of range or no number is refused with a bare Q.
    const Case cases[] = {
        {"3", false, 3, "Locked window to chosen Cue ID", false},
        {"2", false, 1, "No data for Cue ID 2.00 in Cue Stack", true},
        {"7", false, 1, "No Cue ID 7.00 in Cue Stack", true},
        {"3", true, 3, "Locked window to chosen cue", false},
        {"4", true, 4, "Locked window to chosen cue", false},   // not in the stack
        {"9", true, 1, "Invalid Cue (Q9)", true},
        {"6000", true, 1, "Invalid Cue (Q)", true},
        {"nan", true, 1, "Invalid Cue (Q)", true},
    };
    make_cue(1, "One", {{dimmer, 10}});
    make_cue(3, "Three", {{spot, 30}});
    make_cue(4, "Four", {{spot, 40}});
    CueStack* s = hold_stack({1, 1, 3});
    // Taking the cue out of the middle step separates the two errors: a cue id that is there but
    // empty, and one the stack does not have.
    s->steps[1].cue_number = 0;   // cue id 2 holds no cue
    open_window(cw);
    for (const Case& k : cases) {
        // Each case begins unlocked on cue 1, the playback's step. A refused choice leaves the
        // window there, so "shown 1" in the table means that nothing moved.
        cue_window_end_choose();
        title(cw);
        set_key_down(key_shift, k.shift ? 1 : 0);
        type_text(k.typed);
        press_button(cw, 206);
        set_key_down(key_shift, 0);
        // The typed text is emptied after the press. Text left on the command line would change
        // what button 206 does next, since without text it only toggles the lock.
        type_text("");
        title(cw);
        ASSERT_NE(cue_window_state().shown, nullptr) << k.typed;
        EXPECT_EQ(cue_window_state().shown->number, k.shown) << k.typed << " shift " << k.shift;
        EXPECT_EQ(cue_window_state().locked != 0, !k.error) << k.typed;
        EXPECT_EQ(last_message(), k.message) << k.typed;
        EXPECT_EQ(last_message_is_error(), k.error) << k.typed;
        EXPECT_EQ(button_label(206), k.error ? "CHOOSE CUE" : "UNLOCK WINDOW") << k.typed;
    }
    cue_window_end_choose();
    type_text("3");
    press_button(cw, 206);
    type_text("");
    EXPECT_EQ(title(cw), "CUE (Q3: Three used in CS1 Cue id 3.00)") << "the chosen step names its cue id";
}

TEST_F(CueWindow, ChooseCueWithoutTextTogglesTheLockOnTheShownCue) {
    make_cue(1, "One", {{dimmer, 10}});
    make_cue(2, "Two", {{spot, 20}});
    CueStack* s = hold_stack({1, 2});
    open_window(cw);
    title(cw);
    EXPECT_EQ(button_label(206), "CHOOSE CUE");
    // With nothing typed the lock is put on whatever the window shows, along with the stack and
    // step it came from; the title therefore still names "Cue id 1.00" after the stack has moved
    // on to its second step.
    press_button(cw, 206);
    EXPECT_EQ(last_message(), "Locked window to Cue");
    EXPECT_EQ(button_label(206), "UNLOCK WINDOW");
    s->current_step = 1;
    EXPECT_EQ(title(cw), "CUE (Q1: One used in CS1 Cue id 1.00)") << "locked: the step change is not followed";
    press_button(cw, 206);
    EXPECT_EQ(last_message(), "Unlocked window");
    EXPECT_EQ(button_label(206), "CHOOSE CUE");
    EXPECT_EQ(title(cw), "CUE (Q2: Two used in CS1 Cue id 2.00)");
}

TEST_F(CueWindow, PrevAndNextStepThroughTheStackAndStopAtAStepWithoutACue) {
    make_cue(1, "One", {{dimmer, 10}});
    make_cue(2, "Two", {{spot, 20}});
    CueStack* s = hold_stack({1, 2, 2});
    // The third step stays in the stack but holds no cue, so NEXT from the second step has
    // somewhere to go and nothing to show there. It must stay where it is.
    s->steps[2].cue_number = 0;
    open_window(cw);
    title(cw);
    EXPECT_EQ(button_style(207) & 2, 0) << "no earlier step";
    struct Case {
        int button;
        const char* title;
        int prev_style, next_style;
    };
    // The cases build on each other: forward to step 2, blocked by the empty step 3, back to step
    // 1, and blocked by the start of the stack. PREV has style 2 where an earlier step exists and
    // 0 where none does; NEXT keeps 0x102 throughout, even before the empty step.
    const Case cases[] = {
        {208, "CUE (Q2: Two used in CS1 Cue id 2.00)", 2, 0x102},
        {208, "CUE (Q2: Two used in CS1 Cue id 2.00)", 2, 0x102},   // step 3 holds no cue
        {207, "CUE (Q1: One used in CS1 Cue id 1.00)", 0, 0x102},
        {207, "CUE (Q1: One used in CS1 Cue id 1.00)", 0, 0x102},   // the first step
    };
    for (const Case& k : cases) {
        press_button(cw, k.button);
        EXPECT_EQ(title(cw), k.title) << k.button;
        EXPECT_EQ(cue_window_state().locked, 1) << k.button;
        EXPECT_EQ(button_style(207), k.prev_style) << k.button;
        EXPECT_EQ(button_style(208), k.next_style) << k.button;
    }
}

TEST_F(CueWindow, ViewButtonsSwitchViewsAndLightTheirFaces) {
    make_cue(1, "One", {{dimmer, 10}});
    hold_stack({1});
    open_window(cw);
    struct Case {
        int button;
        uint16_t view;
        bool adv;
        // Bit n stands for button 200 + n. For example 0x01 | 0x10 means that 200 (levels) and 204
        // (ADV) are lit while 201, 202, 203 and 205 are not.
        uint16_t lit;   // which of 200-205 are lit, bit per button
    };
    // State carries over from case to case. ADV is switched on first, so TIMES then gives the
    // advanced times, and going back to levels keeps ADV on. Button 205 turns tracking on and,
    // pressed again, off. Button 203 ends ADV without leaving the view.
    const Case cases[] = {
        {204, cue_view_levels, true, 0x01 | 0x10},
        {201, cue_view_advanced_times, true, 0x02 | 0x10},
        {200, cue_view_levels, true, 0x01 | 0x10},
        {205, cue_view_levels, true, 0x01 | 0x10 | 0x20},   // tracking on
        {205, cue_view_levels, true, 0x01 | 0x10},
        {203, cue_view_levels, false, 0x01 | 0x08},
    };
    for (const Case& k : cases) {
        press_button(cw, k.button);
        EXPECT_EQ(cue_window_state().view, k.view) << k.button;
        EXPECT_EQ(cue_window_state().adv != 0, k.adv) << k.button;
        // The ADV setting is kept twice, in the window's own state and as bit 0x100 of the
        // framework's view word. The two must agree, because the message at the end of this test
        // restores both from the view word alone.
        EXPECT_EQ((console_window(cw)->view & 0x100) != 0, k.adv) << k.button;
        for (int b = 0; b < 6; ++b)
            EXPECT_EQ(button_style(200 + b) & 1, (k.lit >> b) & 1) << "button " << 200 + b << " after " << k.button;
    }
    post_window_message(cw, message_command, command_layout_value, 0x100 | cue_view_advanced_times);
    deliver();
    EXPECT_EQ(cue_window_state().view, cue_view_advanced_times) << "the framework's view word";
    EXPECT_EQ(cue_window_state().adv, 1);
}

TEST_F(CueWindow, CloseWindowEndsTheLock) {
    make_cue(1, "One", {{dimmer, 10}});
    make_cue(2, "Two", {{spot, 20}});
    CueStack* s = hold_stack({1, 2});
    open_window(cw);
    // NEXT locks the window on cue 2 and leaves the playback's step alone. CLOSE WINDOW has to end
    // that lock, or the window would open again on cue 2.
    press_button(cw, 208);
    ASSERT_EQ(cue_window_state().locked, 1);
    press_button(cw, 209);
    EXPECT_EQ(cue_window_state().locked, 0);
    s->current_step = 0;
    open_window(cw);
    EXPECT_EQ(title(cw), "CUE (Q1: One used in CS1 Cue id 1.00)") << "opens following the playback";
}

TEST_F(CueWindow, BlockCueCarriesTheTrackedStateIntoTheStepsCue) {
    make_cue(1, "One", {{dimmer, 10}, {spot, 30}});
    make_cue(2, "Two", {{spot, 20}});
    // The stack stands on its second step, so the blocked cue is cue 2. Its state tracked from
    // step 1 includes the dimmer at 10, which cue 2 does not record; the spot's own 20 stands
    // against the 30 of step 1.
    hold_stack({1, 2}, 1);
    open_window(cw);
    title(cw);
    press_button(cw, 211);
    ASSERT_NE(cue_table[2], nullptr);
    bool dimmer_tracked = false;
    for (uint32_t i = 0; i < cue_table[2]->entry_count; ++i)
        if (cue_table[2]->entries[i].channel == dimmer) dimmer_tracked = cue_table[2]->entries[i].level == 10;
    EXPECT_TRUE(dimmer_tracked) << "the earlier step's dimmer is now held by the blocked cue";
    EXPECT_EQ(last_message(), "Cue Blocked");
    // The window works on the blocked cue at once, before it is drawn again.
    EXPECT_EQ(cue_window_state().shown, cue_table[2]);
    // The option is set on the cue now in the table, and the dialog is opened without a redraw in
    // between. It starts ticked only if the window already works on that cue and not on the one it
    // showed before blocking.
    cue_table[2]->cue_options = 1;
    press_button(cw, 210);
    ASSERT_TRUE(select_dialog_open());
    EXPECT_EQ(*select_dialog_state.bitmap & 1, 1u) << "the options of the cue the step holds now";
    close_select_dialog();
    // Closing the dialog leaves its question pending, so a cancel is sent as well. Only then is
    // the window back to normal for the unblocking below.
    post_window_message(cw, message_command, command_cancel, 0);
    deliver();
    set_key_down(key_shift, 1);
    press_button(cw, 211);
    set_key_down(key_shift, 0);
    EXPECT_EQ(last_message(), "Cue unblocked");
    EXPECT_EQ(cue_window_state().shown, cue_table[2]);

    console_settings.modifications_disabled = 1;
    press_button(cw, 211);
    EXPECT_EQ(last_message(), "Modification not allowed");
    EXPECT_TRUE(last_message_is_error());
    console_settings.modifications_disabled = 0;
}

TEST_F(CueWindow, CueOptionsSetOrClearBlockFxOnlyWhenConfirmed) {
    struct Case {
        uint32_t before;
        bool toggle;
        const char* answer;   // nullptr: the dialog is cancelled
        uint32_t after;
        bool changed;
    };
    // Only a "Y" applies the bitmap. It counts as a change even when the tick was left as it was
    // (third case), while "N" and cancel leave the option, the changed flag and the announcement
    // count untouched.
    const Case cases[] = {
        {0, true, "Y", 1, true},
        {1, true, "Y", 0, true},      // unticked clears the option
        {1, false, "Y", 1, true},
        {0, true, "N", 0, false},
        {0, true, nullptr, 0, false},
    };
    Cue* c = make_cue(1, "One", {{dimmer, 10}});
    hold_stack({1});
    open_window(cw);
    title(cw);
    int notes = 0;
    static int* counted = nullptr;
    counted = &notes;
    playback_hooks().cue_changed = [](uint16_t) { ++*counted; };
    for (const Case& k : cases) {
        c->cue_options = k.before;
        c->flags = 0;
        notes = 0;
        press_button(cw, 210);
        ASSERT_TRUE(select_dialog_open());
        EXPECT_STREQ(select_dialog_state.prompt, "Set Cue Options?");
        ASSERT_NE(select_dialog_state.bitmap, nullptr);
        EXPECT_EQ(*select_dialog_state.bitmap & 1, k.before) << "the dialog starts from the cue";
        // Flipping the bit in the dialog's own bitmap stands for ticking or unticking the box. The
        // cue itself must stay as it is until the answer arrives.
        if (k.toggle) *select_dialog_state.bitmap ^= 1;
        close_select_dialog();
        if (k.answer) {
            answer(cw, k.answer);
        } else {
            post_window_message(cw, message_command, command_cancel, 0);
            deliver();
        }
        type_text("");
        EXPECT_EQ(c->cue_options & 1, k.after) << k.before << " " << (k.answer ? k.answer : "cancel");
        EXPECT_EQ((c->flags & cue_flag_changed) != 0, k.changed);
        EXPECT_EQ(notes, k.changed ? 1 : 0);
        EXPECT_EQ(cue_window_state().options_pending, 0);
        // The message is checked only after a change, because an earlier case may have left the
        // same text as the last message.
        if (k.changed) {
            EXPECT_EQ(last_message(), "Changed Cue Options");
        }
    }
    // While the options are pending Enter answers the dialog. Typing a level afterwards shows that
    // the pending state has ended and that Enter reaches the cells again.
    const uint8_t before = c->entries[0].level;
    set_cell_text(cw, 0, column_of(0), "100");
    EXPECT_NE(c->entries[0].level, before) << "after the dialog Enter sets levels again";
}

// VIEW TRACKING shows what the stack outputs at the step: a level tracked from an earlier step
// beside the cue's own, read as a label, and nothing of it can be changed; an encoder turned
// leaves the view and the recorded cue shows again.
TEST_F(CueWindow, TheTrackingViewShowsTheStateTrackedIntoTheStep) {
    // Cue 1 sets only the dimmer and cue 2 only the spot. At step 2 the recorded view therefore
    // has one row, and the tracking view two, as the dimmer's 255 still holds from step 1.
    make_cue(1, "First", {{dimmer, 255}});
    make_cue(2, "Second", {{spot, 127}});
    hold_stack({1, 2}, 1);
    open_window(cw);
    EXPECT_EQ(title(cw), "CUE (Q2: Second used in CS1 Cue id 2.00)");
    ASSERT_EQ(console_window(cw)->rows, 1u) << "the recorded cue holds the spot only";
    press_button(cw, 205);   // VIEW TRACKING
    EXPECT_EQ(title(cw), "CUE (Q2: Second used in CS1 Cue id 2.00)");
    ASSERT_EQ(console_window(cw)->rows, 2u) << "the dimmer tracks in from step 1";
    EXPECT_EQ(cell(cw, 0, column_of(0)), "100%");
    EXPECT_EQ(cell_state(cw, 0, column_of(0)), 3) << "tracked: a label";
    EXPECT_EQ(cell(cw, 1, column_of(0)), "50%");
    EXPECT_EQ(cell_state(cw, 1, column_of(0)), 1) << "the step's own value";
    // REMOVE is aimed at the spot's own level, one that could be removed in the levels view. The
    // refusal therefore comes from the tracking view and not from the kind of cell; both recorded
    // cues keep their single entry.
    apply_mode(cw, mode_remove, 1 * console_window(cw)->columns + column_of(0));
    EXPECT_EQ(message(), "Changes not allowed in tracking view");
    EXPECT_EQ(cue_table[2]->entry_count, 1u);
    EXPECT_EQ(cue_table[1]->entry_count, 1u);
    // The first turn is used up by leaving the tracking view and changes no value. The next
    // title(cw) lays out the recorded cue again, with its one row.
    turn_encoder(cw, 400, 1);
    EXPECT_EQ(cue_window_state().tracking, 0);
    title(cw);
    EXPECT_EQ(console_window(cw)->rows, 1u);
}

// The rows follow the console's head order, whatever order the cue recorded its heads in, and a
// REMOVE over a range of those rows takes out every level of the range.
TEST_F(CueWindow, RowsFollowTheHeadOrderAndARangeRemoveTakesEveryLevelOfIt) {
    Cue* c = make_cue(1, "Back", {{spot, 127}, {spot + 1, 9}, {dimmer, 255}});
    hold_stack({1});
    open_window(cw);
    title(cw);
    ConsoleWindow* w = console_window(cw);
    ASSERT_EQ(w->rows, 2u);
    EXPECT_EQ(cell(cw, 0, column_of(0)), "100%") << "the dimmer, head 1, comes first";
    EXPECT_EQ(cell(cw, 1, column_of(0)), "50%");
    EXPECT_EQ(cell(cw, 1, column_of(red_attribute)), "009");
    // The selection runs from row 0 to row 1 in the intensity column only. REMOVE takes entries 0
    // and 2, one from each head, and leaves the spot's red, which lies in a column outside the
    // range.
    w->range_anchor = 0 * w->columns + column_of(0);
    w->range_end = 1 * w->columns + column_of(0);
    w->state |= window_selection;
    apply_mode(cw, mode_remove, w->range_end);
    ASSERT_EQ(c->entry_count, 1u) << "both intensities leave the cue";
    EXPECT_EQ(c->entries[0].channel, spot + 1);
}

TEST_F(CueWindow, WithoutTheHeadOrderTheRowsFollowTheCuesEntries) {
    make_cue(1, "Back", {{spot, 127}, {spot + 1, 9}, {dimmer, 255}});
    hold_stack({1});
    open_window(cw);
    // The head order is a global pointer, taken away to make the window fall back on the order of
    // the cue's entries. In that order the spot comes first, and its two neighbouring entries
    // still make a single row.
    uint32_t* order = patched_channel_order;
    patched_channel_order = nullptr;
    title(cw);
    const uint32_t rows = console_window(cw)->rows;
    const std::string first = cell(cw, 0, 2), second = cell(cw, 1, 2), red = cell(cw, 0, column_of(red_attribute));
    // The order goes back before the first ASSERT, since a failed ASSERT returns from the test at
    // once and would leave the pointer null for whatever runs next. The cell texts were copied
    // into strings above for the same reason.
    patched_channel_order = order;
    ASSERT_EQ(rows, 2u) << "one row per run of a head's entries";
    EXPECT_EQ(first, "2") << "the spot, first in the cue, before head 1";
    EXPECT_EQ(second, "1");
    EXPECT_EQ(red, "009");
}

TEST_F(CueWindow, RemoveTakesALevelAndItsFineChannelOrAnOwnTimeOutOfTheCue) {
    constexpr uint32_t mover = 20;   // intensity, red and red's fine channel
    patch(mover, 3, make_type("Mover", {0, int(red_attribute), 17}));
    // This link is what ties the fine channel to red. The fine channel has its own entry in the
    // cue but is removed through red's cell, so without the link its entry would be left behind.
    at(mover + 1).fine_link = mover + 2;
    Cue* c = new_cue(1, 4, 4);
    c->entries[0] = {dimmer, 10, 0, 0};
    c->entries[1] = {mover, 20, 0, 0};
    c->entries[2] = {mover + 1, 30, 0, 0};
    c->entries[3] = {mover + 2, 40, 0, 0};
    c->channel_times[0] = {33, 100, 1};
    c->channel_times[1] = {0, 200, 1};
    cue_table[1] = c;
    hold_stack({1});
    open_window(cw);
    title(cw);
    ASSERT_EQ(console_window(cw)->rows, 2u);
    const uint32_t columns = console_window(cw)->columns;

    // The same REMOVE acts on what the view shows. In the times view it clears the entry's own
    // times and keeps its level; in the levels view, further down, it takes the entry itself out.
    console_window(cw)->callbacks.setView(cw, cue_view_advanced_times, 0);
    apply_mode(cw, mode_remove, 0 * columns + column_of(0));
    EXPECT_EQ(c->channel_times[0].flags & 1, 0u) << "the dimmer takes the general times again";
    EXPECT_EQ(c->channel_times[0].fade, 0);
    EXPECT_EQ(c->channel_times[1].flags & 1, 1u);
    EXPECT_EQ(c->longest_fade, 200);

    console_window(cw)->callbacks.setView(cw, cue_view_levels, 0);
    c->flags = 0;
    apply_mode(cw, mode_remove, 1 * columns + column_of(red_attribute));
    // Four entries become two: red at index 2 and its fine channel at index 3 go together. The own
    // times have to be moved along with the entries, as they are matched by index only; the
    // mover's fade of 200 is still at index 1.
    ASSERT_EQ(c->entry_count, 2u) << "red and its fine channel leave together";
    EXPECT_EQ(c->entries[0].channel, dimmer);
    EXPECT_EQ(c->entries[1].channel, mover);
    EXPECT_EQ(c->channel_times[1].fade, 200) << "the times stay with their entries";
    EXPECT_EQ(c->flags & 0x401, 0x401);

    // Each refusal is tried on the dimmer's row, and the two settings are put back before the
    // checks. The last case gives no message at all, since a label cell has nothing to remove;
    // only the entry count is checked there.
    struct Refusal {
        bool tracking, locked_out;
        uint32_t column;
        const char* message;
    };
    const Refusal refusals[] = {
        {true, false, column_of(0), "Changes not allowed in tracking view"},
        {false, true, column_of(0), "Modification not allowed"},
        {false, false, 1, ""},   // the head type column holds no level
    };
    for (const Refusal& k : refusals) {
        clear_recent_command_line_messages();
        cue_window_state().tracking = k.tracking;
        console_settings.modifications_disabled = k.locked_out;
        apply_mode(cw, mode_remove, 0 * columns + k.column);
        cue_window_state().tracking = 0;
        console_settings.modifications_disabled = 0;
        EXPECT_EQ(c->entry_count, 2u) << k.message;
        if (k.message[0]) {
            EXPECT_EQ(last_message(), k.message);
        }
    }
}

TEST_F(CueWindow, EncoderLegendsNameTheCursorCellAndAreEmptyWhileTracking) {
    Cue* c = new_cue(1, 2, 2);
    c->entries[0] = {dimmer, 127, 0, 0};
    c->entries[1] = {spot + 1, 7, 0, 0};
    c->channel_times[1] = {33, 100, 1};
    c->colour_fade = 200;
    cue_table[1] = c;
    hold_stack({1});
    open_window(cw);
    // The spot gets a text of its own because the legends begin with the head's name. The
    // attribute's long name is looked up and put in place of the @ in the expected texts.
    std::snprintf(at(spot).text, sizeof at(spot).text, "%s", "Spot 2");
    const std::string red_name = attribute_long_name(red_attribute);
    struct Case {
        uint16_t view;
        uint32_t row, column;
        const char* fade_or_level;   // encoder 404
        const char* delay_or_fx;     // encoder 405
    };
    // Encoder 404 shows the level in the levels view and the fade in the times view; 405 shows the
    // delay only in the times view and the FX segments otherwise. On a label cell 404 has an empty
    // legend. Encoder 403 says "no fx" throughout, as the cue has none.
    const Case cases[] = {
        {cue_view_levels, 0, column_of(0), "Dimmer|Int|50%", "FX|Segments|"},
        {cue_view_levels, 1, column_of(red_attribute), "Spot 2|@|007", "FX|Segments|"},
        {cue_view_advanced_times, 1, column_of(red_attribute), "Spot 2|@ fade|3.00s", "Spot 2|@ delay|1.00s"},
        {cue_view_levels, 0, 1, "||", "FX|Segments|"},   // a label holds no value
    };
    const auto named = [&](std::string text) {
        const auto at_sign = text.find('@');
        if (at_sign != std::string::npos) text.replace(at_sign, 1, red_name);
        return text;
    };
    for (const Case& k : cases) {
        console_window(cw)->callbacks.setView(cw, k.view, 0);
        title(cw);
        // Writing the cursor directly tells nobody, so the cursor-moved message is posted by hand;
        // it is what makes the window write its legends for the new cell.
        console_window(cw)->cursor = k.row * console_window(cw)->columns + k.column;
        post_window_message(cw, message_command, command_cursor_moved, 0);
        deliver();
        const std::string where = std::to_string(k.view) + " " + std::to_string(k.row) + "/" + std::to_string(k.column);
        EXPECT_EQ(encoder_legend(404), named(k.fade_or_level)) << where;
        EXPECT_EQ(encoder_legend(405), named(k.delay_or_fx)) << where;
        EXPECT_EQ(encoder_legend(403), "FX|Size|no fx") << where;
    }
    // The cell's values come back both as text and as ticks: "1.00/3.00s" is delay then fade, but
    // value holds the fade and second the delay.
    CueCellValues v{};
    console_window(cw)->callbacks.setView(cw, cue_view_advanced_times, 0);
    title(cw);
    ASSERT_EQ(cue_window_cell_values(cw, 1 * console_window(cw)->columns + column_of(red_attribute), &v), 1);
    EXPECT_STREQ(v.value_text, "1.00/3.00s");
    EXPECT_EQ(v.value, 100) << "the fade in ticks";
    EXPECT_EQ(v.second, 33) << "the delay in ticks";

    press_button(cw, 205);
    title(cw);
    for (int e = 400; e < 408; ++e) EXPECT_EQ(encoder_legend(e), "||") << "tracking: encoder " << e;
}

TEST_F(CueWindow, SimpleTimesShowAndSetTheCuesGeneralTimes) {
    Cue* c = make_cue(1, "One", {{dimmer, 10}});
    c->int_in_fade = 66;
    c->pos_delay = 33;
    hold_stack({1});
    open_window(cw);
    press_button(cw, 201);
    ASSERT_EQ(cue_window_state().view, cue_view_simple_times) << "TIMES without ADV";
    title(cw);
    // The rows are a heading, the general times from row 1 to 7, the individual times by group
    // from row 9 on, and 57 attribute rows after the first 15. Selecting heads changes how many
    // attribute rows there are.
    ASSERT_EQ(console_window(cw)->rows, 72u) << "15 rows and one per attribute with no head selected";
    EXPECT_STREQ(console_window(cw)->column_titles[2], "Fade");
    EXPECT_EQ(cell(cw, 0, 0), "General times");
    EXPECT_EQ(cell(cw, 1, 0), "Int In");
    EXPECT_EQ(cell(cw, 1, 2), "2.00s");
    EXPECT_EQ(cell(cw, 3, 1), "1.00s");
    EXPECT_EQ(cell_state(cw, 3, 1), 2);
    struct Case {
        uint32_t row, column;
        const char* typed;
        // Points at the cue's field that the cell stands for, so one loop can check different
        // times. For the FX In delay it points at a field that must stay 0 although the cue is
        // still marked as changed.
        const uint16_t* field;
        uint16_t ticks;
    };
    const Case cases[] = {
        {2, 2, "3", &c->int_out_fade, 99},
        {4, 1, "1", &c->colour_delay, 33},
        {5, 2, "-2", &c->beam_fade, 0},
        {7, 2, "2", &c->fx_out_fade, 66},
        {6, 1, "4", &c->fx_in_delay, 0},   // FX In has no delay of its own
    };
    for (const Case& k : cases) {
        c->flags = 0;
        set_cell_text(cw, k.row, k.column, k.typed);
        EXPECT_EQ(*k.field, k.ticks) << k.row << "/" << k.column << " " << k.typed;
        EXPECT_TRUE(c->flags & cue_flag_changed);
    }
    // The general fades are now 66 for Int In, 99 for Int Out and 66 for FX Out, so the largest is
    // 99.
    EXPECT_EQ(c->longest_fade, 99) << "the longest fade follows";
    const uint16_t before = c->int_in_fade;
    set_cell_text(cw, 1, 0, "5");
    set_cell_text(cw, 1, 3, "5");
    EXPECT_EQ(c->int_in_fade, before) << "labels and the type column hold no time";

    // The last argument asks for the times view. ADV is off, so that means Simple Times; the other
    // tests pass 0 and get the levels.
    ASSERT_EQ(cue_window_show_cue(1, nullptr, 0, 1), 1);
    title(cw);
    EXPECT_EQ(cue_window_state().view, cue_view_simple_times) << "shown with the times view";
}

// The playbacks on the real engine of playback_fixture.h, ticking on the injected clock, started and
// stopped by this test's fixture.
struct Playbacks : playback_test::PlaybackFixture {
    using PlaybackFixture::SetUp;
    using PlaybackFixture::TearDown;
    using PlaybackFixture::make_stack;
    using PlaybackFixture::place;
    using PlaybackFixture::tick;
    using PlaybackFixture::ticks;
    using PlaybackFixture::out;
    using PlaybackFixture::configure_universes;
    using PlaybackFixture::set_output_settings;
    // A test fixture is abstract until it has a body. The empty one allows this fixture to be made
    // as a plain member of another fixture, which then calls its SetUp and TearDown itself.
    void TestBody() override {}
};

// Joins the window tests to a ticking engine, so that an edit can be followed from the cell to the
// output channel. Console and engine each hold their own copy of a cue; passes() moves both sides
// on, and nothing reaches the output until it has run.
class CueWindowOutput : public CueWindow {
protected:
    Playbacks playbacks_;

    void SetUp() override {
        // The window fixture patches the heads first, because the full patch posted below is made
        // from that patch. The two ticks then let the engine take it before a test starts.
        CueWindow::SetUp();
        playbacks_.SetUp();
        install_playback_engine_hooks();   // the engine asks for changed cues again
        install_engine_patch_handover();
        post_full_patch_to_engine();
        playbacks_.ticks(2);
    }
    void TearDown() override {
        engine::install_dmx_sender(engine::SenderSlot::artnet, nullptr);
        // The teardown's last ticks ask for the playing cue again; no copy is posted that nothing takes.
        engine::engine_event_handlers().post_cue_copy = nullptr;
        // The engine goes down before the window's tables are cleared, in the reverse order of
        // SetUp.
        playbacks_.TearDown();
        CueWindow::TearDown();
    }
    // The console's stack stage, then one engine tick and its events.
    void passes(int n) {
        // The stack stage runs before the tick in every pass, so what the console decides for the
        // stacks is there when the engine ticks. Tests allow several passes, as an edit needs more
        // than one step to become output.
        for (int i = 0; i < n; ++i) {
            playback_stack_stage();
            playbacks_.tick();
        }
    }
    // Cue 1 "Front" (dimmer 127, spot 64) playing on playback 0 with its fader at full.
    void play_front_cue() {
        // make_cue files the cue in the console's table and the same cue is posted to the engine,
        // so both sides know cue 1 before a stack refers to it.
        engine::engine_post_cue_copy(1, make_cue(1, "Front", {{dimmer, 127}, {spot, 64}}), 0);
        // The step waits for a go, so placing the stack puts nothing out yet. One pass lets the
        // playback be taken up, and the go is pressed only after the fader is at full.
        CueStack* s = playbacks_.make_stack(1, {{1, step_wait_for_go}}, sa_fader_controls_htp);
        playbacks_.place(1, 0, s);
        passes(1);
        playback_state.fader_level[0] = 256;
        // Writing the fader level alone does not carry it to the output level; this call does. At
        // 256 the fader passes levels unchanged, so the dimmer's 127 is expected as 127.
        update_playback_output_level(0);
        press_playback_go(0);
        passes(3);
    }
};

TEST_F(CueWindowOutput, SetHundredOnThePlayingIntensityPutsFullOnTheChannel) {
    play_front_cue();
    // Checks the output before the edit. Without this, a channel already at full for another
    // reason would look like a successful SET.
    ASSERT_EQ(playbacks_.out(dimmer), 127) << "the cue plays";
    ASSERT_EQ(playbacks_.out(spot), 64);

    open_window(cw);
    EXPECT_EQ(cell(cw, 0, column_of(0)), "50%");
    set_cell_text(cw, 0, column_of(0), "100");
    passes(3);
    EXPECT_EQ(playbacks_.out(dimmer), 255) << "the edit reaches the output at once";
    EXPECT_EQ(playbacks_.out(spot), 64) << "the other head keeps its level";
    EXPECT_EQ(cell(cw, 0, column_of(0)), "100%");
}

TEST_F(CueWindowOutput, SetHundredOnThePlayingIntensityGoesOutInTheArtDmxTsharkDecodes) {
    REQUIRE_PRIVATE_NETWORK();
    if (!program_available("tshark")) GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh test)";
    Listener peer("127.255.255.255", artnet_loopback_port);
    ASSERT_GT(peer.socket, 0);
    playbacks_.configure_universes(1, 0x80000000u | 0x01000000u);   // output on, Art-Net
    playbacks_.set_output_settings(0, 0);
    send_artnet_on_loopback();

    play_front_cue();
    open_window(cw);
    set_cell_text(cw, 0, column_of(0), "100");
    // Empties the socket of packets that still carry the old level, until 50 ms pass without one.
    // The packets read after the next passes then show the edited cue.
    while (peer.take(50)) {
    }
    passes(3);

    // The last ArtDmx sent, as tshark reads it from a capture.
    std::vector<uint8_t> last;
    while (auto p = peer.take(200)) last = *p;
    ASSERT_FALSE(last.empty()) << "no ArtDmx was sent";
    std::string data = tshark_artdmx_fields(last, "cv-cue-window");
    // The decoded fields are the data length, a tab and the data as hex digits. The first four
    // characters are checked and cut off so that the offsets below count from channel 1.
    ASSERT_EQ(data.substr(0, 4), "512\t") << data;
    data = data.substr(4);
    ASSERT_GE(data.size(), 2 * spot);
    // Every channel takes two hex digits, so channel n starts at 2 * (n - 1): the dimmer at 0 and
    // the spot at 18. Level 64 reads as "40".
    EXPECT_EQ(data.substr(2 * (dimmer - 1), 2), "ff") << "the dimmer at full";
    EXPECT_EQ(data.substr(2 * (spot - 1), 2), "40") << "the spot keeps 64";
}

}  // namespace

namespace {

FxInstance* add_fx(Cue* c, FxWave* wave, std::initializer_list<uint32_t> channels, uint16_t size) {
    FxInstance* fx = new_fx_instance(uint32_t(channels.size()), 0, 0, 0);
    // Only the pointer is stored, so the caller's wave must live as long as the FX is used. FX are
    // also taken as similar by this pointer, which is why a test that wants "the same wave" passes
    // the same object.
    fx->wave = wave;
    fx->size = size;
    uint32_t i = 0;
    // The size is written to each channel entry as well as to the FX. Both are read elsewhere, so
    // code that changes the size of an FX has to keep them in step.
    for (uint32_t ch : channels) fx->channels[i++] = FxChannelEntry{ch, 1000, 0, int16_t(size), 0, 0};
    // Walks the links and not the FX, so that end finishes on the empty link to fill. An empty
    // list needs no case of its own: the first FX goes straight into fx_list.
    FxInstance** end = &c->fx_list;
    while (*end) end = &(*end)->next;
    *end = fx;
    // The count is kept apart from the list and has to be raised by hand with every FX added.
    ++c->fx_count;
    return fx;
}

}  // namespace

TEST_F(CueWindow, CheckFxLeavesEachHeadInTheLastFxThatHoldsItAndFreesAnFxLeftEmpty) {
    static FxWave wave{};
    Cue* c = make_cue(1, "Fx", {{dimmer, 10}});
    // The first FX holds the dimmer and the spot. The second FX has the spot through its other
    // channel and the third has the dimmer, so both heads leave the first FX, which ends up empty
    // and is freed; the count goes from 3 to 2.
    add_fx(c, &wave, {dimmer, spot});
    FxInstance* second = add_fx(c, &wave, {spot + 1});   // the spot again, by its second channel
    FxInstance* third = add_fx(c, &wave, {dimmer});
    hold_stack({1});
    open_window(cw);
    EXPECT_EQ(button_label(209, true), "CHECK FX");
    // The cursor on a row of the FX that goes.
    press_button(cw, 202);
    title(cw);
    ConsoleWindow* w = console_window(cw);
    uint32_t row = 0;
    // Looks for the first row that belongs to the first FX, passing over the all-FX rows. The loop
    // also ends when the rows run out, which the ASSERT after it catches.
    while (cue_window_fx_row(row) && (cue_window_fx_row(row)->kind == fx_row_all || cue_window_fx_row(row)->fx != c->fx_list))
        ++row;
    ASSERT_NE(cue_window_fx_row(row), nullptr);
    w->cursor = row * w->columns + 4;   // its Size
    set_key_down(key_shift, 1);
    press_button(cw, 209);
    set_key_down(key_shift, 0);
    EXPECT_EQ(message(), "Cleaned up duplicates in FXs");
    // UPDATE ALL at once, before the window is drawn again, finds no FX under the cursor.
    set_key_down(key_shift, 1);
    // The rows on the window still describe the freed FX, and the cursor stands on one of them.
    // UPDATE ALL must find nothing there and do nothing, so the last message is still that of
    // CHECK FX.
    press_button(cw, 210);
    set_key_down(key_shift, 0);
    EXPECT_EQ(message(), "Cleaned up duplicates in FXs");
    ASSERT_EQ(c->fx_count, 2);
    EXPECT_EQ(c->fx_list, second);
    EXPECT_EQ(second->next, third);
    EXPECT_EQ(second->channel_count, 1u);
    EXPECT_EQ(third->channel_count, 1u);
    set_key_down(key_shift, 1);
    press_button(cw, 209);
    set_key_down(key_shift, 0);
    EXPECT_EQ(message(), "FX ok");
}

TEST_F(CueWindow, UpdateAllGivesTheSizeToFxOfTheSameWaveOnTheSameHeadsOnlyFromTheSizeColumn) {
    static FxWave wave{}, other_wave{};
    // Cue 1 is the model with size 50. Of the other three, cue 2 has the same wave on the same
    // head, cue 3 another head and cue 4 another wave, so only cue 2 may take the size.
    Cue* shown = make_cue(1, "Big", {{dimmer, 10}});
    add_fx(shown, &wave, {dimmer}, 50);
    FxInstance* same = add_fx(make_cue(2, "Same", {{dimmer, 10}}), &wave, {dimmer}, 10);
    FxInstance* other_heads = add_fx(make_cue(3, "Heads", {{dimmer, 10}}), &wave, {spot}, 10);
    FxInstance* other = add_fx(make_cue(4, "Wave", {{dimmer, 10}}), &other_wave, {dimmer}, 10);
    hold_stack({1});
    open_window(cw);
    EXPECT_EQ(button_label(210, true), "UPDATE ALL");
    ConsoleWindow* w = console_window(cw);
    // The linked consoles hear of every cue that took the size, and of no other.
    static std::vector<uint16_t>* announced = nullptr;
    std::vector<uint16_t> changed;
    announced = &changed;
    playback_hooks().cue_changed = [](uint16_t n) { announced->push_back(n); };
    struct Case {
        uint32_t column;
        const char* message;
        uint16_t size;
        std::vector<uint16_t> announced;
    };
    // The refused column comes first, while the other cues still have size 10, so a size changed
    // by mistake would show. The second case then updates one FX and announces cue 2 only; the
    // shown cue, already at that size, is not announced.
    for (const Case& k : {Case{6, "Cannot update this parameter", 10, {}}, Case{4, "Updated 1 similar FX to same size", 50, {2}}}) {
        // In row 0 the item number equals the column, so the column alone places the cursor.
        w->cursor = k.column;
        changed.clear();
        set_key_down(key_shift, 1);
        press_button(cw, 210);
        set_key_down(key_shift, 0);
        EXPECT_EQ(message(), k.message);
        EXPECT_EQ(same->size, k.size);
        EXPECT_EQ(same->channels[0].size, int16_t(k.size));
        EXPECT_EQ(changed, k.announced);
    }
    EXPECT_EQ(other_heads->size, 10);
    EXPECT_EQ(other->size, 10);
}

TEST_F(CueWindow, IncludeOnTheWindowLoadsTheShownCueIntoTheProgrammer) {
    make_cue(1, "Front", {{dimmer, 127}, {spot, 255}});
    hold_stack({1});
    // The programmer is not part of this fixture, so the test makes it before the include and
    // frees it afterwards.
    ASSERT_TRUE(allocate_programmer());
    open_window(cw);
    apply_mode(cw, mode_include, 0);
    EXPECT_EQ(programmer_channel_count, 2);
    EXPECT_NE(message().find("Included Cue Q1 from Cue Store into programmer"), std::string::npos) << message();
    free_programmer();
    drain_engine_queue();   // the programmer's updates, taken as a running engine would
}

TEST_F(CueWindow, EncodersTurnTheCuesFxAndATurnInTheTrackingViewOnlyLeavesIt) {
    Cue* c = nullptr;
    FxInstance* fx = show_one_fx_cue(100, c);
    struct Turn {
        int encoder, steps;
        uint16_t size;
        uint32_t period;
    };
    // The turns add up. The size goes from 100 to 120 and then stops at 256. Turning the speed
    // encoder up shortens the period, from 1000 ms by 100 to 900, and a large turn stops at 10 ms.
    for (const Turn& t : {Turn{403, 20, 120, 1000}, Turn{403, 500, 256, 1000}, Turn{407, 100, 256, 900},
                          Turn{407, 5000, 256, 10}}) {
        turn_encoder(cw, t.encoder, t.steps);
        EXPECT_EQ(fx->size, t.size) << t.encoder << " by " << t.steps;
        EXPECT_EQ(fx->period_ms, t.period) << t.encoder << " by " << t.steps;
    }
    EXPECT_TRUE(c->flags & cue_flag_changed);
    press_button(cw, 205);   // the tracking view
    ASSERT_EQ(cue_window_state().tracking, 1);
    // This turn would lower the size to 206 in the levels view. In the tracking view it only ends
    // that view, so the size is still 256.
    turn_encoder(cw, 403, -50);
    EXPECT_EQ(cue_window_state().tracking, 0);
    EXPECT_EQ(fx->size, 256);
}

TEST_F(CueWindow, EncoderButtonsStepToggleOrTakeTheTypedValueAndTheLegendsShowTheFx) {
    Cue* c = nullptr;
    FxInstance* fx = show_one_fx_cue(256, c);
    title(cw);
    EXPECT_EQ(encoder_legend(403), "FX|Size|100%");
    // Parts and segments step in whole notches on fine encoders.
    for (int e : {401, 405, 403}) {
        // Encoders 401 and 405 need the slow flag on their face and 403 must not have it, as it
        // steps the size finely.
        const SoftButton* b = soft_button_widget(e);
        ASSERT_TRUE(b);
        EXPECT_EQ(bool(b->encoderFaces[0].flags & encoder_flag_slow), e != 403) << e;
    }
    press_button(cw, 403);   // zero size on
    EXPECT_TRUE(fx->options & 0x4);
    EXPECT_EQ(encoder_legend(403), "FX|Size|100% (0 size)");
    ASSERT_GT(fx->channel_count, 0u);
    // The FX and each of its channel entries have a zero-size option of their own. The entry's is
    // cleared here so that the check after the typed size can tell whether that path touched it.
    fx->channels[0].options &= uint16_t(~fx_entry_zero_size);   // the head's own zero size, off
    type_text("50");
    // The typed text counts as a value only in SET mode; then 50 per cent of 256 gives 128.
    // Without a typed value the same button toggles zero size, as it did above.
    command_mode = mode_set;
    press_button(cw, 403);
    EXPECT_EQ(fx->size, 128);
    EXPECT_EQ(fx->channels[0].options & fx_entry_zero_size, 0) << "a typed size changes the size only";
    EXPECT_EQ(command_mode, 0) << "the typed SET ends";
    // The button doubles the period from 1000 to 2000 ms, and with Shift halves it back to 1000.
    press_button(cw, 407);
    EXPECT_EQ(fx->period_ms, 2000u);
    set_key_down(key_shift, 1);
    press_button(cw, 407);
    set_key_down(key_shift, 0);
    EXPECT_EQ(fx->period_ms, 1000u);
    EXPECT_EQ(button_label(406), "tap to time ");
    press_button(cw, 406);
    EXPECT_EQ(button_label(406), "tap again ");
}

// The spread stays within 0-65535 whether turned, stepped by the button or typed.
TEST_F(CueWindow, TheSpreadStaysWithinSixteenBits) {
    Cue* c = nullptr;
    FxInstance* fx = show_one_fx_cue(256, c);
    // The start is close enough to the limit for one large turn, or one press of the button, to
    // pass it. The value must stop at 65535 and not wrap round to a small spread.
    fx->spread = 65000;
    turn_encoder(cw, 400, 1000);
    EXPECT_EQ(fx->spread, 65535u) << "turned";
    fx->spread = 65000;
    press_button(cw, 400);
    EXPECT_EQ(fx->spread, 65535u) << "stepped";
    fx->spread = 10;
    turn_encoder(cw, 400, -100);
    EXPECT_EQ(fx->spread, 0u) << "never below 0";
}

// A colour-mixing FX's spread shows on encoder 400 as the colour of its starting hue (spread in
// thousandths of the circle, whole turns dropped), white without a spread.
TEST_F(CueWindow, AColourMixFxShowsItsSpreadAsAColour) {
    Cue* c = nullptr;
    FxInstance* fx = show_one_fx_cue(256, c);
    FxWave* wave = fx->wave;
    // Marks the shared static wave as colour-mixing, which turns the spread legend into a colour.
    // The bit is cleared again at the end, as other tests use the same wave.
    wave->flags2 |= 0x2;
    const struct {
        int32_t spread;
        int red, green, blue;
    } cases[] = {{0, 255, 255, 255}, {1000, 255, 0, 0}, {1333, 0, 255, 0}, {500, 0, 255, 255}};
    // A spread of 1333 drops one whole turn and leaves 333 thousandths, about 120 degrees, which
    // is green; 500 is half the circle, cyan. 1000 is a full turn and so red, while 0 means no
    // spread and shows white. The tolerance of 2 takes in the rounding of 333.
    for (const auto& k : cases) {
        fx->spread = k.spread;
        title(cw);
        EXPECT_EQ(encoder_legend(400), "FX|Colour|") << k.spread;
        const EncoderLegendTexts t = encoder_legend_texts(400);
        EXPECT_EQ(t.style, 0x802) << k.spread;
        EXPECT_NEAR(t.image >> 16 & 0xff, k.red, 2) << k.spread;
        EXPECT_NEAR(t.image >> 8 & 0xff, k.green, 2) << k.spread;
        EXPECT_NEAR(t.image & 0xff, k.blue, 2) << k.spread;
    }
    wave->flags2 &= ~0x2;
    title(cw);
    EXPECT_EQ(encoder_legend(400).rfind("FX|Spread|", 0), 0u) << "another FX shows its spread";
}

TEST_F(CueWindow, EncoderFourOFourStepsTheCursorLevelInLevelsNotPerCent) {
    make_cue(1, "Front", {{dimmer, 100}, {spot, 200}});
    hold_stack({1});
    open_window(cw);
    title(cw);
    ConsoleWindow* w = console_window(cw);
    // The cursor selects the entry that encoder 404 changes. A turn of 20 takes the level from 100
    // to 120; counted in per cent it would have added 51.
    w->cursor = 0 * w->columns + column_of(0);   // the dimmer's intensity
    turn_encoder(cw, 404, 20);
    EXPECT_EQ(cue_table[1]->entries[0].level, 120);
    turn_encoder(cw, 404, -500);
    EXPECT_EQ(cue_table[1]->entries[0].level, 0) << "never below 0";
    EXPECT_EQ(cue_table[1]->entries[1].level, 200) << "only the chosen cell";
}

namespace {

// Two FX on their own waves: Circle on the dimmer, Flicker on the spot.
struct TwoFx {
    // The waves live in this object and the FX only point at them, so it has to stay in scope
    // while the window draws. With separate waves each FX gets its own name in the rows and
    // legends.
    FxWave circle{}, flicker{};
    FxInstance* first = nullptr;
    FxInstance* second = nullptr;
    TwoFx(Cue* c) {
        std::snprintf(circle.name, sizeof circle.name, "%s", "Circle");
        std::snprintf(flicker.name, sizeof flicker.name, "%s", "Flicker");
        circle.attribs = flicker.attribs = 1;
        // The FX are added in this order, and the window lists them in it: Circle in rows 1 to 3,
        // Flicker in rows 4 to 6 when ADV is off.
        first = add_fx(c, &circle, {dimmer});
        second = add_fx(c, &flicker, {spot});
        first->period_ms = second->period_ms = 1000;
        // Times of their own, not the default fades.
        first->options &= uint16_t(~0x30);
        second->options &= uint16_t(~0x30);
    }
};

}  // namespace

TEST_F(CueWindow, TheFxViewListsEveryFxWithItsWaveAndParameterRowsAndAdvAddsHeadRows) {
    Cue* c = make_cue(1, "Fx", {{dimmer, 10}});
    TwoFx fx(c);
    // The first FX gets a default fade in but a fade out of 100 ticks of its own, so row 3 shows
    // both "Default" and "3.00s". The second FX keeps a typed fade in of 0 and shows "0.00s".
    fx.first->options |= 0x10;   // the default fade in
    fx.first->fade_out = 100;
    hold_stack({1});
    open_window(cw);
    press_button(cw, 202);
    title(cw);
    ConsoleWindow* w = console_window(cw);
    ASSERT_EQ(w->rows, 7u) << "the all-FX row, then blank, wave and parameters per FX";
    EXPECT_EQ(w->columns, 18u);
    EXPECT_STREQ(w->column_titles[2], "Spd type");
    EXPECT_STREQ(w->column_titles[17], "Delay Type");
    struct Case {
        uint32_t row, column;
        const char* text;
        int32_t text_class;
    } cases[] = {
        {0, 0, "All", 3},       {0, 2, "1.00s", 2},  {2, 0, "Circle", 2}, {5, 0, "Flicker", 2},
        {3, 15, "Default", 2},  {3, 16, "3.00s", 2}, {6, 15, "0.00s", 2}, {3, 11, "Normal", 2},
        {3, 17, "None", 2},     {1, 2, "", 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(cell(cw, k.row, k.column), k.text) << k.row << "," << k.column;
        EXPECT_EQ(cell_state(cw, k.row, k.column), k.text_class) << k.row << "," << k.column;
    }
    EXPECT_EQ(cell(cw, 2, 1).rfind("1 (", 0), 0u) << cell(cw, 2, 1);
    // ADV puts two head columns in front, 18 becoming 20, and adds a head row per FX, 7 becoming
    // 9. Positions shift with it: the direction moves from column 7 to 9, and the second FX's head
    // row is row 8.
    press_button(cw, 204);   // ADV: head type and number, one row per head
    title(cw);
    EXPECT_EQ(w->columns, 20u);
    ASSERT_EQ(w->rows, 9u);
    EXPECT_EQ(cell(cw, 4, 2), "1") << "the dimmer's head row after the first FX's parameters";
    EXPECT_EQ(cell(cw, 8, 2), "2");
    EXPECT_EQ(cell(cw, 8, 9), "Fwd");
    press_button(cw, 203);
    c->fx_count = 0;
    // The list is only set aside to make the cue look as if it had no FX. It is put back with its
    // count, so that both FX are still the cue's when it is cleared.
    FxInstance* list = c->fx_list;
    c->fx_list = nullptr;
    title(cw);
    EXPECT_STREQ(w->message, "No FX in the cue.");
    c->fx_list = list;
    c->fx_count = 2;
}

TEST_F(CueWindow, TheDirectionColumnNamesTheDirectionAndANumberWithoutAName) {
    Cue* c = make_cue(1, "Fx", {{dimmer, 10}});
    TwoFx fx(c);
    hold_stack({1});
    open_window(cw);
    press_button(cw, 202);
    constexpr uint32_t dir_column = 7;   // "Dir" without ADV
    struct Case {
        uint16_t options, layout;   // the direction flag and the direction code the show holds
        const char* text;
    } cases[] = {
        {0x0, 0x0, "Fwd"}, {0x8, 0x0, "Bkwd"}, {0x8, 0xC, "Centre in"}, {0x8, 0xE, "Bounce"},
        // A code no direction has (a damaged or newer show): its number, not a blank cell.
        {0x8, 0xF, "16"},
    };
    // The number shown for an unnamed direction is the code plus one, as forward takes 0: code 0xF
    // gives 16. The second FX is left alone here, so the all-FX row takes its text from the first
    // FX.
    for (const Case& k : cases) {
        // Only the direction bits are replaced; the other options and layout bits share these
        // words and must survive.
        fx.first->options = uint16_t((fx.first->options & ~0x8) | k.options);
        fx.first->layout_flags = uint16_t((fx.first->layout_flags & ~0xF) | k.layout);
        title(cw);
        EXPECT_EQ(cell(cw, 0, dir_column), k.text) << "all-FX row";
        EXPECT_EQ(cell(cw, 3, dir_column), k.text) << "parameter row";
    }
}

TEST_F(CueWindow, SetInTheFxViewChangesEveryFxFromTheAllRowAndOneFxFromItsOwnRows) {
    Cue* c = make_cue(1, "Fx", {{dimmer, 10}});
    TwoFx fx(c);
    hold_stack({1});
    open_window(cw);
    press_button(cw, 202);
    // Each case lists the full state expected after it, since the changes add up. Speeds are typed
    // in seconds and kept in milliseconds, 0.5 giving 500, while fades are kept in ticks, 2 s
    // giving 66. Choice columns take an option's value, such as 6144 for 0x1800, or step to the
    // next choice on empty input.
    struct Case {
        uint32_t row, column;
        const char* typed;
        uint32_t first_period, second_period;
        uint16_t first_add;          // options & 0x180
        uint16_t first_fade_in;      // ticks
        uint16_t first_default_in;   // options & 0x10
        uint16_t first_delay_type;   // layout_flags & 0x1800
    } cases[] = {
        {0, 2, "2", 2000, 2000, 0, 0, 0, 0},          // the all-FX row: both
        {6, 2, "0.5", 2000, 500, 0, 0, 0, 0},         // the second FX's parameter row
        {6, 2, "0", 2000, 10, 0, 0, 0, 0},            // never below 10 ms
        {3, 11, "", 2000, 10, 0x80, 0, 0, 0},         // add mode steps: plus
        {3, 11, "", 2000, 10, 0x100, 0, 0, 0},        // minus
        {3, 11, "a", 2000, 10, 0x180, 0, 0, 0},       // abs by its letter
        {3, 15, "", 2000, 10, 0x180, 0, 0x10, 0},     // nothing typed: the default fade in
        {3, 15, "2", 2000, 10, 0x180, 66, 0, 0},      // a time ends the default
        {3, 17, "6144", 2000, 10, 0x180, 66, 0, 0x1800},
        {0, 1, "5", 2000, 10, 0x180, 66, 0, 0x1800},  // the attribute column changes nothing
    };
    for (const Case& k : cases) {
        set_cell_text(cw, k.row, k.column, k.typed);
        const std::string where = std::to_string(k.row) + "," + std::to_string(k.column) + " " + k.typed;
        EXPECT_EQ(fx.first->period_ms, k.first_period) << where;
        EXPECT_EQ(fx.second->period_ms, k.second_period) << where;
        EXPECT_EQ(fx.first->options & 0x180, k.first_add) << where;
        EXPECT_EQ(fx.first->fade_in, k.first_fade_in) << where;
        EXPECT_EQ(fx.first->options & 0x10, k.first_default_in) << where;
        EXPECT_EQ(fx.first->layout_flags & 0x1800, k.first_delay_type) << where;
    }
    EXPECT_TRUE(c->flags & cue_flag_changed);
    press_button(cw, 205);   // the tracking view refuses SET
    set_cell_text(cw, 0, 2, "3");
    EXPECT_EQ(message(), "Changes not allowed in tracking view");
    EXPECT_EQ(fx.first->period_ms, 2000u);
}

TEST_F(CueWindow, TheFxViewOffersChoiceListsAndAColourMixFxItsOwnDirections) {
    Cue* c = make_cue(1, "Fx", {{dimmer, 10}});
    TwoFx fx(c);
    hold_stack({1});
    open_window(cw);
    press_button(cw, 202);
    title(cw);
    ConsoleWindow* w = console_window(cw);
    struct Case {
        uint32_t row, column;
        uint16_t wave_flags2;
        // The kind tells how the cell is edited: 1 is a typed value, 2 a choice from a list and 4
        // a cell that cannot be changed. The count matters for kind 2 only.
        int kind;
        const char* prompt;
        int count;
    } cases[] = {
        {3, 7, 0, 2, "Set direction", 15},             // "Bounce" is not offered
        {3, 7, 0x2, 2, "Set direction", 4},            // a colour-mixing FX
        {3, 5, 0, 2, "Set Speed options", 3},
        {3, 11, 0, 2, "Set FX add mode", 4},
        {3, 17, 0, 2, "Set FX delay type", 3},
        {3, 2, 0, 1, "Set value", 0},
        {3, 0, 0, 4, "Set value", 0},                  // the wave's name is fixed
    };
    for (const Case& k : cases) {
        // The same direction cell is asked twice, and only this wave flag differs: an ordinary
        // wave offers 15 directions and a colour-mixing one 4.
        fx.circle.flags2 = k.wave_flags2;
        w->cursor = k.row * w->columns + k.column;
        int kind = 0, count = 0, choice = 0, value = 0;
        // The text starts as "x" so that the check for an empty string shows that the callback
        // wrote to it.
        char prompt[200] = "", text[200] = "x";
        const SelectChoice* list = nullptr;
        ASSERT_EQ(cue_window_edit_prompt(cw, &kind, prompt, &list, &count, &choice, &value, text), 1);
        EXPECT_EQ(kind, k.kind) << k.column;
        EXPECT_STREQ(prompt, k.prompt) << k.column;
        if (k.kind == 2) {
            EXPECT_EQ(count, k.count) << k.column;
        }
        EXPECT_STREQ(text, "");
    }
}

// Focus gives the CUE window the encoders with their button faces; a legend refresh writes only
// the encoders still attached to it.
TEST_F(CueWindow, FocusTakesTheEncodersAndLegendsWriteOnlyItsOwn) {
    Cue* c = make_cue(1, "Fx", {{dimmer, 10}});
    TwoFx fx(c);
    hold_stack({1});
    open_window(cw);
    // The ownership is taken away first, so that finding the window as owner afterwards is the
    // work of the focus message and not left over from opening it.
    soft_button_owner_window = 0;
    post_window_message(cw, message_focus);
    deliver();
    EXPECT_EQ(soft_button_owner_window, cw);
    const struct {
        int encoder;
        const char* face;
    } faces[] = {{400, " "}, {402, "dir "}, {403, "size/no size "}, {406, "tap to time "}, {407, "dbl/half "}};
    for (const auto& k : faces) EXPECT_EQ(button_label(k.encoder), k.face) << k.encoder;
    EXPECT_EQ(button_label(407, true), "dbl/half ") << "one face for both";
    EXPECT_EQ(encoder_legend(408), "||");
    title(cw);
    EXPECT_EQ(encoder_legend(403).rfind("FX|Size|", 0), 0u) << encoder_legend(403);
    // Hands encoder 403 to window 0. The size is then changed and the window drawn twice; the
    // legend must stay as it was, because the CUE window may write only to encoders still attached
    // to it.
    attach_encoder(403, 0, 403);   // encoder 403 leaves the window
    fx.first->size = 128;
    post_window_message(cw, message_command, command_cursor_moved, 0);
    deliver();
    const std::string before = encoder_legend(403);
    fx.first->size = 256;
    title(cw);
    EXPECT_EQ(encoder_legend(403), before) << "the legend is no longer the CUE window's";
}

TEST_F(CueWindow, WithTwoFxTheCursorRowsFxTakesTheEncodersAndNamesTheLegends) {
    Cue* c = make_cue(1, "Fx", {{dimmer, 10}});
    TwoFx fx(c);
    // A name longer than seven letters, so that the cut in the legend can be seen: "Flickering"
    // becomes "Flicker".
    std::snprintf(fx.flicker.name, sizeof fx.flicker.name, "%s", "Flickering");
    hold_stack({1});
    open_window(cw);
    press_button(cw, 202);
    title(cw);
    ConsoleWindow* w = console_window(cw);
    // Row 6 is the parameter row of the second FX when ADV is off. The encoders act on the FX of
    // the cursor's row, so only its period goes from 1000 to 900 ms.
    w->cursor = 6 * w->columns + 2;   // the second FX's parameters
    post_window_message(cw, message_command, command_cursor_moved, 0);
    deliver();
    EXPECT_EQ(encoder_legend(407).rfind("Flicker FX|Speed|", 0), 0u) << "seven letters of the wave's name";
    turn_encoder(cw, 407, 100);
    EXPECT_EQ(fx.second->period_ms, 900u);
    EXPECT_EQ(fx.first->period_ms, 1000u) << "only the cursor row's FX";
    // Row 0 stands for both FX. The turn is applied to each from its own value, so they go to 900
    // and 800 ms and keep their difference.
    w->cursor = 2;   // the all-FX row: every FX, and UPDATE ALL names none
    post_window_message(cw, message_command, command_cursor_moved, 0);
    deliver();
    EXPECT_EQ(encoder_legend(407).rfind("All FX|Speed", 0), 0u) << encoder_legend(407);
    turn_encoder(cw, 407, 100);
    EXPECT_EQ(fx.second->period_ms, 800u);
    EXPECT_EQ(fx.first->period_ms, 900u);
    w->cursor = 4;   // Size
    type_text("");
    set_key_down(key_shift, 1);
    press_button(cw, 210);
    set_key_down(key_shift, 0);
    EXPECT_NE(message(), "No similar FX found") << "nothing happens on the all-FX row";
}

TEST_F(CueWindow, SimpleTimesSumUpTheEntriesOwnTimesPerGroupAndSetClearAndTypeThem) {
    Cue* c = make_cue(1, "Own", {{dimmer, 10}, {spot, 20}, {spot + 1, 30}});
    c->colour_delay = 66;
    c->colour_fade = 100;
    hold_stack({1});
    open_window(cw);
    press_button(cw, 201);
    title(cw);
    EXPECT_EQ(cell(cw, 9, 0), "Individual times");
    EXPECT_EQ(cell(cw, 9, 1), "All");
    EXPECT_EQ(cell(cw, 10, 0), "Int");
    EXPECT_EQ(cell(cw, 10, 2), "None");
    EXPECT_EQ(cell(cw, 10, 3), "None");
    set_cell_text(cw, 10, 2, "3");   // own fades for every intensity entry
    // The cue was made without room for own times, so giving it some may put another record in the
    // table. From here on the test uses the cue read back from the table and checks that the
    // window shows the same one.
    Cue* own = cue_table[1];
    ASSERT_NE(own->channel_times, nullptr) << "the cue got room for own times";
    EXPECT_EQ(cue_window_state().shown, own);
    EXPECT_EQ(own->channel_times[0].fade, own->channel_times[1].fade);
    EXPECT_NE(own->channel_times[0].fade, 0);
    // Bit 0 of the flags marks an own time. The fade was typed on the intensity group, so the
    // dimmer and the spot's intensity get it, and red keeps the general times.
    EXPECT_EQ(own->channel_times[2].flags & 1u, 0u) << "red is no intensity";
    EXPECT_NE(cell(cw, 10, 2), "None");
    EXPECT_EQ(cell(cw, 10, 3), "Default");
    set_cell_text(cw, 10, 3, "");    // nothing typed: the next fade type
    EXPECT_EQ(cell(cw, 10, 3), "Fade");
    // The fade type sits in bits 16 to 19 of the flags: 0 is Default, and one step with empty
    // input makes it 0x10000, Fade.
    EXPECT_EQ(own->channel_times[0].flags & 0xf0000u, 0x10000u);
    // A type on a group without own times first gives it the group's general times.
    set_cell_text(cw, 12, 3, "131072");
    // The typed 131072 is 0x20000. Colour had no own times before, so the general delay of 66 and
    // fade of 100 ticks were copied in first; without that, choosing a type would have turned its
    // times into zero.
    EXPECT_EQ(cell(cw, 12, 3), "Snap at start");
    EXPECT_EQ(cell(cw, 12, 1), "2.00s") << "the colour delay in whole seconds (2 s, 66 ticks)";
    EXPECT_EQ(cell(cw, 12, 2), "3.00s");
    ConsoleWindow* w = console_window(cw);
    w->cursor = 12 * w->columns + 3;
    int kind = 0, count = 0, choice = 0, value = 0;
    char prompt[200] = "", text[200] = "";
    const SelectChoice* list = nullptr;
    ASSERT_EQ(cue_window_edit_prompt(cw, &kind, prompt, &list, &count, &choice, &value, text), 1);
    EXPECT_EQ(kind, 2);
    EXPECT_STREQ(prompt, "Set fade type");
    EXPECT_EQ(count, 7);
    // choice is an index into the list, not the stored value, so the dialog opens on the type the
    // group has now.
    EXPECT_EQ(list[choice].value, 0x20000);
    // REMOVE is aimed at the delay column, yet the fade column of the row reads "None" too: it
    // ends the group's own times as a whole. The colour group in row 12 is untouched.
    apply_mode(cw, mode_remove, 10 * w->columns + 1);
    EXPECT_EQ(cell(cw, 10, 2), "None") << "REMOVE ends the group's own times";
    EXPECT_NE(cell(cw, 12, 2), "None");
}

TEST_F(CueWindow, AnAdvancedTimeOnACueWithoutOwnTimesGivesItRoomForThem) {
    make_cue(1, "Plain", {{dimmer, 10}});
    hold_stack({1});
    open_window(cw);
    // ADV has to be pressed before TIMES, since TIMES opens the simple view while ADV is off.
    press_button(cw, 204);
    press_button(cw, 201);
    ASSERT_EQ(cue_window_state().view, cue_view_advanced_times);
    set_cell_text(cw, 0, column_of(0), "1/3");
    // Read from the table and not from make_cue's result, because making room for own times may
    // replace the cue.
    const Cue* c = cue_table[1];
    ASSERT_NE(c->channel_times, nullptr);
    EXPECT_EQ(cue_window_state().shown, c);
    EXPECT_EQ(c->channel_times[0].delay, 33);
    EXPECT_EQ(c->channel_times[0].fade, 99);
    EXPECT_EQ(cell(cw, 0, column_of(0)), "1.00/3.00s");
}

// An attribute key with a playback's SELECT held: Simple Times, the cursor on the fade of the
// key's general time, or of its individual time row while heads are selected.
TEST_F(CueWindow, AnAttributeKeyShowsItsGroupTimeOnTheFadeColumn) {
    Cue* c = make_cue(1, "One", {{dimmer, 10}, {spot, 20}});
    c->pos_fade = 33;
    hold_stack({1});
    open_window(cw);
    // Without a selected head the key goes to the general times in rows 1 to 5, and with one to
    // the individual times from row 10 on. Key 193 thus leads to row 1 or to row 10.
    struct Case {
        uint32_t key;
        bool heads;
        uint32_t row;
        const char* label;
    } const cases[] = {
        {193, false, 1, "Int In"}, {194, false, 3, "Pos"}, {195, false, 4, "Colour"}, {196, false, 5, "Beam"},
        {193, true, 10, "Int"},    {196, true, 13, "Beam"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        if (k.heads) select_head(spot);
        // Every case starts from the levels view, so the change to Simple Times is the key's doing
        // and not left over from the case before.
        cue_window_set_view(cw, cue_view_levels, 0);
        cue_window_show_group_time(k.key);
        const ConsoleWindow* w = console_window(cw);
        EXPECT_EQ(cue_window_state().view, cue_view_simple_times);
        title(cw);
        ASSERT_EQ(w->cursor, k.row * w->columns + 2);
        EXPECT_EQ(cell(cw, k.row, 0), k.label);
        EXPECT_GE(w->cursor, w->first_item) << "scrolled to the cursor";
        // The selection decides which set of rows the key goes to, so it is undone before the next
        // case.
        if (k.heads) deselect_head(spot);
    }
    EXPECT_EQ(cell(cw, 3, 2), "1.00s") << "the position fade the cursor sits on";
    // Other keys leave the window as it is.
    cue_window_set_view(cw, cue_view_levels, 0);
    cue_window_show_group_time(197);
    EXPECT_EQ(cue_window_state().view, cue_view_levels);
}
