#pragma once
// The console's side of the media server's messages: the requests a console sends (library and
// element lists, thumbnails, video sources, streams, record commands) and the reading of the
// replies. The CITP and MSEX headers and the bounded writer are those of msex_codec.h. Every reader
// checks each field against the received bytes and gives false for a message it cannot read whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/src/msex_codec.h"

namespace msex {

// Requests; each returns the message size, 0 when it does not fit the buffer.
size_t build_get_library_list(uint8_t* buffer, size_t capacity);
size_t build_get_element_info(uint8_t* buffer, size_t capacity, uint8_t library);
// A 64 x 46 JPEG thumbnail of one element.
size_t build_get_thumbnail(uint8_t* buffer, size_t capacity, uint8_t library, uint8_t element);
size_t build_get_video_sources(uint8_t* buffer, size_t capacity);
// minor 1 asks in the 1.1 layout; jpeg asks for JPEG frames, else RGB8; 88 x 64.
size_t build_request_stream(uint8_t* buffer, size_t capacity, uint8_t minor, uint16_t source, bool jpeg,
                            uint8_t rate, uint8_t timeout_seconds);
// The console's record command to its own media server; text may be null.
size_t build_record(uint8_t* buffer, size_t capacity, uint32_t value, uint16_t command, uint8_t bank, uint8_t item,
                    const char* text);

// What the MSEX header of a whole message says; false when it is no MSEX message.
struct ReplyHeader {
    Version version = Version::v1_0;
    uint32_t code = 0;
};
bool read_reply_header(const uint8_t* message, size_t length, ReplyHeader* header);

struct LibraryEntry {
    uint8_t number = 0;
    uint8_t range_start = 0;
    uint8_t element_count = 0;
};
// "ELIn": the libraries in message order.
bool read_library_list(const uint8_t* message, size_t length, std::vector<LibraryEntry>* out);

struct ElementEntry {
    uint8_t number = 0;
    uint8_t range_start = 0;
    std::string name;   // UTF-8, at most 100 bytes, cut at a whole character
    uint16_t width = 0, height = 0;
    uint32_t length = 0;
    uint8_t rate = 0;
};
struct ElementList {
    uint8_t library = 0;
    std::vector<ElementEntry> elements;
};
// "MEIn".
bool read_element_info(const uint8_t* message, size_t length, ElementList* out);

struct Thumbnail {
    uint8_t library = 0, element = 0;
    uint32_t format = 0;
    uint16_t width = 0, height = 0;
    const uint8_t* data = nullptr;   // inside the message
    size_t size = 0;
};
// "EThn".
bool read_thumbnail(const uint8_t* message, size_t length, Thumbnail* out);

// "VSrc".
bool read_video_sources(const uint8_t* message, size_t length, std::vector<VideoSource>* out);

struct StreamFrame {
    uint16_t source = 0;
    uint32_t format = 0;
    uint16_t width = 0, height = 0;
    const uint8_t* data = nullptr;   // inside the message
    size_t size = 0;
};
// "StFr".
bool read_stream_frame(const uint8_t* message, size_t length, StreamFrame* out);

// "PINF"/"PLoc": the announced listening port and type (as sent).
struct PeerLocation {
    uint16_t port = 0;
    std::string type;
    std::string name;
};
bool read_ploc(const uint8_t* message, size_t length, PeerLocation* out);

}  // namespace msex
