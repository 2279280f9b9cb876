// The MIDI input port against a real peer: a JACK server on its dummy driver and a python3-rtmidi
// program that plays a port of its own. The port opens by the start of its name, messages of the
// wrong length are dropped, and a peer that goes and comes back is opened again.
#include "core/remote/midi_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/files/settings_record.h"
#include "core/input/input_events.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/remote/tests/jack_midi_peer.h"
#include "core/platform/tests/test_waits.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string>& received() {
    static std::vector<std::string> r;
    return r;
}

int record(const char* kind, const HookArgs& a) {
    std::string s = std::string(kind) + " " + std::to_string(a.a) + ":";
    for (size_t i = 0; a.text && i < a.out_size; ++i) s += " " + std::to_string(uint8_t(a.text[i]));
    received().push_back(s);
    return 1;
}

struct MidiPortTest : ::testing::Test {
    JackMidiPeer peer;

    void SetUp() override {
        std::string why;
        if (!peer.start(why)) GTEST_SKIP() << why;
        reset_setup_values();
        reset_input_events();
        received().clear();
        set_subsystem_hook(SubsystemHook::handle_midi_message, [](const HookArgs& a) { return record("midi", a); });
        set_subsystem_hook(SubsystemHook::handle_msc_message, [](const HookArgs& a) { return record("msc", a); });
    }
    void TearDown() override {
        reset_midi_port();
        reset_subsystem_hooks();
        reset_input_events();
        peer.stop();
    }
    void tell(const std::string& line) { peer.tell(line); }
    // Polls as the base task would until `count` messages were posted.
    void polls_until_received(size_t count) {
        test_waits::wait_until([&] {
            polls(1);
            return received().size() >= count;
        });
    }
    // Polls as the base task would, draining the input events.
    void polls(int n) {
        for (int i = 0; i < n; ++i) {
            if (poll_midi_input()) poll_midi_input();
            drain_input_events();
            std::this_thread::sleep_for(5ms);
        }
    }
};

TEST_F(MidiPortTest, OpensByNamePrefixAndPostsOnlyWholeMessages) {
    std::snprintf(settings_record_state.port_texts[midi_device_port_text], 160, "cvpeer");
    polls(1);
    ASSERT_TRUE(midi_input_is_open()) << "ports: " << list_midi_input_ports().size();
    EXPECT_EQ(midi_device_name(), "cvpeer");
    tell("146 60 100");            // note on, channel 3
    tell("144 60");                // a note of two bytes
    tell("192 5");                 // program change
    tell("240 127 1 2 1 1 49 247"); // MSC GO 1
    tell("240 127 1 2 1 1 49");    // no closing byte
    polls_until_received(3);
    EXPECT_EQ(received(), (std::vector<std::string>{"midi 3: 146 60 100", "midi 1: 192 5", "msc 7: 127 1 2 1 1 49 247"}));
}

TEST(MidiBytes, SplitIntoWholeMessages) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<std::vector<uint8_t>> messages;
    };
    const Case cases[] = {
        {{0x90, 60, 100}, {{0x90, 60, 100}}},
        {{0xf0, 0x7f, 1, 0x91, 62, 90}, {{0x91, 62, 90}}},   // the unended exclusive goes, the note stays
        {{0xf0, 1, 0x91, 62, 90, 0xf0, 2, 0xf7}, {{0x91, 62, 90}, {0xf0, 2, 0xf7}}},
        {{0xf0, 1, 0xf8, 2, 0xf7}, {{0xf8}, {0xf0, 1, 2, 0xf7}}},   // a clock inside an exclusive
        {{0x90, 60, 0x80, 61, 0}, {{0x80, 61, 0}}},            // a note cut short by another
        {{0xb0, 7, 1, 7, 2, 0xc3, 5, 6}, {{0xb0, 7, 1}, {0xb0, 7, 2}, {0xc3, 5}, {0xc3, 6}}},
        {{5, 6, 0xf7, 0xf1, 0x21}, {{0xf1, 0x21}}},            // stray data and end bytes go
        {{0x90, 60}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> got;
        split_midi_bytes(c.bytes.data(), c.bytes.size(),
                         [&](const uint8_t* m, size_t n) { got.emplace_back(m, m + n); });
        EXPECT_EQ(got, c.messages) << "case of " << c.bytes.size() << " bytes starting " << int(c.bytes[0]);
    }
}

TEST_F(MidiPortTest, ANoteAfterAnUnendedSystemExclusiveStillArrives) {
    std::snprintf(settings_record_state.port_texts[midi_device_port_text], 160, "cvpeer");
    polls(1);
    ASSERT_TRUE(midi_input_is_open()) << "ports: " << list_midi_input_ports().size();
    tell("240 127 1 2 1 1 49");    // no closing byte
    tell("145 62 90");             // note on, channel 2
    tell("240 127 1 2 2 1 50 247"); // MSC STOP 2: the library hands the note over only with this
    polls_until_received(2);
    EXPECT_EQ(received(), (std::vector<std::string>{"midi 2: 145 62 90", "msc 7: 127 1 2 2 1 50 247"}));
}

TEST_F(MidiPortTest, APeerThatComesBackIsOpenedAgain) {
    std::snprintf(settings_record_state.port_texts[midi_device_port_text], 160, "cvpeer");
    polls(1);
    ASSERT_TRUE(midi_input_is_open()) << "ports: " << list_midi_input_ports().size();
    ASSERT_TRUE(midi_input_device) << "the program's one input object";
    tell("close");
    // The port count differs from the one of the open: within ten polls the device is missed and
    // the poll stops reading (it waits for the reopen).
    ASSERT_TRUE(test_waits::wait_until([] { return list_midi_input_ports().empty(); })) << "the peer's port went";
    polls(10);
    EXPECT_FALSE(poll_midi_input()) << "no reading while the device is away";
    EXPECT_TRUE(midi_input_is_open()) << "the port itself is left as it is until the reopen";
    tell("open");
    ASSERT_TRUE(test_waits::wait_until([] { return !list_midi_input_ports().empty(); })) << "the peer's port came back";
    // Reopened by name within about 60 polls: a note played on every poll arrives from then on.
    received().clear();
    int needed = 0;
    while (received().empty() && needed < 80) {
        tell("144 61 1");
        polls(1);
        ++needed;
    }
    EXPECT_LE(needed, 62) << "reopened by name within about 60 polls";
    ASSERT_FALSE(received().empty());
    EXPECT_EQ(received().front(), "midi 1: 144 61 1");
}

}  // namespace
