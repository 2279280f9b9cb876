// OSC heads against oscdump: patched "Generic" "cvosc" heads send their patch text with their
// first channel's output level when it changes, as an int or a float by the head type's mode.
#include "core/remote/osc_heads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/heads/personality_registry.h"
#include "core/input/core_startup.h"
#include "core/output/tests/peer_tools.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/engine/engine_state.h"
#include "core/remote/osc_output.h"
#include "core/remote/tests/osc_dump.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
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
        // The engine's own frame, if an earlier test started it, comes back after the test.
        saved_output = engine::es.engine_channel_buffers.output;
        saved_count = engine::es.channel_count;
        port = free_udp_port();
        use_loopback_osc_settings(port);
    }
    void TearDown() override {
        engine::es.engine_channel_buffers.output = saved_output;
        engine::es.channel_count = saved_count;
        osc_socket().close();
        reset_channel_slots();
        rebuild_osc_head_list();
        clear_personality_list();
    }
    // The engine's output with these channels at these levels and the rest at 0 (the control
    // heads read the output frame the engine last sent).
    void levels(std::initializer_list<std::pair<uint32_t, uint8_t>> set) {
        std::fill(std::begin(output), std::end(output), uint8_t(0));
        for (auto [channel, level] : set) output[channel - 1] = level;
        engine::es.engine_channel_buffers.output = output;
        engine::es.channel_count = 512;
    }
    uint8_t output[512] = {};
    uint8_t* saved_output = nullptr;
    uint32_t saved_count = 0;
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

// A head text whose own argument swallows the value's placeholder (a trailing backslash escapes
// the comma before it) has no place for the value: it sends nothing rather than a damaged string.
TEST_F(OscHeads, AHeadWithoutRoomForItsValueSendsNothing) {
    ASSERT_EQ(patch_personality_at(10, 1, osc_head_type("int", "generic", "Integer (i)"), "/label,ab\\"), 1);
    ASSERT_EQ(patch_personality_at(20, 2, osc_head_type("int2", "generic", "Integer (i)"), "/fine"), 1);
    rebuild_osc_head_list();
    OscDump dump(port);
    levels({{10, 200}, {20, 3}});
    send_osc_heads();
    EXPECT_EQ(dump.line(1000), "/fine i 3");
    EXPECT_EQ(dump.line(300), "");
}

}  // namespace
