// The CUE STORE window through its messages: cue cells and special-cue labels, the usage line
// under the title, naming, MOVE with the stacks that name the cue, REM that announces only what
// it removed, and REMOVE UNUSED behind its question.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/cues/tests/store_window_harness.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/show_import.h"
#include "core/files/show_save.h"
#include "core/input/command_line_messages.h"
#include "core/show/fx_table.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/programmer/stack_tests.h"
#include "core/programmer/playback_tables.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/channel_slots.h"
#include "core/show/patching.h"
#include "core/show/selection.h"
#include "core/heads/builtin_heads.h"
#include "core/show/tests/show_hook_recorder.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/cue_store_window.h"
#include "console/windows/window_types.h"
#include "console/windows/window_messages.h"
#include "console/windows/item_operations.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"

namespace {

constexpr int cs = cue_store_window_id;

// Opens a fresh CUE STORE window for each test. The window counts its items from 0 and cue_table
// is indexed by cue number, so item 1 is cue 2 in the calls below.
class CueStoreWindow : public StoreWindowTest {
protected:
    void SetUp() override {
        StoreWindowTest::SetUp();
        // The settings are global, so a default, locate or lowlight cue set by one test would
        // otherwise still mark cells in the next.
        show_settings = ShowSettings{};
        register_window_type(cs, &cue_store_window_init);
        open_window(cs);
    }
    void TearDown() override {
        clear_fx_tables();
        // Each slot is taken by reference and set to null in the same pass, so the table keeps no
        // pointer to a freed grid.
        for (auto& g : exec_grid_table) free_exec_grid(g), g = nullptr;
        StoreWindowTest::TearDown();
    }
    // Puts the cue straight into the table and overwrites the slot's pointer, so the number should
    // be free. A name longer than the field is cut by snprintf.
    static Cue* make_cue(uint16_t n, const char* name, uint32_t entries = 0) {
        cue_table[n] = new_cue(n, entries, 0);
        std::snprintf(cue_table[n]->name, sizeof cue_table[n]->name, "%s", name);
        return cue_table[n];
    }
    // Stack n with one step playing cue q.
    static CueStack* make_stack(uint16_t n, uint16_t q) {
        CueStack* s = new_cue_stack(n);
        s->steps = new_cue_steps(1);
        // The count has to match the steps allocated above, because the steps are a bare array
        // without a length.
        s->step_count = 1;
        s->steps[0].cue_number = q;
        s->steps[0].cue_id = 1;
        cue_stack_table[n] = s;
        return s;
    }
};

TEST_F(CueStoreWindow, CellsShowNameCountsAndTheSpecialCueMarkers) {
    make_cue(2, "Wash", 3);
    make_cue(5, "Base");
    // One cue holds two special roles, so its cell must join both letters in one pair of brackets,
    // "(DL)", and take state 3 instead of the 2 of an ordinary recorded cue.
    show_settings.default_cue = 5;
    show_settings.locate_cue = 5;
    EXPECT_EQ(item(cs, 0), "Q1");
    EXPECT_EQ(item_state(cs, 0), 0);
    EXPECT_EQ(item(cs, 1), "Q2|Wash|3 0");
    EXPECT_EQ(item_state(cs, 1), 2);
    EXPECT_EQ(item(cs, 4), "Q5 (DL)|Base|0 0");
    EXPECT_EQ(item_state(cs, 4), 3);
    EXPECT_EQ(console_window(cs)->title_height, 25);
}

TEST_F(CueStoreWindow, TheUsageLineNamesStacksFxAndExecGridsInThatOrder) {
    make_cue(1, "Wash");
    make_cue(2, "Spot");
    make_cue(3, "Grid");
    make_cue(4, "Lone");
    make_stack(3, 1);
    make_stack(7, 1);
    // The FX names its cue by number, counted from 1, unlike the exec grid item below.
    fx_table[9] = new_fx(9, 0, 0);
    fx_table[9]->cue_number = 2;
    exec_grid_table[4] = new_exec_grid(4, 2, 3);
    // A grid of 2 by 3 has six cells, so index 5 is the last one, and the usage line counts it
    // from 1 as item 6.
    exec_grid_table[4]->cells[5] = new_exec_grid_item(5);
    exec_grid_table[4]->cells[5]->kind = 3;
    exec_grid_table[4]->cells[5]->reference = 2;   // cue 3
    EXPECT_EQ(info(cs, 0), "Q1 Wash used in CS3,7");
    EXPECT_EQ(info(cs, 1), "Q2 used by FX 9");
    EXPECT_EQ(info(cs, 2), "Q3 Grid used in Exec Grid 4 item 6");
    EXPECT_EQ(info(cs, 3), "Q4 not used in any Cue Stacks.");
    // Item 9 is cue 10, which was never made: an empty number gets its own wording, not "not
    // used".
    EXPECT_EQ(info(cs, 9), "Q10 not recorded");
}

TEST_F(CueStoreWindow, ALongStackListStopsAt188CharactersWithItsTrailingComma) {
    make_cue(1, "Wash");
    // "Q1 Wash used in CS" is 18 characters; 34 numbers of five characters make 188.
    for (uint16_t n = 1000; n < 1050; ++n) make_stack(n, 1);
    // Fifty stacks name the cue, but 18 + 34 x 5 = 188 is reached with stack 1033; adding 1034
    // would give 193.
    const std::string line = info(cs, 0);
    EXPECT_EQ(line.size(), 188u);
    EXPECT_EQ(line.back(), ',');
    EXPECT_EQ(line.substr(line.size() - 10), "1032,1033,");

    // A number that would pass 188 characters is left out and the comma before it stays.
    std::snprintf(cue_table[1]->name, sizeof cue_table[1]->name, "%s", "Washes");
    // The longer name makes the prefix 20 characters. 33 numbers bring the line to 185 and a 34th
    // would make 190, so the list now ends with 1032.
    const std::string shifted = info(cs, 0);
    EXPECT_LE(shifted.size(), 188u);
    EXPECT_EQ(shifted.back(), ',');
    EXPECT_EQ(shifted.substr(shifted.size() - 5), "1032,");
}

TEST_F(CueStoreWindow, SetCutsTheNameToFifteenCharacters) {
    make_cue(3, "Old");
    // This is 16 characters; the exclamation mark is the one that must go.
    type_text("Sixteen letters!");
    apply_mode(cs, mode_set, 2);
    EXPECT_STREQ(cue_table[3]->name, "Sixteen letters");
}

TEST_F(CueStoreWindow, MoveRenumbersTheStacksThatNameTheCueUnlessOneIsPlaying) {
    make_cue(2, "Wash");
    CueStack* s = make_stack(6, 2);
    fx_table[1] = new_fx(1, 0, 0);
    fx_table[1]->cue_number = 2;
    // Taken before the move, since the test looks for a rise in the count and not for a fixed
    // value.
    const uint32_t fx_changes = fx_table[1]->change_count;
    show_settings.default_cue = 2;
    // Item 1 to item 9 moves cue 2 to cue 10. The step, the FX and the default cue all held 2 and
    // must all hold 10 afterwards.
    copy_or_move(cs, mode_move, 1, 9);
    EXPECT_GT(fx_table[1]->change_count, fx_changes) << "the FX that follows the cue is reported changed";
    ASSERT_NE(cue_table[10], nullptr);
    EXPECT_EQ(cue_table[2], nullptr);
    EXPECT_EQ(cue_table[10]->number, 10);
    EXPECT_EQ(s->steps[0].cue_number, 10);
    EXPECT_EQ(fx_table[1]->cue_number, 10);
    EXPECT_EQ(show_settings.default_cue, 10);   // the special cue goes with it

    // The stack's step names cue 10 since the first move, so making it active on a playback must
    // block the move of cue 10 to 20.
    playback_state.stack[4] = s;
    playback_state.active[4] = 1;
    copy_or_move(cs, mode_move, 9, 19);
    EXPECT_EQ(message(), "Cue used by active Stack - move not allowed");
    EXPECT_NE(cue_table[10], nullptr);
    EXPECT_EQ(cue_table[20], nullptr);
    // The playback state is global and this fixture does not reset it, so the stack is taken off
    // by hand before the test ends.
    playback_state.stack[4] = nullptr;
    playback_state.active[4] = 0;
}

TEST_F(CueStoreWindow, MoveAndCopyRefuseBusyOrEmptyNumbers) {
    make_cue(1, "A");
    make_cue(2, "B");
    struct Case {
        uint16_t mode;
        uint32_t source, destination;
        const char* error;
    };
    // Items 0 and 1 are both recorded, so the destination is refused; items 5 and 6 are both
    // empty, so the destination passes and the source is refused.
    for (const Case& c : {Case{mode_move, 0, 1, "Destination Cue in use"}, Case{mode_move, 5, 6, "Source Cue empty"},
                          Case{mode_copy, 0, 1, "Destination Cue in use"}, Case{mode_copy, 5, 6, "Source Cue empty"}}) {
        copy_or_move(cs, c.mode, c.source, c.destination);
        EXPECT_EQ(message(), c.error);
    }
    // Cue 1 is named "A", so a copy or move that went through despite its message would show here.
    EXPECT_STREQ(cue_table[2]->name, "B");
}

// COPY with "*" held keeps only the selected heads of the cue; a plain COPY keeps every head.
TEST_F(CueStoreWindow, CopyWithStarHeldKeepsOnlyTheSelectedHeads) {
    ASSERT_TRUE(patch_personality_at(1, 1, generic_dimmer(), "A"));
    ASSERT_TRUE(patch_personality_at(2, 2, generic_dimmer(), "B"));
    rebuild_patch_indexes();
    Cue* q = make_cue(2, "Wash", 2);
    // One entry for each patched head, so the entry count of the copy tells how many heads were
    // kept.
    q->entries[0].channel = 1;
    q->entries[1].channel = 2;
    select_head(1);
    const struct { uint16_t kind; uint32_t destination, entries; } cases[] = {
        {3, 9, 1},    // "*" held: head 1 only
        {0, 10, 2},   // the whole cue
    };
    for (const auto& c : cases) {
        command_state.copy_kind = c.kind;
        copy_or_move(cs, mode_copy, 1, c.destination);
        // The destination is an item, so 9 is read back as cue 10 and 10 as cue 11.
        const Cue* copy = cue_table[c.destination + 1];
        ASSERT_NE(copy, nullptr) << c.kind;
        EXPECT_EQ(copy->entry_count, c.entries) << c.kind;
        EXPECT_EQ(copy->entries[0].channel, 1u) << c.kind;
    }
    // The copy kind, the selection and the channel slots live outside the window and are put back
    // for the tests that follow.
    command_state.copy_kind = 0;
    deselect_all_heads();
    reset_channel_slots();
}

TEST_F(CueStoreWindow, RemoveAnnouncesOnlyACueItRemoved) {
    make_cue(1, "Used");
    make_cue(2, "Free");
    make_stack(4, 1);
    // Emptied just before the removals, so the single call counted at the end can come only from
    // them: cue 2 went, cue 1 was refused.
    clear_show_link_calls();
    for (uint32_t item : {0u, 1u}) remove_item(cs, item);
    EXPECT_NE(cue_table[1], nullptr);   // a stack still plays it
    EXPECT_EQ(cue_table[2], nullptr);
    EXPECT_EQ(show_link_calls.send_remove_cue, 1u);
}

TEST_F(CueStoreWindow, RemoveUnusedAsksFirst) {
    make_cue(1, "Used");
    make_cue(2, "Free");
    make_stack(4, 1);
    // The button only opens the question. The first round answers "n" and must leave the unused
    // cue 2, the second answers "y" and must take it but leave cue 1, which stack 4 plays.
    press_button(cs, 211);
    answer(cs, "n");
    EXPECT_EQ(message(), "Not confirmed");
    EXPECT_NE(cue_table[2], nullptr);
    press_button(cs, 211);
    answer(cs, "y");
    EXPECT_EQ(cue_table[2], nullptr);
    EXPECT_NE(cue_table[1], nullptr);
}

TEST_F(CueStoreWindow, SpecialCueButtonsSetAndClearTheCursorCue) {
    make_cue(3, "Dim");
    title(cs);
    // The button acts on the cursor item; 2 is cue 3.
    console_window(cs)->cursor = 2;
    press_button(cs, 208);
    EXPECT_EQ(show_settings.lowlight_cue, 3);
    EXPECT_EQ(button_label(208), "CLEAR LOWL CUE");
    EXPECT_EQ(item(cs, 2), "Q3 (Lo)|Dim|0 0");
    // The same button works as a toggle: with the cursor cue already the lowlight cue it stores 0,
    // which stands for none, and its label goes back to SET.
    press_button(cs, 208);
    EXPECT_EQ(show_settings.lowlight_cue, 0);
    EXPECT_EQ(button_label(208), "SET LOWL CUE");
}

}  // namespace

