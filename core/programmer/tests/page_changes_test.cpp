// Page changes: an inactive playback takes the new page's stack, an active one keeps its own, the
// page keys step by one or to the next used page, and "Only one page programmed" when none is.
#include <vector>
#include <algorithm>
#include <gtest/gtest.h>

#include <string>

#include "core/input/command_line_messages.h"
#include "core/input/halvard_macro_keys.h"
#include "core/input/setup_options.h"
#include "core/engine/control_surface.h"
#include "core/programmer/page_changes.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/page_loading.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/programmer/tests/programmer_hook_recorder.h"

namespace {
// The Halvard MACRO banks back to their start.
void clear_halvard_banks() {
    halvard_macro_bank_type = 0;
    for (uint16_t& page : halvard_macro_bank_page) page = 0;
    halvard_macro_in_mode = 0;
}
}  // namespace

namespace playback_test {
namespace {

constexpr uint32_t next_page_key = 293, prev_page_key = 291;

class PageChanges : public PlaybackFixture {
protected:
    void SetUp() override {
        PlaybackFixture::SetUp();
        reset_page_changes();
        clear_recent_command_line_messages();
        make_cue(1, {{1, 255}});
        make_cue(2, {{2, 255}});
        one = make_stack(1, {{1}});
        two = make_stack(2, {{2}});
        place(1, 0, one);   // PB1 on page 1
        place(3, 0, two);   // PB1 on page 3
        place(3, 1, two);   // PB2 on page 3
        drain();
    }
    void TearDown() override {
        set_setup_value(opt_next_page_next_used, 0);
        PlaybackFixture::TearDown();
    }
    static std::string last_error() {
        const auto all = recent_command_line_messages();
        return all.empty() ? std::string() : all.back().text;
    }
    CueStack* one = nullptr;
    CueStack* two = nullptr;
};

TEST_F(PageChanges, AnInactivePlaybackTakesTheNewPageAndAnActiveOneKeepsItsStack) {
    activate_playback(0, false, 0);   // PB1 runs page 1's stack
    drain();
    change_page(0, 3);
    EXPECT_EQ(current_pages[0], 3);
    EXPECT_EQ(playback_state.stack[0], one) << "an active playback keeps running its stack";
    EXPECT_EQ(playback_state.loaded_page[0], 1);
    EXPECT_EQ(playback_state.stack[1], two) << "an inactive one loads page 3's";
    EXPECT_EQ(playback_state.loaded_page[1], 3);
    // The wing halves follow the main playbacks while their links are 0.
    EXPECT_EQ(current_pages[5], 3);
    // Out of range: nothing.
    change_page(17, 2);
    change_page(0, 0);
    change_page(0, 501);
    EXPECT_EQ(current_pages[0], 3);
}

TEST_F(PageChanges, ThePageKeysStepByOneOrToTheNextUsedPage) {
    // Recording allowed, no option: one page at a time, even onto an empty page.
    step_page(0, next_page_key);
    EXPECT_EQ(current_pages[0], 2);
    EXPECT_EQ(playback_state.stack[0], nullptr);
    step_page(0, prev_page_key);
    step_page(0, prev_page_key);   // below page 1: nothing, no message
    EXPECT_EQ(current_pages[0], 1);
    EXPECT_TRUE(last_error().empty()) << last_error();

    // "Next Page changes to next used": from 1 up to 3, and on past 499 round to 1.
    set_setup_value(opt_next_page_next_used, 1);
    step_page(0, next_page_key);
    EXPECT_EQ(current_pages[0], 3);
    EXPECT_EQ(playback_state.stack[0], two);
    step_page(0, next_page_key);
    EXPECT_EQ(current_pages[0], 1);
    step_page(0, prev_page_key);   // down from page 1: the page stays, with the message
    EXPECT_EQ(current_pages[0], 1);
    EXPECT_EQ(last_error(), "Only one page programmed");

    // With page 3 emptied only page 1 is used.
    page_table[3].stacks[0] = page_table[3].stacks[1] = nullptr;
    clear_recent_command_line_messages();
    step_page(0, next_page_key);
    EXPECT_EQ(current_pages[0], 1);
    EXPECT_EQ(last_error(), "Only one page programmed");
}

TEST_F(PageChanges, APresetNextPageTakesTheNextMainPageChange) {
    next_page_preset = 3;
    change_page(0, 2);
    EXPECT_EQ(current_pages[0], 3);
    EXPECT_EQ(next_page_preset, 0);
    EXPECT_EQ(playback_state.stack[0], two);
}

}  // namespace
}  // namespace playback_test

