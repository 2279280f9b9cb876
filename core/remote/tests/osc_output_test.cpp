// OSC output against the real peer oscdump on loopback: what it prints for a sent text, and that
// malformed texts and a disabled transmit send nothing.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/output/tests/peer_tools.h"
#include "core/platform/socket.h"
#include "core/remote/osc_output.h"

namespace {

uint16_t free_udp_port() {
    int s = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    bind_socket(s, make_ipv4(127, 0, 0, 1), 0);
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close_socket(s);
    return ntohs(a.sin_port);
}

bool port_taken(uint16_t port) {
    int s = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    const bool bound = bind_socket(s, 0, port);
    close_socket(s);
    return !bound;
}

// oscdump on a port, its standard output read line by line.
class OscDump {
public:
    explicit OscDump(uint16_t port) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            execlp("oscdump", "oscdump", "-L", std::to_string(port).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        out = fds[0];
        for (int i = 0; i < 200 && !port_taken(port); ++i) usleep(5000);
    }
    ~OscDump() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
    // The next printed line without oscdump's time tag, or "" when none comes within the wait.
    std::string line(int wait_ms) {
        std::string text;
        char c;
        pollfd p{out, POLLIN, 0};
        while (poll(&p, 1, wait_ms) > 0 && read(out, &c, 1) == 1 && c != '\n') text += c;
        const size_t blank = text.find(' ');
        return blank == std::string::npos ? text : text.substr(blank + 1);
    }

private:
    pid_t pid = -1;
    int out = -1;
};

class OscOutput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!program_available("oscdump")) GTEST_SKIP() << "oscdump (liblo-tools) not installed";
        reset_setup_values();
        console_role = 0;
        set_setup_value(opt_ip_address, make_ipv4(127, 0, 0, 1));
        set_setup_value(opt_subnet_mask, make_ipv4(255, 0, 0, 0));
        set_setup_value(opt_osc_mode, 1);
        set_setup_value(opt_osc_rx_port, free_udp_port());
        port = free_udp_port();
        set_setup_value(opt_osc_tx_port, port);
        set_setup_value(opt_osc_tx_ip, make_ipv4(127, 0, 0, 1));
    }
    void TearDown() override {
        close_osc_socket();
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(send_osc_text(c.text), 1);
        EXPECT_EQ(dump.line(1000), c.printed);
    }
}

TEST_F(OscOutput, NothingGoesOutForBadTextOrTransmitOff) {
    OscDump dump(port);
    EXPECT_EQ(send_osc_text("/pb/1 50"), 0);
    EXPECT_EQ(send_osc_text("/x,a\tb"), 0);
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