namespace {

// Selecting tests the cue unless SETUP disables tests; CTRL or the key under RETEST CUE retests.
TEST_F(CueStoreWindow, SelectTestsTheCueAsSetupAllowsAndTheRetestKeyRetests) {
    make_cue(2, "Look");
    focus_window(cs);
    const uint32_t test_mode = setup_option_id("Test mode");
    // The option is looked up by its name, and 0 would mean the name was not found.
    ASSERT_NE(test_mode, 0u);
    // Value 1 disables tests, so the selection fails and the level stays 0; value 0 below allows
    // them.
    set_setup_value(test_mode, 1);
    EXPECT_EQ(cue_store_select(cs, 1), item_op_failed);
    EXPECT_EQ(get_cue_test_level(2), 0);
    set_setup_value(test_mode, 0);
    EXPECT_EQ(cue_store_select(cs, 1), item_op_done);
    EXPECT_EQ(get_cue_test_level(2), 256);
    EXPECT_STREQ(window_operation_message(), "Testing Cue");
    // With the key held, selecting a cue already under test restarts it at 256. Without the key
    // the same selection ends the test, as the last call shows.
    key_down[key_top_soft_7] = 1;
    EXPECT_EQ(cue_store_select(cs, 1), item_op_done);
    key_down[key_top_soft_7] = 0;
    EXPECT_EQ(get_cue_test_level(2), 256);
    EXPECT_STREQ(window_operation_message(), "Retesting Cue");
    EXPECT_EQ(cue_store_select(cs, 1), item_op_done);
    EXPECT_EQ(get_cue_test_level(2), 0);
    reset_test_state();
}

TEST_F(CueStoreWindow, IncludeTakesARecordedCueIntoTheProgrammer) {
    make_cue(4, "Look");
    apply_mode(cs, mode_include, 3);
    EXPECT_EQ(message(), "Included Cue into programmer");
    // Cleared so that the empty message after the second INCLUDE shows that nothing was reported,
    // not that the first text is gone.
    clear_command_line_message();
    apply_mode(cs, mode_include, 4);   // nothing recorded there
    EXPECT_EQ(message(), "");
}

}  // namespace

