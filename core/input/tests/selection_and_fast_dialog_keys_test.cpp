// RELEASE over the playbacks whose SELECT is held, the extra buttons, DBO, and the fast dialog
// FAN, ODD/EVEN and ALL show while held, with the follow-ups a window leaves on a key.
#include "shell_fixture.h"

#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_macros.h"
#include "core/input/shell_state.h"
#include "core/show/object_store.h"

namespace {

constexpr uint32_t key_odd_even = 178, key_next_head = 181, key_prev_head = 182, key_mirror = 206;

// Fixture for tests that may record key macros. The macro table is global, so it is emptied and
// the recorder's state reset after each test.
struct SelectionKeys : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        reset_key_macro_state();
    }
    void TearDown() override {
        // The slot is taken by reference so that the null reaches the table itself; a freed
        // pointer left there could be read or freed again later.
        for (KeyMacro*& k : key_macro_table) free_key_macro(k), k = nullptr;
        reset_key_macro_state();
        ShellFixture::TearDown();
    }
    // A press is the key code with the key_press bit added, and a release is the bare code.
    static void key(uint32_t code, bool pressed) { dispatch_key((pressed ? key_press : 0) | code, 0); }
    // The recorded calls whose names are listed, in order.
    static std::vector<std::string> calls_named(std::initializer_list<const char*> names) {
        std::vector<std::string> out;
        for (const std::string& call : recent_hook_calls())
            for (const char* name : names)
                if (call.substr(0, call.find('(')) == name) out.push_back(call);
        return out;
    }
};

// The hook functions below answer from these variables, so a test sets up a selection by assigning
// them.
std::vector<int> selected;
int current = 0;
std::vector<std::string> released;   // "playback:command line when it was released"

int selection_active(const HookArgs&) { return selected.empty() ? 0 : 1; }
int is_selected(const HookArgs& a) { return std::count(selected.begin(), selected.end(), a.a) ? 1 : 0; }
int current_playback(const HookArgs&) { return current; }
// Playback 15 sits on another page than the rest, which shows that the page is asked for each
// playback and not once for the whole selection.
int page_of(const HookArgs& a) { return a.a == 15 ? 7 : 2; }
// Notes the command line as it was at the moment of the release and then empties it. With two
// playbacks selected, the second still sees the typed time only if the key handler puts it back
// before each release.
int release(const HookArgs& a) {
    released.push_back(std::to_string(a.a) + ":" + command_line_text);
    command_line_text[0] = 0;   // the release takes the typed time
    return 1;
}

}  // namespace

TEST_F(SelectionKeys, ReleaseLetsGoOfEverySelectedPlaybackOrTheCurrentOneEachWithTheTypedTime) {
    set_subsystem_hook(SubsystemHook::playback_selection_active, &selection_active);
    set_subsystem_hook(SubsystemHook::playback_selected, &is_selected);
    set_subsystem_hook(SubsystemHook::current_playback, &current_playback);
    set_subsystem_hook(SubsystemHook::playback_loaded_page, &page_of);
    set_subsystem_hook(SubsystemHook::release_playback, &release);
    struct Case {
        std::vector<int> selection;
        int current;
        const char* typed;
        std::vector<std::string> released;
        // The page is in the upper 16 bits: playback 15 on page 7 is 7 * 65536 + 15 = 458767.
        std::vector<uint32_t> recorded;   // the values of the release steps: page << 16 | playback
    };
    // In the first row playback 4 is current but not released, because a selection takes
    // precedence. The last row has no selection, so the current playback is the one let go.
    const Case cases[] = {
        {{2, 15}, 4, "3", {"2:3", "15:3"}, {2u << 16 | 2, 7u << 16 | 15}},
        {{201}, 0, "", {"201:"}, {2u << 16 | 201}},
        {{}, 4, "1.5", {"4:1.5"}, {2u << 16 | 4}},
    };
    // Each row records into a macro number of its own, and the number moves on when that macro is
    // read back.
    uint16_t number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        selected = c.selection;
        current = c.current;
        released.clear();
        set_command_line_text(c.typed);
        // Recording has to be running before the key goes down and be ended before the steps are
        // read.
        ASSERT_EQ(start_key_macro_recording(number, macro_timing_ticks, 0, record_track), 1);
        key(key_release, true);
        key(key_release, false);
        end_key_macro_recording();
        // Both entries of the first row carry the typed 3, although the hook emptied the line
        // after the first release.
        EXPECT_EQ(released, c.released);
        EXPECT_STREQ(command_line_text, "") << "the message is cleared after the releases";
        const KeyMacro* m = key_macro(number++);
        // The steps are read through this pointer next, so a missing macro has to stop the test.
        ASSERT_NE(m, nullptr);
        std::vector<uint32_t> recorded;
        for (uint32_t i = 0; i < m->step_count; ++i) {
            // The macro holds the releases that resulted, one step for each playback, and not the
            // RELEASE key itself.
            EXPECT_EQ(m->steps[i].kind, macro_step_playback);
            EXPECT_EQ(m->steps[i].code, macro_action_release);
            recorded.push_back(m->steps[i].value);
        }
        EXPECT_EQ(recorded, c.recorded);
    }
}

