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
#include "core/programmer/palettes.h"
#include "core/programmer/group_stacks.h"
#include "core/services/record_memory.h"
#include "core/programmer/playback_buttons.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/groups.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"

namespace {

// Gives a test three dimmers on channels 1 to 3 and page 1 on all playbacks. Tests that loop over
// cases call TearDown() and SetUp() themselves at the end of a pass, so that cue numbers, slots
// and pending questions start afresh. The pair has to stay in that order, since the framework runs
// one more TearDown() after the body and expects a fixture that is set up.
class PlaybackCommands : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        Personality* dimmer = make_type("Dim", {0});
        for (uint32_t ch = 1; ch <= 3; ++ch) patch(ch, ch, dimmer);
        // A playback whose current page is 0 has no page selected and refuses to record, so page 1
        // has to be set before a press can reach a slot.
        for (auto& page : current_pages) page = 1;
        clear_message();
    }
    void TearDown() override {
        // Slots only point at stacks. Clearing the pointers keeps a later test from finding a
        // playback occupied by a stack of this one.
        for (auto& page : page_table)
            for (auto& s : page.stacks) s = nullptr;
        command_mode = 0;
        set_command_line_text("");
        never_confirm_removal = false;
        // A test may end with a question still open, as the one on replacing or merging does. If
        // the question were kept, the next case's first press would be taken as its answer.
        forget_playback_command_dialog();
        reset_playback_hooks();
        set_subsystem_hook(SubsystemHook::open_confirm_dialog, nullptr);
        show_settings = ShowSettings{};
        ProgrammerTest::TearDown();
    }
    // A stack of one recorded cue on playback p, named "Old".
    static CueStack* used_slot(uint16_t p, uint8_t level) {
        // Records through the same select press that the tests examine. In a fresh show this makes
        // step 1.00 with cue 1, holding channel 2 at the given level. Channel 2 leaves the
        // programmer again afterwards, so that the test's next record holds only the channels the
        // test sets itself.
        set_channel_programmer_value(2, level, nullptr);
        command_mode = mode_record | mode_waiting;
        EXPECT_EQ(playback_select_command(p), 1);
        CueStack* s = slot(p);
        // A recorded stack starts without a name. "Old" lets a case tell a name that was kept from
        // one that was cleared or replaced.
        if (s) std::snprintf(s->name, sizeof s->name, "Old");
        remove_channel_from_programmer(2, 0);
        clear_message();
        return s;
    }
    // Looks at the playback's current page, so the result changes with current_pages. A test that
    // sets the page to 0 has to read page_table[1] directly.
    static CueStack* slot(uint16_t p) { return page_table[playback_page(p)].stacks[p]; }
    static std::string message() { return current_command_line_message().text; }
    static bool message_is_error() { return current_command_line_message().error; }
};

// One press and its expected outcome. name_after and steps_after are compared only if a stack is
// on the slot afterwards, and error only if a message is expected, so the values in the other rows
// carry no meaning.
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
    // The playback index 2 is shown to the operator as Playback 3. On a used playback the record
    // adds a step, so its id is 2.00 after the 1.00 that used_slot() made. The 22 letters and
    // spaces of "A very long stack name" are cut after 15, leaving "A very long sta". Removing a
    // typed step leaves the stack in place with 0 steps.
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
        // Lets a removal go through on a single press. It is set inside the loop because
        // TearDown() switches it off again at the end of a pass.
        never_confirm_removal = true;
        const uint16_t p = 2;
        const CueStack* before = c.used ? used_slot(p, 77) : nullptr;
        if (c.used) {
            ASSERT_NE(before, nullptr);
        }
        // Gives the record cases something to record. Channel 1 differs from the channel 2 that
        // used_slot() recorded.
        set_channel_programmer_value(1, 200, nullptr);
        set_command_line_text(c.typed);
        command_mode = uint16_t(c.mode | mode_waiting);
        EXPECT_EQ(playback_select_command(p), 1);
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

// An S press is a command's target only while the command waits for one; a mode bit set
// without the wait (a record in sequence, a window's own SET) leaves the press to the playback.
TEST_F(PlaybackCommands, AnSPressGoesToTheCommandOnlyWhileItWaitsForAPlayback) {
    struct Case {
        uint16_t mode;
        bool recorded;
    };
    // Both cases have the record bit and the same programmer contents, so the waiting bit alone
    // decides whether the press records onto slot 0.
    for (const Case c : {Case{uint16_t(mode_record | mode_waiting), true}, Case{mode_record, false}}) {
        set_channel_programmer_value(1, 200, nullptr);
        command_mode = c.mode;
        // A button arrives as a press and a release. Both are sent, so that the recording is
        // judged after a complete push of the button.
        handle_playback_button(0, button_code_select, true);
        handle_playback_button(0, button_code_select, false);
        EXPECT_EQ(slot(0) != nullptr, c.recorded) << c.mode;
        TearDown();
        SetUp();
    }
}

// SELECT, then an S press: that playback is selected and the command ends.
TEST_F(PlaybackCommands, SelectThenAPlaybackSelectsItAndEndsTheCommand) {
    // Starts from a playback other than the 4 pressed below, and with a prompt showing, so that
    // both the new selection and the cleared message can be seen as changes.
    selected_playback = 0;
    set_command_line_text("");
    show_message("Select - select a playback / window item", false);
    command_mode = mode_select | mode_waiting;
    EXPECT_EQ(playback_select_command(4), 1);
    EXPECT_EQ(selected_playback, 4);
    EXPECT_EQ(command_mode & mode_active_mask, 0);
    EXPECT_EQ(message(), "");
}

// The record's status names the step, unless the recording already wrote a result of its own.
TEST_F(PlaybackCommands, TheRecordStatusNamesTheStepOrElseTheCues) {
    // The text is seeded as earlier work within the record would leave it. If it is empty, the
    // status names step and playback; if it holds something, the status falls back to the general
    // "Recorded Cues ".
    for (const char* before : {"", "Copied heads in Cue"}) {
        set_channel_programmer_value(1, 200, nullptr);
        std::snprintf(operation_result_text, sizeof operation_result_text, "%s", before);
        ASSERT_EQ(record_programmer_to_playback(1, 0, false), 1);
        EXPECT_STREQ(operation_result_text, before[0] ? "Recorded Cues " : "Recorded Cue id 1.00 on Playback 1 ");
        TearDown();
        SetUp();
    }
}

