/*
 * Feeds key presses and releases in through the console's entry points (PC keyboard, front panel,
 * wings, or a bare code to dispatch_key) and checks the hook calls, messages and global state that
 * result. Most tests are tables: a row sets held keys, settings and typed text, sends one or both
 * edges and compares the recorded calls. A code with key_press added is a press, the bare code a
 * release. Input state, command state, settings and hooks are shared, so rows reset what they
 * depend on and clear the record just before the key under test.
 */
#include "shell_fixture.h"
#include "core/input/setup_options.h"

#include <QtCore/qnamespace.h>

#include "core/input/board_test.h"
#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_handlers.h"
#include "core/input/panel_encoders.h"
#include "core/input/key_layouts.h"
#include "core/input/console_services.h"
#include "core/input/key_sources.h"
#include "core/input/faders.h"
#include "core/input/key_state.h"
#include "core/input/panel_devices.h"
#include "core/input/status_line.h"
#include "core/input/window_ids.h"
#include <cstdio>
#include <tuple>

namespace {


int yes(const HookArgs&) { return 1; }
int console_window(const HookArgs&) { return 7; }

// By default window 7 is the current one, which is why so many expected messages start with 7, and
// recording is allowed, without which the command keys refuse. A test that needs another answer
// replaces the hook itself.
struct Keys : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        reset_input_state();
        desk_locked = false;
        set_subsystem_hook(SubsystemHook::current_window_id, &console_window);
        set_subsystem_hook(SubsystemHook::recording_allowed, &yes);
    }
    // A PC key as a console widget reports it.
    static void pc_key(int qt_key, char text, int type = 1, uint32_t modifiers = 0) {
        // The order changes here: callers give the type before the modifiers, the handler takes
        // the modifiers first. Type 1 is a press and 2 a release.
        handle_keyboard_event(qt_key, text, modifiers, type);
    }
    // The character serves as both key code and text, so this suits plain ASCII. Both edges are
    // sent, because some keyboard modes act on the release too.
    static void typed(const char* text) {
        for (const char* c = text; *c; ++c) {
            pc_key(*c, *c, 1);
            pc_key(*c, *c, 2);
        }
    }
    static int count_prefix(const std::string& prefix) {
        int n = 0;
        // rfind with position 0 matches at the start of the line alone. A prefix such as
        // "hold_window_open(5," leaves the remaining arguments open, while a bare name also counts
        // longer names that begin with it.
        for (const std::string& c : recent_hook_calls()) n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

}  // namespace

TEST_F(Keys, PcKeyboardModesTurnQIntoGoOneNextPageOrText) {
    // One letter, three outcomes. Mode 1 makes "q" a playback button, so both edges reach the
    // fader; mode 2 steps a page once, on one edge; mode 0 types it. In the first two the command
    // line has to stay empty.
    struct Case {
        uint32_t mode;
        std::vector<std::string> calls;
        const char* text;
    } cases[] = {
        {1, {"press_fader_button(0,2,1,0)", "press_fader_button(0,2,0,0)"}, ""},
        {2, {"step_page(0,293,0,0)"}, ""},
        {0, {}, "q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        set_setup_value(opt_keyboard_mode, c.mode);
        command_line_text[0] = 0;
        clear_recent_hook_calls();
        typed("q");
        // Other hooks run on a key press as well, so just the two kinds under test are kept.
        // Comparing whole lists then catches an extra call or a wrong order, which called() would
        // miss.
        std::vector<std::string> seen;
        for (const std::string& call : recent_hook_calls())
            if (call.rfind("press_fader_button", 0) == 0 || call.rfind("step_page", 0) == 0) seen.push_back(call);
        EXPECT_EQ(seen, c.calls);
        EXPECT_STREQ(command_line_text, c.text);
    }
}

TEST_F(Keys, SetModeKeepsLettersAsTextInProgrammingMode) {
    set_setup_value(opt_keyboard_mode, 2);
    // Mode 2 would turn "q" into a page step, as the test above shows. A pending SET takes
    // priority, because its label text is typed on the same letters.
    command_mode = mode_set | mode_waiting;
    typed("q");
    EXPECT_STREQ(command_line_text, "q");
    EXPECT_EQ(count_prefix("step_page"), 0);
}

TEST_F(Keys, OneHashShowsOneAtFull) {
    typed("1#");
    EXPECT_STREQ(command_line_display(), "> 1@FULL");
}

TEST_F(Keys, CodesPastTheTableAreIgnoredEntirely) {
    // Leaves a known value in last_released_key, so the check at the end shows that a code outside
    // the table doesn't even reach the release bookkeeping.
    press_and_release_key(key_enter);
    ASSERT_EQ(input_state.last_released_key, uint32_t(key_enter));
    clear_recent_hook_calls();
    // 537 is the first code past the table, the same value board_key_code gives for a panel
    // position without a key.
    EXPECT_EQ(dispatch_key(key_press | 537, 0), 0);
    EXPECT_EQ(dispatch_key(537, 0), 0);
    EXPECT_EQ(input_state.last_released_key, uint32_t(key_enter));
    EXPECT_EQ(count_prefix("send_window_message"), 0);
}

TEST_F(Keys, EnterActsOnPressOnlyWhileCursorKeysReachTheWindowBothWays) {
    dispatch_key(key_press | key_enter, 0);
    dispatch_key(key_enter, 0);
    // The prefix leaves out the last argument and so counts both edges together: one message for
    // two edges. The next check shows that it was the press, since the code sent on keeps its
    // key_press bit.
    EXPECT_EQ(count_prefix("send_window_message(7,273,300,"), 1);
    EXPECT_TRUE(called("send_window_message(7,273,300," + std::to_string(key_press | key_enter) + ")"));
    clear_recent_hook_calls();
    dispatch_key(key_press | key_up, 0);
    dispatch_key(key_up, 0);
    EXPECT_TRUE(called("send_window_message(7,273,300," + std::to_string(key_press | key_up) + ")"));
    EXPECT_TRUE(called("send_window_message(7,273,300," + std::to_string(uint32_t(key_up)) + ")"));
}

// With its setting on, a front panel of kind 3 exchanges its palette and cursor page buttons.
TEST_F(Keys, TheSwapTableExchangesPaletteAndCursorPageButtonsOnAKindThreePanel) {
    struct Case {
        uint32_t kind, setting, index, acts_as;
    };
    // The exchange works in both directions for 93 and 102, and position 50 is in no pair. The
    // last two rows take away one condition each, the panel kind and then the setting, and either
    // is enough to leave 93 as it is.
    const Case cases[] = {
        {3, 1, 93, 102}, {3, 1, 102, 93}, {3, 1, 99, 96}, {3, 1, 98, 101}, {3, 1, 50, 50},
        {2, 1, 93, 93}, {3, 0, 93, 93},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        panel_hardware.front.kind = c.kind;
        set_setup_value(34, c.setting);
        handle_board_key(c.index, 1, 0);
        EXPECT_TRUE(key_held(board_key_code(c.acts_as)));
        // The release goes through the same exchange as the press. If it didn't, it would clear a
        // different key and the exchanged one would stay down.
        handle_board_key(c.index, 0, 0);
        EXPECT_FALSE(key_held(board_key_code(c.acts_as)));
    }
    panel_hardware.front.kind = 0;
}

TEST_F(Keys, StrictKeypadModeAsksForSet) {
    // With the value 2, ENTER on an empty line is refused with a message, while ENTER after a
    // typed "3" still selects. The strict mode depends on the text and does not block the key as
    // such.
    set_setup_value(opt_keypad_always_selects, 2);
    press_and_release_key(key_enter);
    EXPECT_EQ(messages().back(), "E:Strict keyboard mode - use SET");
    typed("3");
    press_and_release_key(key_enter);
    EXPECT_TRUE(called("select_from_command_line"));
}

TEST_F(Keys, TheTypedScreenSwapTradesScreensInsteadOfSelecting) {
    set_setup_value(opt_keypad_always_selects, 1);
    // The two spellings differ only in letter case and both swap the screens, in place of the
    // selection that ENTER would otherwise make. One more character, tried after the loop, is
    // enough to break the match.
    for (const char* text : {"cvrox417", "CvRox417"}) {
        clear_recent_hook_calls();
        std::snprintf(command_line_text, sizeof command_line_text, "%s", text);
        press_and_release_key(key_enter);
        EXPECT_TRUE(called("toggle_external_screen")) << text;
        EXPECT_FALSE(called("select_from_command_line")) << text;
        EXPECT_EQ(messages().back(), "Toggled using External") << text;
    }
    clear_recent_hook_calls();
    std::snprintf(command_line_text, sizeof command_line_text, "cvrox4170");
    press_and_release_key(key_enter);
    EXPECT_FALSE(called("toggle_external_screen"));
}

TEST_F(Keys, SetPressedTwiceWithNothingTypedOpensTheKeyboardDialog) {
    // Attached before the key, since the test also reads the bytes sent to the panel for the lamp.
    attach_front_panel();
    press_and_release_key(key_set);
    EXPECT_EQ(command_mode, mode_set | mode_waiting);
    EXPECT_EQ(messages().back(), "Set - select playback or window item");
    EXPECT_EQ(panel_hardware.front.key_lamp[56], 1);   // the SET lamp lit
    EXPECT_TRUE(sent_to_front_panel({0x07, 0x82, 0xb8, 0x81}));
    EXPECT_FALSE(called("open_keyboard_dialog(Enter text or value for window item)"));
    // The first SET left its mode waiting with nothing typed, so this one asks for the keyboard
    // dialog where the first one printed its prompt.
    press_and_release_key(key_set);
    EXPECT_TRUE(called("open_keyboard_dialog(Enter text or value for window item)"));
}

// SET with BACKSPACE held asks for a backup of the show now and starts no SET mode; SET alone
// asks for none.
TEST_F(Keys, SetWithBackspaceHeldAsksForABackupNow) {
    auto asked = [] {
        for (const std::string& call : recent_hook_calls())
            if (call.rfind("request_autosave", 0) == 0) return true;
        return false;
    };
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "BACKSPACE held" : "SET alone");
        reset_input_state();
        reset_command_state();
        clear_recent_hook_calls();
        // Set directly and not dispatched, so BACKSPACE counts as held without its own action
        // running first.
        if (held) set_key_down(key_backspace, 1);
        press_and_release_key(key_set);
        set_key_down(key_backspace, 0);
        EXPECT_EQ(asked(), held);
        EXPECT_EQ(command_mode, held ? 0 : mode_set | mode_waiting);
    }
}

