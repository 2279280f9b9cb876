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
        saved_output = engine::es.buffers.output;
        saved_count = engine::es.channel_count;
        engine::es.buffers.output = output;
        engine::es.channel_count = 512;
        sent.clear();
    }
    void TearDown() override {
        engine::es.buffers.output = saved_output;
        engine::es.channel_count = saved_count;
        rebuild_midi_out_heads();
        reset_channel_slots();
        clear_personality_list();
    }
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
        rebuild_patch_indexes();
    }
    void levels(uint32_t ch, uint8_t a, uint8_t b, uint8_t c) {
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
    levels(10, 0x91, 1, 2);
    send_midi_out_heads(0, &record_send);
    EXPECT_TRUE(sent.empty());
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
    EXPECT_EQ(lamp_control_channel, patched_head_list->channel == 5 ? 5u : 40u);
    EXPECT_NE(lamp_control_channel, 0u);
    clear_personality_list();
    reset_channel_slots();
    find_lamp_control_head();
    EXPECT_EQ(lamp_control_channel, 0u);
}

TEST_F(ControlHeads, RangeListsFollowDependenciesAndTheCurrentValue) {
    uint16_t id = 0;
    Personality* p = nullptr;
    register_personality("Ranged", &id, 2, false, &p);
    p->range_count = 5;
    p->ranges = new_attribute_ranges(5);
    const struct {
        uint16_t channel;
        uint8_t low, high;
        const char* name;
        bool dependent;
        uint8_t dep_value;
    } ranges[] = {{0, 0, 99, "Open", false, 0}, {0, 90, 199, "Strobe", false, 0}, {0, 200, 255, "Dep", true, 150},
                  {1, 0, 127, "Mode A", false, 0}, {1, 128, 255, "Mode B", false, 0}};
    for (int i = 0; i < 5; ++i) {
        AttributeRange& r = p->ranges[i];
        r.channel = ranges[i].channel;
        r.low = ranges[i].low;
        r.high = ranges[i].high;
        std::snprintf(r.name, sizeof r.name, "%s", ranges[i].name);
        r.range_flags = ranges[i].dependent ? 0x02 : 0;
        r.dep_channel = 1;
        r.dep_value = ranges[i].dep_value;
        r.value = 0x6000000 + i;
    }
    p->channels[0].first_range = 0, p->channels[0].range_count = 3;
    p->channels[1].first_range = 3, p->channels[1].range_count = 2;
    patch(1, 1, p);
    slot_of(1)->value = 95;   // in "Open" and "Strobe": the later one is current
    slot_of(2)->value = 10;   // "Mode A": the dependent range needs "Mode B"
    ChannelRangeList list = channel_range_list(1);
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[1].name, "Strobe");
    EXPECT_EQ(list.items[1].mid, 144);
    EXPECT_EQ(list.items[1].icon, 0x6000001u);
    EXPECT_EQ(list.current, 1);
    slot_of(2)->value = 200;
    list = channel_range_list(1);
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_EQ(list.items[2].name, "Dep");
    // A controlling range that starts at 0 lets its dependants through whatever the value.
    p->ranges[2].dep_value = 10;
    slot_of(2)->value = 200;
    EXPECT_EQ(channel_range_list(1).items.size(), 3u);
    std::snprintf(p->ranges[3].name, sizeof p->ranges[3].name, "Vovezud");
    p->channels[1].range_count = 1;
    EXPECT_TRUE(channel_range_list(2).items.empty());
    EXPECT_EQ(channel_range_list(2).current, -1);
}

}  // namespace