// A merge onto an empty slot of another page goes into page 1's stack only for a global playback
// that shows page 1.
TEST_F(PlaybackCommands, AMergeOnAnEmptySlotTakesPageOnesStackOnlyForAGlobalPlayback) {
    for (const bool global : {true, false}) {
        // The stack goes onto page 1, while the record below names page 2, whose slot 0 is empty.
        // With the global bit set and page 1 loaded, the merge falls through to page 1's stack,
        // and its cue grows from channel 2 alone to channels 2 and 3. Without the bit the record
        // returns 0 and the cue keeps its one entry.
        CueStack* s = used_slot(0, 50);
        ASSERT_NE(s, nullptr);
        page_table[1].playback_words[0] = global ? 1 : 0;
        playback_state.loaded_page[0] = 1;
        set_channel_programmer_value(3, 90, nullptr);
        record_mode = 1;
        EXPECT_EQ(record_programmer_to_playback(2, 0, false), global ? 1 : 0) << global;
        const Cue* cue = cue_table[s->steps[0].cue_number];
        EXPECT_EQ(cue->entry_count, global ? 2u : 1u) << global;
        // The fixture's own TearDown() does not name these three, so they are put back here. Left
        // at 1, record_mode would turn the plain record of the next used_slot() into a merge.
        record_mode = 0;
        page_table[1].playback_words[0] = 0;
        playback_state.loaded_page[0] = 0;
        TearDown();
        SetUp();
    }
}

TEST_F(PlaybackCommands, ARecordedStepHoldsTheProgrammerAndAOneCueStackNamesItsCue) {
    set_channel_programmer_value(1, 200, nullptr);
    command_mode = mode_record | mode_waiting;
    ASSERT_EQ(playback_select_command(0), 1);
    CueStack* s = slot(0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->step_count, 1);
    const Cue* cue = cue_table[s->steps[0].cue_number];
    ASSERT_NE(cue, nullptr);
    ASSERT_EQ(cue->entry_count, 1u);
    EXPECT_EQ(cue->entries[0].channel, 1u);
    EXPECT_EQ(cue->entries[0].level, 200);

    // Static, so that the lambda can reach it without a capture. A static keeps its contents if
    // the test runs again in the same process, hence the clear.
    static std::vector<uint16_t> changed;
    changed.clear();
    playback_hooks().cue_changed = [](uint16_t c) { changed.push_back(c); };
    // Naming a playback whose stack has a single cue names that cue too. The cue is then reported
    // through cue_changed exactly once, which the comparison with a one-element list checks.
    set_command_line_text("Opening");
    command_mode = mode_set | mode_waiting;
    ASSERT_EQ(playback_select_command(0), 1);
    EXPECT_STREQ(s->name, "Opening");
    EXPECT_STREQ(cue->name, "Opening");
    EXPECT_EQ(changed, (std::vector<uint16_t>{uint16_t(s->steps[0].cue_number)})) << "the renamed cue is sent on";
}

// What the dispatcher asked through its dialogs, and whom the answer goes back to.
struct Asked {
    std::vector<std::string> choices;   // "title: first|second|..."
    std::vector<std::string> confirms;
    std::vector<std::pair<int, bool>> waits;   // (playback, always)
};
// The hooks below capture nothing and find the log through this pointer. The log belongs to the
// test, so it has to live for as long as a question can still be asked.
Asked* asked_log = nullptr;

// Replaces the dialogs by a log; no answer is given here. A test answers by setting the command
// line text, as a dialog would, and pressing the playback again. Call it again after a TearDown(),
// which resets the playback hooks and the confirm hook.
void record_questions(Asked& log) {
    asked_log = &log;
    playback_hooks().open_choice_dialog = [](const char* title, const char* const* texts, int count) {
        std::string line = std::string(title) + ":";
        // Puts a space before the first choice and a bar before the others, giving "title:
        // first|second".
        for (int i = 0; i < count; ++i) line += std::string(i ? "|" : " ") + texts[i];
        asked_log->choices.push_back(line);
    };
    playback_hooks().await_command_dialog = [](uint16_t p, bool always) { asked_log->waits.emplace_back(p, always); };
    set_subsystem_hook(SubsystemHook::open_confirm_dialog, [](const HookArgs& a) {
        // A std::string must not be built from a null pointer, so a question without text is
        // logged as an empty string.
        asked_log->confirms.push_back(a.text ? a.text : "");
        return 1;
    });
}

