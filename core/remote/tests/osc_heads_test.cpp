// OSC heads against oscdump: patched "Generic" "cvosc" heads send their patch text with their
// first channel's output level when it changes, as an int or a float by the head type's mode.
#include "core/remote/osc_heads.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core/heads/personality_registry.h"
#include "core/input/core_startup.h"
#include "core/output/tests/peer_tools.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/remote/control_head_levels.h"
#include "core/remote/lamp_head.h"
#include "core/remote/osc_output.h"
#include "core/remote/tests/osc_dump.h"
#include "core/show/channel_slots.h"
#include "core/show/console_shell_seam.h"
#include "core/show/patching.h"

namespace {

Personality* osc_head_type(const char* name, const char* manufacturer, const char* mode) {
    Personality* p = make_test_head_type(name, {0});
    std::snprintf(p->short_name, sizeof p->short_name, "%s", "CVOSC");
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", manufacturer);
    std::snprintf(p->mode, sizeof p->mode, "%s", mode);
    return p;
}

struct OscHeads : ::testing::Test {
    void SetUp() override {
        if (!program_available("oscdump")) GTEST_SKIP() << "oscdump (liblo-tools) not installed";
        console_settings = ConsoleSettings{};
        console_settings.universe_count = 1;
        clear_personality_list();
        ASSERT_TRUE(allocate_channel_slots());
        port = free_udp_port();
        use_loopback_osc_settings(port);
    }
    void TearDown() override {
        close_osc_socket();
        reset_channel_slots();
        rebuild_osc_head_list();
        clear_personality_list();
    }
    // The engine's answer with these channels at these levels and the rest at 0.
    void levels(std::initializer_list<std::pair<uint32_t, uint8_t>> set) {
        uint8_t bytes[512] = {};
        for (auto [channel, level] : set) bytes[channel - 1] = level;
        store_control_head_levels(1, bytes, sizeof bytes);
    }
    uint16_t port = 0;
};

TEST_F(OscHeads, ChangedLevelsGoOutOnceInTheirHeadsMode) {
    ASSERT_EQ(patch_personality_at(10, 1, osc_head_type("int", "generic", "Integer (i)"), "/light/1"), 1);
    ASSERT_EQ(patch_personality_at(20, 2, osc_head_type("float", "Generic", "Float (f)"), "/dim"), 1);
    ASSERT_EQ(patch_personality_at(30, 3, osc_head_type("bare", "Generic", "Plain"), "/bang"), 1);
    ASSERT_EQ(patch_personality_at(40, 4, osc_head_type("other", "Acme", "Integer (i)"), "/not/ours"), 1);
    rebuild_osc_head_list();
    EXPECT_EQ(osc_head_count(), 3u) << "only the generic type's heads";

    OscDump dump(port);
    levels({{10, 128}});
    send_osc_heads();
    EXPECT_EQ(dump.line(1000), "/light/1 i 128");
    send_osc_heads();
    EXPECT_EQ(dump.line(300), "") << "an unchanged level is not sent again";

    levels({{10, 128}, {20, 255}, {30, 7}, {40, 99}});
    send_osc_heads();
    EXPECT_EQ(dump.line(1000), "/dim f 1.000000");
    EXPECT_EQ(dump.line(1000), "/bang ");
    EXPECT_EQ(dump.line(300), "");
}

// The lamp head takes the panel lamps over while its first level is 255: master, then white, blue,
// backlight and LEDs; it lets them go when unpatched.
TEST_F(OscHeads, TheLampHeadFeedsThePanelLampsWhileItsFirstLevelIsFull) {
    Personality* lamps = make_test_head_type("lamps", {0, 0, 0, 0, 0, 0});
    std::snprintf(lamps->short_name, sizeof lamps->short_name, "%s", "CvLamps");
    std::snprintf(lamps->manufacturer, sizeof lamps->manufacturer, "%s", "GENERIC");
    ASSERT_EQ(patch_personality_at(50, 1, lamps, ""), 1);
    find_lamp_head();
    EXPECT_EQ(lamp_head_channel(), 50u);
    uint8_t out[5] = {};
    struct Case {
        std::vector<uint8_t> head;   // levels of channels 50..
        bool taken;
        std::vector<uint8_t> out;
    } cases[] = {
        {{255, 128, 10, 20, 30, 40}, true, {128, 10, 20, 30, 40}},
        {{254, 128, 10, 20, 30, 40}, false, {}},
    };
    for (const Case& c : cases) {
        uint8_t bytes[512] = {};
        for (size_t i = 0; i < c.head.size(); ++i) bytes[49 + i] = c.head[i];
        store_control_head_levels(1, bytes, sizeof bytes);
        update_lamp_head();
        EXPECT_EQ(lamp_head_feedback(out, sizeof out), c.taken);
        if (c.taken) {
            EXPECT_EQ(std::vector<uint8_t>(out, out + 5), c.out);
        }
    }
    reset_channel_slots();
    update_lamp_head();
    EXPECT_EQ(lamp_head_channel(), 0u) << "forgotten once its slot holds no lamp head";
}

}  // namespace