TEST_F(SelectionKeys, ExtraButtonsPressButtonFourOrWithTheirFlagTheFlashThirtyPlaybacksAbove) {
    // Static, so that the lambda can read it without a capture; -1 matches no playback.
    static int flagged = -1;
    set_subsystem_hook(SubsystemHook::playback_extra_button_flag, [](const HookArgs& a) { return a.a == flagged ? 1 : 0; });
    struct Case {
        uint32_t code;
        int flagged;
        const char* pressed;
    };
    // Codes 128-137 stand for playbacks 0-9 and 490-510 for 10-30. In the first range the flag is
    // looked up on the playback itself, so 133 with the flag on 5 presses 5 + 30 = 35, while a
    // flag on 35 changes nothing. In the second range it is looked up 12 higher: 490 is playback
    // 10, its flag is on 22 and it then presses 40, but a flag on 10 has no effect.
    const Case cases[] = {
        {128, -1, "press_fader_button(0,4,1,0)"},  {137, -1, "press_fader_button(9,4,1,0)"},
        {128, 0, "press_fader_button(30,0,1,0)"},  {137, 9, "press_fader_button(39,0,1,0)"},
        {133, 5, "press_fader_button(35,0,1,0)"},  {133, 35, "press_fader_button(5,4,1,0)"},
        {490, -1, "press_fader_button(10,4,1,0)"}, {510, -1, "press_fader_button(30,4,1,0)"},
        {490, 22, "press_fader_button(40,0,1,0)"}, {510, 42, "press_fader_button(60,0,1,0)"},
        {490, 10, "press_fader_button(10,4,1,0)"},
    };
    for (const Case& c : cases) {
        flagged = c.flagged;
        clear_recent_hook_calls();
        key(c.code, true);
        key(c.code, false);
        std::string released = c.pressed;
        // The fourth character from the end is the pressed argument, so (0,4,1,0) becomes
        // (0,4,0,0), the call expected on the release.
        released.replace(released.size() - 4, 1, "0");
        EXPECT_EQ(calls_named({"press_fader_button"}), (std::vector<std::string>{c.pressed, released}))
            << "code " << c.code << " flag on playback " << c.flagged;
    }
}

