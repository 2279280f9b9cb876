/*
 * Runs the real oscdump program as a child process and reads its printed output through a pipe, so
 * tests can compare what a separate receiver decoded. A test picks a free port, points the
 * transmit settings at it, then constructs the dump. The constructor waits until the port is held,
 * since a datagram sent earlier would be lost.
 */
#include "core/remote/tests/osc_dump.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/platform/socket.h"

namespace {

bool port_taken(uint16_t port) {
    int s = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    const bool bound = bind_socket(s, 0, port);
    close_socket(s);
    return !bound;
}

}  // namespace

uint16_t free_udp_port() {
    int s = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    bind_socket(s, make_ipv4(127, 0, 0, 1), 0);
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close_socket(s);
    return ntohs(a.sin_port);
}

void use_loopback_osc_settings(uint16_t tx_port) {
    reset_setup_values();
    console_role = 0;
    set_setup_value(opt_ip_address, make_ipv4(127, 0, 0, 1));
    set_setup_value(opt_subnet_mask, make_ipv4(255, 0, 0, 0));
    set_setup_value(opt_osc_mode, 1);
    uint16_t rx_port = free_udp_port();
    while (rx_port == tx_port) rx_port = free_udp_port();
    set_setup_value(opt_osc_rx_port, rx_port);
    set_setup_value(opt_osc_tx_port, tx_port);
    set_setup_value(opt_osc_tx_ip, make_ipv4(127, 0, 0, 1));
}

OscDump::OscDump(uint16_t port) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string port_text = std::to_string(port);
    pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        // -L keeps oscdump's output line buffered although it goes to a pipe, so line() gets each
        // message as it is printed.
        execlp("oscdump", "oscdump", "-L", port_text.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent held a write end, reading would never reach end of file after the child
    // exits.
    close(fds[1]);
    out = fds[0];
    // Ready once it holds the port.
    for (int i = 0; i < 200 && !port_taken(port); ++i) usleep(5000);
}

OscDump::~OscDump() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    if (out >= 0) close(out);
}

std::string OscDump::line(int wait_ms) {
    // The wait restarts for every character, and a timeout midway returns the part read so far.
    std::string text;
    char c;
    pollfd p{out, POLLIN, 0};
    while (poll(&p, 1, wait_ms) > 0 && read(out, &c, 1) == 1 && c != '\n') text += c;
    const size_t blank = text.find(' ');
    return blank == std::string::npos ? text : text.substr(blank + 1);
}
