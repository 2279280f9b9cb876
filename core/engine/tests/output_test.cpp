/*
 * Runs the DMX dispatcher on hand-set engine ticks with recording senders in place of real
 * interfaces, and checks when a pass goes out, to which sender and with which universes. Whether a
 * universe has changed is worked out against the last_sent copy and remembered in pass_state for
 * the rest of the pass, so a test that wants a new pass without dispatching clears pass_state
 * itself. Tests that install further senders empty those slots again at their end, because the
 * senders are local objects.
 */
#include <gtest/gtest.h>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_output.h"
#include "core/engine/recording_sender.h"
#include "core/engine/tests/engine_fixture.h"

namespace engine_test {
namespace {

constexpr uint32_t artnet_bit = 0x1000;

class OutputTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        install_dmx_sender(SenderSlot::artnet, &artnet);
        install_dmx_sender(SenderSlot::sacn, &sacn);
        // All four universes carry the Art-Net bit and none carries 0x2000, so the sACN sender
        // should stay without frames.
        configure_universes(4, 0x80000000u | artnet_bit);
    }
    void dispatch_at(uint32_t tick, int steps = 1) {
        engine_tick.store(tick);
        dispatch_dmx_output(steps);
    }
    RecordingSender artnet{artnet_bit};
    RecordingSender sacn{0x2000};
};

TEST_F(OutputTest, NothingIsSentUntilTheHoldOffHasPassed) {
    set_output_settings(0, 166);
    // Ticks 0 to 166 make 167 dispatches. The sender is polled on every one, but the first pass
    // needs a tick beyond the hold-off.
    for (uint32_t t = 0; t <= 166; ++t) dispatch_at(t);
    EXPECT_EQ(artnet.pass_count(), 0u);
    EXPECT_EQ(artnet.poll_count(), 167u);
    dispatch_at(167);
    EXPECT_EQ(artnet.pass_count(), 1u);
    EXPECT_EQ(es.settings.output_holdoff, 0u);
    EXPECT_EQ(artnet.taken().size(), 4u);
    EXPECT_TRUE(sacn.taken().empty());   // no universe has its protocol bit
}

struct RateCase {
    uint32_t mode;
    int steps;
    bool even_sends;
};

class RateTest : public OutputTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RateTest, ReducedRateAndCatchingUpSendOnOddTicksOnly) {
    set_output_settings(GetParam().mode, 0);
    dispatch_at(10, GetParam().steps);
    // The count is cumulative: the odd tick adds one pass in every case, the even tick only where
    // even_sends is set.
    EXPECT_EQ(artnet.pass_count(), GetParam().even_sends ? 1u : 0u);
    dispatch_at(11, GetParam().steps);
    EXPECT_EQ(artnet.pass_count(), GetParam().even_sends ? 2u : 1u);
}

// Modes 1 and 2 halve the rate, and so does a dispatch of two steps in mode 0. Mode 0x10 keeps the
// full rate.
INSTANTIATE_TEST_SUITE_P(Modes, RateTest,
                         ::testing::Values(RateCase{0, 1, true}, RateCase{1, 1, false}, RateCase{2, 1, false},
                                           RateCase{0, 2, false}, RateCase{0x10, 1, true}));

TEST_F(OutputTest, AChangedUniverseIsReportedOnceOrWithRepeatOnceMore) {
    set_output_settings(0, 0);
    dispatch_at(1);
    es.engine_channel_buffers.output[512 + 3] = 9;
    // Forgets the answer kept for the last pass, so the next query compares the output with
    // last_sent again. That query also brings the copy up to date, which is why the pass after it
    // reports no change.
    es.pass_state[1] = 0;
    EXPECT_TRUE(universe_output_changed(1));
    EXPECT_TRUE(universe_output_changed(1));   // every sender of the pass gets the same answer
    EXPECT_FALSE(universe_output_changed(2));
    es.pass_state[1] = 0;
    EXPECT_FALSE(universe_output_changed(1));

    set_output_settings(0x100, 0);
    es.engine_channel_buffers.output[512 + 3] = 10;
    es.pass_state[1] = 0;
    EXPECT_TRUE(universe_output_changed(1));
    es.pass_state[1] = 0;
    EXPECT_TRUE(universe_output_changed(1));   // the repeat
    es.pass_state[1] = 0;
    EXPECT_FALSE(universe_output_changed(1));
}

TEST_F(OutputTest, ChangesOnlySendsChangedUniversesAndTheirRefreshTick) {
    set_output_settings(0x10, 0);
    dispatch_at(1);
    artnet.taken();
    es.engine_channel_buffers.output[2 * 512] = 1;   // universe 2 (from 0) changes
    dispatch_at(3);                   // 3 mod 33 = universe 3's refresh tick
    auto sent = artnet.taken();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].universe, 2u);
    EXPECT_EQ(sent[0].data[0], 1);
    EXPECT_EQ(sent[1].universe, 3u);
}

