#pragma once
// The media server's network messages: the CITP header with its MSEX header, the reading of a
// console's requests and the building of the replies. Everything is little-endian; reads never go
// past the received bytes and every reply is written through a bounded writer.
#include <cstddef>
#include <cstdint>
#include <string>

namespace msex {

constexpr size_t citp_header_size = 20;
constexpr size_t msex_header_size = 26;   // CITP header, MSEX version (2) and content type (4)
// The longest request the server takes; a longer length field closes the connection.
constexpr uint32_t max_request_length = 35223;
constexpr size_t message_capacity = 65536;
// Replies list at most this many entries: the 1.0 layouts count them in one byte.
constexpr int max_reply_entries = 255;

constexpr uint32_t four_cc(const char (&code)[5]) {
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

// What the first 20 bytes say. A header is usable only when the cookie is right and the length at
// least covers the MSEX header; anything else closes the connection.
enum class HeaderCheck { need_more, bad_cookie, too_short, too_long, ok };
struct Header {
    uint32_t length = 0;
    uint32_t content_type = 0;
};
HeaderCheck check_header(const uint8_t* data, size_t size, Header* header);

enum class Version { v1_0, v1_1, v1_2 };

// One request read from a whole message; unknown or malformed ones have kind none.
struct Request {
    enum class Kind { none, ignored, get_library_info, get_video_sources } kind = Kind::none;
    Version version = Version::v1_0;
    uint32_t msex_type = 0;
    uint8_t library_type = 0;
    bool all = false;             // count 0: every library
    int count = 0;                // numbers actually carried (never more than the message holds)
    const uint8_t* numbers = nullptr;
};
// Reads one whole message of the given length (already checked by check_header).
Request read_request(const uint8_t* message, size_t length);

// A cursor over one fixed buffer: a put that does not fit is refused and marks the writer failed,
// so a reply is either whole or not sent.
class Writer {
public:
    Writer(uint8_t* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}
    void put8(uint8_t v);
    void put16(uint16_t v);
    void put32(uint32_t v);
    void put_bytes(const void* data, size_t size);
    // The name as UTF-16 code units (from UTF-8), ending with a 0 unit.
    void put_name(const std::string& utf8);
    void set16(size_t offset, uint16_t v);
    size_t size() const { return size_; }
    bool ok() const { return ok_; }

private:
    bool room(size_t n);
    uint8_t* buffer_;
    size_t capacity_;
    size_t size_ = 0;
    bool ok_ = true;
};

// Writes the CITP header (and the MSEX header when msex_type is given) at the writer's start.
void begin_msex(Writer& w, uint8_t minor, uint32_t msex_type);
// Fills the length field from the writer's size; false when the message is not whole.
bool finish_message(Writer& w, uint8_t* buffer);

// The element count of a library (0 when it has none).
using ElementCount = int (*)(void* context, int library);
// "ELIn" for a library-info request: all libraries 0 to 254, or the numbers asked, at most 255.
size_t build_library_info(uint8_t* buffer, size_t capacity, const Request& request, ElementCount count, void* context);
// "VSrc" of the player: "Output" (id 8) first, then "Layer 1" to "Layer 8" (ids 0 to 7).
size_t build_player_sources(uint8_t* buffer, size_t capacity);
// "PINF"/"PLoc": the listening port, "MediaServer", the name and the state.
size_t build_ploc(uint8_t* buffer, size_t capacity, uint16_t port, const std::string& name, const char* state);

}  // namespace msex
