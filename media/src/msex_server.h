#pragma once
// The media server's CITP/MSEX side: a TCP server for consoles (port 4820, or the next free one up
// to 4829, at most 10 connections) answering library and video-source requests, and the PLoc
// announcement about once a second. It runs in passes on one thread; all sockets are non-blocking.
#include "media/src/msex_codec.h"

#include <cstdint>
#include <string>

struct MsexServerSettings {
    // Where PLoc goes; the CITP multicast group unless a test points it at a loopback address.
    uint32_t announce_address = 0;   // 0: 224.0.0.180
    uint16_t announce_port = 4809;
    // The first port tried; the nine after it are the fall-backs.
    uint16_t first_port = 4820;
    // The machine name in the announcement; empty reads the host name.
    std::string host_name;
    // The element count of a player library.
    msex::ElementCount element_count = nullptr;
    void* context = nullptr;
};

constexpr int msex_connection_slots = 10;

// Closes every socket and starts again with the given settings.
void citp_server_reset(const MsexServerSettings& settings);
// One pass: listen when not yet listening, take one waiting connection, serve every connection
// and announce when a second has passed.
void citp_server_pass();
// Opens the listening socket when it is not open: true when listening.
bool citp_server_listen();
// The bound port, 0 when not listening.
uint16_t citp_server_port();
// Takes at most one waiting connection; peers from 127.0.0.1 are refused.
bool msex_accept_connection();
void msex_close_connection(int slot);
// Reads what the connection has and answers every whole request (at most 255 a pass).
void msex_service_connection(int slot);
int msex_open_connections();
// Sends the PLoc announcement to the configured destination: true when sent.
bool citp_send_ploc();
