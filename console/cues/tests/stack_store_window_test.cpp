// The CUE STACK STORE window through its messages: stack cells, the usage line with main and wing
// playbacks, naming, MOVE that keeps pages on the record, COPY of stacks and of cues from CUE
// STORE, and REM that announces only what it removed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/cues/tests/store_window_harness.h"
#include "core/show/page_table.h"
#include "core/show/show_hooks.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/record_key_targets.h"
#include "core/programmer/tests/test_stacks.h"
#include "core/show/tests/show_hook_recorder.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/cue_store_window.h"
#include "console/cues/stack_store_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/window_types.h"

namespace {

constexpr int ss = stack_store_window_id;

class StackStoreWindow : public StoreWindowTest {
protected:
    void SetUp() override {
        StoreWindowTest::SetUp();
        clear_page_table();
        register_window_type(ss, &cue_stack_store_window_init);
        register_window_type(cue_store_window_id, &cue_store_window_init);
        open_window(ss);
    }
    void TearDown() override {
        clear_page_table();
        StoreWindowTest::TearDown();
    }
    static Cue* make_cue(uint16_t n, const char* name) {
        cue_table[n] = new_cue(n, 0, 0);
        std::snprintf(cue_table[n]->name, sizeof cue_table[n]->name, "%s", name);
        return cue_table[n];
    }
    // Stack n named name with one step per cue given.
    static CueStack* make_stack(uint16_t n, const char* name, std::initializer_list<uint16_t> cues) {
        CueStack* s = put_ring_stack(n, cues);
        std::snprintf(s->name, sizeof s->name, "%s", name);
        return s;
    }
};

TEST_F(StackStoreWindow, CellsShowNameAndStepCount) {
    make_cue(1, "A");
    make_stack(2, "Chase", {1, 1, 1});
    EXPECT_EQ(item(ss, 0), "CS1");
    EXPECT_EQ(item_state(ss, 0), 0);
    EXPECT_EQ(item(ss, 1), "CS2|Chase|3");
    EXPECT_EQ(item_state(ss, 1), 2);
    EXPECT_EQ(console_window(ss)->item_count, 2000u);
}

TEST_F(StackStoreWindow, TheUsageLineNamesMainAndWingPlaybacks) {
    make_cue(1, "A");
    CueStack* s = make_stack(4, "Intro", {1});
    page_table[1].stacks[2] = s;
    page_table[3].stacks[10 + 24 + 4] = s;   // the fifth playback of wing 2
    make_stack(5, "Spare", {1});
    make_stack(6, "Grid", {1});
    exec_grid_table[2] = new_exec_grid(2, 1, 4);
    exec_grid_table[2]->cells[3] = new_exec_grid_item(3);
    exec_grid_table[2]->cells[3]->kind = 2;
    exec_grid_table[2]->cells[3]->reference = 5;   // stack 6
    EXPECT_EQ(info(ss, 3), "CS4 Intro used on P1 PB3,P3 PB2-5");
    EXPECT_EQ(info(ss, 4), "CS5 not used on any playbacks.");
    EXPECT_EQ(info(ss, 5), "CS6 Grid used in Exec Grid 2 item 4");
    EXPECT_EQ(info(ss, 6), "CS7 not recorded");
    free_exec_grid(exec_grid_table[2]);
    exec_grid_table[2] = nullptr;
}

TEST_F(StackStoreWindow, ALongPlaybackListStopsNineCharactersShortWithItsComma) {
    make_cue(1, "A");
    CueStack* s = make_stack(4, "Intro", {1});
    for (uint16_t page = 1; page <= 40; ++page) page_table[page].stacks[0] = s;
    const std::string line = info(ss, 3);
    EXPECT_GE(line.size(), 181u);
    EXPECT_LE(line.size(), 189u);
    EXPECT_EQ(line.back(), ',');
}

TEST_F(StackStoreWindow, SetInIconModeGivesTheStackItsIcon) {
    make_cue(1, "");
    make_stack(3, "Old", {1});
    set_icon(ss, 2, "icon2A000004.mc2");
    EXPECT_EQ(cue_stack_table[3]->icon_id, 0x2A000004u);
    EXPECT_EQ(item_icon(ss, 2), 0x2A000004u);
    EXPECT_STREQ(cue_stack_table[3]->name, "Old");
    EXPECT_STREQ(cue_table[1]->name, "");
}

TEST_F(StackStoreWindow, SetNamesTheStackAndItsOnlyUnnamedCue) {
    make_cue(1, "");
    make_stack(3, "Old", {1});
    type_text("Opening number one");
    apply_mode(ss, mode_set, 2);
    EXPECT_STREQ(cue_stack_table[3]->name, "Opening number ");
    EXPECT_STREQ(cue_table[1]->name, "Opening number ");
}

TEST_F(StackStoreWindow, MoveKeepsPagesOnTheRecordAndRefusesActiveStacks) {
    make_cue(1, "A");
    CueStack* s = make_stack(3, "Intro", {1});
    page_table[2].stacks[5] = s;
    copy_or_move(ss, mode_move, 2, 7);
    EXPECT_EQ(cue_stack_table[3], nullptr);
    EXPECT_EQ(cue_stack_table[8], s);
    EXPECT_EQ(s->number, 8);
    EXPECT_EQ(page_table[2].stacks[5], s);

    playback_state.stack[5] = s;
    playback_state.active[5] = 1;
    copy_or_move(ss, mode_move, 7, 9);
    EXPECT_EQ(message(), "Cue Stack active - move not allowed");
    EXPECT_EQ(cue_stack_table[8], s);
    playback_state.stack[5] = nullptr;
    playback_state.active[5] = 0;
}

TEST_F(StackStoreWindow, CopyMakesAStackOfItsOwnAndACueFromCueStoreBecomesTheLastStep) {
    make_cue(1, "A");
    make_cue(2, "Warm");
    make_stack(3, "Intro", {1});
    copy_or_move(ss, mode_copy, 2, 4);
    ASSERT_NE(cue_stack_table[5], nullptr);
    EXPECT_STREQ(cue_stack_table[5]->name, "Intro");
    copy_or_move(ss, mode_copy, 2, 4);
    EXPECT_EQ(message(), "Destination Cue Stack in use");

    // COPY chosen on cue 2 in CUE STORE, then stack 9 here, twice.
    open_window(cue_store_window_id);
    for (int k = 0; k < 2; ++k) {
        title(cue_store_window_id);
        console_window(cue_store_window_id)->cursor = 1;
        command_mode = mode_copy;
        press_enter(cue_store_window_id);
        title(ss);
        console_window(ss)->cursor = 8;
        press_enter(ss);
        command_mode = 0;
    }
    ASSERT_NE(cue_stack_table[9], nullptr);
    EXPECT_EQ(cue_stack_table[9]->step_count, 2);
    EXPECT_EQ(cue_stack_table[9]->steps[1].cue_number, 2);
    EXPECT_STREQ(cue_stack_table[9]->name, "Warm");
}

// While cues are recorded one after another into a playback's stack, REC on another stack here
// adds the next cue to the playback's stack and leaves the other alone.
TEST_F(StackStoreWindow, RecordingManyCuesOnAPlaybackKeepsToThePlaybacksStack) {
    make_cue(1, "A");
    CueStack* on_playback = make_stack(4, "Song", {1});
    page_table[1].stacks[0] = on_playback;
    record_multi_step = true;
    multi_step_page = 1;
    multi_step_playback = 0;
    apply_mode(ss, mode_record, 8);   // stack 9
    EXPECT_EQ(cue_stack_table[9], nullptr);
    EXPECT_EQ(on_playback->step_count, 2);
    EXPECT_NE(message().find("in Cue Stack 4 : Press REC for next, <-- to exit"), std::string::npos) << message();
    record_multi_step = false;
    forget_record_multiple_target();
}

// MERGE / REMOVE on a stack: a typed step comments on that step's cue; the whole stack, once
// confirmed, comments on its cues.
TEST_F(StackStoreWindow, MergeAndRemoveCommentOnTheTypedStepOrOnTheStacksCues) {
    const struct {
        uint16_t mode;
        const char* typed;
        const char* shown;
    } cases[] = {
        {1, "2", "Merged programmer with Cue id 2.00 in Cue Stack 3 "},
        {2, "2", "Removed programmer from Cue id 2.00 in Cue Stack 3 "},
        {1, "", "Merged programmer with Cues in Cue Stack(s) "},
        {2, "", "Removed programmer from Cues in Cue Stack(s) "},
    };
    make_cue(1, "A");
    make_cue(2, "B");
    make_stack(3, "Song", {1, 2});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        record_mode = c.mode;
        title(ss);
        console_window(ss)->cursor = 2;   // stack 3
        type_text(c.typed);
        command_mode = mode_record;
        press_enter(ss);
        if (!*c.typed) {
            ASSERT_EQ(confirm_dialog_state.open, 1);
            answer(ss, "Y");
        }
        record_mode = 0;
        EXPECT_EQ(message(), c.shown);
    }
}

