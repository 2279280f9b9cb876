// Step command texts: the token rules (lists, ranges, wing numbers, shared values, date filters,
// refusals) and the playback commands they run, on playbacks loaded through the engine.
#include <algorithm>
#include <string>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/input/panel_devices.h"
#include "core/input/setup_options.h"
#include "core/programmer/playback_clock.h"
#include "core/show/page_table.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/remote_transport.h"
#include "core/show/cue_table.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/stack_tests.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/step_commands.h"
#include "core/programmer/tests/playback_fixture.h"

namespace playback_test {
namespace {

// The tests hand command texts, with the number of the playback whose step runs them, to
// run_step_macro_text and read back the global playback state. What would leave the engine (OSC,
// sound, grid feeds, USB, window layouts) ends in hooks that record the call. Several tests build
// on the state their earlier lines left, so the order of the lines matters. Hooks and tables are
// global and must be put back for the next test.
std::vector<std::string> osc_sent;

// Playback p holds stack 10 + p, so playback 1 has stack 11 and playback 38 stack 48. Each stack
// has step id 1 with cue 1 and step id 2 with cue 2.
class StepCommands : public PlaybackFixture {
protected:
    void SetUp() override {
        PlaybackFixture::SetUp();
        osc_sent.clear();
        // A null text is kept as an empty string, since a std::string must not be built from a
        // null pointer.
        set_subsystem_hook(SubsystemHook::send_osc_text, [](const HookArgs& a) {
            osc_sent.emplace_back(a.text ? a.text : "");
            return 1;
        });
        // The cues use different channels, so a value on channel 2 shows that step 2 is playing.
        make_cue(1, {{1, 255}});
        make_cue(2, {{2, 255}});
        // Stacks on PB1-PB4 and W2-5 (playback 38), page 1.
        for (uint16_t p : {0, 1, 2, 3, 38}) place(1, p, make_stack(uint16_t(10 + p), {{1, step_wait_for_go, 1}, {2, step_wait_for_go, 2}}));
        drain();
    }
    void TearDown() override {
        // The hook is global and would otherwise still be set when the next test begins.
        set_subsystem_hook(SubsystemHook::send_osc_text, nullptr);
        reset_test_state();
        PlaybackFixture::TearDown();
    }
    // A reference, so checks read the live table after each command, not a copy.
    PlaybackStateTable& ps = playback_state;
};

TEST_F(StepCommands, LevelsListsRangesAndWingNumbers) {
    struct Case {
        const char* text;
        std::vector<uint16_t> activated;   // playbacks 0-201
        int fader;                         // their fader level, -1 unchanged
    };
    // Texts count playbacks from 1, the table from 0: A1>3 is 0, 1 and 2, while A1+3 leaves out 1.
    // The value after the slash is a percentage of 256 shared by the whole list, so A1+2/50 puts
    // both faders at 128. Wing 2 number 5 is playback 38.
    const Case cases[] = {
        {"A1/50", {0}, 128},
        {"A1>3", {0, 1, 2}, -1},
        {"A1+3", {0, 2}, -1},
        {"A1+2/50", {0, 1}, 128},
        {"a2-5/50", {38}, 128},
        {"A1 X", {}, -1},
        {"ZAEZA2", {1}, -1},
        {"A1,2", {0}, -1},   // the comma ends the letter: 2 alone runs nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Every case starts from released playbacks with faders at 0, so it cannot pass on what
        // the case before it left.
        for (uint16_t p : {0, 1, 2, 3, 38}) {
            release_playback(p, false, false);
            ps.fader_level[p] = 0;
        }
        drain();
        // The answer is 1 even for "A1 X", which runs nothing, so only the playback state shows
        // what ran.
        EXPECT_EQ(run_step_macro_text(5, c.text), 1);
        for (uint16_t p : {0, 1, 2, 3, 38}) {
            // All five playbacks are checked, so one activated by mistake fails the case too.
            const bool want = std::find(c.activated.begin(), c.activated.end(), p) != c.activated.end();
            EXPECT_EQ(ps.active[p], want ? 1 : 0) << "playback " << p;
            if (want && c.fader >= 0) {
                EXPECT_EQ(ps.fader_level[p], c.fader) << "playback " << p;
            }
        }
    }
}

TEST_F(StepCommands, TextsOutsideTheLanguageRunNothing) {
    struct Case {
        const char* text;
        int result;
    };
    // A valid A1 in front of a character outside the language must not run either. The result does
    // not tell this: "A1!" answers 1 and "Kx" answers 0, yet both leave playback 0 idle.
    const Case cases[] = {{"A1!", 1}, {"A1@2", 1}, {"ZAE", 0}, {"Kx", 0}, {"", 0}, {"A1;rm x", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(run_step_macro_text(5, c.text), c.result);
        EXPECT_EQ(ps.active[0], 0);
    }
    // The text is well formed and only too long: 251 ones joined by plus signs. Each names
    // playback 0, so running even a part of it would show.
    std::string many = "A";
    for (int i = 0; i < 250; ++i) many += "1+";
    many += "1";
    EXPECT_EQ(run_step_macro_text(5, many.c_str()), 1);
    EXPECT_EQ(ps.active[0], 0) << "a text beyond the token limit runs nothing";
    EXPECT_TRUE(osc_sent.empty());
}

// The message is everything after the K. Its slashes and the 0.5 go out as written and are not
// read as values of a command.
TEST_F(StepCommands, AnOscCommandHandsItsMessageOn) {
    EXPECT_EQ(run_step_macro_text(0, "K/pb/1 0.5"), 1);
    ASSERT_EQ(osc_sent.size(), 1u);
    EXPECT_EQ(osc_sent[0], "/pb/1 0.5");
    EXPECT_EQ(ps.active[0], 0);
}

// "D" hands its text to the playback's sound player and answers what the player says; "PXg/l"
// switches grid g's media feed at level l, for grids 1-10 only.
TEST_F(StepCommands, SoundAndGridFeedCommandsReachTheirOwners) {
    static std::vector<std::string> calls;
    calls.clear();
    // The answer 7 differs from the usual 0 and 1, so the cases can tell that the player's own
    // answer comes back.
    set_subsystem_hook(SubsystemHook::run_step_audio_text, [](const HookArgs& a) {
        calls.push_back("audio " + std::to_string(a.a) + " '" + (a.text ? a.text : "") + "'");
        return 7;
    });
    // This hook answers 0 while the valid cases expect 1: the feed command does not pass on its
    // hook's answer.
    set_subsystem_hook(SubsystemHook::set_grid_media_feed, [](const HookArgs& a) {
        calls.push_back("grid " + std::to_string(a.a) + " " + std::to_string(a.b));
        return 0;
    });
    // The text after D arrives unchanged, with its leading space. Feed levels are handed on as
    // written, so 250 stays 250 and is not scaled like a fader level.
    struct Case {
        const char* text;
        int result;
        const char* call;   // null: none
    } cases[] = {
        {"D song.wav", 7, "audio 3 ' song.wav'"},
        {"dstop", 7, "audio 3 'stop'"},
        {"PX1/100", 1, "grid 1 100"},
        {"PX10/0", 1, "grid 10 0"},
        {"PX3/250", 1, "grid 3 250"},
        {"PX11/50", 0, nullptr},
        {"PX0/50", 0, nullptr},
        {"PX1/", 0, nullptr},
        {"PX1", 0, nullptr},
        {"PXa/5", 0, nullptr},
    };
    for (const Case& c : cases) {
        calls.clear();
        EXPECT_EQ(run_step_macro_text(3, c.text), c.result) << c.text;
        // The whole list is compared, so a second call fails the case as well as a missing one.
        EXPECT_EQ(calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.text;
    }
    // "px" is no grid command: a lower-case p is a page, x outside the language.
    calls.clear();
    EXPECT_EQ(run_step_macro_text(3, "px1/5"), 1);
    EXPECT_TRUE(calls.empty());
    set_subsystem_hook(SubsystemHook::run_step_audio_text, nullptr);
    set_subsystem_hook(SubsystemHook::set_grid_media_feed, nullptr);
}

// "Y" puts its byte list into the remote port's outgoing buffer; an empty list sends nothing.
TEST_F(StepCommands, RawBytesGoToTheRemotePort) {
    remote_transport = RemoteTransport{};
    // Numbers and quoted texts join into one run of bytes: 65,'BC',13 gives A, B, C and a carriage
    // return. Digits inside quotes stay characters. 300 keeps its low eight bits, 300 - 256 = 44.
    struct Case {
        const char* text;
        std::string queued;
    } cases[] = {
        {"Y65,'BC',13", "ABC\r"},
        {"Y", ""},
        {"y'5G'", "5G"},
        {"Y300,'x'", std::string(1, char(300 % 256)) + "x"},   // a byte is a byte
    };
    for (const Case& c : cases) {
        remote_transport = RemoteTransport{};
        EXPECT_EQ(run_step_macro_text(0, c.text), 1) << c.text;
        // The length comes from fill, not from a closing zero, so the comparison covers exactly
        // the queued bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(remote_transport.outgoing), remote_transport.fill), c.queued)
            << c.text;
    }
    remote_transport = RemoteTransport{};
}

// "N" sends every byte of its list to the MIDI modules, however long the list.
TEST_F(StepCommands, MidiBytesAllGoToTheModules) {
    static std::vector<uint8_t> midi;
    midi.clear();
    set_subsystem_hook(SubsystemHook::write_usb_device, [](const HookArgs& a) {
        const auto* m = reinterpret_cast<const uint8_t*>(a.text);
        // After two leading bytes each MIDI byte comes as two, low half first: 20 is 0x14, sent as
        // 4 and 1, and 4 | 1 << 4 gives 20 again. The bound i + 1 keeps the loop from reading half
        // a pair.
        for (size_t i = 2; i + 1 < size_t(a.out_size); i += 2) midi.push_back(uint8_t((m[i] & 0x0f) | (m[i + 1] & 0x0f) << 4));
        return 1;
    });
    panel_hardware.rows[7].present = true;
    panel_hardware.rows[7].device_type = panel_midi_module;
    open_midi_module(7);
    set_setup_value(opt_midi_out_type, 1);
    std::string text = "N";
    std::vector<uint8_t> want;
    // The text ends in a comma after the 20; it must not add a byte to the list.
    for (int i = 1; i <= 20; ++i) {
        text += std::to_string(i) + ",";
        want.push_back(uint8_t(i));
    }
    EXPECT_EQ(run_step_macro_text(0, text.c_str()), 1);
    EXPECT_EQ(midi, want);
    set_subsystem_hook(SubsystemHook::write_usb_device, nullptr);
    clear_panel_hardware();
}

TEST_F(StepCommands, GoJumpsAndReleases) {
    EXPECT_EQ(run_step_macro_text(5, "G1"), 1);
    EXPECT_EQ(ps.active[0], 1);
    ticks(2);
    EXPECT_EQ(run_step_macro_text(5, "G2/2"), 1);
    ticks(2);
    EXPECT_EQ(ps.active[1], 1);
    EXPECT_EQ(ps.current_step[1], 1) << "the step whose id is 2";
    EXPECT_EQ(macro_playback, 1);
    EXPECT_EQ(run_step_macro_text(5, "K50"), 0) << "a text starting with K is an OSC message or nothing";
    EXPECT_EQ(run_step_macro_text(5, "C3,K50"), 1);
    // K scales differently from the value of A: 50 gives 127 here, where A1/50 gives 128.
    EXPECT_EQ(ps.fader_level[2], 127) << "K works on the last named playback";
    EXPECT_EQ(run_step_macro_text(5, "G2/2,K50"), 1);
    EXPECT_EQ(ps.fader_level[1], 127);
    // One text runs both commands in turn: U1 releases playback 0, started by G1 above, and zeroes
    // its fader; T3 brings playback 2 to full, 256.
    EXPECT_EQ(run_step_macro_text(5, "U1,T3"), 1);
    EXPECT_EQ(ps.active[0], 0);
    EXPECT_EQ(ps.fader_level[0], 0);
    EXPECT_EQ(ps.active[2], 1);
    EXPECT_EQ(ps.fader_level[2], 256);
    EXPECT_EQ(run_step_macro_text(2, "R0"), 1);
    EXPECT_EQ(ps.active[2], 0) << "R0 releases the playback whose step ran";
    // Playback 0 in the text means the step's own, here 5. The third value is stored as the wait
    // time, and layer 2 is stored counted from 0, as 1.
    EXPECT_EQ(run_step_macro_text(5, "G0/1/3000/2"), 1);
    EXPECT_EQ(ps.media_wait_flags[5] & 0x60, 0x20);
    EXPECT_EQ(ps.media_wait_time[5], 3000u);
    EXPECT_EQ(ps.media_wait_layer[5], 1);
}

// A fourth value of G is the jump's fade in seconds (without it the jump takes the cue's times).
TEST_F(StepCommands, AGoWithAFourthValueFadesTheJumpOverThatTime) {
    patch(1, engine::ch_intensity);
    patch(2, engine::ch_intensity);
    // The level is written straight into the table, so the output level has to be worked out again
    // before the jump; a fader at full lets channel 2 reach 255.
    ps.fader_level[1] = 256;
    update_playback_output_level(1);
    ASSERT_EQ(run_step_macro_text(5, "G2/2/0/3"), 1);
    // A tick is 30 ms, so 30 ticks are 0.9 s of the fade. The 100 ticks further down bring it to
    // 3.9 s, past its end.
    ticks(30);
    EXPECT_EQ(ps.current_step[1], 1);
    EXPECT_GT(out(2), 0);
    EXPECT_LT(out(2), 255) << "a third of the way through its three seconds";
    ticks(100);
    EXPECT_EQ(out(2), 255);
}

TEST_F(StepCommands, StackTestsFromAStep) {
    // The number is that of a stack, not of a playback, and the level scales as for A: 50 becomes
    // 128.
    EXPECT_EQ(run_step_macro_text(5, "E11/50"), 1);
    EXPECT_EQ(get_stack_test_level(11), 128);
    EXPECT_EQ(run_step_macro_text(5, "F11"), 1);
    EXPECT_EQ(get_stack_test_level(11), 0);
}

TEST_F(StepCommands, AStartedStepRunsItsMacroText) {
    CueStack* s = ps.stack[0];
    s->steps[1].macro_text = dup_show_text("A2/50");
    activate_playback(0, false, 0);
    // The start of step index 1, which holds the text, is reported directly instead of through a
    // go. Its text acts on another playback, so playback 1 changes.
    playback_step_started(0, 1, 1);
    EXPECT_EQ(ps.active[1], 1);
    EXPECT_EQ(ps.fader_level[1], 128);
}

TEST_F(StepCommands, ZoneCommandsSwitchTheUniversesOfOneZone) {
    static std::vector<std::string> calls;
    calls.clear();
    playback_hooks().set_zone_universes = [](int operation, uint32_t mask) {
        calls.push_back(std::to_string(operation) + "," + std::to_string(mask));
    };
    struct Case {
        const char* text;
        const char* call;   // operation,zone mask; "" none
    };
    // H5 is operation 0 and H6 operation 1. Zone n is bit n - 1 of the mask: zone 3 gives 4 and
    // zone 32 gives 2147483648, the top bit. Zones 0 and 33 have no bit, and a missing or extra
    // value also runs nothing.
    const Case cases[] = {
        {"H5/1", "0,1"}, {"H6/3", "1,4"}, {"H5/32", "0,2147483648"},
        {"H5", ""}, {"H6/0", ""}, {"H5/33", ""}, {"H5/2/1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        calls.clear();
        run_step_macro_text(0, c.text);
        EXPECT_EQ(calls.empty() ? std::string() : calls.back(), c.call);
        EXPECT_LE(calls.size(), 1u);
    }
}

// A playback clock whose start lies ahead of the console clock reads 0, not a time before 0.
TEST_F(StepCommands, APlaybackClockStartedAheadOfTheConsoleClockReadsZero) {
    activate_playback(1, false, 0);
    run_step_macro_text(1, "I5");
    ASSERT_EQ(playback_elapsed_time(1), 500);
    // With the start ten seconds ahead, console time minus start is negative; the reading stops at
    // 0.
    playback_state.start_seconds[1] = engine::engine_clock_seconds.load() + 10;
    EXPECT_EQ(playback_elapsed_time(1), 0);
}

TEST_F(StepCommands, PagesTimecodeJumpsTimeOffsetsAndWindowLayouts) {
    static int layout = 0;
    // The comma operator stores the layout number first and then answers 1.
    set_subsystem_hook(SubsystemHook::recall_window_layout, [](const HookArgs& a) { return layout = a.a, 1; });
    // I: the step's playback's own clock reads the time from now on.
    activate_playback(1, false, 0);
    run_step_macro_text(1, "I5");
    EXPECT_EQ(playback_elapsed_time(1), 500);

    // P: the main page (page 3 holds nothing, so the idle playbacks empty).
    run_step_macro_text(0, "P3");
    EXPECT_EQ(current_pages[0], 3);
    // A page number out of range leaves the page as it was.
    run_step_macro_text(0, "P501");
    EXPECT_EQ(current_pages[0], 3);

    // O and Q: the internal timecode jumps to whole seconds, or to a time written with "/".
    struct Jump {
        const char* text;
        int32_t hundredths;
    };
    // O1/30 is one minute and 30 seconds: 90 s, or 9000 hundredths.
    for (const Jump& j : {Jump{"O12", 1200}, Jump{"O1/30", 9000}, Jump{"Q2", 200}}) {
        SCOPED_TRACE(j.text);
        // The state is cleared for each jump, so bit 0x2 must come from the jump under test.
        engine::timecode_state = 0;
        run_step_macro_text(0, j.text);
        EXPECT_EQ(engine::timecode_value.load(), j.hundredths);
        EXPECT_TRUE(engine::timecode_state.load() & 0x2);
    }
    engine::timecode_state = 0;

    run_step_macro_text(0, "V3");
    EXPECT_EQ(layout, 3);
    // 49 is refused before the hook is called, so the 3 from the line above stays.
    run_step_macro_text(0, "V49");
    EXPECT_EQ(layout, 3);
    set_subsystem_hook(SubsystemHook::recall_window_layout, nullptr);
}

}  // namespace
}  // namespace playback_test