// REC with a step typed that the stack has asks how to record over it; the answer, typed as the
// dialog types it, decides.
TEST_F(PlaybackCommands, RecordingOverAnExistingStepAsksReplaceOrMerge) {
    struct Answer {
        const char* typed;
        const char* message;
        int cue_of_step;               // the step's cue afterwards
        std::vector<uint32_t> channels;   // the channels that cue holds
    };
    // The step starts with cue 1 holding channel 2, and the programmer holds channel 1. Replacing
    // records a new cue 2 with channel 1 alone and points step 1.00 at it. Both merges keep cue 1
    // and add channel 1; the channels are expected in ascending order although 2 was there first.
    // "N" leaves cue 1 as it was.
    const Answer answers[] = {
        {"0", "Recorded Cue id 1.00 on Playback 5 ", 2, {1}},
        {"1", "Merged programmer with Cue(s) on Playback 5 ", 1, {1, 2}},
        {"2", "Merged programmer Cue Only with Cue(s) on Playback 5 ", 1, {1, 2}},
        {"N", "Cancelled", 1, {2}},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.typed);
        Asked log;
        record_questions(log);
        ASSERT_NE(used_slot(4, 50), nullptr);   // step 1.00 with cue 1: channel 2
        set_channel_programmer_value(1, 200, nullptr);
        set_command_line_text("1");
        command_mode = mode_record | mode_waiting;
        ASSERT_EQ(playback_select_command(4), 1);
        EXPECT_EQ(log.choices, (std::vector<std::string>{"Replace(0) or Merge(1) into Cue 1.00: Replace|Merge|Merge Cue Only"}));
        // The playback asked about is also the one that has to take the answer, so its index 4 is
        // passed along, and the wait is marked as one that holds in any case.
        EXPECT_EQ(log.waits, (std::vector<std::pair<int, bool>>{{4, true}}));
        EXPECT_EQ(slot(4)->step_count, 1) << "nothing is recorded before the answer";
        EXPECT_EQ(cue_table[2], nullptr);
        set_command_line_text(a.typed);
        ASSERT_EQ(playback_select_command(4), 1);
        EXPECT_EQ(message(), a.message);
        ASSERT_EQ(slot(4)->step_count, 1);
        const uint16_t c = slot(4)->steps[0].cue_number;
        EXPECT_EQ(c, a.cue_of_step);
        std::vector<uint32_t> held;
        // Stops at once if the cue does not exist, so a lost cue shows up as an empty list instead
        // of a crash.
        for (uint32_t i = 0; cue_table[c] && i < cue_table[c]->entry_count; ++i) held.push_back(cue_table[c]->entries[i].channel);
        EXPECT_EQ(held, a.channels);
        // The answers "1" and "2" merge for this one record only. If the choice stayed in the
        // options, the operator's next record would merge without being asked.
        EXPECT_EQ(record_mode, 0) << "the record options stay as they were";
        EXPECT_FALSE(record_cue_only);
        EXPECT_EQ(command_mode & mode_active_mask, 0);
        // The answered question is closed: the next REC on the step asks again.
        set_command_line_text("1");
        command_mode = mode_record | mode_waiting;
        ASSERT_EQ(playback_select_command(4), 1);
        EXPECT_EQ(log.choices.size(), 2u);
        TearDown();
        SetUp();
    }
}

TEST_F(PlaybackCommands, MergingIntoSeveralStepsAsksAllOrTheCurrentOne) {
    CueStack* s = used_slot(3, 50);
    ASSERT_NE(s, nullptr);
    set_channel_programmer_value(2, 60, nullptr);
    command_mode = mode_record | mode_waiting;
    ASSERT_EQ(playback_select_command(3), 1);   // a second step: cue 2
    remove_channel_from_programmer(2, 0);
    ASSERT_EQ(s->step_count, 2);
    // Steps count from 0, so the current step is the second one, with cue 2. An answer that
    // wrongly went to the first step would show up in cue 1.
    s->current_step = 1;
    // The two answers share one stack without a reset in between. They use different channels, 1
    // for the current cue and 3 for all cues, so that both results can be read from the same cues
    // after the loop.
    for (const char* typed : {"1", "0"}) {
        SCOPED_TRACE(typed);
        Asked log;
        record_questions(log);
        record_mode = 1;
        // On the second pass channel 1 is still in the programmer from the first. If it stayed
        // there, the merge into all cues would carry it into the first step too, and the check on
        // answer 1 would fail.
        remove_channel_from_programmer(1, 0);
        set_channel_programmer_value(typed[0] == '1' ? 1 : 3, 99, nullptr);
        command_mode = mode_record | mode_waiting;
        ASSERT_EQ(playback_select_command(3), 1);
        EXPECT_EQ(log.choices, (std::vector<std::string>{"Merge programmer into Cues: All Cues|Current Cue"}));
        set_command_line_text(typed);
        ASSERT_EQ(playback_select_command(3), 1);
        EXPECT_EQ(command_mode & mode_active_mask, 0);
    }
    record_mode = 0;
    // Tells whether a cue has an entry for the channel, whatever its level. The cue has to exist,
    // which holds for the cues of the two recorded steps.
    auto holds = [](uint16_t cue, uint32_t ch) {
        for (uint32_t i = 0; i < cue_table[cue]->entry_count; ++i)
            if (cue_table[cue]->entries[i].channel == ch) return true;
        return false;
    };
    EXPECT_FALSE(holds(s->steps[0].cue_number, 1)) << "answer 1 merged into the current step only";
    EXPECT_TRUE(holds(s->steps[1].cue_number, 1));
    EXPECT_TRUE(holds(s->steps[0].cue_number, 3)) << "answer 0 merged into every step";
    EXPECT_TRUE(holds(s->steps[1].cue_number, 3));
}

// A Cue Only merge without a step typed types the playback's current step for the next press.
TEST_F(PlaybackCommands, ACueOnlyMergeWithNothingTypedTypesTheCurrentStep) {
    CueStack* s = used_slot(2, 50);
    ASSERT_NE(s, nullptr);
    // An id other than the default 1.00 shows that the typed text comes from the step. It is
    // written with six decimals, so 3.5 becomes "3.500000".
    s->steps[0].cue_id = 3.5f;
    record_mode = 1;
    record_cue_only = true;
    set_channel_programmer_value(1, 99, nullptr);
    command_mode = mode_record | mode_waiting;
    ASSERT_EQ(playback_select_command(2), 1);
    EXPECT_STREQ(command_line_text, "3.500000");
    EXPECT_EQ(command_mode & mode_active_mask, 0);
    EXPECT_EQ(cue_table[1]->entry_count, 1u) << "nothing merged yet";
    // The first press only typed the step and ended the command, so REC has to be armed again. The
    // command line is left alone: its text is what lets the second press find the step and merge,
    // taking cue 1 from one entry to two.
    command_mode = mode_record | mode_waiting;
    ASSERT_EQ(playback_select_command(2), 1);
    EXPECT_EQ(cue_table[1]->entry_count, 2u);
    EXPECT_EQ(message(), "Merged programmer Cue Only with Cue(s) on Playback 3 ");
    record_mode = 0;
    record_cue_only = false;
}

