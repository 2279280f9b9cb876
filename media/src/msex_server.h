#pragma once
// The media server's CITP/MSEX side: a TCP server for consoles (port 4820, or the next free one up
// to 4829, at most 10 connections) answering library and video-source requests, and the PLoc
// announcement about once a second. It runs in passes on one thread; all sockets are non-blocking.
// An element thumbnail asked for before the library has made it is sent on the connection once
// its file exists.
#include "media/src/msex_codec.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the server answers from: the player's library, thumbnails, pictures and record commands.
class MsexMedia {
public:
    virtual ~MsexMedia() = default;
    virtual int elementCount(int library) = 0;
    virtual bool elementInfo(int library, int element, msex::ElementDetails* details) = 0;
    // Copies the element's stored thumbnail file into data: its byte count and picture size (width
    // and height come in as the size asked for). False when it has none or it does not fit capacity.
    virtual bool elementThumbnail(int library, int element, uint8_t* data, size_t capacity, size_t* size, int* width,
                                  int* height) = 0;
    // The current picture of a video source (0 to 7 the layers, 8 the output) as a stream frame:
    // JPEG for "JPEG", R, G, B, A bytes for "RGBA", R, G, B bytes for any other code, at the size
    // the answering side holds it (the player's picture; width and height are those asked for,
    // which the player does not apply). none when the source has no picture now, refused when it
    // cannot be given as asked (it does not fit capacity, or the format is not one made here).
    enum class Picture { ready, none, refused };
    virtual Picture streamImage(int source, uint32_t format, int width, int height, uint8_t* data, size_t capacity,
                                size_t* size, int* out_width, int* out_height) = 0;
    virtual void recordCommand(int library, int element, int command, const char* text) = 0;
    // A library's picture into data (at least 1200 bytes): its format, size and byte count; 0 when
    // it has none, as a media side without library pictures answers.
    virtual int libraryThumbnail(int, uint32_t*, int*, int*, uint8_t*, size_t*) { return 0; }
};

struct MsexServerSettings {
    // Where PLoc goes; the CITP multicast group unless a test points it at a loopback address.
    uint32_t announce_address = 0;   // 0: 224.0.0.180
    uint16_t announce_port = 4809;
    // The first port tried; the nine after it are the fall-backs.
    uint16_t first_port = 4820;
    // The machine name in the announcement; empty reads the host name.
    std::string host_name;
    // Where the answers come from; null answers every library as empty.
    MsexMedia* media = nullptr;
    // Record commands from the network change the library, so they are off unless the operator
    // allows them, and then taken only from trusted peers (peer_is_trusted).
    bool allow_record = false;
    // The screen-capture mode's feeds as video sources: set, the server lists them, announces
    // "Streaming" and streams the feeds' pictures as they are captured instead of the player's.
    std::function<std::vector<msex::VideoSource>()> capture_sources;
};

constexpr int msex_connection_slots = 10;

// Closes every socket and starts again with the given settings.
void citp_server_reset(const MsexServerSettings& settings);
// The server's interface address (network byte order; 0 lets the system pick): the peers connect
// to it, announcements and stream frames are sent from it, and on it to the multicast group.
// Kept across resets.
void citp_set_interface(uint32_t address);
// One pass: listen when not yet listening, serve every connection, take the waiting connections,
// announce when a second has passed and send a frame of every live stream.
void citp_server_pass();
// Opens the listening socket when it is not open: true when listening.
bool citp_server_listen();
// The bound port, 0 when not listening.
uint16_t citp_server_port();
// Takes at most one waiting connection; peers from 127.0.0.1 are refused, and so is a host past
// its share of the slots. A full server gives a new peer the slot of one that has sent no whole
// message for 10 s; a trusted console, or a host that has announced itself or asked before, the
// slot of a peer never heard, at once.
bool msex_accept_connection();
// Takes or refuses every waiting connection (at most 64): how many were taken.
int msex_accept_waiting_connections();
void msex_close_connection(int slot);
// Reads what the connection has and answers every whole request (at most 255 a pass).
void msex_service_connection(int slot);
int msex_open_connections();
// Sends the PLoc announcement to destination, 0 for the configured one (the CITP group): true
// when sent.
bool citp_send_ploc(uint32_t destination);
// A stream request: remembers the format and size, keeps the stream alive timeout_s seconds from
// now (never shortening it) and sends one frame at once. Sources above 8 are ignored. A stream
// whose picture is refused ends at once, said in the log once, not at every frame.
void msex_request_stream(uint16_t source, uint32_t format, int width, int height, int timeout_s);
// Sends one "StFr" of the source to the configured destination: true when sent. At most one frame
// per source in each 30 ms tick.
bool msex_send_stream_frame(int source, uint32_t format, int width, int height);
// Whether the source's stream is alive (tests).
bool msex_stream_alive(int source);
// The format a console asked of the source while its stream is alive, else 0.
uint32_t msex_live_stream_format(int source);
// Sends a captured picture already encoded for the source's stream (at most one per 30 ms tick).
bool msex_send_frame_data(int source, uint32_t format, int width, int height, const uint8_t* data, size_t size);
