// The position tracker: "Cv Track" text from a trusted sender on the loopback of a private
// network, "Spot" chunks, and patched tracker heads.
#include "core/remote/position_tracker.h"
#include "core/platform/tests/test_waits.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/engine/engine_state.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/net/peer_trust.h"
#include "core/output/tests/private_network.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/patch_window.h"

namespace {

void take_text(const std::string& text) {
    take_cv_track_datagram(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

class PositionTracker : public ::testing::Test {
protected:
    void SetUp() override { reset_position_tracker(); }
    void TearDown() override {
        reset_position_tracker();
        reset_peer_trust();
    }
};

TEST_F(PositionTracker, CvTrackTextSetsTheTrackerItNames) {
    take_text("1.5,2,3,4,Bob\n");
    const TrackerPosition t = tracker_position(4);
    EXPECT_FLOAT_EQ(t.x, 1.5f);
    EXPECT_FLOAT_EQ(t.y, 2);
    EXPECT_FLOAT_EQ(t.z, 3);
    EXPECT_STREQ(t.name, "Bob");
    EXPECT_EQ(t.flags & 1, 1u);
    // Out of range, empty, or without its index: no tracker moves.
    for (const std::string& ignored : {std::string("9,9,9,12,Far\n"), std::string("7,7,7,-1,Neg\n"), std::string(),
                                       std::string("hello\n"), std::string("5,5,5\n")}) {
        take_text(ignored);
        for (int i = 0; i < tracker_count; ++i) {
            if (i == 4) continue;
            EXPECT_EQ(tracker_position(i).flags, 0u) << ignored << " moved tracker " << i;
        }
        EXPECT_FLOAT_EQ(tracker_position(4).x, 1.5f) << ignored;
    }
}

std::vector<uint8_t> chunk(uint16_t id, const std::vector<uint8_t>& payload, bool nested) {
    const uint32_t header = id | uint32_t(payload.size()) << 16 | (nested ? 0x80000000u : 0);
    std::vector<uint8_t> out = {uint8_t(header), uint8_t(header >> 8), uint8_t(header >> 16), uint8_t(header >> 24)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<uint8_t> floats(float x, float y, float z) {
    std::vector<uint8_t> out(12);
    std::memcpy(out.data(), &x, 4);
    std::memcpy(out.data() + 4, &y, 4);
    std::memcpy(out.data() + 8, &z, 4);
    return out;
}

TEST_F(PositionTracker, SpotChunksMoveAndNameTheirTracker) {
    const std::vector<uint8_t> position =
        chunk(0x6755, chunk(1, chunk(6, chunk(0, floats(1, 2, 3), false), true), true), true);
    take_spot_datagram(position.data(), position.size());
    TrackerPosition t = tracker_position(6);
    EXPECT_FLOAT_EQ(t.x, 1);
    EXPECT_FLOAT_EQ(t.z, -3) << "z comes negated";
    const std::string bob = "Bob";
    const std::vector<uint8_t> name =
        chunk(0x6756, chunk(2, chunk(6, chunk(0, std::vector<uint8_t>(bob.begin(), bob.end()), false), true), true), true);
    take_spot_datagram(name.data(), name.size());
    EXPECT_STREQ(tracker_position(6).name, "Bob");

    // A length past the datagram's end, and a path nested deeper than any tracker path, do nothing.
    std::vector<uint8_t> cut = chunk(0x6755, chunk(1, chunk(7, chunk(0, floats(4, 4, 4), false), true), true), true);
    cut.erase(cut.end() - 2, cut.end());   // the last two bytes cut off
    take_spot_datagram(cut.data(), cut.size());
    std::vector<uint8_t> deep = chunk(0, floats(5, 5, 5), false);
    for (int i = 0; i < 40; ++i) deep = chunk(uint16_t(i % 3), deep, true);
    take_spot_datagram(deep.data(), deep.size());
    for (int i : {0, 1, 2, 7}) EXPECT_EQ(tracker_position(i).flags, 0u) << i;
}

TEST_F(PositionTracker, OnlyTrustedSendersAreHeard) {
    std::string why;
    if (!enter_private_network(why)) GTEST_SKIP() << why;
    reset_peer_trust();
    allow_peer(inet_addr("127.0.0.2"));
    publish_tracker_settings(tracker_cv_track, inet_addr("127.0.0.1"));
    tracker_tick();
    auto send_from = [](const char* from, const std::string& text) {
        const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = inet_addr(from);
        ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        a.sin_port = htons(cv_track_port);
        a.sin_addr.s_addr = inet_addr("127.0.0.1");
        ASSERT_EQ(sendto(s, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a), ssize_t(text.size()));
        close(s);
    };
    clear_recent_command_line_messages();
    send_from("127.0.0.3", "9,9,9,3,Intruder\n");
    send_from("127.0.0.3", "9,9,9,3,Intruder\n");
    send_from("127.0.0.2", "1,2,3,2,Singer\n");
    send_from("127.0.0.2", "");
    // The three datagrams arrive in order: once the singer is read, the intruder was passed over.
    EXPECT_TRUE(test_waits::wait_until([] {
        tracker_tick();
        return std::string(tracker_position(2).name) == "Singer";
    }));
    EXPECT_EQ(tracker_position(3).flags, 0u);
    // The operator is told once why the intruder's tracker does nothing.
    int told = 0;
    for (const CommandLineMessage& m : recent_command_line_messages())
        told += m.text == "Tracker 127.0.0.3 ignored: not in the Remote allow list" && m.error;
    EXPECT_EQ(told, 1);
    // Switched off: the port closes.
    publish_tracker_settings(tracker_none, inet_addr("127.0.0.1"));
    tracker_tick();
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(cv_track_port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    EXPECT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "the tracker port is free again";
    close(probe);
}

// Patched "generic" "tracker" heads: a head whose first level is 3 feeds tracker 3 (index 2);
// positions are big-endian words about 32768 in millimetres, scaled by the scale word / 256.
TEST_F(PositionTracker, TrackerHeadsFeedTheTrackerTheyName) {
    uint8_t output[512] = {};
    uint8_t* saved_output = engine::es.engine_channel_buffers.output;
    const uint32_t saved_count = engine::es.channel_count;
    engine::es.engine_channel_buffers.output = output;
    engine::es.channel_count = 512;
    console_settings = ConsoleSettings{};
    console_settings.universe_count = 1;
    clear_personality_list();
    ASSERT_TRUE(allocate_channel_slots());
    uint16_t id = 0;
    Personality* p = nullptr;
    register_personality("Generic_Tracker", &id, 10, false, &p);
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "Generic");
    std::snprintf(p->short_name, sizeof p->short_name, "Tracker");
    finalise_personality_channels(p);
    ASSERT_EQ(patch_head(1, 1, p), 1);
    ASSERT_EQ(patch_head(11, 2, p), 1);
    rebuild_patch_indexes();
    // Head 1 unnumbered, x 1.5 m; head 2 says tracker 3, x -0.5 m, scale 2.
    const uint8_t first[10] = {0, 0, 0x85, 0xdc, 0x80, 0x00, 0x80, 0x00, 0, 0};
    const uint8_t second[10] = {3, 0, 0x7e, 0x0c, 0x80, 0x00, 0x80, 0x00, 0x02, 0x00};
    std::memcpy(output, first, 10);
    std::memcpy(output + 10, second, 10);
    publish_tracker_settings(tracker_heads, 0);
    tracker_tick();
    EXPECT_FLOAT_EQ(tracker_position(0).x, 1.5f);
    EXPECT_EQ(tracker_position(2).head_channel, 11u);
    EXPECT_FLOAT_EQ(tracker_position(2).x, -1.0f);
    EXPECT_EQ(tracker_position(1).flags, 0u);
    // Head 2 patched to take DMX input: its bytes come from the input (x 0.5 m at scale 2), and
    // the simulator, which may not use input, leaves it as it stands.
    uint8_t input[512] = {};
    uint8_t* saved_input = engine::es.engine_channel_buffers.dmx_input;
    engine::es.engine_channel_buffers.dmx_input = input;
    const uint8_t from_input[10] = {3, 0, 0x81, 0xf4, 0x80, 0x00, 0x80, 0x00, 0x02, 0x00};
    std::memcpy(input + 10, from_input, 10);
    for (uint32_t ch = 11; ch <= 20; ++ch) slot_of(ch)->patch_flags |= 0x400;
    tracker_tick();
    EXPECT_FLOAT_EQ(tracker_position(2).x, 1.0f);
    std::memset(input + 12, 0x80, 2);
    publish_tracker_settings(tracker_simulator, 0);
    tracker_tick();
    EXPECT_FLOAT_EQ(tracker_position(2).x, 1.0f) << "without input the input head is not read";
    EXPECT_FLOAT_EQ(tracker_position(0).x, 1.5f);
    // Merging input: the head reads its input only while its first channel stands at full (and is
    // then no tracker number, so it feeds the next tracker in patch order).
    std::memcpy(input + 10, from_input, 10);
    for (uint32_t ch = 11; ch <= 20; ++ch) slot_of(ch)->patch_flags = (slot_of(ch)->patch_flags & ~0x400u) | 0x800;
    publish_tracker_settings(tracker_heads, 0);
    tracker_tick();
    EXPECT_FLOAT_EQ(tracker_position(2).x, -1.0f) << "below full the head's own levels count";
    output[10] = 0xff;
    tracker_tick();
    EXPECT_EQ(tracker_position(1).head_channel, 11u);
    EXPECT_FLOAT_EQ(tracker_position(1).x, 1.0f);
    engine::es.engine_channel_buffers.dmx_input = saved_input;
    engine::es.engine_channel_buffers.output = saved_output;
    engine::es.channel_count = saved_count;
    reset_channel_slots();
    clear_personality_list();
}

}  // namespace