TEST_F(SelectionKeys, DboBlacksOutWhileHeldAndTellsTheSynchronisedConsolesWhenAsked) {
    struct Case {
        uint32_t sync_type;
        bool pressed;
        std::vector<std::string> calls;
    };
    // The state is set before the fader levels are applied, and other consoles are told last. Sync
    // types 2 and 3 send the state, while 0 and 1 keep it local. A bare name has all its arguments
    // 0, which is DBO going off.
    const Case cases[] = {
        {0, true, {"set_dbo_state(1,0,0,0)", "apply_all_fader_levels"}},
        {0, false, {"set_dbo_state", "apply_all_fader_levels"}},
        {2, true, {"set_dbo_state(1,0,0,0)", "apply_all_fader_levels", "send_sync_dbo_state(1,0,0,0)"}},
        {3, false, {"set_dbo_state", "apply_all_fader_levels", "send_sync_dbo_state"}},
        {1, true, {"set_dbo_state(1,0,0,0)", "apply_all_fader_levels"}},
    };
    for (const Case& c : cases) {
        set_setup_value(opt_playback_sync_type, c.sync_type);
        clear_recent_hook_calls();
        key(key_dbo, c.pressed);
        EXPECT_EQ(calls_named({"set_dbo_state", "apply_all_fader_levels", "send_sync_dbo_state"}), c.calls)
            << "sync type " << c.sync_type << (c.pressed ? " press" : " release");
    }
}

TEST_F(SelectionKeys, FanOddEvenAndAllShowTheFastDialogWhileHeldAndLeaveALatchedOneAlone) {
    static int latched = 0;
    set_subsystem_hook(SubsystemHook::fast_dialog_latched, [](const HookArgs&) { return latched; });
    struct Case {
        // The keys already down when the tested key is pressed or released; they choose between
        // the variants of its action.
        std::vector<uint32_t> held;
        int latched;
        uint32_t code;
        bool pressed;
        std::vector<std::string> calls;
    };
    // The first argument of open_fast_dialog is 0 for FAN, 1 for ODD/EVEN and 3 for ALL, and the
    // second is 1 with SHIFT. A latched dialog is neither opened nor closed, and the key does
    // nothing else in those rows. On ALL's release the dialog closes first, and then the held key
    // decides which action follows; with no key held the whole selection is selected again.
    const Case cases[] = {
        {{}, 0, key_fan, true, {"set_fan_mode(1,0,0,0)", "open_fast_dialog"}},
        {{}, 0, key_fan, false, {"set_fan_mode(1,0,0,0)", "close_fast_dialog"}},
        {{key_shift}, 0, key_fan, true, {"open_fast_dialog(0,1,0,0)"}},
        {{key_shift}, 0, key_fan, false, {"set_fan_mode(1,0,0,0)", "close_fast_dialog"}},   // a plain press's end
        {{}, 1, key_fan, true, {}},
        {{}, 1, key_fan, false, {}},
        {{}, 0, key_odd_even, true, {"open_fast_dialog(1,0,0,0)", "step_odd_even"}},
        {{}, 0, key_odd_even, false, {"close_fast_dialog"}},
        {{key_shift}, 0, key_odd_even, true, {"open_fast_dialog(1,1,0,0)"}},
        {{}, 1, key_odd_even, true, {}},
        {{}, 0, key_all, true, {"open_fast_dialog(3,0,0,0)"}},
        {{key_shift}, 0, key_all, true, {"open_fast_dialog(3,1,0,0)"}},
        {{}, 1, key_all, false, {}},
        {{}, 0, key_all, false, {"close_fast_dialog", "reselect_whole_selection"}},
        {{key_fan}, 0, key_all, false, {"close_fast_dialog", "select_all_active_heads"}},
        {{key_remove}, 0, key_all, false, {"close_fast_dialog", "remove_palette_attributes(1,0,0,0)"}},
        {{key_include}, 0, key_all, false, {"close_fast_dialog", "activate_palette_attributes(1,0,0,0)"}},
    };
    for (const Case& c : cases) {
        // The reset comes before the held keys are set, since it would clear them. It also makes
        // each row stand alone, so the release rows run without a press before them.
        reset_input_state();
        for (uint32_t h : c.held) set_key_down(h, 1);
        latched = c.latched;
        clear_recent_hook_calls();
        key(c.code, c.pressed);
        EXPECT_EQ(calls_named({"set_fan_mode", "open_fast_dialog", "close_fast_dialog", "step_odd_even",
                               "reselect_whole_selection", "select_all_active_heads", "remove_palette_attributes",
                               "activate_palette_attributes"}),
                  c.calls)
            << "code " << c.code << (c.pressed ? " press" : " release") << (c.latched ? " latched" : "");
    }
}

