#pragma once
// The media server's network messages: the CITP header with its MSEX header, the reading of a
// console's requests and the building of the replies. Everything is little-endian; reads never go
// past the received bytes and every reply is written through a bounded writer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// The picture formats a stream request or a thumbnail request names; any other code is refused,
// never answered in a format the console did not ask for.
enum class PictureFormat { unknown, rgb8, rgba, jpeg, png };
constexpr PictureFormat picture_format(uint32_t code) {
    return code == four_cc("RGB8")   ? PictureFormat::rgb8
           : code == four_cc("RGBA") ? PictureFormat::rgba
           : code == four_cc("JPEG") ? PictureFormat::jpeg
           : code == four_cc("PNG ") ? PictureFormat::png
                                     : PictureFormat::unknown;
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
// The version a message's header bytes 20 and 21 (major, minor) give.
Version version_of(uint8_t major, uint8_t minor);

// The largest stream frame picture: what a UDP datagram holds after the 38-byte header.
constexpr size_t max_stream_frame_data = 65497;
// The largest stored thumbnail an "EThn" carries.
constexpr size_t max_thumbnail_data = 65436;

// Record commands of "Recd".
constexpr int record_text = 1;
constexpr int record_snapshot_output = 2;
constexpr int record_assign_snapshot = 3;

// One request read from a whole message; unknown or malformed ones have kind none.
struct Request {
    enum class Kind {
        none,
        ignored,
        get_library_info,
        get_video_sources,
        get_element_info,
        get_element_thumbnail,
        get_library_thumbnail,
        request_stream,
        record
    } kind = Kind::none;
    Version version = Version::v1_0;
    uint32_t msex_type = 0;
    uint8_t library_type = 0;
    uint32_t library = 0;         // the library of an element request (a 4-byte id from 1.1)
    bool all = false;             // count 0: every library or element
    int count = 0;                // numbers actually carried (never more than the message holds)
    const uint8_t* numbers = nullptr;
    int number_size = 1;          // bytes per number: 4 for the library ids of a 1.2 "GELT"
    // Thumbnail and stream requests.
    uint32_t format = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t source = 0;
    uint8_t frame_rate = 0;
    uint8_t timeout_s = 0;
    // "Recd": the command, its element and its text (read up to its zero, never past the message).
    uint16_t command = 0;
    uint8_t element = 0;
    std::string text;

    // The i-th number of the request: the numbers asked, or i itself for all.
    uint32_t number(int i) const;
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
// One entry of a "VSrc" list.
// One video source, as the server lists it and the client reads it.
struct VideoSource {
    int id = 0;
    std::string name;
    uint8_t physical_output = 255;
    uint8_t layer = 255;
    uint16_t flags = 0, width = 0, height = 0;
};
// "VSrc" of a list of sources, at most 255.
size_t build_video_sources(uint8_t* buffer, size_t capacity, const VideoSource* sources, size_t count);
// "VSrc" of the player: "Output" (id 8) first, then "Layer 1" to "Layer 8" (ids 0 to 7).
size_t build_player_sources(uint8_t* buffer, size_t capacity);
// What "MEIn" says of one element.
struct ElementDetails {
    std::string name;   // at most 16 bytes of the element's name, UTF-8
    int width = 0;
    int height = 0;
    int length = 0;     // frames
    int frame_rate = 0;
};
// Fills details and gives true when the element exists.
using ElementLookup = bool (*)(void* context, int library, int element, ElementDetails* details);
// "MEIn" for an element-info request: the existing elements of those asked (of 0 to 255 for all),
// at most 255. 0 when none exists: no reply is sent.
size_t build_element_info(uint8_t* buffer, size_t capacity, const Request& request, ElementLookup lookup, void* context);
// One "EThn": an element's stored thumbnail file, labelled with the requested format code.
size_t build_element_thumbnail(uint8_t* buffer, size_t capacity, uint32_t library, uint32_t element, uint32_t format,
                               int width, int height, const uint8_t* data, size_t size);
// One "ELTh": a library's picture in its format and size.
size_t build_library_thumbnail(uint8_t* buffer, size_t capacity, uint32_t library, uint32_t format, int width, int height,
                               const uint8_t* data, size_t size);
// The header of one "StFr" (MSEX 1.1) before the frame data, which the caller has written at
// offset 38 of buffer; size at most max_stream_frame_data. Gives the message's length.
size_t finish_stream_frame(uint8_t* buffer, size_t capacity, uint16_t source, uint32_t format, int width, int height,
                           size_t size);
constexpr size_t stream_frame_header_size = 38;

// "PINF"/"PLoc": the listening port, "MediaServer", the name and the state.
size_t build_ploc(uint8_t* buffer, size_t capacity, uint16_t port, const std::string& name, const char* state);

// ---- The visualiser link: CITP messages with a four-letter message code after the layer code
// (24-byte header), and the visualiser's CAEX extension, whose codes are numbers.
constexpr size_t peer_header_size = 24;
// The longest message the console takes from the visualiser.
constexpr uint32_t max_peer_message = 99999;
constexpr uint32_t caex_enter_show = 0x00020100;
constexpr uint32_t caex_fixture_list_request = 0x00020200;
constexpr uint32_t caex_fixture_list = 0x00020201;
constexpr uint32_t caex_live_status_request = 0x00000100;
constexpr uint32_t caex_live_status = 0x00000101;
constexpr uint32_t caex_live_image_request = 0x00000200;
constexpr uint32_t caex_live_image = 0x00000201;
constexpr size_t caex_camera_size = 24;

// The header check of a peer message: cookie "CITP" and a size from 24 to 99999. The header's
// content type is the layer code; message_code the code at offset 20.
HeaderCheck check_peer_header(const uint8_t* data, size_t size, Header* header, uint32_t* message_code);
// Writes the 24-byte header (size filled by finish_message).
void begin_peer_message(Writer& w, uint32_t layer, uint32_t code);

// The messages the console sends; each gives its length, 0 when it does not fit.
size_t build_peer_name(uint8_t* buffer, size_t capacity, const char* name);                    // PINF PNam
size_t build_universe_name(uint8_t* buffer, size_t capacity, uint8_t universe, const char* name);  // SDMX UNam
size_t build_channel_block(uint8_t* buffer, size_t capacity, uint8_t blind, uint8_t universe,
                           const uint8_t* levels);                                              // SDMX ChBk, 512
size_t build_selection(uint8_t* buffer, size_t capacity, bool complete, const uint16_t* heads, uint16_t count);
size_t build_deselection(uint8_t* buffer, size_t capacity, const uint16_t* heads, uint16_t count);
size_t build_patch(uint8_t* buffer, size_t capacity, uint16_t head, uint8_t universe, uint16_t channel,
                   uint16_t channel_count, const char* make, const char* model);                // FPTC Ptch
size_t build_unpatch(uint8_t* buffer, size_t capacity, uint16_t head);                          // FPTC UPtc
size_t build_patch_request(uint8_t* buffer, size_t capacity);                                   // FPTC SPtc
size_t build_frame_request(uint8_t* buffer, size_t capacity);                                   // FINF SFra
size_t build_enter_show(uint8_t* buffer, size_t capacity, const std::string& path_utf8);
// The CAEX requests that carry only a u32 0: fixture list and live-view status.
size_t build_caex_request(uint8_t* buffer, size_t capacity, uint32_t code);
size_t build_live_image_request(uint8_t* buffer, size_t capacity, const uint8_t* camera);

// One whole message from the visualiser, read without going past its length. Counts are cut to
// what the message holds.
struct PeerMessage {
    enum class Kind {
        none,
        patch_request,   // FPTC SPtc
        patch,           // FPTC Ptch
        select,          // FSEL Sele
        deselect,        // FSEL DeSe
        frame_names,     // FINF Fram
        channel_block,   // SDMX ChBk
        live_status,     // CAEX 0x101
        live_image,      // CAEX 0x201
        fixture_list     // CAEX 0x20201
    } kind = Kind::none;
    uint16_t head = 0;
    uint8_t universe = 0;
    uint16_t channel = 0;          // patch: within the universe; levels: the first
    uint16_t channel_count = 0;
    std::string make, model;       // patch
    std::string frame_name;        // the first filter name
    bool complete = false;         // select
    bool blind = false;            // levels
    uint16_t count = 0;            // heads or levels carried
    const uint8_t* items = nullptr;
    uint16_t item(int i) const;    // the i-th head number
    bool available = false;        // live status
    const uint8_t* camera = nullptr;
    uint8_t format = 0;            // live image
    const uint8_t* data = nullptr;
    size_t data_size = 0;
};
PeerMessage read_peer_message(const uint8_t* message, size_t length);

// One fixture of the CAEX fixture list, the fields the console uses.
struct ListedFixture {
    std::string make, model, mode;
    uint16_t channel_count = 0;
    bool patched = false;
    uint8_t universe = 0;
    uint16_t channel = 0;
    float position[3] = {};
    float rotation[3] = {};   // radians
};
struct FixtureList {
    bool complete = false;
    std::vector<ListedFixture> fixtures;
};
// The list from a whole CAEX 0x20201 message; false when it ends inside a fixture (the fixtures
// read before it are kept).
bool read_fixture_list(const uint8_t* message, size_t length, FixtureList* list);

}  // namespace msex
