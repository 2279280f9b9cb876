/*
 * Types service words on the command line and checks what they leave behind: texts handed to
 * hooks, bytes sent to the front panel, changed globals and the newest line in the message list.
 * The hooks are plain functions, so they record into file-level variables, which SetUp empties
 * before each test.
 */
#include "shell_fixture.h"

#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_state.h"
#include "core/input/service_commands.h"

namespace {

std::vector<uint8_t> handed;
std::string msc_text;
std::vector<std::string> pinged;

int record_bytes(const HookArgs& a) {
    handed.assign(reinterpret_cast<const uint8_t*>(a.text), reinterpret_cast<const uint8_t*>(a.text) + a.out_size);
    return 1;
}
// The length comes from a.a and not from a closing NUL, so a count that is off by one shows up in
// the string comparison.
int record_msc_text(const HookArgs& a) {
    msc_text.assign(a.text, size_t(a.a));
    return 1;
}
// Returning 0 leads to the "No reply from" message. A null text is stored as "" because a
// std::string cannot be built from a null pointer.
int record_ping(const HookArgs& a) {
    pinged.push_back(a.text ? a.text : "");
    return 0;
}

struct ServiceCommands : ShellFixture {
    void SetUp() override {
        // The base set-up resets the hooks, so it has to run before the recorders are installed
        // below.
        ShellFixture::SetUp();
        service_commands = ServiceCommandState{};
        handed.clear();
        msc_text.clear();
        pinged.clear();
        set_subsystem_hook(SubsystemHook::handle_msc_test_text, &record_msc_text);
        set_subsystem_hook(SubsystemHook::handle_midi_message, &record_bytes);
        set_subsystem_hook(SubsystemHook::ping_host, &record_ping);
    }
    static int run(const char* text) {
        set_command_line_text(text);
        return run_service_command();
    }
};

}  // namespace

TEST_F(ServiceCommands, ShowControlGoCarriesCueAndListAsDigits) {
    run("nivelth 12,3");
    // Digits travel as ASCII codes in hex: cue 12 is 31 32, a 00 separates it from list 3, sent as
    // 30 33, and F7 ends the message. Cue 5 below is padded to 30 35, and with no list typed the
    // 00 is left out too.
    EXPECT_EQ(msc_text, "7F7F0201013132003033F7");
    run("nivelth 5");
    EXPECT_EQ(msc_text, "7F7F0201013035F7");
    EXPECT_EQ(messages().back(), "Sent MSC command");
}

TEST_F(ServiceCommands, OverlayColourWordsReadTheirHexNumbers) {
    struct Case {
        const char* typed;
        uint32_t before, after;
    } cases[] = {
        {"palvrine 1a2b3c4d", 0, 0x1a2b3c4d},
        {"palvrine", 0x123, 0x123},          // no number: the colour stays
        {"pleckon ff8000", 0, 0xff8000},
        {"pleckon 1234567", 0, 0x123456},    // six digits at most
        {"pleckon", 0x123, 0},
    };
    for (const Case& c : cases) {
        playback_overlay_colour = c.before;
        EXPECT_EQ(run(c.typed), 1) << c.typed;
        EXPECT_EQ(playback_overlay_colour, c.after) << c.typed;
    }
    playback_overlay_colour = 0;
}

// The typed MIDI message goes to the MIDI input's reader as it was typed after the word.
TEST_F(ServiceCommands, MidiTextGoesToTheMidiReaderAndSysexBytesAreHex) {
    // Static, so the lambda can reach it without a capture and still convert to a plain hook
    // function.
    static std::string midi_text;
    set_subsystem_hook(SubsystemHook::handle_midi_test_text, [](const HookArgs& a) {
        midi_text.assign(a.text, size_t(a.a));
        return 1;
    });
    run("umbletor 144, 60,127");
    EXPECT_EQ(midi_text, std::string("144, 60,127", 12)) << "the last number goes with the NUL that ends it";
    run("umbletor 144, 60,127,");
    EXPECT_EQ(midi_text, "144, 60,127,");
    EXPECT_EQ(messages().back(), "Sent MIDI command");
    run("corrigant F07e7z1");   // the MSC reader takes the hexadecimal text as typed after the word
    EXPECT_EQ(msc_text, "F07e7z1");
    EXPECT_EQ(messages().back(), "Sent sysex command");
}