// The confirmations wait for the dialog's YES as for a second press; a dialog that went away
// unanswered asks again.
TEST_F(PlaybackCommands, ConfirmationsTakeYesAndAskAgainWhenTheDialogWentAway) {
    static bool dialog_open = false;
    // Reports the dialog as open or gone, as the test sets it. The flag is static so that the
    // lambda needs no capture.
    set_subsystem_hook(SubsystemHook::confirm_dialog_open, [](const HookArgs&) { return int(dialog_open); });
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered);
        Asked log;
        record_questions(log);
        ASSERT_NE(used_slot(1, 50), nullptr);
        dialog_open = true;
        command_mode = mode_remove | mode_waiting;
        ASSERT_EQ(playback_select_command(1), 1);
        EXPECT_EQ(log.confirms, (std::vector<std::string>{"Remove Cue Stack?  Press playback select or YES"}));
        EXPECT_EQ(log.waits, (std::vector<std::pair<int, bool>>{{1, false}}));
        // In both cases the dialog is gone by the second press, so only the typed "Y" tells a YES
        // from a closed box. With it the stack goes after one question; without it the stack stays
        // and the question is logged a second time.
        dialog_open = false;   // YES closes the dialog and types "Y"; a close box types nothing
        set_command_line_text(answered ? "Y" : "");
        ASSERT_EQ(playback_select_command(1), 1);
        EXPECT_EQ(slot(1) == nullptr, answered);
        EXPECT_EQ(log.confirms.size(), answered ? 1u : 2u);
        TearDown();
        SetUp();
        // Installed again after the reset, since the next pass needs the dialog's state to be
        // known from its first press on.
        set_subsystem_hook(SubsystemHook::confirm_dialog_open, [](const HookArgs&) { return int(dialog_open); });
    }
    set_subsystem_hook(SubsystemHook::confirm_dialog_open, nullptr);
}

TEST_F(PlaybackCommands, AnEmptyProgrammerOverASelectedGroupRecordsItsGroupMaster) {
    // Intensity comes first in this type, so a head's first channel, 10 or 13, is also its
    // intensity channel. These are the two channels the master's cue has to hold.
    Personality* spot = make_type("Spot", {0, 4, 5});
    patch(10, 10, spot);
    patch(13, 11, spot);
    Group* g = new_group(6, 2);
    g->members[0] = 10;
    g->members[1] = 13;
    std::snprintf(g->name, sizeof g->name, "All Spots");
    group_table[6] = g;
    select({10, 13});
    // The programmer is empty here, as selecting heads sets no values. The selected group is
    // therefore what the record has to work from; it is set by hand because select() is given only
    // the heads.
    selection_state.selected_group = 6;
    command_mode = mode_record | mode_waiting;
    ASSERT_EQ(playback_select_command(7), 1);
    CueStack* s = slot(7);
    ASSERT_NE(s, nullptr);
    // The master is named after its group, with "GM" in the place of the leading "All".
    EXPECT_STREQ(s->name, "GM Spots");
    EXPECT_TRUE(stack_has_a(s, sa_intensity_master));
    EXPECT_EQ(stack_group(s), 6);
    ASSERT_EQ(s->step_count, 1);
    const Cue* cue = cue_table[s->steps[0].cue_number];
    ASSERT_NE(cue, nullptr);
    std::vector<std::pair<uint32_t, int>> entries;
    for (uint32_t i = 0; i < cue->entry_count; ++i) entries.emplace_back(cue->entries[i].channel, cue->entries[i].level);
    EXPECT_EQ(entries, (std::vector<std::pair<uint32_t, int>>{{10, 0}, {13, 0}})) << "the intensities of the group's heads";
    // A changed group rebuilds its masters.
    g->member_count = 1;
    rebuild_group_stack_cues(6);
    EXPECT_EQ(cue_table[s->steps[0].cue_number]->entry_count, 1u);
    // Out of memory for the replacement: the master keeps the cue it has.
    const uint32_t number = s->steps[0].cue_number;
    // With two members a successful rebuild would give two entries. One entry after the failed
    // allocation therefore shows that the old cue is still in place and was not released before
    // its replacement existed.
    g->member_count = 2;
    fail_next_show_allocations(1);
    EXPECT_EQ(rebuild_group_stack_cue(s), 0);
    ASSERT_NE(cue_table[number], nullptr);
    EXPECT_EQ(cue_table[number]->entry_count, 1u);
    // An emptied group deletes its master's cue and says it made none.
    g->member_count = 0;
    // The return value is 0 here as well as after the failed allocation, so it can't tell the two
    // apart. The difference is in the table: the failure keeps the cue, an empty group removes it.
    EXPECT_EQ(rebuild_group_stack_cue(s), 0);
    EXPECT_EQ(cue_table[number], nullptr);
    // The test owns the group it made. It leaves the table before it is freed, so that the table
    // never points at released memory.
    group_table[6] = nullptr;
    free_group(g);
    selection_state.selected_group = 0;
}

// Under tracking, a record that does not follow the last one in its stack records the whole
// programmer again.
TEST_F(PlaybackCommands, TrackingRecordsTheWholeProgrammerUnlessTheRecordFollowsTheLastOne) {
    programmer_options.programmer_tracking = 1;
    set_channel_programmer_value(1, 120, nullptr);
    command_mode = mode_record | mode_waiting;
    ASSERT_EQ(playback_select_command(0), 1);
    // Nothing was set since the first record, and this one continues the same stack. The step is
    // still made, but its cue has no entries, because under tracking it holds only what changed.
    command_mode = mode_record | mode_waiting;
    ASSERT_EQ(playback_select_command(0), 1);   // the next step of the same stack: nothing changed
    ASSERT_EQ(slot(0)->step_count, 2);
    EXPECT_EQ(cue_table[slot(0)->steps[1].cue_number]->entry_count, 0u);
    command_mode = mode_record | mode_waiting;
    // The first step of another stack has no earlier step to build on, so channel 1 is recorded
    // again although its value has not changed since.
    ASSERT_EQ(playback_select_command(1), 1);   // another stack: all again
    ASSERT_NE(slot(1), nullptr);
    EXPECT_EQ(cue_table[slot(1)->steps[0].cue_number]->entry_count, 1u);
    programmer_options.programmer_tracking = 0;
}