TEST_F(Keys, ALongHeldCommandKeyCancelsButRecordKeepsItsMode) {
    press_and_release_key(key_move);
    ASSERT_TRUE(command_mode & mode_move);
    dispatch_key(key_press | key_copy, 0);
    // The release measures how long the key was down. After 67 ticks COPY counts as held long and
    // clears the pending mode, MOVE included; RECORD is held for the same time below and still
    // enters its mode.
    advance_ticks(67);
    dispatch_key(key_copy, 0);
    EXPECT_EQ(command_mode, 0);
    dispatch_key(key_press | key_record, 0);
    advance_ticks(67);
    dispatch_key(key_record, 0);
    EXPECT_EQ(command_mode, mode_record | mode_waiting);
    EXPECT_EQ(messages().back(), "Record - select playback or window item");
}

TEST_F(Keys, CommandKeysRefuseWhileRecordingIsDisabled) {
    // Without the stub the hook gives its default answer, which the command keys take as recording
    // not allowed.
    set_subsystem_hook(SubsystemHook::recording_allowed, nullptr);
    press_and_release_key(key_copy);
    EXPECT_EQ(command_mode, 0);
    EXPECT_EQ(messages().back(), "E:Action not allowed - recording is disabled");
}

// A slave out of step with its master refuses every command key but SET in the SETUP window,
// and the resync chord still acts there (it is what brings the slave back in step).
TEST_F(Keys, AnOutOfStepSlaveTakesOnlySetInSetupAndTheResyncChord) {
    // Any nonzero value will do here: it tells the keys that a master is known, so that the
    // refusals come from being out of step and not from a missing master.
    constexpr uint32_t master = 0x0100007F;
    set_subsystem_hook(SubsystemHook::check_sync_allowed, [](const HookArgs&) { return 0; });
    struct Case {
        const char* name;
        uint32_t key;
        int window;
        std::vector<uint32_t> held;
        uint16_t mode;
        const char* message;   // "" when no message is wanted
    } cases[] = {
        {"record", key_record, 7, {}, 0, ""},
        {"copy", key_copy, 7, {}, 0, ""},
        {"set elsewhere", key_set, 7, {}, 0, ""},
        {"set in setup", key_set, window_setup, {}, mode_set | mode_waiting, "Set - select playback or window item"},
        {"resync chord", key_set, 7, {key_left, key_right}, 0, "Requesting resync..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_input_state();
        reset_command_state();
        set_setup_value(opt_show_data_sync_type, 3);
        set_setup_value(opt_show_data_sync_ip, master);
        // Static so that the captureless lambda below can read it; the assignment is separate
        // because an initialiser would run on the first row only.
        static int shown;
        shown = c.window;
        set_subsystem_hook(SubsystemHook::current_window_id, [](const HookArgs&) { return shown; });
        for (uint32_t k : c.held) set_key_down(k, 1);
        clear_recent_command_line_messages();
        dispatch_key(key_press | c.key, 0);
        dispatch_key(c.key, 0);
        // Held keys go up after the command key's release, so the chord is complete for both
        // edges.
        for (uint32_t k : c.held) set_key_down(k, 0);
        EXPECT_EQ(command_mode, c.mode);
        if (c.message[0]) {
            ASSERT_FALSE(messages().empty());
            EXPECT_EQ(messages().back(), c.message);
        } else {
            EXPECT_TRUE(messages().empty());
        }
    }
}

// UNDO: with the show's undo setting off it says so; on, it cancels a pending mode first, else
// undoes (redoes with SHIFT) the programmer's last edit.
TEST_F(Keys, UndoCancelsAPendingModeElseUndoesOrRedoesOnlyWithTheUndoSettingOn) {
    // The setting is checked first, then a pending mode, then the programmer. The COPY row
    // therefore expects no undo call at all, just the mode gone. Undo passes zeros and is recorded
    // as the bare name; redo passes 1.
    const struct {
        bool undo_on, copy_pending, shift;
        int undo_calls;
        const char* call;      // the undo hook's call, when one is made
        const char* message;   // the last message, when one is wanted
    } cases[] = {
        {false, false, false, 0, "", "E:Assign key changed to UNDO - use COPY instead"},
        {true, false, false, 1, "undo_programmer", ""},
        {true, false, true, 1, "undo_programmer(1,0,0,0)", ""},
        {true, true, false, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "undo " << c.undo_on << " copy " << c.copy_pending << " shift " << c.shift);
        reset_input_state();
        set_subsystem_hook(SubsystemHook::undo_enabled, c.undo_on ? &yes : nullptr);
        set_subsystem_hook(SubsystemHook::undo_programmer, &yes);
        if (c.copy_pending) {
            // COPY is entered through its key, so UNDO meets the same state a user would have. The
            // assertion stops the row if the mode never started, since the checks below would then
            // pass for nothing.
            press_and_release_key(key_copy);
            ASSERT_TRUE(command_mode & mode_copy);
        }
        set_key_down(key_shift, c.shift ? 1 : 0);
        clear_recent_hook_calls();
        press_and_release_key(key_undo);
        set_key_down(key_shift, 0);
        EXPECT_EQ(count_prefix("undo_programmer"), c.undo_calls);
        if (c.call[0]) {
            EXPECT_TRUE(called(c.call));
        }
        EXPECT_EQ(command_mode & mode_copy, 0);
        if (c.message[0]) {
            EXPECT_EQ(messages().back(), c.message);
        }
    }
}

TEST_F(Keys, AltThruOnTheFrontPanelIsTimeUntilItsRelease) {
    // The panel works in positions and the dispatcher in codes. These look up the positions, so
    // the test holds whatever the layout is, and the assertion confirms that THRU maps back to
    // itself.
    const uint32_t alt = board_key_for_code(key_alt), thru = board_key_for_code(key_thru);
    ASSERT_EQ(board_key_code(thru), uint32_t(key_thru));
    handle_board_key(alt, 1, 0);
    handle_board_key(thru, 1, 0);
    EXPECT_EQ(key_down[key_time], 0x81);
    EXPECT_EQ(key_down[key_thru], 0);
    // ALT goes up first on purpose. The THRU release no longer sees ALT, yet it must clear TIME,
    // the key its press was turned into, or TIME would stay held.
    handle_board_key(alt, 0, 0);
    handle_board_key(thru, 0, 0);
    EXPECT_EQ(key_down[key_time], 0);
    // TIME is a keypad key: its press typed a "T".
    EXPECT_STREQ(command_line_text, "T");
}

TEST_F(Keys, DeskLockRefusesAllButCtrlWithTheFirstSoftKeys) {
    desk_locked = true;
    // Refused before it reaches the keypad: nothing is typed and the message says why.
    handle_board_key(board_key_for_code('1'), 1, 0);
    EXPECT_STREQ(command_line_text, "");
    EXPECT_EQ(messages().back(), "E:Desk is locked");
    // CTRL is put down directly, because the lock would otherwise judge CTRL's own press as well.
    // The first soft key then gets through to screen button 400.
    set_key_down(key_ctrl, 1);
    clear_recent_hook_calls();
    handle_board_key(board_key_for_code(key_soft_l1), 1, 0);
    EXPECT_TRUE(called("press_screen_button(400,1,0,0)"));
}

// CTRL + RECORD over a media server that can snapshot its output asks for the snapshot instead
// of capturing the DMX input.
TEST_F(Keys, CtrlRecordTakesTheMediaSnapshotWhenTheMediaWindowOffersOne) {
    static int offered;
    set_subsystem_hook(SubsystemHook::media_window_snapshot, [](const HookArgs&) { return offered; });
    // The snapshot is tried first and then taken away, so the second pass shows that the answer is
    // asked for on each press. The input is read for capture in that pass alone.
    for (int offer : {1, 0}) {
        offered = offer;
        clear_recent_hook_calls();
        set_key_down(key_ctrl, 1);
        press_and_release_key(key_record);
        set_key_down(key_ctrl, 0);
        EXPECT_EQ(messages().back(), offer ? "Record MP Output snapshot. Select window item"
                                           : "Record with capture input. Select window item");
        EXPECT_EQ(called("read_dmx_input_for_capture"), offer == 0);
        // Ends the RECORD mode that the pass started, so the next pass begins with no mode
        // pending.
        clear_command_mode(0);
    }
}

TEST_F(Keys, CtrlLetterOpensItsWindowAndDropsCtrl) {
    // The text is 7 because CTRL with G, the seventh letter, yields that control character; the
    // key code still says G. The modifier brings CTRL in without a key press of its own, so it
    // also has to be dropped afterwards, or later keys would be read as chords.
    pc_key('G', 7, 1, Qt::ControlModifier);
    EXPECT_TRUE(called("post_window_message(5,273,302,0)"));
    EXPECT_FALSE(ctrl_held());
}

// The key's release, CTRL still down, is not a second press of the shortcut: CTRL+K opens COLOUR
// once instead of going on to its second view.
TEST_F(Keys, ACtrlShortcutActsOnceForItsPressAndRelease) {
    clear_recent_hook_calls();
    pc_key('G', 7, 1, Qt::ControlModifier);
    // The release carries CTRL as well, so the modifier alone can't tell the edges apart; the type
    // has to. A second message here would mean that the shortcut ran twice.
    pc_key('G', 7, 2, Qt::ControlModifier);
    EXPECT_EQ(count_prefix("post_window_message(5,273,302,"), 1);
}

TEST_F(Keys, FrontPanelLayout) {
    EXPECT_EQ(board_key_code(150), 314u);
    // 336 is a wing's code, so the front panel has no position for it and the lookup gives 0. A
    // real key such as GO 1 gives its position, 20.
    EXPECT_EQ(board_key_for_code(336), 0u);   // position 0 of a standard wing
    EXPECT_EQ(board_key_for_code(key_go_1), 20u);
    EXPECT_STREQ(board_key_name(56), "SET");
    EXPECT_STREQ(board_key_name(150), "SOFT T10");
    EXPECT_EQ(board_key_code(219), 537u);
    // A wing's button codes follow the layout its setup word names.
    struct Case {
        uint32_t setup_word, position, code;
    } const cases[] = {
        {0x08, 64, 455},  {0x08, 76, 0},                      // standard: UP GO 1; 76 positions
        {0x40, 64, 424},  {0x40, 118, 452}, {0x40, 119, 0},   // Wexley: UP2 FL 1, MENU 1
        {0x800, 15, 468}, {0x800, 79, 290}, {0x800, 80, 398}, {0x800, 130, 0},   // Halvard Wing
    };
    for (const Case& c : cases) {
        wing_setup_word[1] = c.setup_word;
        // The setup word is read at each lookup, so changing it between rows is enough to change
        // the layout of wing 1.
        EXPECT_EQ(wing_key_code(1, c.position, false), c.code) << std::hex << c.setup_word << " " << std::dec << c.position;
    }
    wing_setup_word[1] = 0;
}

// A wing key pressed with CTRL held points the contrast encoder at that wing until CTRL is let go;
// the desk legends are written again on each change.
TEST_F(Keys, AWingKeyWithCtrlHeldPicksTheWingTheContrastEncoderSets) {
    // This press comes before CTRL and must not choose a wing, so contrast_wing still holds its
    // value for all of them.
    handle_wing_key(2, 0, 1);   // without CTRL: all wings still
    handle_wing_key(2, 0, 0);
    EXPECT_EQ(contrast_wing, all_contrast_wings);
    set_key_down(key_ctrl, 1);
    clear_recent_hook_calls();
    handle_wing_key(2, 0, 1);
    EXPECT_EQ(contrast_wing, 2);
    // The count runs on through the rest of the test: 1 for choosing wing 2, still 1 after a
    // second key on that wing, and 2 once CTRL goes up and the choice returns to all wings.
    EXPECT_EQ(count_prefix("update_layout_buttons"), 1);
    handle_wing_key(2, 0, 0);
    handle_wing_key(2, 1, 1);   // the same wing again: nothing to write
    EXPECT_EQ(count_prefix("update_layout_buttons"), 1);
    set_key_down(key_ctrl, 0);
    EXPECT_EQ(contrast_wing, all_contrast_wings);
    EXPECT_EQ(count_prefix("update_layout_buttons"), 2);
}

// In help mode a wing key shows its help instead of acting; a wing driven by DMX input has no keys.
TEST_F(Keys, WingKeysShowTheirHelpAndADmxInputWingHasNone) {
    set_subsystem_hook(SubsystemHook::help_mode_on, [](const HookArgs&) { return 1; });
    wing_setup_word[1] = 0x08;
    EXPECT_EQ(handle_wing_key(1, 0, 1), 1);
    // 336 is the key code of position 0 on a standard wing, so help is looked up by code and not
    // by position. The key counts as handled, with a result of 1.
    EXPECT_TRUE(called("show_help_for_key(19,336,0,0)"));
    clear_recent_hook_calls();
    // With 0x04 the result is 0 and no help is shown, although help mode is still on: the kind of
    // wing is checked before the mode.
    wing_setup_word[1] = 0x04;
    EXPECT_EQ(handle_wing_key(1, 0, 1), 0);
    EXPECT_EQ(count_prefix("show_help_for_key"), 0);
    wing_setup_word[1] = 0;
    set_subsystem_hook(SubsystemHook::help_mode_on, nullptr);
}

TEST_F(Keys, PendingWordsNeedKeypadPalettesExceptHead) {
    // The setting is off here, so GROUP leaves no word waiting. HEAD waits all the same, and with
    // the setting on GROUP does too.
    press_and_release_key(key_group);
    EXPECT_FALSE(any_key_pending());
    dispatch_key(key_press | key_head, 0);
    EXPECT_TRUE(is_key_pending(key_head));
    set_setup_value(opt_select_from_keypad, 1);
    dispatch_key(key_press | key_group, 0);
    EXPECT_TRUE(is_key_pending(key_group));
}

// While recording, removing or including, a palette word's key shows the view its number picks
// from; outside those modes (and for POSITION) the windows keep their views.
TEST_F(Keys, APendingWordInRecordRemoveOrIncludeShowsItsWindowsView) {
    set_setup_value(opt_select_from_keypad, 1);
    struct Case {
        uint16_t mode;
        uint32_t key;
        const char* shown;   // nullptr: no view set
    } cases[] = {
        {mode_record, key_group, "set_window_view(5,0,0,0)"},
        {mode_remove, key_intensity, "set_window_view(7,3,0,0)"},
        {mode_include, key_colour, "set_window_view(9,0,0,0)"},
        {mode_record, key_beam, "set_window_view(8,0,0,0)"},
        {mode_record, key_position, nullptr},
        {mode_copy, key_group, nullptr},
        {0, key_intensity, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        clear_recent_hook_calls();
        command_mode = c.mode;
        // Called directly, so the command mode and the pending word are all that the row depends
        // on; the key's press and release would open windows as well.
        set_pending_key_word(c.key);
        EXPECT_TRUE(is_key_pending(c.key));
        if (c.shown) {
            EXPECT_TRUE(called(c.shown));
        } else {
            // Compared by prefix, so a call with any view on any window fails the row, not just
            // the view of the key being tested.
            for (const std::string& call : recent_hook_calls()) EXPECT_NE(call.rfind("set_window_view", 0), 0u) << call;
        }
    }
    command_mode = 0;
}

// FX opens the FX window; pressed again right after, it is the window's ADD FX and its release
// opens nothing more.
TEST_F(Keys, FxTwiceInARowAddsAnFx) {
    auto opened_fx = [] { return called("post_window_message(24,273,302,0)"); };
    dispatch_key(key_press | key_fx, 0);
    clear_recent_hook_calls();
    // The first press acts no further than the release, which is what opens window 24. The second
    // press acts at once and uses up its release.
    dispatch_key(key_fx, 0);
    EXPECT_TRUE(opened_fx());
    clear_recent_hook_calls();
    dispatch_key(key_press | key_fx, 0);
    EXPECT_TRUE(called("send_window_message(24,273,303,206)"));
    dispatch_key(key_fx, 0);
    EXPECT_FALSE(opened_fx());
    // Another key between the two: FX opens its window again.
    press_and_release_key(key_group);
    clear_recent_hook_calls();
    press_and_release_key(key_fx);
    EXPECT_TRUE(opened_fx());
    EXPECT_FALSE(called("send_window_message(24,273,303,206)"));
}

// A window key released within 15 ticks opens its window; held longer it shows the window while
// held, and its release puts the previous windows back instead of opening it.
TEST_F(Keys, AHeldWindowKeyShowsItsWindowOnlyWhileHeld) {
    // The two times lie on either side of the 15 ticks: 10 gives a tap and 20 a hold.
    for (const uint32_t held : {10u, 20u}) {
        SCOPED_TRACE(held);
        clear_recent_hook_calls();
        dispatch_key(key_press | key_group, 0);
        advance_ticks(held);
        // The hold starts in the timer pass, not in the key handler: no key event arrives while a
        // key is simply down. One pass is run, which is why one encoder redraw is expected in both
        // rows.
        run_input_timers();
        EXPECT_EQ(count_prefix("hold_window_open(5,"), held > 15 ? 1 : 0);
        EXPECT_EQ(count_prefix("refresh_encoder_soft_buttons"), 1) << "every pass redraws the encoders";
        dispatch_key(key_group, 0);
        // Opening and ending a hold exclude each other. After a hold the release puts the windows
        // back, and an open message as well would bring up the window that had just been closed.
        EXPECT_EQ(count_prefix("post_window_message(5,273,302,"), held > 15 ? 0 : 1);
        EXPECT_EQ(count_prefix("end_window_hold(5,"), held > 15 ? 1 : 0);
    }
}

// The compact front panel's TIME LINE key recalls its fourth layout; on the screen's panel it is
// TIME LINE.
TEST_F(Keys, TheCompactPanelsTimeLineKeyIsItsFourthLayoutKey) {
    panel_hardware.front.kind = 5;
    // The third argument tells the panels apart: 0 is the hardware panel and 1 the one on the
    // screen. The panel kind changes just the hardware key, so the same position sends no layout
    // message from the screen.
    handle_board_key(76, 1, 0);
    EXPECT_EQ(count_prefix("send_window_message(109,273,303,203"), 1);
    handle_board_key(76, 0, 0);
    clear_recent_hook_calls();
    handle_board_key(76, 1, 1);
    EXPECT_EQ(count_prefix("send_window_message(109,273,303,203"), 0);
    handle_board_key(76, 0, 1);
    panel_hardware.front.kind = 0;
}

// CTRL's release forgets the wing CTRL and a page key chose.
TEST_F(Keys, ReleasingCtrlForgetsTheChosenWing) {
    // Stored directly in place of CTRL with a page key. The press must leave it alone, or holding
    // CTRL again would lose the wing; the release sets it to -1, which stands for no wing.
    input_state.selected_wing_for_ctrl = 2;
    handle_board_key(80, 1, 0);   // LEFT CTRL
    EXPECT_EQ(input_state.selected_wing_for_ctrl, 2);
    handle_board_key(80, 0, 0);
    EXPECT_EQ(input_state.selected_wing_for_ctrl, -1);
    EXPECT_EQ(count_prefix("refresh_encoder_soft_buttons"), 2) << "the encoders' CTRL faces follow the key";
}

// The encoders are drawn again for ALT, for CTRL unless it asks for help, and for SHIFT except
// its release under ALT and CTRL.
TEST_F(Keys, TheModifierKeysRedrawTheEncodersUnlessHelpOrTheBoardTestChordTakesThem) {
    const uint32_t shift = board_key_for_code(key_shift), ctrl = board_key_for_code(key_ctrl),
                   alt = board_key_for_code(key_alt);
    struct Case {
        std::vector<uint32_t> held;   // pressed first
        uint32_t index, state;
        bool help;
        int redraws;
    } const cases[] = {
        {{}, alt, 1, false, 1},          {{}, ctrl, 1, true, 0},          {{}, shift, 1, true, 1},
        {{}, shift, 0, false, 1},        {{alt, ctrl}, shift, 0, false, 0}, {{alt}, shift, 0, false, 1},
    };
    for (const Case& c : cases) {
        reset_input_state();
        // The held keys go down before help mode is switched on and before the record is cleared,
        // so neither their help nor their own redraws enter the count.
        for (uint32_t k : c.held) handle_board_key(k, 1, 0);
        if (c.help) set_subsystem_hook(SubsystemHook::help_mode_on, &yes);
        clear_recent_hook_calls();
        handle_board_key(c.index, c.state, 0);
        EXPECT_EQ(count_prefix("refresh_encoder_soft_buttons"), c.redraws) << c.index << " " << c.state;
        set_subsystem_hook(SubsystemHook::help_mode_on, nullptr);
    }
    reset_input_state();
}

TEST_F(Keys, APendingWordTimesOutOnlyOverAnEmptyCommandLine) {
    set_setup_value(opt_select_from_keypad, 1);
    dispatch_key(key_press | key_group, 0);
    typed("5");
    // 400 ticks is past the limit, but the typed "5" keeps GROUP waiting for the rest of its
    // number.
    advance_ticks(400);
    run_input_timers();
    EXPECT_TRUE(is_key_pending(key_group));
    command_line_text[0] = 0;
    // Restarts the wait from now, because the 400 ticks already gone would end it at once. The
    // limit is then exact: still waiting after 333 ticks, gone after 334.
    input_state.pending_key_tick = current_engine_tick();
    advance_ticks(333);
    run_input_timers();
    EXPECT_TRUE(is_key_pending(key_group));
    advance_ticks(1);
    run_input_timers();
    EXPECT_FALSE(any_key_pending());
}

TEST_F(Keys, GroupNumberWithASignSelectsTheGroupAndKeepsTheSign) {
    set_setup_value(opt_select_from_keypad, 1);
    dispatch_key(key_press | key_group, 0);
    typed("3+");
    act_on_pending_key_word();
    // The number is completed by an ENTER sent to the Group window, marked as coming from the PC.
    // The "3" is used up and the sign stays on the line for whatever is typed next.
    EXPECT_TRUE(called("send_window_message(5,273,300," + std::to_string(key_press | key_from_pc | key_enter) + ")"));
    EXPECT_STREQ(command_line_text, "+");
}

TEST_F(Keys, HeldKeysKeepTheTwoLatest) {
    track_held_key(1, 10, true);
    track_held_key(1, 11, true);
    // The older of the two keys goes up first. Its slot is emptied and key 11 stays the last one;
    // nothing moves between the slots.
    track_held_key(1, 10, false);
    EXPECT_TRUE((input_state.held_key_last == HeldKey{1, 11}));
    EXPECT_TRUE((input_state.held_key_previous == HeldKey{}));
}

TEST_F(Keys, ScreenSaverStartsAfterTwentyIdleMinutesAndAKeyEndsIt) {
    note_user_activity();
    // The limit itself isn't enough: the saver starts when the idle time is greater than it, so
    // the single tick added below makes the difference.
    advance_ticks(screen_saver_idle_ticks);
    run_input_timers();
    EXPECT_FALSE(screen_saver_on);
    advance_ticks(1);
    run_input_timers();
    EXPECT_TRUE(screen_saver_on);
    // Goes in through the panel's entry point, since that is where user activity is noted.
    handle_board_key(board_key_for_code('1'), 1, 0);
    EXPECT_FALSE(screen_saver_on);
    // Disabled, it stays off however long the desk is idle, unless asked for.
    set_setup_value(142, 1);
    advance_ticks(screen_saver_idle_ticks + 10);
    run_input_timers();
    EXPECT_FALSE(screen_saver_on);
    // A request overrides the disabling setting, so the saver can be started by hand when it would
    // never start by itself.
    input_state.screen_save_requested = true;
    run_input_timers();
    EXPECT_TRUE(screen_saver_on);
}

TEST_F(Keys, BlindTogglesTheProgrammerAndShiftBlindBlanksTheScreens) {
    clear_recent_hook_calls();
    dispatch_key(key_press | key_blind, 0);
    // Both edges are sent and one toggle is expected. A toggle on each edge would cancel itself
    // and look as if the key did nothing.
    dispatch_key(key_blind, 0);
    EXPECT_EQ(count_prefix("toggle_blind"), 1);
    EXPECT_TRUE(called("mark_data_windows_dirty")) << "the data windows show blind";
    EXPECT_FALSE(input_state.screen_save_requested);

    // SHIFT+BLIND asks for the screen saver at the next idle check and leaves blind alone...
    set_key_down(key_shift, 1);
    clear_recent_hook_calls();
    dispatch_key(key_press | key_blind, 0);
    EXPECT_EQ(count_prefix("toggle_blind"), 0);
    EXPECT_TRUE(input_state.screen_save_requested);
    // The key only leaves a request; the timer pass acts on it. The same key with the screens
    // already blank ends the saver at once, with no pass in between.
    run_input_timers();
    EXPECT_TRUE(screen_saver_on);

    // ...and, with the screens blank, brings them back.
    dispatch_key(key_press | key_blind, 0);
    EXPECT_FALSE(screen_saver_on);
    set_key_down(key_shift, 0);
}

TEST_F(Keys, CtrlYStepsTheColourSchemeAndCtrlShiftUnitSeparatorAsksForTheShowOutcome) {
    struct Case {
        uint32_t from, to;
    };
    // Schemes step 1, 3, 4 and back to 1. Scheme 2 also goes to 3, and 6, outside that round,
    // returns to 1, so a setting with an odd value finds its way back.
    for (const Case& c : {Case{1, 3}, Case{2, 3}, Case{3, 4}, Case{4, 1}, Case{6, 1}}) {
        set_setup_value(opt_colour_scheme, c.from);
        clear_recent_hook_calls();
        // Goes through the PC key handler, where the shortcut is recognised, and not through
        // dispatch_key. The new scheme must be both stored in the setup and passed to the hook
        // that applies it.
        handle_pc_key(key_ctrl, 1, 0);
        handle_pc_key('y', 1, 0);
        EXPECT_EQ(setup_value(opt_colour_scheme), c.to) << c.from;
        EXPECT_TRUE(called("set_colour_scheme(" + std::to_string(c.to) + ",0,0,0)")) << c.from;
    }
    clear_recent_hook_calls();
    handle_pc_key(key_ctrl, 1, 0);
    handle_pc_key(key_shift, 2, 0);   // SHIFT was pressed before CTRL
    set_key_down(key_shift, 1);
    // 31 is the ASCII unit separator, a control character that arrives as a key code of its own,
    // so CTRL and SHIFT have to be read from the keys held.
    handle_pc_key(31, 1, 0);
    EXPECT_TRUE(called("open_show_outcome_choice"));   // the hidden show-outcome choice, not the welcome one
    EXPECT_FALSE(called("open_show_type_chooser"));
}

TEST_F(Keys, PlaybackKeysReachTheirPlaybacksPagesAndWingsByTheKeysHeldWithThem) {
    static int wing_mode = 0;
    set_subsystem_hook(SubsystemHook::wing_mode, [](const HookArgs&) { return wing_mode; });
    struct Case {
        std::vector<uint32_t> held;
        int mode;
        const char* typed;
        uint32_t wing, code;
        bool pressed;
        std::vector<std::string> calls;   // the calls below it makes, in order
    };
    // Wing page keys 396 and 397 work on row 2 * wing + 2: wing 2 gives 6 and wing 3 gives 8; 399
    // on wing 1 gives 3. In wing modes 2 and 16 they move the wing's offset by 24 instead. With
    // both keys of a pair down a typed number is taken as the page, and "x", which is no number,
    // falls back to a step.
    const Case cases[] = {
        // SELECT 3 with COLOUR or POSITION held is SOFT T4 (screen button 203), with BEAM SOFT T3,
        // pressed and released on the SELECT key's release.
        {{key_colour}, 0, "", 0, 297, false, {"press_screen_button(203,1,0,0)", "press_screen_button(203,0,0,0)"}},
        {{key_position}, 0, "", 0, 297, true, {}},
        {{key_beam}, 0, "", 0, 297, false, {"press_screen_button(202,1,0,0)", "press_screen_button(202,0,0,0)"}},
        {{key_group}, 0, "", 0, 297, false, {"select_group(3,0,0,0)", "mark_data_windows_dirty"}},
        // Wing page keys: the row's page, the wing for CTRL, the wing's offset, a typed page.
        {{}, 0, "", 2, 396, true, {"step_page(6,396,0,0)"}},
        {{}, 0, "", 1, 399, true, {"step_page(3,399,0,0)"}},
        {{}, 0, "", 1, 399, false, {}},
        {{}, 2, "", 1, 397, true, {"step_wing_offset(1,24,0,0)"}},
        {{}, 16, "", 1, 398, true, {"step_wing_offset(1,-24,0,0)"}},
        {{396}, 0, "12", 3, 397, true, {"change_page(8,12,0,0)"}},
        {{396}, 0, "x", 3, 397, true, {"step_page(8,397,0,0)"}},
        {{}, 0, "", 0, 325, true, {"set_all_wing_modes(2,0,0,0)"}},
        {{}, 0, "", 0, 327, true, {"set_all_wing_modes"}},
        {{key_shift}, 0, "", 0, key_release, true, {"release_all_playbacks"}},
        {{key_ctrl}, 0, "", 0, key_release, true, {"release_all_playbacks(1,0,0,0)"}},
        {{}, 0, "", 0, 139, true, {"touch_playback_fader(1,0,0,0)"}},
        {{}, 0, "", 0, 139, false, {"touch_playback_fader(-1,0,0,0)"}},
    };
    for (const Case& c : cases) {
        reset_input_state();
        for (uint32_t h : c.held) set_key_down(h, 1);
        wing_mode = c.mode;
        set_command_line_text(c.typed);
        clear_recent_hook_calls();
        // The wing travels in the bits from 16 up and the key code below them. Wing 5 with 397 is
        // 5 * 65536 + 397 = 328077.
        dispatch_key((c.pressed ? key_press : 0) | c.wing << 16 | c.code, 0);
        std::vector<std::string> calls;
        for (const std::string& call : recent_hook_calls())
            for (const char* name : {"press_screen_button", "select_group", "mark_data_windows_dirty", "step_page",
                                     "step_wing_offset", "change_page", "set_all_wing_modes", "release_all_playbacks",
                                     "release_playback", "touch_playback_fader", "press_fader_button"})
                if (call.rfind(name, 0) == 0) calls.push_back(call);
        // The lists are compared in full and in order, so a SELECT row also proves that its screen
        // button went down before it came up, and that no group was selected on the way.
        EXPECT_EQ(calls, c.calls) << "code " << c.code << " wing " << c.wing;
    }
    reset_input_state();
    set_key_down(key_ctrl, 1);
    dispatch_key(key_press | 5u << 16 | 397, 0);
    // The page key steps no page here. It stores its wing, which stays chosen until CTRL is
    // released.
    EXPECT_EQ(input_state.selected_wing_for_ctrl, 5) << "CTRL and a page key choose the wing";

    // MAN GO by the crossfade functions: GO, a tap of the current playback on the press, or a tap
    // of all of them on the release.
    struct Go {
        uint32_t button, master;
        const char* press;
        const char* release;
    };
    // Columns are the button function, the master function, and the call wanted on the press and
    // on the release. Taps of the current playback come on the press and taps of all on the
    // release. Master functions 3 and 5 change what button function 0 does, and 4 leaves GO in
    // place.
    const Go goes[] = {
        {0, 0, "handle_playback_button(0,8,1,0)", "handle_playback_button"},
        {1, 4, "handle_playback_button(0,8,1,0)", "handle_playback_button"},
        {0, 3, "tap_playback_speed", ""},
        {0, 5, "", "tap_all_playbacks"},
        {2, 0, "tap_playback_speed", ""},
        {3, 0, "", "tap_all_playbacks"},
        {4, 0, "", ""},
    };
    for (const Go& g : goes) {
        reset_input_state();
        set_command_line_text("");
        set_setup_value(opt_crossfade_button_function, g.button);
        set_setup_value(opt_crossfade_master_function, g.master);
        for (bool pressed : {true, false}) {
            clear_recent_hook_calls();
            dispatch_key((pressed ? key_press : 0) | key_man_go, 0);
            std::string got;
            for (const std::string& call : recent_hook_calls())
                if (call.rfind("handle_playback_button", 0) == 0 || call.rfind("tap_", 0) == 0) got = call;
            const std::string want = pressed ? g.press : g.release;
            EXPECT_EQ(got.substr(0, want.size()), want) << "function " << g.button << " master " << g.master;
            // An empty expectation is a prefix of any call, so the comparison above can't fail for
            // it. This one catches a call where none was wanted.
            EXPECT_EQ(got.empty(), want.empty()) << "function " << g.button << " master " << g.master << ": " << got;
        }
    }
}

TEST_F(Keys, ProgrammerKeysChooseTheActiveHeadsByTheKeysHeldWithThem) {
    struct Case {
        std::vector<uint32_t> held;
        const char* typed;
        uint32_t code;
        bool pressed;
        std::vector<std::string> calls;
    };
    // NEXT HEAD acts on its release and PREV HEAD on its press, so rows for the idle edge expect
    // nothing. With the other of the two held, the whole selection comes back. ALL turns heads
    // into groups and FAN into fan parts.
    const Case cases[] = {
        {{}, "", 181, false, {"end_programmer_edit", "select_next_head"}},   // NEXT HEAD acts on its release
        {{}, "", 181, true, {}},
        {{182}, "", 181, false, {"end_programmer_edit", "reselect_whole_selection"}},
        {{key_all}, "", 181, false, {"end_programmer_edit", "select_next_group"}},
        {{key_colour}, "", 181, false, {"end_programmer_edit", "press_screen_button(402,1,0,0)", "press_screen_button(402,0,0,0)"}},
        {{}, "", 182, true, {"end_programmer_edit", "select_previous_head"}},   // PREV HEAD on its press
        {{181}, "", 182, true, {"end_programmer_edit", "reselect_whole_selection"}},
        {{key_all}, "", 182, true, {"end_programmer_edit", "select_previous_group"}},
        {{}, "", 178, true, {"end_programmer_edit", "step_odd_even"}},
        {{}, "", 179, true, {"end_programmer_edit", "press_single_key"}},
        {{key_shift}, "", 179, true, {"end_programmer_edit", "step_pair"}},
        {{}, "", 207, true, {"end_programmer_edit", "step_pair"}},
        {{}, "", 215, true, {"toggle_highlight"}},
        {{}, "", 206, true, {}},
        {{}, "", 206, false, {"end_programmer_edit", "flip_selected_heads(1,0,0,0)"}},
        {{}, "", 176, true, {"locate_selected_heads(1,0,0,0)"}},
        {{key_fan}, "", 176, true, {"step_fan_part"}},   // FAN held: the first fan shape
        {{key_fan}, "", 181, false, {"end_programmer_edit", "step_fan_part(1,0,0,0)"}},
        {{key_fan}, "", 182, true, {"end_programmer_edit", "step_fan_part(-1,0,0,0)"}},
        {{key_shift}, "", 176, true, {"run_key_macro(Lamp On)"}},
        {{key_shift, key_ctrl}, "", 176, true, {"run_key_macro(Lamp off)"}},
        {{key_ctrl}, "", 176, true, {"run_key_macro(Reset)"}},
        {{}, "", 180, false, {"end_programmer_edit", "reselect_whole_selection"}},
        {{}, "50", 180, false, {"end_programmer_edit", "select_heads_at_level_command"}},   // typed after ALL went down
    };
    for (const Case& c : cases) {
        reset_input_state();   // ALL last went down with an empty command line
        for (uint32_t h : c.held) set_key_down(h, 1);
        // The release of ALL compares the line with what it was when ALL went down. The reset left
        // that as empty, so the "50" of the last row counts as typed while ALL was held.
        set_command_line_text(c.typed);
        // The COLOUR row presses the button of the last encoder used: 400 + 2 = 402.
        last_encoder = 2;   // SOFT L3
        clear_recent_hook_calls();
        dispatch_key((c.pressed ? key_press : 0) | c.code, 0);
        std::vector<std::string> calls;
        for (const std::string& call : recent_hook_calls())
            for (const char* name :
                 {"end_programmer_edit", "select_next_head", "select_previous_head", "select_next_group", "select_previous_group",
                  "reselect_whole_selection", "select_heads_at_level_command", "press_screen_button", "step_odd_even",
                  "step_pair", "press_single_key", "toggle_highlight", "flip_selected_heads", "locate_selected_heads",
                  "run_key_macro", "step_fan_part", "rdm_step_device"})
                if (call.substr(0, call.find('(')) == name) calls.push_back(call);
        EXPECT_EQ(calls, c.calls) << "code " << c.code << (c.pressed ? " pressed" : " released");
        // The data windows are redrawn exactly when the key did something. An idle edge must not
        // mark them, or each key would cost two redraws.
        EXPECT_EQ(called("mark_data_windows_dirty"), !c.calls.empty()) << "code " << c.code;
    }
    last_encoder = 0;
    // Readdressing or repatching by RDM, NEXT HEAD and PREV HEAD walk the devices.
    set_subsystem_hook(SubsystemHook::rdm_state_word, [](const HookArgs&) { return 1; });
    // The edges are the same as for heads: 181 acts on its release and 182 on its press. The
    // device step takes over completely, so neither head call may appear beside it.
    for (const auto& [code, pressed, call] : {std::tuple{181u, false, "rdm_step_device(1,0,0,0)"},
                                              std::tuple{182u, true, "rdm_step_device"}}) {
        reset_input_state();
        clear_recent_hook_calls();
        dispatch_key((pressed ? key_press : 0) | code, 0);
        EXPECT_TRUE(called(call)) << code;
        EXPECT_FALSE(called("select_next_head") || called("select_previous_head")) << code;
    }
    set_subsystem_hook(SubsystemHook::rdm_state_word, nullptr);
    // A level typed before ALL went down is not ALL's: the release reselects the whole selection.
    set_command_line_text("50");
    // ALL goes down with "50" already on the line, so its release sees no change and treats it as
    // plain ALL.
    dispatch_key(key_press | key_all, 0);
    clear_recent_hook_calls();
    dispatch_key(key_all, 0);
    EXPECT_TRUE(called("reselect_whole_selection"));
    EXPECT_FALSE(called("select_heads_at_level_command"));
}

TEST_F(Keys, FanTappedTogglesItAndFanHeldGivesBackTheStateBefore) {
    // The two stubs share this flag, so the fan mode that the key code sets is the one it reads
    // back. A fixed answer would hide whether the release restores the earlier state.
    static bool fan_on = false;
    set_subsystem_hook(SubsystemHook::fan_mode_on, [](const HookArgs&) { return fan_on ? 1 : 0; });
    set_subsystem_hook(SubsystemHook::set_fan_mode, [](const HookArgs& a) { return fan_on = a.a != 0, 1; });
    struct Case {
        bool before;
        uint32_t held_ticks, fan_option;
        bool after;
    };
    // 10 ticks is a tap and 61 a hold. A tap flips the state there was before the press; a hold
    // returns to it. With the option at 1 a tap ends with FAN off from either state.
    const Case cases[] = {{false, 10, 0, true}, {true, 10, 0, false}, {false, 61, 0, false},
                          {true, 61, 0, true},  {true, 10, 1, false}, {false, 10, 1, false}};
    for (const Case& c : cases) {
        fan_on = c.before;
        set_setup_value(20, c.fan_option);
        dispatch_key(key_press | key_fan, 0);
        // Holds for all rows, including those that start with FAN on: the press switches it on
        // without asking, so the earlier state must be remembered for the release.
        EXPECT_TRUE(fan_on) << "FAN is on while held";
        advance_ticks(c.held_ticks);
        dispatch_key(key_fan, 0);
        EXPECT_EQ(fan_on, c.after) << "before " << c.before << ", held " << c.held_ticks << " ticks";
    }
}

TEST_F(Keys, AttributeWindowKeysWithRemoveIncludeOrMoveHeldActOnTheProgrammerInstead) {
    struct Case {
        std::vector<uint32_t> held;
        uint32_t code;
        std::vector<std::string> calls;
    };
    // The number passed is the attribute group: 1 for GROUP and INTENSITY, 2 for POSITION, 3 for
    // COLOUR, 4 for BEAM. SET held works as INCLUDE does. FX has calls of its own in place of a
    // number.
    const Case cases[] = {
        {{key_remove}, key_group, {"remove_palette_attributes(1,0,0,0)"}},
        {{key_remove}, key_beam, {"remove_palette_attributes(4,0,0,0)"}},
        {{key_remove}, key_fx, {"remove_selected_heads_fx"}},
        {{key_include}, key_position, {"activate_palette_attributes(2,0,0,0)"}},
        {{key_set}, key_intensity, {"activate_palette_attributes(1,0,0,0)"}},
        {{key_move}, key_colour, {"make_palette_attributes_hard(3,0,0,0)"}},
        {{key_include}, key_fx, {"activate_fx_in_programmer"}},
        {{key_set}, key_fx, {"activate_fx_in_programmer"}},
        {{key_move}, key_fx, {}},   // FX has no hard values
        {{}, key_colour, {}},   // alone it waits to open its window
        // LAY 1-3 recall window layouts, with SHIFT they store them.
        {{}, 225, {"send_window_message(109,273,303,201)"}},
        {{key_shift}, 226, {"send_window_message(109,273,303,205)"}},
        {{}, 230, {"send_window_message(109,273,303,203)"}},
        {{}, key_help, {"window_help_topic"}},
    };
    for (const Case& c : cases) {
        reset_input_state();
        for (uint32_t h : c.held) set_key_down(h, 1);
        clear_recent_hook_calls();
        // Just the press is sent. A window key alone opens its window on the release, so COLOUR
        // without a held key has an empty list.
        dispatch_key(key_press | c.code, 0);
        std::vector<std::string> calls;
        for (const std::string& call : recent_hook_calls())
            for (const char* name : {"remove_palette_attributes", "activate_palette_attributes",
                                     "make_palette_attributes_hard", "remove_selected_heads_fx",
                                     "activate_fx_in_programmer", "send_window_message",
                                     "window_help_topic", "post_window_message"})
                if (call.substr(0, call.find('(')) == name) calls.push_back(call);
        EXPECT_EQ(calls, c.calls) << "code " << c.code;
    }
}

// With a playback's SELECT held, INTENSITY to BEAM show the CUE window's time of their group
// instead of their own windows, and no window key opens a window on its release.
TEST_F(Keys, WithAPlaybackSelectedTheAttributeKeysGoToTheCueWindow) {
    static int selected = 0;
    set_subsystem_hook(SubsystemHook::playback_selection_active, [](const HookArgs&) { return selected; });
    struct Case {
        int selected;
        uint32_t key;
        bool press;
        int result;
        std::vector<std::string> calls;
    };
    // 193 and 196 are the codes of INTENSITY and BEAM, passed on for the CUE window to translate.
    // On a release the result is 0 and nothing opens, for GROUP too; the last row has no playback
    // selected and opens COLOUR as usual.
    const Case cases[] = {
        {1, key_intensity, true, 1, {"cue_window_palette_key(193,0,0,0)"}},
        {1, key_beam, true, 1, {"cue_window_palette_key(196,0,0,0)"}},
        {1, key_colour, false, 0, {}},
        {1, key_group, false, 0, {}},
        {0, key_colour, false, 1, {"post_window_message(9,273,302,0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " selected " << c.selected << " press " << c.press);
        reset_input_state();
        selected = c.selected;
        clear_recent_hook_calls();
        // Called directly because dispatch_key would hide the handler's own result, which is part
        // of what the row checks.
        EXPECT_EQ(handle_window_key((c.press ? key_press : 0) | c.key), c.result);
        std::vector<std::string> calls;
        for (const std::string& call : recent_hook_calls())
            for (const char* name : {"cue_window_palette_key", "post_window_message"})
                if (call.substr(0, call.find('(')) == name) calls.push_back(call);
        EXPECT_EQ(calls, c.calls);
    }
    selected = 0;
}

TEST_F(Keys, SoftKeysAndEncoderButtonsPressTheirScreenButtons) {
    static int panel_mode = 0;
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return panel_mode; });
    struct Case {
        int mode;
        uint32_t always, code;
        const char* press;
    };
    // Soft keys count up: 305 is button 200 and 318 is 401. Layout keys count from 500 when
    // active: 306 gives 501 and 316 gives 511. Encoder switches take three codes each and count
    // down: 150 is 407, and 159, three encoders on, is 404. In mode 16, 321 gives 407 where it was
    // 404.
    const Case cases[] = {
        {0, 0, 305, "press_screen_button(200,1,0,0)"},   // SOFT T1
        {0, 1, 316, "press_screen_button(511,1,0,0)"},   // layout buttons always active
        {16, 0, 306, "press_screen_button(501,1,0,0)"},  // and in a Halvard layout
        {0, 0, 318, "press_screen_button(401,1,0,0)"},   // SOFT L2
        {0, 0, 321, "press_screen_button(404,1,0,0)"},   // SOFT R1
        {16, 0, 321, "press_screen_button(407,1,0,0)"},  // the Halvard layout's R1-R4 run backwards
        {0, 0, 534, "press_screen_button(705,1,0,0)"},   // the second of the bank's buttons, page E-X
        {0, 0, 150, "press_screen_button(407,1,200,0)"}, // E1 R
        {0, 0, 159, "press_screen_button(404,1,200,0)"}, // E4 R
        {0, 0, 151, ""},                                 // E1 M is no screen button
    };
    // Code 534 takes its screen button from the encoder bank, so the bank is fixed for the whole
    // table and put back to 0 at the end.
    encoder_bank = 4;
    for (const Case& c : cases) {
        panel_mode = c.mode;
        set_setup_value(opt_layout_buttons_always_active, c.always);
        clear_recent_hook_calls();
        dispatch_key(key_press | c.code, 0);
        std::string got;
        for (const std::string& call : recent_hook_calls())
            if (call.rfind("press_screen_button", 0) == 0) got = call;
        EXPECT_EQ(got, c.press) << "code " << c.code;
    }
    encoder_bank = 0;
}


// The command keys read the keys held with them: chords that act at once (the cue checks and a
// slave's resync, allowed even without recording), the copy of heads with keypad "+" or "*",
// typed source heads, and SHIFT + SET for an icon.
TEST_F(Keys, CommandKeysActOnTheKeysHeldWithThem) {
    constexpr uint32_t master = 0x0100007F;
    struct Case {
        const char* name;
        std::vector<uint32_t> held;
        uint32_t key;
        uint32_t sync_type, sync_ip;
        bool recording;
        const char* typed;
        const char* message;   // the last message, "" for none
        const char* call;      // a hook call wanted, "" for none
        uint16_t mode;         // command_mode afterwards
        uint16_t copy_kind;
    };
    // Rows without recording show which chords get through all the same; the last one shows that a
    // copy doesn't. The two sync errors have one cause each: the first has a master but no sync
    // type, the second a sync type but no master. The "+" gives copy kind 6 and the "*" kind 3.
    const Case cases[] = {
        {"cue check", {key_ctrl}, key_update, 0, 0, false, "", "", "check_all_cues", 0, 0},
        {"cue mend", {key_ctrl}, key_remove, 0, 0, false, "", "", "fix_all_cues", 0, 0},
        {"touch calibration", {key_ctrl}, key_set, 0, 0, false, "", "", "toggle_touch_calibration", 0, 0},
        {"no sync", {key_left, key_right}, key_set, 0, master, false, "", "E:Sync mode not enabled", "", 0, 0},
        {"no master", {key_up, key_down_arrow}, key_set, 3, 0, true, "", "E:No master found", "", 0, 0},
        {"resync", {key_left, key_right}, key_set, 3, master, false, "", "Requesting resync...",
         "request_show_resync", 0, 0},
        {"sync check", {key_up, key_down_arrow}, key_set, 3, master, true, "", "Requesting sync check...",
         "request_show_resync(1,0,0,0)", 0, 0},
        {"plain copy", {}, key_copy, 0, 0, true, "", "Copy - select source", "", mode_copy | mode_waiting, 0},
        {"copy heads", {'+'}, key_copy, 0, 0, true, "", "Copy head - enter head numbers", "", mode_copy | mode_waiting, 6},
        {"keypad copy", {'*'}, key_copy, 0, 0, true, "", "Copy head - enter head numbers", "", mode_copy | mode_waiting, 3},
        {"typed source", {}, key_copy, 0, 0, true, "3", "Copy head - enter destination head numbers",
         "select_from_command_line", mode_copy | mode_waiting, 0},
        {"set icon", {key_shift}, key_set, 0, 0, true, "", "Set Icon - select playback or window item", "",
         mode_set | mode_waiting, 0},
        {"refused", {'+'}, key_copy, 0, 0, false, "", "E:Action not allowed - recording is disabled", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_input_state();
        reset_command_state();
        set_subsystem_hook(SubsystemHook::recording_allowed, c.recording ? &yes : nullptr);
        set_setup_value(opt_show_data_sync_type, c.sync_type);
        set_setup_value(opt_show_data_sync_ip, c.sync_ip);
        set_command_line_text(c.typed);
        for (uint32_t k : c.held) set_key_down(k, 1);
        // Cleared after the held keys and the typed text are in place, so the last message and the
        // calls belong to the command key.
        clear_recent_command_line_messages();
        clear_recent_hook_calls();
        dispatch_key(key_press | c.key, 0);
        dispatch_key(c.key, 0);
        if (c.message[0]) {
            ASSERT_FALSE(messages().empty());
            EXPECT_EQ(messages().back(), c.message);
        }
        if (c.call[0]) {
            EXPECT_TRUE(called(c.call));
        }
        // A chord that acts must not set off one of its neighbours, as several share SET or CTRL.
        // The hook the row does want is skipped by comparing the start of its call.
        for (const char* acted : {"request_show_resync", "check_all_cues", "fix_all_cues", "toggle_touch_calibration"}) {
            if (std::string(c.call).rfind(acted, 0) != 0) {
                EXPECT_EQ(count_prefix(acted), 0) << acted;
            }
        }
        EXPECT_EQ(command_mode, c.mode);
        EXPECT_EQ(command_state.copy_kind, c.copy_kind);
        for (uint32_t k : c.held) set_key_down(k, 0);
    }
}

TEST_F(Keys, ShiftSetAgainOpensTheIconChooserAndAPlaybackStartRefusesEveryCommand) {
    set_key_down(key_shift, 1);
    press_and_release_key(key_set);
    // Stops the test if the first SET started no mode, since the second press takes its meaning
    // from that mode.
    ASSERT_EQ(command_mode, mode_set | mode_waiting);
    EXPECT_FALSE(called("open_icon_chooser(7,0,0,0)"));
    press_and_release_key(key_set);
    // SHIFT changes what the second SET opens: the icon chooser for the current window, 7, and not
    // the keyboard dialog that the same two presses open without it.
    EXPECT_TRUE(called("open_icon_chooser(7,0,0,0)"));
    EXPECT_FALSE(called("open_keyboard_dialog(Enter text or value for window item)"));

    reset_command_state();
    set_key_down(key_shift, 0);
    // Recording is still allowed by the fixture, so the refusal and its message come from the
    // start mode, which the three keys check for themselves.
    start_flags.playback_start_mode = 1;
    for (uint32_t key : {key_record, key_copy, key_set}) {
        press_and_release_key(key);
        EXPECT_EQ(command_mode, 0) << key;
        EXPECT_EQ(messages().back(), "E:Action not allowed - Corvane started in Playback mode") << key;
    }
}

// LEFT and RIGHT held with keypad "-" or "+" stop or start following the master; anywhere the
// chord does not apply the key is typed as usual.
TEST_F(Keys, LeftAndRightWithMinusOrPlusStopOrStartFollowingTheMaster) {
    struct Case {
        const char* name;
        bool arrows;
        uint32_t key, country, session, sync_type;
        const char* message;   // "" when the key is typed instead
        const char* call;
    } cases[] = {
        {"stop", true, '-', 0, 0, 3, "Disabled sync to master", "set_sync_to_master"},
        {"start", true, '+', 0, 0, 0, "Enabled sync to master", "set_sync_to_master(1,0,0,0)"},
        {"start in the US", true, '+', 1, 0, 0, "", ""},
        {"in a net session", true, '-', 0, 1, 3, "", ""},
        {"slave control", true, '-', 0, 0, 5, "", ""},
        {"no arrows", false, '-', 0, 0, 3, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_input_state();
        command_line_text[0] = 0;
        set_setup_value(opt_country, c.country);
        set_setup_value(opt_net_session_mode, c.session);
        set_setup_value(opt_show_data_sync_type, c.sync_type);
        set_setup_value(opt_show_data_sync_ip, 0x0100007F);
        set_key_down(key_left, c.arrows ? 1 : 0);
        set_key_down(key_right, c.arrows ? 1 : 0);
        clear_recent_command_line_messages();
        clear_recent_hook_calls();
        dispatch_key(key_press | c.key, 0);
        dispatch_key(c.key, 0);
        if (c.message[0]) {
            ASSERT_FALSE(messages().empty());
            EXPECT_EQ(messages().back(), c.message);
            EXPECT_TRUE(called(c.call));
            EXPECT_TRUE(called("mark_window_dirty(4,0,0,0)"));
            // When the chord acts, the sign must not be typed as well, or it would be left in
            // front of the next command.
            EXPECT_STREQ(command_line_text, "");
        } else {
            EXPECT_EQ(count_prefix("set_sync_to_master"), 0);
            // One character is enough to check: the line was emptied at the start of the row, so
            // the first place can hold just this key.
            EXPECT_EQ(command_line_text[0], char(c.key));
        }
        set_key_down(key_left, 0);
        set_key_down(key_right, 0);
    }
}

// Each window key opens its window on the release: a digit typed before it chooses among the
// numbered windows of the kind, CTRL the second of them, ALT on the Halvard panel its preview.
TEST_F(Keys, WindowKeysOpenTheWindowTheTypedDigitOrTheKeysHeldChoose) {
    static int panel_mode = 0;
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return panel_mode; });
    struct Case {
        uint32_t code;
        const char* typed;
        std::vector<uint32_t> held;
        int mode;
        int window;
    } const cases[] = {
        {208, "", {}, 0, window_programmer},
        {208, "2", {}, 0, window_programmer_2},
        {208, "1", {key_ctrl}, 0, window_programmer},
        {208, "", {key_ctrl}, 0, window_programmer_2},
        {209, "3", {}, 0, window_outputs_3},
        {209, "4", {}, 0, window_outputs_4},
        {209, "", {key_ctrl}, 0, window_outputs_2},
        {213, "2", {}, 0, window_cue_stack_2},
        {221, "", {key_ctrl}, 0, window_media_player},
        {221, "", {}, 0, window_visualiser},
        {228, "", {}, 0, window_media},
        {228, "", {key_alt}, 0, window_media},
        {228, "", {key_alt}, 16, window_media_preview},
        {228, "", {key_ctrl, key_alt}, 16, window_media_2},
        {228, "1", {key_alt}, 17, window_media},
        {229, "3", {}, 0, window_execute_3},
        {229, "", {key_ctrl}, 0, window_execute_2},
        {229, "", {}, 0, window_execute},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " '" + c.typed + "' mode " + std::to_string(c.mode));
        panel_mode = c.mode;
        // Written straight into the line, because typing the digit while CTRL or ALT is held could
        // itself be taken for a shortcut.
        std::snprintf(command_line_text, sizeof command_line_text, "%s", c.typed);
        for (uint32_t k : c.held) set_key_down(k, 1);
        clear_recent_hook_calls();
        press_and_release_key(c.code);
        for (uint32_t k : c.held) set_key_down(k, 0);
        EXPECT_EQ(count_prefix("post_window_message(" + std::to_string(c.window) + ",273,302,"), 1);
        // The check above finds the right window once; this one rules out a second window of any
        // kind.
        EXPECT_EQ(count_prefix("post_window_message("), 1);
    }
    command_line_text[0] = 0;
    panel_mode = 0;
}

// While EXECUTE shows full screen a window key first ends it with CLOSE; locked (its key lock,
// or the console running in it) the key does nothing at all.
TEST_F(Keys, AWindowKeyEndsTheExecuteFullScreenUnlessItIsLocked) {
    static int full_screen = 0;
    set_subsystem_hook(SubsystemHook::execute_full_screen_state, [](const HookArgs&) { return full_screen; });
    // CLOSE reaches window 27 as an ordinary key press, so the expected text has the key_press bit
    // added to its code.
    const std::string close = "send_window_message(27,273,300," + std::to_string(key_press | key_close) + ")";
    for (int state : {0, execute_full_screen_shown, execute_full_screen_locked}) {
        SCOPED_TRACE(state);
        full_screen = state;
        clear_recent_hook_calls();
        press_and_release_key(key_cue);
        EXPECT_EQ(called(close), state == execute_full_screen_shown);
        // Shown and not shown both end with the CUE window open; the only difference is the CLOSE
        // sent first. Locked, neither message may appear.
        EXPECT_EQ(count_prefix("post_window_message(12,273,302,"), state == execute_full_screen_locked ? 0 : 1);
        // The locked full screen leaves the pending word and the programmer alone too.
        clear_recent_hook_calls();
        dispatch_key(key_press | key_head, 0);
        // HEAD is used because it waits for a number without the keypad setting, so just the lock
        // can stop it here.
        EXPECT_EQ(is_key_pending(key_head), state != execute_full_screen_locked);
        dispatch_key(key_head, 0);
        clear_key_modifiers();
    }
    full_screen = 0;
}

// With a playback's SELECT held the attribute keys show that playback's cue at the key's group
// time in the CUE window, and no window key opens its window on the release, nor holds it later.
TEST_F(Keys, WithAPlaybackSelectedTheAttributeKeysShowTheirTimeInTheCueWindow) {
    static int selected = 0;
    set_subsystem_hook(SubsystemHook::playback_selection_active, [](const HookArgs&) { return selected; });
    selected = 1;
    for (uint32_t code : {key_intensity, key_position, key_colour, key_beam}) {
        SCOPED_TRACE(code);
        clear_recent_hook_calls();
        dispatch_key(key_press | code, 0);
        // A copy, taken before the release adds its own calls, so the positions found below belong
        // to the press.
        const std::vector<std::string> calls = recent_hook_calls();
        const auto at = [&calls](const std::string& prefix) {
            for (size_t i = 0; i < calls.size(); ++i)
                if (calls[i].rfind(prefix, 0) == 0) return int(i);
            return -1;
        };
        const int end = at("cue_window_end_choose"), open = at("send_window_message(12,273,302,"),
                  key = at("cue_window_palette_key(" + std::to_string(code) + ",");
        // This is the one check for a missing call, and it suffices: a position of -1 for either
        // later call would fail one of the two comparisons that follow.
        ASSERT_GE(end, 0);
        // The order matters to the CUE window: its own choice is ended first, then it is brought
        // up, and the key is handed over once it is there.
        EXPECT_LT(end, open);
        EXPECT_LT(open, key);
        EXPECT_FALSE(any_key_pending()) << "no pending word while a playback is selected";
        dispatch_key(code, 0);
        EXPECT_EQ(count_prefix("post_window_message("), 0);
    }
    // GROUP still waits on its press, but its release opens nothing and no hold follows.
    clear_recent_hook_calls();
    dispatch_key(key_press | key_group, 0);
    dispatch_key(key_group, 0);
    // 20 ticks is past the 15 that start a hold, so the timer pass would show the window if the
    // key had been left marked as down.
    advance_ticks(20);
    run_input_timers();
    EXPECT_EQ(count_prefix("post_window_message(5,"), 0);
    EXPECT_EQ(count_prefix("hold_window_open("), 0);
    EXPECT_EQ(count_prefix("cue_window_palette_key"), 0);
    // The same key with nothing selected opens its own window again, which shows that the calls
    // missing above were due to the selection.
    selected = 0;
    clear_recent_hook_calls();
    press_and_release_key(key_intensity);
    EXPECT_EQ(count_prefix("post_window_message(7,273,302,"), 1);
    EXPECT_EQ(count_prefix("cue_window_palette_key"), 0);
}

// SINGLE from the Group window brings up the Position window when it is shown, then steps.
TEST_F(Keys, SingleFromTheGroupWindowGoesOnToThePositionWindow) {
    static int current = 0, position_shown = 0;
    set_subsystem_hook(SubsystemHook::current_window_id, [](const HookArgs&) { return current; });
    set_subsystem_hook(SubsystemHook::window_item_check,
                       [](const HookArgs& a) { return a.a == window_position ? position_shown : 0; });
    // The first row meets both conditions. The second takes away the shown Position window and the
    // third starts from another window; each is enough to keep the windows as they are, while the
    // SINGLE step itself is made in all three.
    for (auto [window, shown, opens] : {std::tuple{window_group, 1, true}, {window_group, 0, false},
                                        {window_colour, 1, false}}) {
        SCOPED_TRACE(std::to_string(window) + " shown " + std::to_string(shown));
        current = window;
        position_shown = shown;
        clear_recent_hook_calls();
        press_and_release_key(179);
        EXPECT_EQ(called("send_window_message(10,273,302,0)"), opens);
        EXPECT_TRUE(called("press_single_key"));
    }
}

// With playbacks selected, MAN PAUSE and MAN >> go to each of them, the selection set aside
// meanwhile; a typed cue id serves every one of them.
TEST_F(Keys, TheManualButtonsActOnEverySelectedPlayback) {
    set_subsystem_hook(SubsystemHook::playback_selection_active, [](const HookArgs&) { return 1; });
    set_subsystem_hook(SubsystemHook::playback_selected, [](const HookArgs& a) { return a.a == 3 || a.a == 12 ? 1 : 0; });
    // The jump uses up the typed text, as the command line's entry does.
    set_subsystem_hook(SubsystemHook::jump_to_typed_cue, [](const HookArgs&) { return command_line_text[0] = 0, 1; });
    dispatch_key(key_press | key_man_pause, 0);
    std::vector<std::string> acted;
    for (const std::string& c : recent_hook_calls())
        if (c.rfind("handle_playback_button", 0) == 0 || c.rfind("suspend_playback_selection", 0) == 0) acted.push_back(c);
    // The selection is suspended with 1 before the first button and resumed with 0, recorded as
    // the bare name, after the last. While it is in force a button call would be spread over the
    // selection again.
    EXPECT_EQ(acted, (std::vector<std::string>{"suspend_playback_selection(1,0,0,0)", "handle_playback_button(3,9,1,0)",
                                               "handle_playback_button(12,9,1,0)", "suspend_playback_selection"}));
    dispatch_key(key_man_pause, 0);
    std::snprintf(command_line_text, sizeof command_line_text, "%s", "4");
    clear_recent_hook_calls();
    dispatch_key(key_press | key_man_forward, 0);
    EXPECT_TRUE(called("jump_to_typed_cue(3,10,1,0)"));
    EXPECT_TRUE(called("jump_to_typed_cue(12,10,1,0)")) << "the second playback still had the cue id typed";
    // No plain button call means that both playbacks took the typed cue. The stub empties the line
    // on the first jump, so the text has to be put back before playback 12 has its turn.
    EXPECT_EQ(count_prefix("handle_playback_button"), 0);
    dispatch_key(key_man_forward, 0);
    command_line_text[0] = 0;
}

// ALT + THRU is TIME's own button: the held key (and so a key macro's modifier and its recorded
// button) is TIME's, not THRU's.
TEST_F(Keys, AltThruHoldsTimesButton) {
    const uint32_t alt = board_key_for_code(key_alt), thru = board_key_for_code(key_thru);
    handle_board_key(alt, 1, 0);
    handle_board_key(thru, 1, 0);
    EXPECT_EQ(input_state.held_key_last.source, 1);
    // The index is a panel position, like the one passed in, but TIME's: the change is made before
    // the key is stored as held. A macro that reads this entry therefore sees TIME.
    EXPECT_EQ(input_state.held_key_last.index, board_key_for_code(key_time));
    handle_board_key(thru, 0, 0);
    handle_board_key(alt, 0, 0);
    command_line_text[0] = 0;
}

// While this console works another, keys go over; CTRL + CLOSE on the panel, CTRL + CLOSE or
// CTRL + "1" on the PC keyboard, and BACKSPACE once the other console has gone, end that here.
struct Forwarding : Keys {
    static inline bool linked = true;
    void SetUp() override {
        Keys::SetUp();
        remote_control_active = true;
        linked = true;
        set_subsystem_hook(SubsystemHook::linked_console_present, [](const HookArgs&) { return linked ? 1 : 0; });
        clear_recent_hook_calls();
    }
    void TearDown() override {
        // Put back before the base fixture runs, because a test that leaves the link active would
        // have later tests' keys sent away and not acted on.
        remote_control_active = false;
        panel_ctrl_state = false;
        Keys::TearDown();
    }
};

TEST_F(Forwarding, EveryOtherKeyGoesOverAndActsNotHere) {
    const uint32_t one = board_key_for_code('1');
    handle_board_key(one, 1, 0);
    // The first argument tells where the key came from: 4 for the panel, 0 for the PC keyboard, 8
    // for a wing. The panel and wings send positions, the PC its code, so "2" goes as 50. The wing
    // number comes last.
    EXPECT_TRUE(called("forward_key_to_linked_console(4," + std::to_string(one) + ",1,0)"));
    pc_key('2', '2', 1);
    EXPECT_TRUE(called("forward_key_to_linked_console(0,50,1,0)"));
    handle_wing_key(1, 5, 1);
    EXPECT_TRUE(called("forward_key_to_linked_console(8,5,1,1)"));
    EXPECT_STREQ(command_line_text, "");
    EXPECT_TRUE(remote_control_active);
}

TEST_F(Forwarding, CtrlCloseOnThePanelEndsItAndLetsGoOfTheOtherConsolesCtrl) {
    handle_board_key(board_key_for_code(key_ctrl), 1, 0);
    clear_recent_hook_calls();
    handle_board_key(board_key_for_code(key_close), 1, 0);
    EXPECT_FALSE(remote_control_active);
    // The other console got CTRL's press and will see no more keys from here, so its release is
    // sent before the link ends. The CLOSE that ends it isn't sent on, or it would close windows
    // there too.
    EXPECT_TRUE(called("forward_key_to_linked_console(4,81,0,0)"));
    EXPECT_EQ(count_prefix("forward_key_to_linked_console(4," + std::to_string(board_key_for_code(key_close))), 0);
    EXPECT_TRUE(called("close_all_windows"));
    EXPECT_TRUE(called("mark_all_windows_dirty"));
    EXPECT_FALSE(panel_ctrl_state);
}

TEST_F(Forwarding, CtrlCloseOrCtrlOneOnThePcKeyboardEndsIt) {
    for (const uint32_t code : {uint32_t(key_close), uint32_t('1')}) {
        SCOPED_TRACE(code);
        // The pass before ended the link, so it is opened again for the second code.
        remote_control_active = true;
        clear_recent_hook_calls();
        set_key_down(key_ctrl, 1);
        handle_pc_key(code, 1, 0);
        set_key_down(key_ctrl, 0);
        EXPECT_FALSE(remote_control_active);
        // State 2 is a release for PC keys. Two codes, 2 and 17, are let go over there, so no key
        // stays down on the other console after the link ends.
        EXPECT_TRUE(called("forward_key_to_linked_console(0,2,2,0)"));
        EXPECT_TRUE(called("forward_key_to_linked_console(0,17,2,0)"));
        EXPECT_TRUE(called("close_all_windows"));
        EXPECT_TRUE(called("invalidate_all_windows"));
    }
}

TEST_F(Forwarding, BackspaceEndsItOnlyOnceTheOtherConsoleHasGone) {
    const uint32_t backspace = board_key_for_code(key_backspace);
    handle_board_key(backspace, 1, 0);
    EXPECT_TRUE(remote_control_active);
    // With the other console present BACKSPACE is an ordinary key and is forwarded. Once it has
    // gone the key acts here, since there is nobody left to receive it.
    EXPECT_TRUE(called("forward_key_to_linked_console(4," + std::to_string(backspace) + ",1,0)"));
    linked = false;
    clear_recent_hook_calls();
    handle_board_key(backspace, 1, 0);
    EXPECT_FALSE(remote_control_active);
    EXPECT_EQ(count_prefix("forward_key_to_linked_console"), 0);
    EXPECT_EQ(messages().back(), "Stopped remote control");
}

// Both SHIFT keys on a locked desk: the board test toggle, then the lock's refusal.
TEST_F(Keys, TheSecondShiftOnALockedDeskTogglesBoardTestAndIsRefused) {
    std::snprintf(command_line_text, command_line_capacity, "plim");
    desk_locked = true;
    const uint32_t shift = board_key_for_code(key_shift);
    // Put down directly, so the press that follows is the second SHIFT and the first one causes no
    // messages of its own.
    set_key_down(key_shift, 1);   // the first SHIFT key
    handle_board_key(shift, 1, 0);
    EXPECT_TRUE(board_test_active);
    ASSERT_GE(messages().size(), 2u);
    // The order shows that the chord is looked at before the lock: the toggle reports first and
    // the refusal comes last. The size is asserted before this reads the second message from the
    // end.
    EXPECT_EQ(messages()[messages().size() - 2], "Board test mode - hit a key");
    EXPECT_EQ(messages().back(), "E:Desk is locked");
    // Board test and the lock are globals, so both are ended here for the tests that follow.
    set_board_test(false);
    desk_locked = false;
    command_line_text[0] = 0;
}

TEST_F(Forwarding, APcKeyForAnOpenDialogGoesToThatDialogThere) {
    struct Case {
        SubsystemHook open;
        int target;
    } const cases[] = {{SubsystemHook::keyboard_dialog_open, 108},
                       {SubsystemHook::confirm_dialog_open, 107},
                       {SubsystemHook::select_dialog_open, 106}};
    for (const Case& c : cases) {
        set_subsystem_hook(c.open, &yes);
        clear_recent_hook_calls();
        pc_key('2', '2', 1);
        // The last argument names the dialog's window, where the same key without a dialog sends
        // 0. The dialogs are opened one at a time, so each number belongs to one hook.
        EXPECT_TRUE(called("forward_key_to_linked_console(0,50,1," + std::to_string(c.target) + ")"));
        set_subsystem_hook(c.open, nullptr);
    }
}

namespace {
struct PopUps {
    static inline int shown = 0, hidden = 0;   // the pop-up ids shown, and existing but hidden
    // With b zero the question is whether the pop-up exists at all, and a hidden one counts; with
    // b set it must be on the screen.
    static int exists(const HookArgs& a) { return a.a == shown || (!a.b && a.a == hidden) ? 1 : 0; }
};
}  // namespace

TEST_F(Keys, TheWizardAndMessagePopUpsTakeKeysBeforeTheDialogs) {
    struct Case {
        int shown, hidden;
        bool fast_dialog;
        int target;
    };
    // Pop-up 113 takes keys while shown, but hidden it lets them go to the fast dialog, 105.
    // Pop-up 112 takes them even when hidden, and gives way to a shown 113. With none of them open
    // the current window, 7, gets the key.
    const Case cases[] = {
        {113, 0, true, 113},   {0, 113, true, 105},   {112, 0, true, 112},   {0, 112, true, 112},
        {113, 112, false, 113}, {0, 0, true, 105},    {0, 0, false, 7},
    };
    set_subsystem_hook(SubsystemHook::popup_window_exists, &PopUps::exists);
    for (const Case& c : cases) {
        PopUps::shown = c.shown;
        PopUps::hidden = c.hidden;
        set_subsystem_hook(SubsystemHook::fast_dialog_open, c.fast_dialog ? &yes : nullptr);
        EXPECT_EQ(key_target_window(), c.target) << c.shown << " " << c.hidden << " " << c.fast_dialog;
    }
    set_subsystem_hook(SubsystemHook::fast_dialog_open, nullptr);
    set_subsystem_hook(SubsystemHook::popup_window_exists, nullptr);
}

namespace {
struct FocusState {
    // One set of answers for three hooks, changed row by row, because hooks are plain functions
    // and can't see the row itself.
    static inline int gui = 1, detached = 0, active = 0;
    static int on_gui(const HookArgs&) { return gui; }
    static int is_detached(const HookArgs&) { return detached; }
    static int active_id(const HookArgs&) { return active; }
};
}  // namespace

TEST_F(Keys, APressRaisesTheMainWindowUnlessItsWindowIsDetachedAndFocusesItOnce) {
    struct Case {
        int gui, detached, active;
        bool pressed, raised, focused;
    };
    // The first row does both. A detached window is focused without raising the main one, and
    // window 7, already active, is raised but not focused again. Off the GUI thread and on a
    // release nothing happens to the windows.
    const Case cases[] = {
        {1, 0, 0, true, true, true},    {1, 1, 0, true, false, true},   {1, 0, 7, true, true, false},
        {0, 0, 0, true, false, false},  {1, 0, 0, false, false, false},
    };
    set_subsystem_hook(SubsystemHook::on_gui_thread, &FocusState::on_gui);
    set_subsystem_hook(SubsystemHook::window_detached, &FocusState::is_detached);
    set_subsystem_hook(SubsystemHook::active_window_id, &FocusState::active_id);
    for (const Case& c : cases) {
        FocusState::gui = c.gui;
        FocusState::detached = c.detached;
        FocusState::active = c.active;
        clear_recent_hook_calls();
        dispatch_key(c.pressed ? (key_press | key_up) : uint32_t(key_up), 0);
        const std::string at = std::to_string(c.gui) + std::to_string(c.detached) + std::to_string(c.active) +
                               (c.pressed ? " press" : " release");
        EXPECT_EQ(called("activate_main_window"), c.raised) << at;
        EXPECT_EQ(called("focus_window(7,0,0,0)"), c.focused) << at;
    }
    for (SubsystemHook h : {SubsystemHook::on_gui_thread, SubsystemHook::window_detached, SubsystemHook::active_window_id})
        set_subsystem_hook(h, nullptr);
}

namespace {
uint32_t layout_deadline = 0;
}  // namespace

TEST_F(Keys, TheSelectDialogIsLaidOutOnceItsDeadlineIsReached) {
    set_subsystem_hook(SubsystemHook::select_dialog_layout_deadline, [](const HookArgs&) { return int(layout_deadline); });
    // Takes the clock away from its start, so a deadline one tick in the past can't come out as 0,
    // which means that no deadline is set.
    advance_ticks(10);
    struct Case {
        bool deadline;
        int from_now;
        bool laid_out;
    };
    // A deadline counts as reached on its own tick and after it, not before: 5 ticks ahead gives
    // no layout, 0 and -1 do.
    for (const Case c : {Case{false, 0, false}, Case{true, 5, false}, Case{true, 0, true}, Case{true, -1, true}}) {
        layout_deadline = c.deadline ? uint32_t(int(current_engine_tick()) + c.from_now) : 0;
        clear_recent_hook_calls();
        // The result is 1 in all four rows, so it doesn't tell whether the dialog was laid out;
        // the hook call does.
        EXPECT_EQ(run_select_dialog_layout_timer(), 1);
        EXPECT_EQ(called("layout_select_dialog"), c.laid_out) << c.deadline << " " << c.from_now;
    }
    set_subsystem_hook(SubsystemHook::select_dialog_layout_deadline, nullptr);
}
