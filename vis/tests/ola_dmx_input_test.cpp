// The visualiser on the console's DMX input: OLA's olad on a second host sends Art-Net, the
// console's receiver takes it into its input frame, and a head decoded from that frame shows it.
#include "core/output/artnet.h"
#include "core/output/output_seams.h"
#include "core/output/tests/console_artnet_setup.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/universe_settings.h"
#include "core/show/layout_items.h"
#include "vis/dmx_image.h"
#include "vis/fixture.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/tests/vis_test_support.h"
#include "vis/vis_hooks.h"
#include "core/platform/tests/test_waits.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace {

using namespace std::chrono_literals;

// Shared by the receiver, which fills it, and read_input, which copies from it. It is at namespace
// scope because the hook is a plain function with no context argument.
std::vector<uint8_t> input_frame(size_t(max_universes) * dmx_slots);

// Gives zero bytes for any frame but the DMX input, so a head can only light up from received
// data. The count is cut to the buffer's size.
uint32_t read_input(VisFrame frame, uint8_t* dst, uint32_t count) {
    if (frame != VisFrame::dmx_input) return 0;
    const uint32_t n = std::min<uint32_t>(count, uint32_t(input_frame.size()));
    std::memcpy(dst, input_frame.data(), n);
    return n;
}

class OlaDmxInput : public VisShowTest {
protected:
    OlaPeerNetwork net;
    std::vector<uint8_t> out = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);

    void SetUp() override {
        VisShowTest::SetUp();
        std::string why;
        // A host that cannot start the peer network skips the test with the reason; failures after
        // this point count as real ones.
        if (!net.start(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(net.enter_console());
        ASSERT_EQ(open_console_artnet_on_rig(), 1);
        // The buffer outlives a single test, so old levels must not pass for received ones.
        std::fill(input_frame.begin(), input_frame.end(), uint8_t(0));
    }
    void TearDown() override {
        reset_artnet_state();
        VisShowTest::TearDown();
    }
};

TEST_F(OlaDmxInput, AHeadOnTheDmxInputShowsWhatOlaSends) {
    int status = 0;
    net.in_peer("ola_patch -d " + std::to_string(net.device) + " -p 0 -u 1", &status);
    ASSERT_EQ(status, 0);
    // Universe index 0 listens to Port-Address 1, OLA's universe 1.
    engine_universe_table.flags[0] = universe_output_enabled | universe_artnet_input | (0x1 << 4);
    Personality* rgb = make_head_type("RGB", {{16}, {17}, {18}}, {}, person_rgb_mixing);
    patch(1, 1, rgb);
    const uint32_t item = place_head(1);
    std::shared_ptr<Vis::Room> live = vis_get_room(0);
    vis_add_view();
    vis_hooks().read_dmx_frame = &read_input;
    vis_set_dmx_buffer(engine::buffer_dmx_input);

    net.in_peer("ola_set_dmx -u 1 -d 255,0,128", &status);
    ASSERT_EQ(status, 0);
    const Vis::Fixture* head = nullptr;
    QVector3D colour;
    auto last_set = std::chrono::steady_clock::now();
    // Nothing else drives the engine here, so each round does one tick by hand. Receiving comes
    // before the room update so that the update decodes what has just arrived.
    test_waits::wait_until([&] {
        ++output_engine.engine_tick;
        artnet_output(out.data(), input_frame.data(), 0);
        vis_update_rooms();
        // Looked up afresh each round, because an update may add or replace the room's objects;
        // the cast gives null while the head is not there.
        head = dynamic_cast<const Vis::Fixture*>(live->object(item));
        if (head && !head->elements.empty()) colour = head->elements[0].colour;
        // Exact comparison works because both sides are a byte divided by 255: 255, 0 and 128 give
        // 1, 0 and about 0.502.
        if (colour == QVector3D(1, 0, 128 / 255.0f)) return true;
        if (std::chrono::steady_clock::now() - last_set > 1500ms) {   // OLA resends on change
            net.in_peer("ola_set_dmx -u 1 -d 255,0,128");
            last_set = std::chrono::steady_clock::now();
        }
        return false;
    }, 30000);
    // The wait's own result is not used: a timeout shows up here as a missing head, or below as
    // the last colour seen.
    ASSERT_NE(head, nullptr);
    EXPECT_FLOAT_EQ(colour.x(), 1.0f);
    EXPECT_FLOAT_EQ(colour.y(), 0.0f);
    EXPECT_FLOAT_EQ(colour.z(), 128 / 255.0f);
}

}  // namespace