// A record that cannot be made says why on the command line and leaves no cue behind.
TEST_F(PlaybackCommands, ARefusedRecordSaysWhyAndTakesNoCue) {
    struct Refusal {
        const char* what;
        uint16_t page;            // the current page of the main playbacks
        bool programming_off;     // SETUP's "Programming" disabled
        const char* message;
    };
    // The two refusals run without a reset in between. That works because a refused record makes
    // nothing: cue number 1, the first a record would take, has to be free after both.
    for (const Refusal& r : {Refusal{"no page", 0, false, "Record failed: no page selected"},
                             Refusal{"programming disabled", 1, true, "Recording not allowed"}}) {
        SCOPED_TRACE(r.what);
        current_pages[0] = r.page;
        console_settings.programming_disabled = r.programming_off ? 1 : 0;
        set_channel_programmer_value(1, 200, nullptr);
        command_mode = mode_record | mode_waiting;
        ASSERT_EQ(playback_select_command(0), 1);
        EXPECT_EQ(message(), r.message);
        EXPECT_TRUE(message_is_error());
        EXPECT_EQ(cue_table[1], nullptr);
        // Reads page 1 directly, as slot() would look at page 0 in the first case.
        EXPECT_EQ(page_table[1].stacks[0], nullptr);
    }
    console_settings.programming_disabled = 0;
    current_pages[0] = 1;
}

TEST_F(PlaybackCommands, WingPlaybacksAreNamedByWingAndPlace) {
    set_channel_programmer_value(1, 200, nullptr);
    command_mode = mode_record | mode_waiting;
    // Playbacks 0 to 9 are the main ones and a wing has 24, so wing 1 covers 10 to 33 and wing 2
    // starts at 34. 10 + 24 + 4 = 38 is its fifth place, shown as "Wing 2-5".
    const uint16_t w2_5 = 10 + 24 + 4;
    ASSERT_EQ(playback_select_command(w2_5), 1);
    EXPECT_EQ(message(), "Recorded Cue id 1.00 on Wing 2-5 ");
}

TEST_F(PlaybackCommands, RemovingAsksFirstAndTheSecondPressRemoves) {
    ASSERT_NE(used_slot(1, 50), nullptr);
    // Kept by number, because the stack may be deleted in the second pass and a pointer to it
    // could then no longer be used.
    const uint16_t stack = slot(1)->number;
    // The order matters. With false the stack only leaves the playback and stays in the table, so
    // the second pass can put it back; running true first would leave nothing to put back.
    for (const bool delete_stacks : {false, true}) {
        SCOPED_TRACE(delete_stacks);
        if (!slot(1)) page_table[playback_page(1)].stacks[1] = cue_stack_table[stack];
        show_settings.delete_stacks_with_playbacks = delete_stacks;
        command_mode = mode_remove | mode_waiting;
        ASSERT_EQ(playback_select_command(1), 1);
        EXPECT_NE(slot(1), nullptr) << "the first press only asks";
        // No answer is typed: a second press of the same playback counts as the confirmation.
        ASSERT_EQ(playback_select_command(1), 1);
        EXPECT_EQ(slot(1), nullptr);
        EXPECT_EQ(cue_stack_table[stack] == nullptr, delete_stacks);
    }
}

