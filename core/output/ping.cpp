#include "core/output/ping.h"

#include "core/input/console_log.h"
#include "core/output/output_seams.h"
#include "core/platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/icmp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

uint16_t ping_identifier = 0;
uint16_t sequence_counter = 0;

void put_be16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

void log_ping_failure(const char* step, int result, int error) {
    log_printf("Ping failed: %s. %i error:%i %s", step, result, error, error == EACCES || error == EPERM ? "permission denied" : "");
}

uint32_t resolve(uint32_t address, const char* host) {
    if (address != 0) return address;
    if (!host) return 0;
    in_addr a{};
    if (inet_pton(AF_INET, host, &a) == 1) return a.s_addr;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return 0;
    uint32_t result = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return result;
}

}  // namespace

void engine_time_stamp(uint32_t* seconds, uint32_t* milliseconds) {
    const uint32_t t = output_engine.engine_tick;
    *seconds = uint32_t(t / 33.3333);
    *milliseconds = uint32_t((t % 33) * 1000 / 33.3333);
}

uint16_t icmp_checksum(const uint8_t* data, size_t length) {
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2) sum += uint32_t(data[i] << 8 | data[i + 1]);
    if (i < length) sum += uint32_t(data[i] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

void build_icmp_echo(uint8_t (&out)[icmp_echo_size]) {
    std::memset(out, 0, sizeof out);
    out[0] = 8;
    put_be16(out + 4, ping_identifier);
    put_be16(out + 6, sequence_counter++);
    uint32_t seconds, milliseconds;
    engine_time_stamp(&seconds, &milliseconds);
    std::memcpy(out + 8, &seconds, 4);
    std::memcpy(out + 12, &milliseconds, 4);
    for (size_t p = 16; p < sizeof out; ++p) out[p] = uint8_t(p - 8);
    put_be16(out + 2, icmp_checksum(out, sizeof out));
}

int send_icmp_echo(int raw_socket, uint32_t address, int* send_result) {
    uint8_t packet[icmp_echo_size];
    build_icmp_echo(packet);
    int sent = send_datagram(raw_socket, address, 0, packet, sizeof packet);
    if (send_result) *send_result = sent;
    if (sent != int(sizeof packet)) return 0;
    ++sequence_counter;
    return 1;
}

uint32_t parse_icmp_echo_reply(const uint8_t* datagram, size_t length, uint32_t) {
    if (!datagram || length == 0) return 0;
    const size_t header = size_t(datagram[0] & 0x0F) * 4;
    // The time stamps sit 8 to 16 bytes into the ICMP part: it must reach that far.
    if (header + 16 > length) return 0;
    const uint8_t* icmp = datagram + header;
    if (icmp[0] != 0 || be16(icmp + 4) != ping_identifier) return 0;
    uint32_t sent_seconds, sent_ms, now_seconds, now_ms;
    std::memcpy(&sent_seconds, icmp + 8, 4);
    std::memcpy(&sent_ms, icmp + 12, 4);
    engine_time_stamp(&now_seconds, &now_ms);
    const int64_t elapsed = (int64_t(now_seconds) - sent_seconds) * 1000 + (int64_t(now_ms) - sent_ms);
    return elapsed <= 0 ? 1 : uint32_t(elapsed);
}

uint32_t ping_host(uint32_t address, const char* host, uint32_t seconds) {
    const uint32_t target = resolve(address, host);
    if (target == 0 || target == 0xFFFFFFFF) return 0;
    ping_identifier = uint16_t(address & 0xFFFF);   // the low half of the word as given
    int s = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (s <= 0) {
        log_ping_failure("Create socket", s, errno);
        if (s == 0) ::close(s);
        return 0;
    }
    // Raw ICMP sockets also see the outgoing request on loopback: take echo replies only.
    icmp_filter filter{~(1u << ICMP_ECHOREPLY)};
    setsockopt(s, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    set_socket_nonblocking(s);
    int sent = 0;
    if (!send_icmp_echo(s, target, &sent)) {
        log_ping_failure("Send", sent, errno);
        close_socket(s);
        return 0;
    }
    uint32_t result = 0;
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, int(seconds * 1000)) == 1) {
        uint8_t buffer[1000];
        uint32_t sender = 0;
        int n = receive_datagram(s, buffer, sizeof buffer, &sender, nullptr);
        if (n > 0) result = parse_icmp_echo_reply(buffer, size_t(n), sender);
    }
    close_socket(s);
    return result;
}

void set_ping_identifier(uint16_t identifier) { ping_identifier = identifier; }
uint16_t ping_sequence() { return sequence_counter; }