namespace {

// IMPORT CUE: the chosen cues take their namesakes of a show file of the show folder, for all
// heads or for the head types ticked.
class CueStoreImport : public CueStoreWindow {
protected:
    void SetUp() override {
        CueStoreWindow::SetUp();
        // The record types are registered before the show is saved below, because the import reads
        // that file back.
        register_personality_records();
        register_patch_records();
        // The hook captures nothing, so it notes the folder and filter it was asked for in the
        // static string, which shows whether the chooser was reached.
        window_hooks().open_file_chooser = [](int, const char* folder, const char* filter, int) {
            chooser = std::string(folder) + " " + filter;
            return 1;
        };
        patch(1, 1, make_type("Dim", {0}));
        make_cue(1, "One", 1)->entries[0] = {1, 200, 0, 0};
        make_cue(2, "Two", 1)->entries[0] = {1, 180, 0, 0};
        ASSERT_EQ(save_show_file((show_dir_path() + std::string("/other.shw")).c_str(), 0), 1);
        // The file holds levels 200 and 180 while the live cues now hold 50 and 60, so a level
        // tells whether it came from the file.
        cue_table[1]->entries[0].level = 50;
        cue_table[2]->entries[0].level = 60;
        title(cs);
        console_window(cs)->cursor = 1;   // cue 2
    }
    void TearDown() override {
        reset_window_hooks();
        // The ticked choices outlast the dialog, so they are cleared here; otherwise the next test
        // would not start from the default ticks.
        import_options = 0;
        CueStoreWindow::TearDown();
    }
    // Takes the import from the button through the options dialog and the file chooser to the file
    // name. The default 10 is bits 2 and 8; ticks (16, 8) make it (10 | 16) & ~8 = 18.
    void choose(uint32_t ticks_on, uint32_t ticks_off) {
        press_button(cs, 203);
        ASSERT_EQ(select_dialog_state.open, 1);
        EXPECT_STREQ(select_dialog_state.prompt, "Import Cue");
        ASSERT_NE(select_dialog_state.bitmap, nullptr);
        EXPECT_EQ(*select_dialog_state.bitmap, 10u) << "Replace and All heads";
        *select_dialog_state.bitmap = (*select_dialog_state.bitmap | ticks_on) & ~ticks_off;
        answer(cs, "Y");   // DONE
        EXPECT_EQ(chooser, show_dir_path() + std::string(" .s"));
        answer(cs, "other.shw");
    }
    // A missing cue and a cue without entries both give -1, which cannot be mistaken for a stored
    // level.
    static int level(uint16_t q) { return cue_table[q] && cue_table[q]->entry_count ? cue_table[q]->entries[0].level : -1; }
    static inline std::string chooser;
};

TEST_F(CueStoreImport, TheChosenCueTakesItsNamesakeOfTheFileAndTheOthersStay) {
    choose(0, 0);
    EXPECT_EQ(message(), "Loaded Cue(s) from show");
    // Cue 1 is in the file too, with 200, but it was not the chosen one and keeps its live 50.
    EXPECT_EQ(level(1), 50);
    EXPECT_EQ(level(2), 180);
    EXPECT_EQ(cue_table[3], nullptr);
    EXPECT_FALSE(cue_table[2]->flags & written_mark) << "the marks are cleared";
}

// The dialog closed by CANCEL (nothing typed) or a typed "N" ends the import; the choices stay ticked.
TEST_F(CueStoreImport, AnAnswerOtherThanYEndsTheImportWithoutTheChooser) {
    for (const char* typed : {"", "N", "1"}) {
        SCOPED_TRACE(typed);
        // The string is static and may still hold the folder from an earlier import.
        chooser.clear();
        press_button(cs, 203);
        ASSERT_EQ(select_dialog_state.open, 1);
        // Posted by hand so that the empty message further down proves the answer cleared the
        // line.
        post_command_line_message("Import Cue", false);
        answer(cs, typed);
        EXPECT_EQ(select_dialog_state.open, 0);
        EXPECT_EQ(chooser, "") << "no file chooser";
        EXPECT_EQ(message(), "");
        // A file name typed now must find no import waiting for it; if one were, cue 2 would go
        // from 60 to 180.
        answer(cs, "other.shw");
        EXPECT_EQ(level(2), 60) << "the import has ended";
    }
}

TEST_F(CueStoreImport, SelHeadsOffersTheFilesHeadTypesAndImportsForTheTickedOnes) {
    // Ticks 16 and unticks 8, the All heads choice, so a second dialog with the file's head types
    // follows the file name.
    choose(16, 8);
    ASSERT_EQ(select_dialog_state.open, 1);
    EXPECT_STREQ(select_dialog_state.prompt, "Select heads to import");
    ASSERT_GE(select_dialog_state.count, 1);
    select_dialog_state.bitmap[0] |= 1u;
    // An empty answer completes this second dialog, whereas in the options dialog before it the
    // same answer cancels the import.
    answer(cs, "");   // DONE
    EXPECT_EQ(message(), "Loaded Cue(s) from show");
    EXPECT_EQ(level(2), 180);
    EXPECT_EQ(level(1), 50);
}

}  // namespace