TEST_F(PlaybackCommands, IncludeBringsThePlaybacksCueAtItsLevelOrTheTypedStep) {
    CueStack* s = used_slot(0, 200);   // cue 1 on PB1, channel 2 at 200
    ASSERT_NE(s, nullptr);
    // Recording puts the stack on the page slot only. The playback's running state is filled in by
    // hand, at its first step with an output of 128, because a bare "@" includes at the level the
    // playback stands at.
    playback_state.stack[0] = s;
    playback_state.current_step[0] = 0;
    playback_state.output_level[0] = 128;
    struct Case {
        const char* typed;
        const char* status;
        int level;   // channel 2 in the programmer afterwards, -1 untouched
    };
    // Channel 2 is recorded at 200. "@" scales it by the playback's output: 200 * 128 / 255 =
    // 100.4, so 100. A typed step alone brings the recorded 200 whatever the output is, and "1@25"
    // brings 25 percent of it, 50. There is no step 7, so that case is an error and its level is
    // not checked.
    const Case cases[] = {
        {"@", "Included Cue ID 1.00, PB1 (Q1) into the programmer", 100},   // the playback stands at 50%
        {"1", "Included Cue ID 1.00, PB1 (Q1) into the programmer", 200},
        {"1@25", "Included Cue ID 1.00, PB1 (Q1) into the programmer", 50},
        {"7", "Unknown Cue Id", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Takes out what the previous case included and zeroes the value, so that a level read
        // below can only come from this case's press.
        remove_channel_from_programmer(2, 0);
        channel_slot_table[2].value = 0;
        set_command_line_text(c.typed);
        command_mode = mode_include | mode_waiting;
        ASSERT_EQ(playback_select_command(0), 1);
        EXPECT_EQ(message(), c.status);
        EXPECT_EQ(message_is_error(), c.level < 0);
        if (c.level >= 0) {
            EXPECT_EQ(channel_slot_table[2].value, c.level);
        }
        EXPECT_EQ(command_mode, 0);
    }
    // playback_state is not reset by this fixture's TearDown(), which clears only the page slots.
    // The pointer is dropped here so that it can't outlive the stack.
    playback_state.stack[0] = nullptr;
    playback_state.output_level[0] = 0;
}

TEST_F(PlaybackCommands, RemovingATypedStepAsksWithItsIdAndNameFirst) {
    CueStack* s = used_slot(1, 50);
    ASSERT_NE(s, nullptr);
    std::snprintf(s->steps[0].text, sizeof s->steps[0].text, "Blue");
    std::vector<std::string> asked;
    // A pointer to the local list, as the hook's lambda captures nothing. The hook is removed at
    // the end of the test, before the list goes out of scope.
    static std::vector<std::string>* questions = nullptr;
    questions = &asked;
    set_subsystem_hook(SubsystemHook::open_confirm_dialog, [](const HookArgs& a) {
        questions->push_back(a.text ? a.text : "");
        return 1;
    });
    set_command_line_text("1");
    command_mode = mode_remove | mode_waiting;
    ASSERT_EQ(playback_select_command(1), 1);
    EXPECT_EQ(asked, (std::vector<std::string>{"Remove Cue id 1.00 Blue  Press playback select or YES"}));
    EXPECT_EQ(s->step_count, 1) << "the first press only asks";
    // With the line empty, the second press has to remember which step the question was about.
    // Read afresh, an empty line would mean removing the whole stack.
    set_command_line_text("");   // the dialog took the typed line
    ASSERT_EQ(playback_select_command(1), 1);
    EXPECT_EQ(slot(1), s) << "the step goes, the stack stays";
    EXPECT_EQ(s->step_count, 0);
    EXPECT_NE(s->stack_flags & stack_changed_flag, 0u);
    EXPECT_EQ(command_mode & mode_active_mask, 0);
    set_subsystem_hook(SubsystemHook::open_confirm_dialog, nullptr);
}

TEST_F(PlaybackCommands, MultiStepRecordingKeepsTheFirstPlaybackAsItsTarget) {
    // The first press, on 3, fixes the target while the option is on. The presses on 6 and 7 add
    // steps 2.00 and 3.00 to playback 3, shown as Playback 4, and leave the other slots empty.
    record_multi_step = true;
    for (const uint16_t pressed : {uint16_t(3), uint16_t(6), uint16_t(7)}) {
        set_channel_programmer_value(1, uint8_t(100 + pressed), nullptr);
        command_mode = mode_record | mode_waiting;
        ASSERT_EQ(playback_select_command(pressed), 1);
    }
    ASSERT_NE(slot(3), nullptr);
    EXPECT_EQ(slot(3)->step_count, 3);
    EXPECT_EQ(slot(6), nullptr);
    EXPECT_EQ(message(), "Recorded Cue id 3.00 on Playback 4 : Press REC for next, <-- to exit");
    // Switching the option off lets go of the fixed target, so the next press on 6 records onto 6
    // itself.
    record_multi_step = false;
    set_channel_programmer_value(1, 90, nullptr);
    command_mode = mode_record | mode_waiting;
    ASSERT_EQ(playback_select_command(6), 1);
    EXPECT_NE(slot(6), nullptr) << "a new multi-step recording chooses its target again";
    remove_channel_from_programmer(1, 0);
}

// The window a COPY took its source from, and the items chosen there.
struct ChosenSource {
    int window = 0;
    std::vector<uint32_t> items;
};
// Global because the hooks installed below have no captures. It keeps its own copy of the items,
// so a caller may pass a temporary list.
ChosenSource chosen;

// Sets up the window that the next copy, move or assign takes its source from. The hooks read the
// choice when the press asks for it, so call this before the press, and again after a TearDown(),
// which resets the hooks.
void choose_in_window(int window, std::vector<uint32_t> items) {
    chosen = ChosenSource{window, std::move(items)};
    playback_hooks().command_source_window = [] { return chosen.window; };
    // Writes at most room items and returns how many were written; items beyond that are dropped.
    playback_hooks().source_window_items = [](int, uint32_t* out, int room) {
        int n = 0;
        for (uint32_t item : chosen.items)
            if (n < room) out[n++] = item;
        return n;
    };
}

// Gives a cue's entries as channel and level, in the order the cue stores them. A cue that does
// not exist gives an empty list, just like a cue without entries.
std::vector<std::pair<uint32_t, int>> entries_of(uint16_t cue) {
    std::vector<std::pair<uint32_t, int>> out;
    for (uint32_t i = 0; cue_table[cue] && i < cue_table[cue]->entry_count; ++i)
        out.emplace_back(cue_table[cue]->entries[i].channel, cue_table[cue]->entries[i].level);
    return out;
}

// COPY with the source chosen in a palette or group window records a cue of each chosen item
// onto the playback, in a stack named after what they hold.
TEST_F(PlaybackCommands, PalettesAndGroupsCopiedOntoAPlaybackBecomeItsSteps) {
    // Window items count from 0 and the stored numbers from 1: items 0 and 2 of window 7 are
    // palettes 1 and 3, and item 3 of window 5 is group 4.
    new_single_entry_palette(1, 200, "Half", palette_id(1, 1), palette_slot(palette_id(1, 1)), 0);
    new_single_entry_palette(2, 90, "Low", palette_id(1, 3), palette_slot(palette_id(1, 3)), 0);
    Group* g = new_group(4, 2);
    g->members[0] = 3;
    g->members[1] = 1;
    std::snprintf(g->name, sizeof g->name, "Pair");
    group_table[4] = g;
    // The selection differs from the group on purpose of the check: channel 2 is selected but no
    // member, channel 3 is a member but not selected. The group's cue is expected to hold 1 and 3
    // at full, so the members decide, and they come in channel order although the group lists 3
    // first.
    select({1, 2});
    struct Case {
        int window;
        std::vector<uint32_t> items;
        const char* stack_name;
        std::vector<std::vector<std::pair<uint32_t, int>>> steps;
    };
    const Case cases[] = {
        {7, {0, 2}, "Ints", {{{1, 200}}, {{2, 90}}}},
        {5, {3}, "Ints", {{{1, 255}, {3, 255}}}},
    };
    uint16_t p = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        choose_in_window(c.window, c.items);
        // The 0x200 bit accompanies a source chosen in a window. The copies of heads onto a
        // playback run without it.
        command_mode = mode_copy | mode_waiting | 0x200;
        ASSERT_EQ(playback_select_command(p), 1);
        const CueStack* s = slot(p);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, c.stack_name);
        ASSERT_EQ(s->step_count, c.steps.size());
        for (size_t k = 0; k < c.steps.size(); ++k) EXPECT_EQ(entries_of(s->steps[k].cue_number), c.steps[k]) << k;
        EXPECT_EQ(command_mode & mode_active_mask, 0);
        // The next case gets a playback of its own, so the stack on playback 5 is still there for
        // the checks after the loop.
        ++p;
    }
    const CueStack* s = slot(5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cue_table[s->steps[0].cue_number]->entries[0].reference, palette_reference(palette_id(1, 1)))
        << "the palette's cue refers to it";
    EXPECT_STREQ(cue_table[s->steps[0].cue_number]->name, "Half");
    group_table[4] = nullptr;
    free_group(g);
    clear_palette_tables();
}

