#include "core/output/interface_libraries.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each stand-in library writes its calls to a file; the test reads them back as lines.
struct InterfaceLibraries : ::testing::Test {
    std::string log_path = "/tmp/corvane-standin-" + std::to_string(::getpid()) + ".log";
    uint8_t frame[512] = {};
    void SetUp() override {
        ::setenv("CORVANE_STANDIN_LOG", log_path.c_str(), 1);
        ::unsetenv("CORVANE_STANDIN_NO_DEVICE");
        for (int i = 0; i < 512; ++i) frame[i] = uint8_t(i + 1);
    }
    void TearDown() override {
        unload_interface_libraries();
        interface_library_folder.clear();
        std::remove(log_path.c_str());
        ::unsetenv("CORVANE_STANDIN_LOG");
    }
    void use(const char* kind) { interface_library_folder = std::string(CORVANE_STANDIN_DIR) + "/" + kind; }
    std::vector<std::string> calls() {
        std::vector<std::string> lines;
        std::ifstream in(log_path);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        std::remove(log_path.c_str());
        return lines;
    }
};

using Calls = std::vector<std::string>;

TEST_F(InterfaceLibraries, Dmx4allSendsAQuarterPerPassFromTheSecondQuarterOn) {
    use("dmx4all");
    for (int pass = 0; pass < 4; ++pass) EXPECT_EQ(dmx4all_output(frame, 512, true, 0x30 | 2), 1);
    EXPECT_EQ(calls(), (Calls{"SetComPort 3", "SetDmx 129 128 129", "SetDmx 257 128 1", "SetDmx 385 128 129",
                              "SetDmx 1 128 1"}));
    EXPECT_EQ(dmx4all_output(frame, 512, false, 2), 1);
    EXPECT_EQ(calls(), (Calls{"ClearComPort"}));
    EXPECT_EQ(dmx4all_output(frame, 120, true, 0), 1);
    EXPECT_EQ(dmx4all_output(frame, 120, true, 0), 1);
    EXPECT_EQ(calls(), (Calls{"SetComPort 1", "SetDmx 61 60 61", "SetDmx 1 60 1"}))
        << "loaded again after a stop, the part count going on; short packets go in halves";
}

TEST_F(InterfaceLibraries, UsbdmxAlwaysSends513SlotsAndKeepsTheSlotsBeyondTheCount) {
    use("usbdmx");
    frame[511] = 0x55;
    EXPECT_EQ(usbdmx_output(frame, 512, true), 1);
    frame[0] = 9;
    frame[511] = 0;
    EXPECT_EQ(usbdmx_output(frame, 120, true), 1);
    EXPECT_EQ(calls(), (Calls{"usbdmx_open 0",
                              "usbdmx_tx 7 0 513 start 0 1 2 last 85 config 2 100 0.0002 2e-05",
                              "usbdmx_tx 7 0 513 start 0 9 2 last 85 config 2 100 0.0002 2e-05"}));
    EXPECT_EQ(usbdmx_output(frame, 120, false), 1);
}

TEST_F(InterfaceLibraries, UsbdmxMissingOneEntryIsNeverUsed) {
    use("usbdmx_no_led");
    EXPECT_EQ(usbdmx_output(frame, 512, true), 0);
    EXPECT_EQ(usbdmx_output(frame, 512, true), 0) << "loaded and unloaded again on every pass";
    EXPECT_EQ(calls(), Calls{});
}

TEST_F(InterfaceLibraries, InterfaceManagerOpensItsLinkAndHandsTheFrameOver) {
    use("manager");
    EXPECT_EQ(interface_manager_output(frame, true), 1);
    frame[0] = 0xaa;
    EXPECT_EQ(interface_manager_output(frame, true), 1);
    EXPECT_EQ(interface_manager_output(frame, false), 1);
    EXPECT_EQ(calls(), (Calls{"GetAllConnectedInterfaces", "OpenLink 42 no input", "SetInterfaceMode 42 2",
                              "CloseLink 42 output aa 02 00"}));
    use("dmx4all");
    EXPECT_EQ(interface_manager_output(frame, true), 0) << "a library without the link's calls";
}

TEST_F(InterfaceLibraries, DashardOpensSendsAndClosesThroughItsCommandEntry) {
    use("dashard");
    EXPECT_EQ(dashard_output(frame, 512, true), 1);
    EXPECT_EQ(dashard_output(frame, 512, true), 1);
    EXPECT_EQ(dashard_output(frame, 512, false), 0);
    EXPECT_EQ(calls(), (Calls{"DasUsbCommand 9 0 -1", "DasUsbCommand 1 0 -1", "DasUsbCommand 4 512 1",
                              "DasUsbCommand 4 512 1", "DasUsbCommand 2 0 -1", "DasUsbCommand 10 0 -1"}));
    ::setenv("CORVANE_STANDIN_NO_DEVICE", "1", 1);
    EXPECT_EQ(dashard_output(frame, 512, true), 0);
    EXPECT_EQ(calls(), (Calls{"DasUsbCommand 9 0 -1", "DasUsbCommand 1 0 -1", "DasUsbCommand 10 0 -1"}));
}

TEST_F(InterfaceLibraries, AMissingLibrarySendsNothing) {
    use("nowhere");
    EXPECT_EQ(dmx4all_output(frame, 512, true, 0), 0);
    EXPECT_EQ(usbdmx_output(frame, 512, true), 0);
    EXPECT_EQ(interface_manager_output(frame, true), 0);
    EXPECT_EQ(dashard_output(frame, 512, true), 0);
    EXPECT_EQ(interface_library_path("usbdmx"), std::string(CORVANE_STANDIN_DIR) + "/nowhere/libusbdmx.so");
    interface_library_folder.clear();
    EXPECT_EQ(interface_library_path("DMX4ALL"), "libDMX4ALL.so");
}

}  // namespace
