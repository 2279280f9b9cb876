#include "core/output/polvane.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "core/engine/engine_output.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_tick.h"
#include "core/input/console_log.h"
#include "core/output/output_seams.h"
#include "core/output/universe_settings.h"
#include "core/output/usb_interface_senders.h"
#include "core/platform/hid_device.h"
#include "core/services/data_paths.h"
#include "core/output/tests/fake_polvane.h"

namespace {

using namespace fake_polvane;

// The worker on the fake bus, with the console log open in a folder of its own.
struct PolvaneWorker : ::testing::Test {
    FakePolvane device;
    QTemporaryDir folder;
    void SetUp() override {
        polvane_timing = PolvaneTiming{1, 5, 1};
        platform::set_hid_backend(&device);
        set_data_folder(folder.path());
        set_log_options(true, true);
        ASSERT_TRUE(open_console_log(std::time_t(1797500000), nullptr));
    }
    void TearDown() override {
        stop_usb_dmx_interface();
        platform::set_hid_backend(nullptr);
        close_console_log();
        set_data_folder(QString());
    }
    bool logged(const std::string& text) {
        flush_console_log();
        std::ifstream in((folder.path() + "/" + log_file_name()).toStdString());
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return log.find(text) != std::string::npos;
    }
    // Waits for the worker to put the interface in the mode.
    bool mode_reaches(uint8_t mode) {
        std::unique_lock<std::mutex> guard(device.lock);
        return device.changed.wait_for(guard, std::chrono::seconds(2), [&] { return device.mode == mode; });
    }
};

}  // namespace

TEST_F(PolvaneWorker, EachClockReportAsksForTheFirstUniversesFrameAfterTheCalibration) {
    // The worker reads the first universe from the frame the engine published after its step.
    uint8_t levels[512];
    for (int i = 0; i < 512; ++i) levels[i] = uint8_t(i * 7);
    engine::engine_init();
    std::memcpy(engine::es.engine_channel_buffers.output, levels, sizeof levels);
    engine::run_engine_step();
    uint8_t published[512] = {};
    ASSERT_EQ(engine::read_published_frame(engine::PublishedFrame::output, 1, published, 512), 512u);
    ASSERT_EQ(std::memcmp(published, levels, sizeof levels), 0);
    start_usb_dmx_interface_thread(polvane_mode_output);
    ASSERT_TRUE(mode_reaches(1));
    for (size_t i = 0; i < 8; ++i) ASSERT_TRUE(device.clock_after(i * polvane_reports_per_frame)) << i;
    ASSERT_TRUE(device.clock_after(8 * polvane_reports_per_frame));
    stop_usb_dmx_interface();
    std::vector<Bytes> out = device.output_reports();
    ASSERT_GE(out.size(), 8 * polvane_reports_per_frame);
    out.resize(8 * polvane_reports_per_frame);
    // Seven calibration frames of zeros, then the levels: 8 reports of 57 slots and one of 56.
    for (size_t r = 0; r < out.size(); ++r) {
        const Decoded d = decode_output_report(out[r], keys);
        const size_t index = r % polvane_reports_per_frame;
        EXPECT_EQ(d.offset, index * 57) << r;
        EXPECT_EQ(out[r][58], keys.c);
        for (size_t i = 0; i < 57; ++i) {
            const size_t slot = index * 57 + i;
            const uint8_t expected = r < 7 * polvane_reports_per_frame || slot >= 512 ? 0 : levels[slot];
            ASSERT_EQ(d.data[i], expected) << "report " << r << " slot " << slot;
        }
    }
    EXPECT_TRUE(logged("Found Polvane Dongle"));
    EXPECT_TRUE(logged("Polvane Enabled DMX output"));
    EXPECT_TRUE(logged("Polvane calibration finished: Using 9 reports per packet"));
    EXPECT_EQ(device.mode, 0) << "a stopped interface is set off";
}