namespace playback_test {
namespace {

TEST_F(PageChanges, AStackReleasedOnThePageChangeFadesOutOnTheHighestFreePlayback) {
    constexpr uint32_t release_on_page_change = 0x40;
    PlaybackStateTable& ps = playback_state;
    for (const uint16_t release_time : {uint16_t(0), uint16_t(20)}) {
        SCOPED_TRACE(release_time);
        CueStack* leaving = make_stack(9, {{1}}, 0, release_on_page_change);
        leaving->option_word_6 = release_time;
        place(1, 0, leaving);
        drain();
        activate_playback(0, false, 0);
        drain();
        ASSERT_TRUE(ps.active[0]);

        change_page(0, 3);
        if (release_time) {
            EXPECT_EQ(ps.stack[0], two) << "PB1 takes page 3's stack at once";
            EXPECT_EQ(ps.loaded_page[0], 3);
            EXPECT_EQ(ps.stack[201], leaving) << "the old stack fades out on the last playback";
            EXPECT_EQ(ps.active[201], 0);
            EXPECT_NE(ps.release_end_tick[201], 0u);
            ticks(int(release_time) + 4);   // the engine reports the end of the fade
            EXPECT_EQ(ps.stack[201], nullptr);
            EXPECT_EQ(ps.stack[0], two);
        } else {
            EXPECT_EQ(ps.stack[201], nullptr) << "without a release time PB1 releases it itself";
            EXPECT_EQ(ps.active[0], 0);
            EXPECT_EQ(ps.stack[0], two);
        }
        change_page(0, 1);
        drain();
    }
}

TEST_F(PageChanges, AMainPageChangeIsSentToTheFollowingConsolesUnderPlaybackOrPageSync) {
    struct Case {
        uint16_t sync_type;
        uint16_t group;
        bool sent;
    };
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {16, 0, true}, {2, 0, false}, {17, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sync_type) + " group " + std::to_string(c.group));
        playback_options.playback_sync_type = c.sync_type;
        programmer_test::recorded_hook_calls().clear();
        change_page(c.group, 2);
        EXPECT_EQ(programmer_test::hook_called("sync_send_page 2"), c.sent);
    }
    playback_options.playback_sync_type = 0;
}

}  // namespace
}  // namespace playback_test

