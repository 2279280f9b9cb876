#pragma once
// ICMP echo ("ping") with engine-tick time stamps: the request layout, the reply check and the
// blocking ping used by the network windows.
#include <cstddef>
#include <cstdint>

constexpr size_t icmp_echo_size = 64;

// seconds = tick / 33.3333, milliseconds = (tick mod 33) x 1000 / 33.3333, both truncated.
void engine_time_stamp(uint32_t* seconds, uint32_t* milliseconds);
// RFC 1071 Internet checksum.
uint16_t icmp_checksum(const uint8_t* data, size_t length);
// The echo request with the current identifier and sequence counter (which it advances).
void build_icmp_echo(uint8_t (&out)[icmp_echo_size]);
int send_icmp_echo(int raw_socket, uint32_t address, int* send_result = nullptr);
// The reply time in ms (at least 1) of a datagram (IP header first) answering the current
// identifier, else 0.
uint32_t parse_icmp_echo_reply(const uint8_t* datagram, size_t length, uint32_t sender);
// One echo request to the address (or the host text, dotted or a name) and a wait for its reply;
// the reply time in ms, or 0.
uint32_t ping_host(uint32_t address, const char* host, uint32_t seconds);

// The ping state: identifier and sequence counter (tests).
void set_ping_identifier(uint16_t identifier);
uint16_t ping_sequence();