TEST_F(PolvaneWorker, InputStaysInsideTheUniverseAndRdmRepliesInsideTheirBuffer) {
    start_usb_dmx_interface_thread(polvane_mode_input);
    ASSERT_TRUE(mode_reaches(2));
    device.queue(clock_report());
    Bytes tail(57, 0xEE);
    device.queue(encode_data_report(456, tail, keys));   // slots 457-512 and one byte beyond
    ASSERT_TRUE(device.drained());
    uint8_t input[512] = {};
    ASSERT_TRUE(polvane_take_input_frame(input));
    EXPECT_EQ(input[455], 0);
    EXPECT_EQ(input[456], 0xEE);
    EXPECT_EQ(input[511], 0xEE);

    // An RDM reply of the largest length whose second report names offset 256.
    start_usb_dmx_interface_thread(polvane_mode_output);
    ASSERT_TRUE(mode_reaches(1));
    device.queue(clock_report(1, 255));   // 255 + 2 bytes follow
    device.queue(encode_data_report(0, Bytes(57, 0xA0), keys));
    device.queue(encode_data_report(256, Bytes(57, 0xB1), keys));
    device.queue(clock_report(2, 0));     // and one "no response"
    ASSERT_TRUE(device.drained());
    stop_usb_dmx_interface();
    std::vector<uint8_t> reply;
    ASSERT_TRUE(polvane_take_rdm_response(reply));
    ASSERT_EQ(reply.size(), 257u);
    EXPECT_EQ(reply[0], 0xA0);
    EXPECT_EQ(reply[56], 0xA0);
    EXPECT_EQ(reply[57], 0);
    EXPECT_EQ(reply[256], 0xB1);
    ASSERT_TRUE(polvane_take_rdm_response(reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(polvane_take_rdm_response(reply));
}

// Only firmware 2 with an application of version 8 to 127 carries RDM: on any other interface the
// RDM port refuses even a probe.
TEST_F(PolvaneWorker, RdmNeedsFirmwareTwoWithApplicationEightOrLater) {
    const struct {
        uint8_t firmware, application;
        bool capable;
    } cases[] = {{2, 8, true}, {2, 127, true}, {2, 7, false}, {2, 128, false}, {1, 8, false}, {3, 8, false}};
    for (const auto& c : cases) {
        device.firmware = c.firmware;
        device.application = c.application;
        device.mode = 0;
        start_usb_dmx_interface_thread(polvane_mode_output);
        ASSERT_TRUE(mode_reaches(1));
        device.queue(clock_report());
        ASSERT_TRUE(device.drained());
        EXPECT_EQ(polvane_queue_rdm_request(0, nullptr, 0, false), c.capable)
            << int(c.firmware) << "." << int(c.application);
        stop_usb_dmx_interface();
    }
}

// The engine's output pass, through the sender at the Polvane's place: it takes the interface's
// DMX input into the first universe's input frame, the first slot's level into its input monitor;
// it hands the interface no frame: the worker sends what the engine last published.
TEST_F(PolvaneWorker, TheEnginesPassTakesTheInputAndTheWorkerSendsThePublishedFrame) {
    engine::DmxSender* pass = usb_interface_sender(engine::SenderSlot::polvane);
    ASSERT_NE(pass, nullptr);
    std::vector<uint8_t> output(2 * 512), input(2 * 512);
    for (int i = 0; i < 512; ++i) output[size_t(i)] = uint8_t(i * 3 + 1);
    std::fill(output.begin() + 512, output.end(), 0x55);   // the second universe is not the interface's
    engine::DmxFrame f{};
    f.output = output.data();
    f.input = input.data();
    f.universe_count = 2;
    pass->poll_input(input.data());   // no worker yet: nothing to take
    EXPECT_EQ(input[0], 0);

    start_usb_dmx_interface_thread(polvane_mode_input);
    ASSERT_TRUE(mode_reaches(2));
    device.queue(clock_report());
    device.queue(encode_data_report(0, Bytes(57, 0x42), keys));
    ASSERT_TRUE(device.drained());
    universe_input_monitor[0] = {};
    output_engine.engine_tick = 5000;
    pass->poll_input(input.data());   // as while the engine holds its output back
    EXPECT_EQ(input[0], 0x42);
    EXPECT_EQ(input[56], 0x42);
    EXPECT_EQ(input[57], 0);
    EXPECT_EQ(input[512], 0) << "only the first universe";
    EXPECT_EQ(universe_input_monitor[0].last_receive_tick, 5000u);
    EXPECT_EQ(universe_input_monitor[0].monitored_value, 0x42u);

    // The published frame holds other levels than the pass's frame: those go out.
    engine::engine_init();
    for (int i = 0; i < 512; ++i) engine::es.engine_channel_buffers.output[i] = uint8_t(255 - i);
    engine::run_engine_step();
    start_usb_dmx_interface_thread(polvane_mode_disabled);
    start_usb_dmx_interface_thread(polvane_mode_output);
    ASSERT_TRUE(mode_reaches(1));
    pass->send(f);
    for (size_t i = 0; i < 8; ++i) ASSERT_TRUE(device.clock_after(i * polvane_reports_per_frame)) << i;
    ASSERT_TRUE(device.clock_after(8 * polvane_reports_per_frame));
    stop_usb_dmx_interface();
    const std::vector<Bytes> out = device.output_reports();
    ASSERT_GE(out.size(), 8 * polvane_reports_per_frame);
    // The frame after the seven calibration frames carries the published first universe.
    for (size_t r = 7 * polvane_reports_per_frame; r < 8 * polvane_reports_per_frame; ++r) {
        const Decoded d = decode_output_report(out[r], keys);
        for (size_t i = 0; i < 57 && d.offset + i < 512; ++i)
            ASSERT_EQ(d.data[i], uint8_t(255 - (d.offset + i))) << "slot " << d.offset + i;
    }
}