TEST_F(OutputTest, AForcedResendReportsTheUniverseChanged) {
    set_output_settings(0, 0);
    dispatch_at(1);
    force_universe_resend(2);
    EXPECT_TRUE(universe_output_changed(2));
}

struct UsbCase {
    uint32_t flags;
    uint32_t mapping;
    // SenderSlot::count matches none of the seven slots, so that case expects no interface to be
    // fed.
    SenderSlot fed;
};

class UsbFamilyTest : public OutputTest, public ::testing::WithParamInterface<UsbCase> {};

TEST_P(UsbFamilyTest, UniverseOnesWordsPickOneInterfaceFamily) {
    set_output_settings(0, 0);
    RecordingSender usb[7] = {RecordingSender{0}, RecordingSender{0}, RecordingSender{0}, RecordingSender{0},
                              RecordingSender{0}, RecordingSender{0}, RecordingSender{0}};
    for (int i = 0; i < 7; ++i) install_dmx_sender(SenderSlot(int(SenderSlot::ftdi_a) + i), &usb[i]);
    // Replaces the Art-Net bit from SetUp, so universe 0 is on and has only the flags of the case.
    es.universe_flags[0] = 0x80000000u | GetParam().flags;
    es.universe_mapping[0] = GetParam().mapping;
    dispatch_at(1);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(usb[i].pass_count(), SenderSlot(int(SenderSlot::ftdi_a) + i) == GetParam().fed ? 1u : 0u) << i;
    for (int i = 0; i < 7; ++i) install_dmx_sender(SenderSlot(int(SenderSlot::ftdi_a) + i), nullptr);
}

// With 0x20000 in the mapping, flag 0x10000 decides between ftdi_a and ftdi_b. Without it, 0x10000
// in the mapping means usbdmx_manager if 0x4 is set too and dmx4all if not. 0x100000 picks
// dashard, and an empty mapping picks nothing.
INSTANTIATE_TEST_SUITE_P(Families, UsbFamilyTest,
                         ::testing::Values(UsbCase{0x10000, 0x20000 | 0x4, SenderSlot::ftdi_a},
                                           UsbCase{0, 0x20000 | 0x4, SenderSlot::ftdi_b},
                                           UsbCase{0, 0x4 | 0x10000, SenderSlot::usbdmx_manager},
                                           UsbCase{0, 0x10000, SenderSlot::dmx4all},
                                           UsbCase{0, 0x100000, SenderSlot::dashard},
                                           UsbCase{0, 0, SenderSlot::count}));

TEST_F(OutputTest, WithoutALastSentCopyEveryUniverseCountsAsChanged) {
    uint8_t* kept = es.engine_channel_buffers.last_sent;
    es.engine_channel_buffers.last_sent = nullptr;
    EXPECT_TRUE(universe_output_changed(0));
    EXPECT_TRUE(universe_output_changed(0));
    es.engine_channel_buffers.last_sent = kept;
}

// The Polvane's worker reads the engine's published frame itself: its place is never handed the
// frame, in no family and no pass; only its received input is taken, while the output is held back
// and on every sending pass.
TEST_F(OutputTest, ThePolvanePlaceIsNeverSentToAndOnlyItsInputIsTaken) {
    RecordingSender polvane{0};
    install_dmx_sender(SenderSlot::polvane, &polvane);
    set_output_settings(0, 3);
    dispatch_at(1);
    EXPECT_EQ(polvane.pass_count(), 0u);
    EXPECT_EQ(polvane.poll_count(), 1u);
    // Tick 5 is past the hold-off of 3, so these are sending passes. Their three polls and the one
    // during the hold-off make four.
    for (uint32_t mapping : {0u, 0x20000u, 0x100000u}) {
        es.universe_mapping[0] = mapping;
        dispatch_at(5);
    }
    EXPECT_EQ(polvane.pass_count(), 0u);
    EXPECT_EQ(polvane.poll_count(), 4u);
    install_dmx_sender(SenderSlot::polvane, nullptr);
}

TEST_F(OutputTest, TheSyncPeerGetsItsPassOnlyWithAnAddress) {
    set_output_settings(0, 0);
    RecordingSender sync{artnet_bit};
    install_dmx_sender(SenderSlot::artnet_sync, &sync);
    dispatch_at(1);
    EXPECT_EQ(sync.pass_count(), 0u);
    es.sync_peer = 0x7f000003;
    dispatch_at(3);
    EXPECT_EQ(sync.pass_count(), 1u);
    install_dmx_sender(SenderSlot::artnet_sync, nullptr);
}

}  // namespace
}  // namespace engine_test