// A removed stack is announced first, while the peers' announcement can still name it; a stack a
// page holds stays and is not announced.
TEST_F(StackStoreWindow, RemoveAnnouncesAStackBeforeRemovingItAndOnlyOneThatGoes) {
    make_cue(1, "A");
    page_table[1].stacks[0] = make_stack(2, "On page", {1});
    make_stack(3, "Free", {1});
    static std::vector<std::pair<uint32_t, bool>> announced;   // stack, still there
    announced.clear();
    const auto kept = show_hooks().send_remove_cue_stack;
    show_hooks().send_remove_cue_stack = [](uint32_t n) { announced.emplace_back(n, cue_stack_table[n] != nullptr); return 1; };
    for (uint32_t item : {1u, 2u}) remove_item(ss, item);
    show_hooks().send_remove_cue_stack = kept;
    EXPECT_NE(cue_stack_table[2], nullptr);   // a page still holds it
    EXPECT_EQ(cue_stack_table[3], nullptr);
    EXPECT_EQ(announced, (std::vector<std::pair<uint32_t, bool>>{{3, true}}));
}

TEST_F(StackStoreWindow, RemoveUnusedAsksFirst) {
    make_cue(1, "A");
    page_table[1].stacks[0] = make_stack(2, "On page", {1});
    make_stack(3, "Free", {1});
    press_button(ss, 211);
    answer(ss, "no");
    EXPECT_EQ(message(), "Not confirmed");
    EXPECT_NE(cue_stack_table[3], nullptr);
    press_button(ss, 211);
    answer(ss, "Y");
    EXPECT_EQ(cue_stack_table[3], nullptr);
    EXPECT_NE(cue_stack_table[2], nullptr);
}

TEST_F(StackStoreWindow, IncludeTakesTheFirstCue) {
    make_cue(1, "A");
    make_stack(2, "Intro", {1});
    make_stack(3, "Empty", {});
    apply_mode(ss, mode_include, 1);
    EXPECT_EQ(message(), "Included first Cue from Cue Stack into programmer");
    clear_command_line_message();
    apply_mode(ss, mode_include, 2);
    EXPECT_EQ(message(), "");
}

}  // namespace
