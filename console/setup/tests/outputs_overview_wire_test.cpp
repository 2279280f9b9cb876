// The OUTPUTS window's Art-Net overview against real ArtDmx on loopback (a private network
// namespace): two sockets on 127.0.0.2 and 127.0.0.3 send, the engine's Art-Net receiver counts,
// and the overview shows the counts through the window's command 59 and the engine's answer.
// Before any Qt header: these records have members named like Qt keywords.
#include "core/engine/engine_clock.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_output.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/output/artnet.h"
#include "core/output/engine_senders.h"
#include "core/output/output_seams.h"
#include "core/output/tests/private_network.h"
#include "core/output/universe_settings.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "console/setup/outputs_window.h"
#include "console/windows/tests/window_harness.h"
#include "console/windows/window_types.h"

namespace {

constexpr int ow = outputs_window_id;

// A peer's UDP socket on one loopback address.
class LoopbackPeer {
public:
    explicit LoopbackPeer(const char* address) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = inet_addr(address);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~LoopbackPeer() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool bound() const { return bound_; }
    // ArtDmx packets for one Port-Address to the console's Art-Net port on 127.0.0.1.
    int send_dmx(uint16_t port_address, int packets) {
        uint8_t levels[512] = {};
        uint8_t p[artnet_dmx_size];
        build_artnet_dmx(p, levels, port_address, 0, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(6454);
        to.sin_addr.s_addr = inet_addr("127.0.0.1");
        int sent = 0;
        for (int i = 0; i < packets; ++i)
            if (::sendto(fd_, p, sizeof p, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == ssize_t(sizeof p)) ++sent;
        return sent;
    }

private:
    int fd_ = -1;
    bool bound_ = false;
};

class OutputsOverviewTest : public WindowHarness {
protected:
    void SetUp() override {
        std::string why;
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        WindowHarness::SetUp();
        reset_output_seams();
        reset_artnet_state();
        std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
        std::memset(universe_unicast_table, 0, sizeof universe_unicast_table);
        output_engine.ip_address = inet_addr("127.0.0.1");
        output_engine.subnet_mask = inet_addr("255.0.0.0");
        output_engine.engine_universe_count = 1;
        ASSERT_EQ(open_artnet_socket(), 1);
        engine::clear_engine_rings();
        engine::engine_init();
        engine::install_dmx_sender(engine::SenderSlot::artnet, &artnet_engine_sender());
        engine::engine_hooks().receiver_counters = &network_receiver_counters;
        engine::es.universe_count = 1;
        engine::es.settings.output_holdoff = 0;
        reset_outputs_windows();
        free_outputs_engine_data();
        connect_outputs_engine_answers();
        register_window_type(ow, &outputs_window_init);
    }
    void TearDown() override {
        engine::install_dmx_sender(engine::SenderSlot::artnet, nullptr);
        engine::reset_engine_hooks();
        engine::drain_engine_commands();
        engine::process_engine_events();
        engine::clear_engine_rings();
        engine::engine_event_handlers() = engine::EngineEventHandlers{};
        free_outputs_engine_data();
        reset_artnet_state();
        WindowHarness::TearDown();
    }
    // Engine ticks up to `last`, each with a GUI pass asking before and taking the answer after.
    void run_ticks_to(uint32_t last) {
        for (; tick_ <= last; ++tick_) {
            outputs_request_engine_data();
            engine::engine_tick.store(tick_);
            engine::drain_engine_commands();
            engine::dispatch_dmx_output(1);
            engine::process_engine_events();
        }
    }
    uint32_t tick_ = 1;
};

TEST_F(OutputsOverviewTest, ArtNetOverviewCountsEachUniversesPacketsAndMarksTwoSourcesRed) {
    LoopbackPeer a("127.0.0.2"), b("127.0.0.3");
    ASSERT_TRUE(a.bound() && b.bound());
    open_window(ow);
    press_button(ow, 201);
    press_button(ow, 204);   // the DMX sheet
    press_button(ow, 210);   // its Art-Net overview
    ASSERT_EQ(outputs_window_state(ow).network_view, 1);
    EXPECT_EQ(cell(ow, 0, 0), "00");

    auto send_second = [&] {
        ASSERT_EQ(a.send_dmx(0, 7), 7);
        ASSERT_EQ(a.send_dmx(3, 5), 5);
        ASSERT_EQ(b.send_dmx(3, 1), 1);   // a second source on Port-Address 3
    };
    send_second();
    run_ticks_to(40);   // the receiver's second ended at tick 34
    EXPECT_EQ(cell(ow, 0, 0), "07");
    EXPECT_EQ(cell_state(ow, 0, 0), 2);
    EXPECT_EQ(cell(ow, 0, 3), "06");
    EXPECT_EQ(cell_state(ow, 0, 3), 2);   // its five-second period has not ended yet
    EXPECT_EQ(cell(ow, 0, 1), "00");
    EXPECT_EQ(cell_state(ow, 0, 1), 0);

    run_ticks_to(140);
    EXPECT_EQ(cell(ow, 0, 0), "00");   // nothing in the last second
    send_second();
    run_ticks_to(172);   // the period ended at 167, the second at 170
    EXPECT_EQ(cell(ow, 0, 3), "06");
    EXPECT_EQ(cell_state(ow, 0, 3), 1);
    EXPECT_EQ(cell(ow, 0, 0), "07");
    EXPECT_EQ(cell_state(ow, 0, 0), 2);   // one source only
    EXPECT_EQ(cell(ow, 1, 0), "00");      // universe 16
}

}  // namespace