TEST_F(ServiceCommands, TheLampWalkResetsThePanelAndWrapsAfterSeventy) {
    record_front_panel_link();
    for (int i = 0; i < 72; ++i) run("sulpick");
    const auto& sent = front_panel_link_messages();
    std::vector<int> lamps;
    bool reset_before_each = true;
    for (size_t i = 0; i < sent.size(); ++i) {
        const std::vector<uint8_t>& m = sent[i];
        // The lamp number travels with its top bit set, so lamp 5 arrives as 0x85 and the mask
        // below gives 5 back.
        if (m.size() != 4 || m[0] != 0x07 || m[1] != 0x82 || m[3] != 0x81) continue;   // lamp on
        lamps.push_back(m[2] & 0x7f);
        reset_before_each = reset_before_each && i > 0 && sent[i - 1] == std::vector<uint8_t>{0x09};
    }
    ASSERT_EQ(lamps.size(), 72u);
    // Index 70 is the 71st step and lights lamp 70; the 72nd step is back at lamp 0.
    EXPECT_EQ(lamps[70], 70);
    EXPECT_EQ(lamps[71], 0);
    EXPECT_TRUE(reset_before_each);
}

TEST_F(ServiceCommands, EachTestLampWordLightsItsOwnLamp) {
    record_front_panel_link();
    run("traviel 5");
    run("wostrend 6");
    run("gammerly 7");
    EXPECT_EQ(service_commands.service_lamp, 5);
    EXPECT_EQ(service_commands.service_lamp_r, 6);
    EXPECT_EQ(service_commands.service_lamp_g, 7);
    // 0x87 is 0x80 + 7 for the lamp and 0x82 is 0x80 + 2 for the state.
    EXPECT_TRUE(sent_to_front_panel({0x07, 0x82, 0x87, 0x82}));   // lamp 7 in state 2
    run("yarbent");
    EXPECT_EQ(messages().back(), "LED test one on");
    run("yarbent");
    EXPECT_EQ(messages().back(), "LED test one off");
}

TEST_F(ServiceCommands, PingRemembersItsAddressAndRefusesAnythingButAnAddress) {
    run("...10.0.0.1");
    run("ping");
    EXPECT_EQ(pinged, (std::vector<std::string>{"10.0.0.1", "10.0.0.1"}));
    EXPECT_EQ(messages().back(), "No reply from 10.0.0.1");
    run("ping 10.0.0.1; reboot");
    // Still two: the refused text never reached the hook.
    EXPECT_EQ(pinged.size(), 2u);
    EXPECT_EQ(messages().back(), "E:Invalid address 10.0.0.1; reboot");
    reset_input_state();   // a core start forgets the address
    run("ping");
    EXPECT_EQ(pinged.size(), 3u);
    // The hook is still called after the reset, but with no address to pass on.
    EXPECT_EQ(pinged.back(), "");
}

TEST_F(ServiceCommands, EnterRunsAServiceWordInsteadOfSelecting) {
    set_setup_value(29, 1);   // "Keypad always selects heads"
    set_command_line_text("yarbent");
    press_and_release_key(key_enter);
    EXPECT_EQ(messages().back(), "LED test one on");
    EXPECT_FALSE(called("select_from_command_line"));
}

TEST_F(ServiceCommands, TheTimecodeTestSetsOneModeAndClearsTheOthers) {
    run("zandor 3");
    EXPECT_EQ(setup_value(118), 0u);   // decode LTC
    EXPECT_EQ(setup_value(119), 0u);   // generation none
    EXPECT_EQ(messages().back(), "Setting LTC rx");
    run("zandor");
    // Without a number, decode goes to 2, the value listed as "None" for "Timecode decode", since
    // 0 already means LTC.
    EXPECT_EQ(setup_value(118), 2u);
    EXPECT_EQ(messages().back(), "TC test mode cleared");
}