namespace playback_test {
namespace {

// After a multi-console sync the idle playbacks take up what their pages now hold; after a local
// change of the page store they also swap a stack for another. Running playbacks keep theirs.
TEST_F(PageChanges, IdlePlaybacksTakeUpWhatTheirPagesNowHold) {
    PlaybackStateTable& ps = playback_state;
    place(1, 2, one);   // PB3 idle with one
    place(1, 3, one);   // PB4 idle with one
    place(1, 4, one);   // PB5 global with one
    page_table[1].playback_words[4] |= 1;
    page_table[3].stacks[3] = one;
    activate_playback(0, false, 0);   // PB1 runs one
    drain();
    change_page(0, 3);   // PB5 keeps page 1's stack on page 3
    ASSERT_EQ(ps.stack[4], one);
    ASSERT_EQ(ps.stack[2], nullptr);
    ASSERT_EQ(ps.stack[3], one);
    CueStack* three = make_stack(3, {{2}});
    page_table[3].stacks[0] = nullptr;   // the running PB1's slot empties
    page_table[3].stacks[2] = one;       // PB3 empty, its slot now holds one
    page_table[3].stacks[3] = three;     // PB4 loaded with one, its slot holds another stack
    page_table[3].stacks[1] = nullptr;   // PB2 loaded with two, its slot emptied

    sync_playbacks_to_pages();
    EXPECT_EQ(ps.stack[0], one) << "the running playback keeps its stack";
    EXPECT_EQ(ps.stack[1], nullptr) << "an idle one whose slot emptied is unloaded";
    EXPECT_EQ(ps.stack[2], one) << "an empty one loads its slot's stack";
    EXPECT_EQ(ps.loaded_page[2], 3);
    EXPECT_EQ(ps.stack[3], one) << "a sync leaves another stack in place";
    EXPECT_EQ(ps.stack[4], one) << "a global playback keeps page 1's stack";

    reload_changed_inactive_playbacks();
    EXPECT_EQ(ps.stack[3], three) << "a store change swaps it for the page's";
    EXPECT_EQ(ps.stack[0], one);
    EXPECT_EQ(ps.stack[4], one);
}

// On the compact console the exec keys, while they show playbacks, follow the page of group 3
// (one below it: their pages count from 0); other banks and other consoles keep theirs.
TEST_F(PageChanges, TheCompactConsolesExecKeysFollowTheWingPageWhileTheyShowPlaybacks) {
    struct Case {
        uint16_t console_type;
        uint16_t bank;
        uint16_t group_3_link;
        uint16_t page_after;
    };
    const Case cases[] = {{2, 2, 0, 4}, {2, 1, 0, 7}, {0, 2, 0, 7}, {2, 2, 5, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.console_type) + " bank " + std::to_string(c.bank));
        playback_options.console_type = c.console_type;
        clear_halvard_banks();
        halvard_macro_bank_type = c.bank;
        halvard_macro_bank_page[c.bank] = 7;
        page_group_links[3] = c.group_3_link;
        change_page(0, 5);
        EXPECT_EQ(halvard_macro_bank_page[c.bank], c.page_after);
        change_page(0, 1);
    }
    playback_options.console_type = 0;
    page_group_links[3] = 0;
    clear_halvard_banks();
}

// Motorised faders of playbacks 0-29 go to the level the new page stored for them, and the panel
// shows it: a main playback's on its fader display, a wing playback's on its on-screen fader.
std::vector<std::string> panel_shows;

TEST_F(PageChanges, MotorisedFadersTakeThePageLevelsOfTheFirstThirtyPlaybacks) {
    struct Case {
        bool motorised;
        uint16_t playback;
        int16_t level_after;   // the playback's fader level after the change to page 3
        const char* panel;     // what the panel was told on the change to page 3
    };
    const Case cases[] = {{true, 0, 128, "main 0 128"}, {true, 12, 64, "wing 2 64"}, {true, 29, 200, "wing 19 200"},
                          {true, 30, 0, ""}, {false, 12, 0, ""}};
    set_subsystem_hook(SubsystemHook::set_panel_button_state, [](const HookArgs& a) {
        panel_shows.push_back("main " + std::to_string(a.a) + " " + std::to_string(a.b));
        return 0;
    });
    set_subsystem_hook(SubsystemHook::set_panel_fader_value, [](const HookArgs& a) {
        panel_shows.push_back("wing " + std::to_string(a.a) + " " + std::to_string(a.b));
        return 0;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.playback) + (c.motorised ? " motorised" : " plain"));
        engine::control_surface().motor_faders = c.motorised;
        page_table[3].stacks[c.playback] = two;
        page_table[3].fader_levels[c.playback] = uint16_t(c.playback == 0 ? 128 : c.playback == 12 ? 64 : 200);
        playback_state.fader_level[c.playback] = 0;
        panel_shows.clear();
        change_page(0, 3);
        EXPECT_EQ(playback_state.fader_level[c.playback], c.level_after);
        if (c.level_after) {
            EXPECT_EQ(engine::control_surface().fader_table[c.playback].requested, uint32_t(c.level_after));
        }
        if (*c.panel) {
            EXPECT_NE(std::find(panel_shows.begin(), panel_shows.end(), c.panel), panel_shows.end()) << c.panel;
        } else {
            const std::string own = "wing " + std::to_string(c.playback - 10) + " ";
            for (const std::string& shown : panel_shows) EXPECT_NE(shown.rfind(own, 0), 0u) << shown;
        }
        change_page(0, 1);
        page_table[3].stacks[c.playback] = c.playback < 2 ? page_table[3].stacks[c.playback] : nullptr;
    }
    set_subsystem_hook(SubsystemHook::set_panel_button_state, nullptr);
    set_subsystem_hook(SubsystemHook::set_panel_fader_value, nullptr);
    engine::control_surface().motor_faders = 0;
}

}  // namespace
}  // namespace playback_test

namespace playback_test {
namespace {

// The same stack on the old and the new page stays loaded as it is: no new copy for the engine,
// the old page stays its loaded page and keeps its stored level; a motorised fader still goes to
// the new page's level.
TEST_F(PageChanges, AStackOnBothPagesStaysLoadedAndKeepsTheOldPagesLevel) {
    engine::control_surface().motor_faders = 1;
    page_table[1].fader_levels[1] = 40;
    page_table[3].fader_levels[1] = 200;
    place(1, 1, two);   // PB2 holds two on pages 1 and 3
    drain();
    load_page_stack_into_playback(1, 3);
    EXPECT_TRUE(queued(engine::cmd_load_playback).empty());
    EXPECT_EQ(playback_state.stack[1], two);
    EXPECT_EQ(playback_state.loaded_page[1], 1);
    EXPECT_EQ(playback_state.fader_level[1], 200);
    EXPECT_EQ(page_table[1].fader_levels[1], 40);
    engine::control_surface().motor_faders = 0;
}

}  // namespace
}  // namespace playback_test
