/*
 * Tests the heads that send MIDI messages from their channel levels and the search for the lamp
 * control head. The fixture points the engine's output at a local buffer, and tests write levels
 * there after patching heads. rebuild_midi_out_heads collects the heads and takes their standing
 * levels as already sent; send_midi_out_heads then hands changed messages to record_send, which
 * stores them in the shared list for comparison.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine/engine_state.h"
#include "core/heads/builtin_heads.h"
#include "core/show/control_heads.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/heads/personality_memory.h"
#include "core/show/patch_window.h"

namespace {

// Global because the sender takes a plain function pointer, which can't carry a fixture; it has to
// be cleared between passes.
std::vector<std::vector<uint8_t>> sent;
int record_send(const uint8_t* bytes, int length) {
    sent.emplace_back(bytes, bytes + length);
    return 1;
}

class ControlHeads : public ::testing::Test {
protected:
    uint8_t output[512] = {};
    uint8_t* saved_output = nullptr;
    uint32_t saved_count = 0;

    void SetUp() override {
        console_settings = ConsoleSettings{};
        console_settings.universe_count = 1;
        clear_personality_list();
        ASSERT_TRUE(allocate_channel_slots());
        // The real buffer and count are saved and put back in TearDown, since the replacement is a
        // member and disappears with the fixture.
        saved_output = engine::es.engine_channel_buffers.output;
        saved_count = engine::es.channel_count;
        engine::es.engine_channel_buffers.output = output;
        engine::es.channel_count = 512;
        sent.clear();
    }
    void TearDown() override {
        engine::es.engine_channel_buffers.output = saved_output;
        engine::es.channel_count = saved_count;
        rebuild_midi_out_heads();
        reset_channel_slots();
        clear_personality_list();
    }
    // The manufacturer and short name are filled in by hand after registration, before the
    // channels are finalised.
    static Personality* generic(const char* name, uint16_t channels) {
        uint16_t id = 0;
        Personality* p = nullptr;
        const std::string file = "Generic_" + std::string(name) + "_" + std::to_string(channels);
        register_personality(file.c_str(), &id, channels, false, &p);
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "Generic");
        std::snprintf(p->short_name, sizeof p->short_name, "%s", name);
        finalise_personality_channels(p);
        return p;
    }
    void patch(uint32_t start, uint32_t number, Personality* p) {
        ASSERT_EQ(patch_head(start, number, p), 1);
        // Patching alone isn't enough here: the tests rely on indexes that this call brings up to
        // date.
        rebuild_patch_indexes();
    }
    void levels(uint32_t ch, uint8_t a, uint8_t b, uint8_t c) {
        // Channels count from 1 and the buffer from 0, so channel 10 writes bytes 9 to 11.
        output[ch - 1] = a, output[ch] = b, output[ch + 1] = c;
    }
};

TEST_F(ControlHeads, MidiHeadsSendChangedLevelsOnce) {
    Personality* midi = generic("cvmidi", 3);
    patch(10, 1, midi);
    patch(20, 2, generic("CVMIDI", 2));  // two channels: not a MIDI head
    rebuild_midi_out_heads();
    ASSERT_EQ(midi_out_head_count(), 1u);
    const struct {
        uint8_t s, d1, d2;
        std::vector<uint8_t> message;
    } passes[] = {
        {0x90, 0x3C, 0x7F, {0x90, 0x3C, 0x7F}},
        {0x90, 0x3C, 0x7F, {}},  // unchanged
        {0xC5, 0x10, 0x99, {0xC5, 0x10}},
        {0x90, 0x80, 0x40, {}},  // a data byte above 0x7F
        {0x90, 0x80, 0x40, {}},  // and not retried
        {0xF8, 0x00, 0x00, {0xF8}},
        {0x40, 0x01, 0x02, {}},  // not a status byte
    };
    for (const auto& pass : passes) {
        sent.clear();
        levels(10, pass.s, pass.d1, pass.d2);
        send_midi_out_heads(1, &record_send);
        if (pass.message.empty())
            EXPECT_TRUE(sent.empty()) << int(pass.s);
        else
            EXPECT_EQ(sent, (std::vector<std::vector<uint8_t>>{pass.message})) << int(pass.s);
    }
    // Off, nothing goes out.
    sent.clear();
    // The levels are new and valid, so silence can come only from the first argument being 0.
    levels(10, 0x91, 1, 2);
    send_midi_out_heads(0, &record_send);
    EXPECT_TRUE(sent.empty());
}

// Ten heads a pass, from the head after the scan cursor on; the cursor starts at the first head.
TEST_F(ControlHeads, EachPassServesTheTenHeadsAfterTheCursor) {
    Personality* midi = generic("cvmidi", 3);
    for (uint32_t k = 1; k <= 12; ++k) patch(10 * k, k, midi);
    rebuild_midi_out_heads();
    ASSERT_EQ(midi_out_head_count(), 12u);
    // The first data byte carries the head's number, so a recorded message shows which head sent
    // it.
    for (uint32_t k = 1; k <= 12; ++k) levels(10 * k, 0x90, uint8_t(k), 0x40);
    auto served = [] {
        std::vector<int> heads;
        for (const auto& m : sent) heads.push_back(m.size() == 3 ? m[1] : -1);
        sent.clear();
        return heads;
    };
    send_midi_out_heads(1, &record_send);
    EXPECT_EQ(served(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    send_midi_out_heads(1, &record_send);
    // The second pass goes on at head 12 and wraps to 1. The heads after that were served in the
    // first pass and haven't changed, so they stay silent.
    EXPECT_EQ(served(), (std::vector<int>{12, 1}));
}

TEST_F(ControlHeads, LevelsStandingAtTheRebuildSendNothing) {
    levels(30, 0x90, 1, 2);
    patch(30, 5, generic("cvmidi", 4));
    rebuild_midi_out_heads();
    send_midi_out_heads(1, &record_send);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ControlHeads, TheFirstLampHeadInThePatchedListIsUsed) {
    Personality* lamps = generic("cvlamps", 2);
    patch(40, 9, lamps);
    patch(5, 3, lamps);
    find_lamp_control_head();
    // The expected channel is read from the list itself, so the test doesn't depend on whether
    // patching adds at the front or the back.
    EXPECT_EQ(lamp_control_channel, patched_head_list->channel == 5 ? 5u : 40u);
    EXPECT_NE(lamp_control_channel, 0u);
    clear_personality_list();
    reset_channel_slots();
    find_lamp_control_head();
    // With nothing patched, a new search must reset the channel to 0 and not keep the one found
    // before.
    EXPECT_EQ(lamp_control_channel, 0u);
}

}  // namespace