// COPY or MOVE from the stack store or the cue store assigns the stored item: a stack onto an
// empty playback (a full one asks first), a cue as the playback's next step.
TEST_F(PlaybackCommands, AStoredStackOrCueCopiedOntoAPlaybackIsAssignedToIt) {
    CueStack* stored = used_slot(0, 80);   // stack with cue 1, then taken off PB1
    ASSERT_NE(stored, nullptr);
    // Only the slot is emptied. The stack stays in cue_stack_table, which makes it a stored stack
    // that no playback holds.
    page_table[playback_page(0)].stacks[0] = nullptr;
    const uint16_t stack = stored->number;
    Asked log;
    record_questions(log);

    // The store's items count from 0 and stack numbers from 1, hence the minus one.
    choose_in_window(13, {uint32_t(stack - 1)});
    command_mode = mode_move | mode_waiting | 0x200;
    ASSERT_EQ(playback_select_command(2), 1);
    EXPECT_EQ(slot(2), cue_stack_table[stack]);
    EXPECT_EQ(message(), "Assigned Cue Stack to Playback");
    EXPECT_TRUE(log.confirms.empty());

    // The playback now holds the very stack that is being assigned. The question comes all the
    // same, and after the second press the slot must not be left empty.
    choose_in_window(13, {uint32_t(stack - 1)});
    command_mode = mode_copy | mode_waiting | 0x200;
    ASSERT_EQ(playback_select_command(2), 1);
    EXPECT_EQ(log.confirms, (std::vector<std::string>{"Remove existing Cue Stack?  Press playback select or YES"}));
    ASSERT_EQ(playback_select_command(2), 1);
    EXPECT_NE(slot(2), nullptr) << "the stack went and came back";

    // The copied cue becomes the second step under its own number. Both steps then refer to cue 1;
    // no new cue is made.
    choose_in_window(16, {0});   // cue 1
    command_mode = mode_copy | mode_waiting | 0x200;
    ASSERT_EQ(playback_select_command(2), 1);
    ASSERT_NE(slot(2), nullptr);
    EXPECT_EQ(slot(2)->step_count, 2);
    EXPECT_EQ(slot(2)->steps[1].cue_number, 1);
    EXPECT_EQ(log.confirms.size(), 1u) << "a cue joins the stack without asking";

    // Assigning in window mode takes only some windows as its source. A palette from window 7 is
    // refused with an error, though the same window is a valid source for a copy.
    command_mode = mode_window | mode_waiting | 0x200;
    choose_in_window(7, {0});
    ASSERT_EQ(playback_select_command(2), 1);
    EXPECT_EQ(message(), "Assign source must be a window item");
    EXPECT_TRUE(message_is_error());
}

// The EXECUTE window's chosen item, as the console's window reports it.
struct ExecSource {
    int found = 0;
    uint32_t kind = 0, number = 0;
};
ExecSource exec_source;

// COPY from an EXECUTE window: a cue stack item goes onto an empty playback (a full one asks first),
// a cue item joins the playback's stack, other items change nothing, an empty cell is refused.
TEST_F(PlaybackCommands, AnExecuteItemCopiedOntoAPlaybackIsAssignedToIt) {
    CueStack* stored = used_slot(0, 80);   // stack with cue 1, then taken off PB1
    ASSERT_NE(stored, nullptr);
    page_table[playback_page(0)].stacks[0] = nullptr;
    Asked log;
    record_questions(log);
    playback_hooks().exec_source_item = [](int, uint32_t* kind, uint32_t* number) {
        *kind = exec_source.kind;
        *number = exec_source.number;
        return exec_source.found;
    };
    // Makes one press only. Where the playback is occupied that press just asks, and the test
    // follows it with a second one to confirm.
    auto copy_from_execute = [](uint16_t p) {
        choose_in_window(27, {0});
        command_mode = mode_copy | mode_waiting | 0x200;
        EXPECT_EQ(playback_select_command(p), 1);
    };
    exec_source = {0, 0, 0};
    copy_from_execute(2);
    EXPECT_EQ(message(), "Source is empty");
    EXPECT_TRUE(message_is_error());
    EXPECT_EQ(slot(2), nullptr);

    exec_source = {1, 1, stored->number};
    copy_from_execute(2);
    EXPECT_EQ(slot(2), stored);
    EXPECT_TRUE(log.confirms.empty());

    // A cue from the cue store joins the stack that is there. A cue from an EXECUTE window asks to
    // remove that stack first, and then begins a new one with the cue as its first step.
    exec_source = {1, 2, 1};   // cue 1
    copy_from_execute(2);
    EXPECT_EQ(log.confirms, (std::vector<std::string>{"Remove existing Cue Stack?  Press playback select or YES"}));
    ASSERT_EQ(playback_select_command(2), 1);
    ASSERT_NE(slot(2), nullptr) << "the old stack went; the cue made a new one";
    EXPECT_NE(slot(2), stored);
    EXPECT_EQ(slot(2)->steps[0].cue_number, 1);

    // The item is judged before the question is asked, so the count of confirmations stays at the
    // 1 from the cue above.
    exec_source = {1, 0, 5};   // a group item
    const CueStack* before = slot(2);
    copy_from_execute(2);
    EXPECT_EQ(slot(2), before) << "nothing to bring: the stack stays, nothing is asked";
    EXPECT_EQ(log.confirms.size(), 1u);
}

