// OSC output against the real peer oscdump on loopback: what it prints for a sent text, and that
// malformed texts and a disabled transmit send nothing.
#include <gtest/gtest.h>

#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/output/tests/peer_tools.h"
#include "core/platform/socket.h"
#include "core/remote/osc_output.h"
#include "core/remote/tests/osc_dump.h"

namespace {

class OscOutput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!program_available("oscdump")) GTEST_SKIP() << "oscdump (liblo-tools) not installed";
        port = free_udp_port();
        use_loopback_osc_settings(port);
    }
    void TearDown() override {
        osc_socket().close();
        console_role = 0;
    }
    uint16_t port = 0;
};

TEST_F(OscOutput, OscDumpPrintsTheAddressAndArguments) {
    OscDump dump(port);
    struct Case {
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {"/pb/1,0.5", "/pb/1 f 0.500000"},
        {"/pb/1/go", "/pb/1/go "},
        {"/label ,hello world,-7,x\\,y", "/label sis \"hello world\" -7 \"x,y\""},
        {"/pb/1 5", "/pb/1 "},           // the character after the blank is taken as the separator
        {"/x,7,a\tb,9", "/x i 7"},       // a failing token ends the arguments
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(send_osc_text(c.text), 1);
        EXPECT_EQ(dump.line(1000), c.printed);
    }
}

TEST_F(OscOutput, NothingGoesOutForBadTextOrTransmitOff) {
    OscDump dump(port);
    EXPECT_EQ(send_osc_text("pb/1,50"), 0);
    EXPECT_EQ(send_osc_text(" "), 0);
    set_setup_value(opt_osc_mode, 2);
    EXPECT_EQ(send_osc_text("/pb/2,1"), 0);
    set_setup_value(opt_osc_mode, 3);
    console_role = 1;
    EXPECT_EQ(send_osc_text("/pb/3,1"), 0);
    console_role = 0;
    // The first thing oscdump prints is the message sent once everything allows it.
    EXPECT_EQ(send_osc_text("/pb/4,1"), 1);
    EXPECT_EQ(dump.line(1000), "/pb/4 i 1");
}

}  // namespace
