// A playback's select button as the target of REC, SET, REMOVE and INC: what lands on the playback's
// page slot, the stack's name and the status the operator reads.
#include <string>
#include <vector>

#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/cue_table.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/programmer_seam.h"

namespace {

class PlaybackCommands : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        Personality* dimmer = make_type("Dim", {0});
        for (uint32_t ch = 1; ch <= 3; ++ch) patch(ch, ch, dimmer);
        for (auto& page : current_pages) page = 1;
        clear_message();
    }
    void TearDown() override {
        for (auto& page : page_table)
            for (auto& s : page.stacks) s = nullptr;
        command_mode = 0;
        set_command_line_text("");
        never_confirm_removal = false;
        remove_confirm_playback = 0xFFFF;
        show_settings = ShowSettings{};
        ProgrammerTest::TearDown();
    }
    // A stack of one recorded cue on playback p, named "Old".
    static CueStack* used_slot(uint16_t p, uint8_t level) {
        set_channel_programmer_value(2, level, nullptr);
        command_mode = mode_record | mode_waiting;
        EXPECT_EQ(playback_command_press(p), 1);
        CueStack* s = slot(p);
        if (s) std::snprintf(s->name, sizeof s->name, "Old");
        remove_channel_from_programmer(2, 0);
        clear_message();
        return s;
    }
    static CueStack* slot(uint16_t p) { return page_table[playback_page(p)].stacks[p]; }
    static std::string message() { return current_command_line_message().text; }
    static bool message_is_error() { return current_command_line_message().error; }
};

struct Case {
    const char* what;
    uint16_t mode;
    const char* typed;
    bool used;
    // after the press
    bool stack_after;
    const char* name_after;    // the stack's name ("" none)
    int steps_after;
    const char* message;
    bool error;
};