TEST_F(SelectionKeys, AWindowThatUsedAllNextHeadOrMirrorLeavesTheirNextReleaseNothingToDo) {
    struct Case {
        uint32_t code;
        // A pointer to member lets the table name the flag that belongs to each key, so one loop
        // can set and check all three.
        bool InputState::*follow_up;
        const char* action;
    };
    const Case cases[] = {
        {key_all, &InputState::all_follow_up, "reselect_whole_selection"},
        {key_next_head, &InputState::next_head_follow_up, "select_next_head"},
        {key_mirror, &InputState::mirror_follow_up, "flip_selected_heads(1,0,0,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        reset_input_state();
        key(c.code, true);
        // The flag goes up between press and release. The release then skips its action and clears
        // the flag, so only that one release is swallowed and the next press and release act
        // normally.
        input_state.*c.follow_up = true;   // a window used the key while it was down
        clear_recent_hook_calls();
        key(c.code, false);
        EXPECT_FALSE(called(c.action));
        EXPECT_FALSE(input_state.*c.follow_up);
        key(c.code, true);
        key(c.code, false);
        EXPECT_TRUE(called(c.action)) << "the release after acts again";
    }
    // A level typed while ALL is down selects the heads at it; a window using ALL again before
    // its release then keeps the release from reselecting.
    reset_input_state();
    key(key_all, true);
    // With 50 on the command line the release takes the level path instead of reselecting, and
    // unlike the rounds above it ends with the flag set.
    set_command_line_text("50");
    clear_recent_hook_calls();
    key(key_all, false);
    EXPECT_TRUE(called("select_heads_at_level_command"));
    EXPECT_TRUE(input_state.all_follow_up);

    // PREV HEAD with NEXT HEAD held ends NEXT HEAD's follow-up; with an attribute key held it
    // marks an attribute step that the next programmer key ends.
    reset_input_state();
    // The flag is raised by hand and NEXT HEAD only marked as down, so PREV HEAD's press is the
    // only key event that can clear it.
    input_state.next_head_follow_up = true;
    set_key_down(key_next_head, 1);
    key(key_prev_head, true);
    EXPECT_FALSE(input_state.next_head_follow_up);
    reset_input_state();
    // COLOUR serves as the attribute key. The mark lasts past PREV HEAD's own press, and the press
    // of ODD/EVEN is enough to end it.
    set_key_down(key_colour, 1);
    key(key_prev_head, true);
    EXPECT_TRUE(input_state.previous_step_flag);
    key(key_odd_even, true);
    EXPECT_FALSE(input_state.previous_step_flag);
}

TEST_F(SelectionKeys, TheColourAndBeamKeysPressedAgainRightAfterThemselvesTellTheirWindows) {
    struct Case {
        uint32_t code;
        const char* action;
    };
    for (const Case& c : {Case{key_colour, "colour_key_repeat"}, Case{key_beam, "beam_key_repeat"}}) {
        SCOPED_TRACE(c.action);
        reset_input_state();
        // Makes POSITION the last key, so the first press of the tested key is not a repeat. Its
        // second press, with no other key in between, is one.
        key(key_position, true);
        key(key_position, false);
        clear_recent_hook_calls();
        key(c.code, true);
        EXPECT_FALSE(called(c.action)) << "the last key was another";
        key(c.code, false);
        key(c.code, true);
        EXPECT_TRUE(called(c.action));
        key(c.code, false);
    }
    clear_recent_hook_calls();
    // BEAM was the last key of the loop; a different key after it must trigger neither window's
    // repeat.
    key(key_position, true);
    EXPECT_FALSE(called("colour_key_repeat"));
    EXPECT_FALSE(called("beam_key_repeat"));
}