// An assign that could not take place never costs the playback its stack: a stack store with
// nothing chosen, or a stored stack number that holds none, is refused before the question.
TEST_F(PlaybackCommands, AnAssignWithNothingToAssignKeepsThePlaybacksStack) {
    ASSERT_NE(used_slot(2, 80), nullptr);
    const CueStack* held = slot(2);
    Asked log;
    record_questions(log);
    // The first list is empty, the second names the highest stack number, which holds no stack in
    // this test. Both have to be noticed before the removal question, since a confirmed removal
    // could not be made good by the assignment.
    for (const std::vector<uint32_t>& chosen : {std::vector<uint32_t>{}, std::vector<uint32_t>{uint32_t(max_cue_stack_number - 1)}}) {
        choose_in_window(13, chosen);
        command_mode = mode_copy | mode_waiting | 0x200;
        ASSERT_EQ(playback_select_command(2), 1);
        EXPECT_EQ(message(), "Nothing chosen to assign");
        EXPECT_TRUE(log.confirms.empty());
        EXPECT_EQ(slot(2), held);
    }
}

}  // namespace

// COPY of heads ("+" held, heads typed as the destination) onto a playback copies, in the cues of
// its stack, what the selected head holds onto the typed heads; several steps ask which.
TEST_F(PlaybackCommands, CopyingHeadsOntoAPlaybackCopiesThemInTheChosenCues) {
    struct Answer {
        const char* typed;
        std::vector<int> third_channel;   // channel 3's level in each step's cue, -1 none
        const char* message;
    };
    // Head 2 stands at 50 in the first step and at 60 in the second, which is the current one.
    // Copying it to channel 3 in all cues gives 50 and 60; in the current cue alone it gives
    // nothing and 60; "N" leaves channel 3 out of both.
    const Answer answers[] = {
        {"0", {50, 60}, "Copied heads in Cue"},
        {"1", {-1, 60}, "Copied heads in Cue"},
        {"N", {-1, -1}, "Cancelled"},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.typed);
        Asked log;
        record_questions(log);
        CueStack* s = used_slot(3, 50);
        ASSERT_NE(s, nullptr);
        set_channel_programmer_value(2, 60, nullptr);
        command_mode = mode_record | mode_waiting;
        ASSERT_EQ(playback_select_command(3), 1);
        remove_channel_from_programmer(2, 0);
        ASSERT_EQ(s->step_count, 2);
        s->current_step = 1;
        // The selected head is the source of the copy. The destination is the text "3" below, so
        // the command line stays free for the answer to the question.
        select_head(2);
        command_state.copy_kind = 6;
        std::snprintf(command_state.copy_destination_text, sizeof command_state.copy_destination_text, "3");
        command_mode = mode_copy | mode_waiting;
        ASSERT_EQ(playback_select_command(3), 1);
        EXPECT_EQ(log.choices, (std::vector<std::string>{"Copy heads in Cues: All Cues|Current Cue"}));
        set_command_line_text(a.typed);
        ASSERT_EQ(playback_select_command(3), 1);
        EXPECT_EQ(message(), a.message);
        std::vector<int> levels;
        for (uint32_t i = 0; i < s->step_count; ++i) {
            const Cue* c = cue_table[s->steps[i].cue_number];
            // -1 stands for a channel the cue does not hold, because 0 is a level that a cue can
            // store.
            int level = -1;
            for (uint32_t k = 0; c && k < c->entry_count; ++k)
                if (c->entries[k].channel == 3) level = c->entries[k].level;
            levels.push_back(level);
        }
        EXPECT_EQ(levels, a.third_channel);
        EXPECT_EQ(command_mode & mode_active_mask, 0);
        // The fixture's TearDown() does not name command_state, so the copy's kind and destination
        // are cleared here before the next case records its stack.
        command_state = CommandState{};
        TearDown();
        SetUp();
    }
}

TEST_F(PlaybackCommands, CopyingHeadsSaysWhyItCanNot) {
    command_state.copy_kind = 6;
    std::snprintf(command_state.copy_destination_text, sizeof command_state.copy_destination_text, "3");
    command_mode = mode_copy | mode_waiting;
    ASSERT_EQ(playback_select_command(6), 1);   // nothing on the playback
    EXPECT_EQ(message(), "No Cue Stack to copy heads in");
    EXPECT_TRUE(message_is_error());
    CueStack* s = used_slot(6, 50);
    ASSERT_NE(s, nullptr);
    select_head(2);
    command_state.copy_kind = 6;   // the refusal ended the copy
    command_mode = mode_copy | mode_waiting;
    // The stack has only step 1.00. A typed id limits the copy to that step, so 7 is refused
    // without asking which cues to copy in.
    set_command_line_text("7");
    ASSERT_EQ(playback_select_command(6), 1);
    EXPECT_EQ(message(), "Cue id not found");
    command_state = CommandState{};
}

// COPY or MOVE with the CUE STACK window as the source hands the playback to the window, which
// copies its chosen steps; the command ends either way.
TEST_F(PlaybackCommands, StepsOfTheCueStackWindowCopiedOrMovedOntoAPlaybackGoToTheWindow) {
    static std::vector<std::pair<int, int>> copies;
    copies.clear();
    // The list of items stays empty: the window copies its own chosen steps and is told only the
    // page and the playback.
    choose_in_window(14, {});
    playback_hooks().copy_selected_cues_to_playback = [](uint16_t page, uint16_t p) {
        copies.emplace_back(page, p);
        return 1;
    };
    for (uint16_t mode : {mode_copy, mode_move}) {
        command_mode = uint16_t(mode | 0x200 | mode_waiting);
        ASSERT_EQ(playback_select_command(7), 1);
        EXPECT_EQ(command_mode & mode_active_mask, 0);
    }
    // Copy and move reach the window through the same call with the same arguments, page 1 and
    // playback 7, so the list holds the same pair twice.
    EXPECT_EQ(copies, (std::vector<std::pair<int, int>>{{1, 7}, {1, 7}}));
}