TEST_F(PlaybackCommands, RecordNameAndRemoveOnAFreeAndAUsedPlayback) {
    const Case cases[] = {
        {"record free", mode_record, "", false, true, "", 1, "Recorded Cue id 1.00 on Playback 3 ", false},
        {"record used", mode_record, "", true, true, "Old", 2, "Recorded Cue id 2.00 on Playback 3 ", false},
        {"name free", mode_set, "Intro", false, false, "", 0, "Playback empty", true},
        {"name used, cut to 15", mode_set, "A very long stack name", true, true, "A very long sta", 1, "", false},
        {"remove free", mode_remove, "", false, false, "", 0, "", false},
        {"remove used", mode_remove, "", true, false, "", 0, "", false},
        {"remove a typed step", mode_remove, "1", true, true, "Old", 0, "", false},
        {"remove a step not there", mode_remove, "9", true, true, "Old", 1, "Cue ID not found", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        never_confirm_removal = true;
        const uint16_t p = 2;
        const CueStack* before = c.used ? used_slot(p, 77) : nullptr;
        if (c.used) {
            ASSERT_NE(before, nullptr);
        }
        set_channel_programmer_value(1, 200, nullptr);
        set_command_line_text(c.typed);
        command_mode = uint16_t(c.mode | mode_waiting);
        EXPECT_EQ(playback_command_press(p), 1);
        const CueStack* s = slot(p);
        EXPECT_EQ(s != nullptr, c.stack_after);
        if (s) {
            EXPECT_STREQ(s->name, c.name_after);
            EXPECT_EQ(s->step_count, c.steps_after);
        }
        EXPECT_EQ(message(), c.message);
        if (c.message[0]) {
            EXPECT_EQ(message_is_error(), c.error);
        }
        EXPECT_EQ(command_mode & mode_active_mask, 0) << "the press ends the command";
        TearDown();
        SetUp();
    }
}

TEST_F(PlaybackCommands, ARecordedStepHoldsTheProgrammerAndAOneCueStackNamesItsCue) {
    set_channel_programmer_value(1, 200, nullptr);
    command_mode = mode_record | mode_waiting;
    ASSERT_EQ(playback_command_press(0), 1);
    CueStack* s = slot(0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->step_count, 1);
    const Cue* cue = cue_table[s->steps[0].cue_number];
    ASSERT_NE(cue, nullptr);
    ASSERT_EQ(cue->entry_count, 1u);
    EXPECT_EQ(cue->entries[0].channel, 1u);
    EXPECT_EQ(cue->entries[0].level, 200);

    set_command_line_text("Opening");
    command_mode = mode_set | mode_waiting;
    ASSERT_EQ(playback_command_press(0), 1);
    EXPECT_STREQ(s->name, "Opening");
    EXPECT_STREQ(cue->name, "Opening");
}

TEST_F(PlaybackCommands, RecordingOverATypedStepThatExistsIsRefusedWithoutUsingACue) {
    ASSERT_NE(used_slot(4, 50), nullptr);
    set_channel_programmer_value(1, 200, nullptr);
    set_command_line_text("1");
    command_mode = mode_record | mode_waiting;
    ASSERT_EQ(playback_command_press(4), 1);
    EXPECT_EQ(slot(4)->step_count, 1);
    EXPECT_EQ(message(), "Cue id already exists");
    EXPECT_EQ(cue_table[2], nullptr) << "no cue was taken for the refused record";
}

// A record that cannot be made says why on the command line and leaves no cue behind.
TEST_F(PlaybackCommands, ARefusedRecordSaysWhyAndTakesNoCue) {
    struct Refusal {
        const char* what;
        uint16_t page;            // the current page of the main playbacks
        bool programming_off;     // SETUP's "Programming" disabled
        const char* message;
    };
    for (const Refusal& r : {Refusal{"no page", 0, false, "Record failed: no page selected"},
                             Refusal{"programming disabled", 1, true, "Recording not allowed"}}) {
        SCOPED_TRACE(r.what);
        current_pages[0] = r.page;
        console_settings.programming_disabled = r.programming_off ? 1 : 0;
        set_channel_programmer_value(1, 200, nullptr);
        command_mode = mode_record | mode_waiting;
        ASSERT_EQ(playback_command_press(0), 1);
        EXPECT_EQ(message(), r.message);
        EXPECT_TRUE(message_is_error());
        EXPECT_EQ(cue_table[1], nullptr);
        EXPECT_EQ(page_table[1].stacks[0], nullptr);
    }
    console_settings.programming_disabled = 0;
    current_pages[0] = 1;
}

TEST_F(PlaybackCommands, WingPlaybacksAreNamedByWingAndPlace) {
    set_channel_programmer_value(1, 200, nullptr);
    command_mode = mode_record | mode_waiting;
    const uint16_t w2_5 = 10 + 24 + 4;
    ASSERT_EQ(playback_command_press(w2_5), 1);
    EXPECT_EQ(message(), "Recorded Cue id 1.00 on Wing 2-5 ");
}

TEST_F(PlaybackCommands, RemovingAsksFirstAndTheSecondPressRemoves) {
    ASSERT_NE(used_slot(1, 50), nullptr);
    const uint16_t stack = slot(1)->number;
    for (const bool delete_stacks : {false, true}) {
        SCOPED_TRACE(delete_stacks);
        if (!slot(1)) page_table[playback_page(1)].stacks[1] = cue_stack_table[stack];
        show_settings.delete_stacks_with_playbacks = delete_stacks;
        command_mode = mode_remove | mode_waiting;
        ASSERT_EQ(playback_command_press(1), 1);
        EXPECT_NE(slot(1), nullptr) << "the first press only asks";
        ASSERT_EQ(playback_command_press(1), 1);
        EXPECT_EQ(slot(1), nullptr);
        EXPECT_EQ(cue_stack_table[stack] == nullptr, delete_stacks);
    }
}

TEST_F(PlaybackCommands, IncludeBringsThePlaybacksCueAtItsLevelOrTheTypedStep) {
    CueStack* s = used_slot(0, 200);   // cue 1 on PB1, channel 2 at 200
    ASSERT_NE(s, nullptr);
    playback_state.stack[0] = s;
    playback_state.current_step[0] = 0;
    playback_state.output_level[0] = 128;
    struct Case {
        const char* typed;
        const char* status;
        int level;   // channel 2 in the programmer afterwards, -1 untouched
    };
    const Case cases[] = {
        {"@", "Included Cue ID 1.00, PB1 (Q1) into the programmer", 100},   // the playback stands at 50%
        {"1", "Included Cue ID 1.00, PB1 (Q1) into the programmer", 200},
        {"1@25", "Included Cue ID 1.00, PB1 (Q1) into the programmer", 50},
        {"7", "Unknown Cue Id", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        remove_channel_from_programmer(2, 0);
        channel_slot_table[2].value = 0;
        set_command_line_text(c.typed);
        command_mode = mode_include | mode_waiting;
        ASSERT_EQ(playback_command_press(0), 1);
        EXPECT_EQ(message(), c.status);
        EXPECT_EQ(message_is_error(), c.level < 0);
        if (c.level >= 0) {
            EXPECT_EQ(channel_slot_table[2].value, c.level);
        }
        EXPECT_EQ(command_mode, 0);
    }
    playback_state.stack[0] = nullptr;
    playback_state.output_level[0] = 0;
}

TEST_F(PlaybackCommands, RemovingATypedStepAsksWithItsIdAndNameFirst) {
    CueStack* s = used_slot(1, 50);
    ASSERT_NE(s, nullptr);
    std::snprintf(s->steps[0].text, sizeof s->steps[0].text, "Blue");
    std::vector<std::string> asked;
    static std::vector<std::string>* questions = nullptr;
    questions = &asked;
    set_subsystem_hook(SubsystemHook::open_confirm_dialog, [](const HookArgs& a) {
        questions->push_back(a.text ? a.text : "");
        return 1;
    });
    set_command_line_text("1");
    command_mode = mode_remove | mode_waiting;
    ASSERT_EQ(playback_command_press(1), 1);
    EXPECT_EQ(asked, (std::vector<std::string>{"Remove Cue id 1.00 Blue  Press playback select or YES"}));
    EXPECT_EQ(s->step_count, 1) << "the first press only asks";
    set_command_line_text("");   // the dialog took the typed line
    ASSERT_EQ(playback_command_press(1), 1);
    EXPECT_EQ(slot(1), s) << "the step goes, the stack stays";
    EXPECT_EQ(s->step_count, 0);
    EXPECT_NE(s->stack_flags & stack_changed_flag, 0u);
    EXPECT_EQ(command_mode & mode_active_mask, 0);
    set_subsystem_hook(SubsystemHook::open_confirm_dialog, nullptr);
}

TEST_F(PlaybackCommands, MultiStepRecordingKeepsTheFirstPlaybackAsItsTarget) {
    record_multi_step = true;
    for (const uint16_t pressed : {uint16_t(3), uint16_t(6), uint16_t(7)}) {
        set_channel_programmer_value(1, uint8_t(100 + pressed), nullptr);
        command_mode = mode_record | mode_waiting;
        ASSERT_EQ(playback_command_press(pressed), 1);
    }
    ASSERT_NE(slot(3), nullptr);
    EXPECT_EQ(slot(3)->step_count, 3);
    EXPECT_EQ(slot(6), nullptr);
    EXPECT_EQ(message(), "Recorded Cue id 3.00 on Playback 4 : Press REC for next, <-- to exit");
    record_multi_step = false;
    set_channel_programmer_value(1, 90, nullptr);
    command_mode = mode_record | mode_waiting;
    ASSERT_EQ(playback_command_press(6), 1);
    EXPECT_NE(slot(6), nullptr) << "a new multi-step recording chooses its target again";
    remove_channel_from_programmer(1, 0);
}

}  // namespace
