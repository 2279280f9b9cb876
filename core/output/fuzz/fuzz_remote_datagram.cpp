// Arbitrary datagrams from the obeyed sender (127.0.0.2) on the console's remote port (127.0.0.1),
// framed and without the frame header, into a buffer of any size up to the datagram's: what is
// taken fits the buffer and nothing is written past it. The first byte picks the mode and the
// buffer size.
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/output/output_seams.h"
#include "core/output/remote_transport.h"
#include "core/platform/socket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

const uint16_t port = uint16_t(20000 + ::getpid() % 20000);

int open_peer() {
    reset_setup_values();
    reset_output_seams();
    remote_transport = RemoteTransport{};
    console_role = 0;
    set_setup_value(opt_playback_sync_port, port);
    set_setup_value(opt_ip_address, make_ipv4(127, 0, 0, 1));
    set_setup_value(opt_subnet_mask, make_ipv4(255, 255, 255, 0));
    set_setup_value(opt_playback_sync_ip, make_ipv4(127, 0, 0, 2));
    set_setup_value(opt_ethernet_remote_protocol, remote_mode_receive);
    if (open_remote_udp_port() != 1) std::abort();
    const int peer = create_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (!peer || !bind_socket(peer, make_ipv4(127, 0, 0, 2), 0)) std::abort();
    return peer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int peer = open_peer();
    if (size < 2) return 0;
    const uint32_t mode = remote_mode_receive | ((data[0] & 1) ? remote_mode_no_header : 0);
    set_setup_value(opt_ethernet_remote_protocol, mode);
    const size_t datagram = std::min<size_t>(size - 1, 1400);
    const size_t limit = (size_t(data[0]) << 3) % (datagram + 1);
    if (send_datagram(peer, make_ipv4(127, 0, 0, 1), port, data + 1, datagram) != int(datagram)) return 0;
    uint8_t buffer[1400 + 16];
    std::memset(buffer, 0x5a, sizeof buffer);
    // On the loopback interface the datagram is waiting once it has been sent.
    const int got = receive_remote_datagram(buffer, limit);
    if (got < 0 || size_t(got) > limit) std::abort();
    for (size_t i = limit; i < sizeof buffer; ++i)
        if (buffer[i] != 0x5a) std::abort();
    return 0;
}
