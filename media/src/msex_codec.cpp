/*
 * Reads and writes CITP messages as little-endian bytes, for the media server's MSEX side and for
 * the peer messages of other layers. A receiver first passes the leading bytes to check_header or
 * check_peer_header to learn the message length, then gives the whole message to read_request or
 * read_peer_message. The results hold pointers into that message, so it must outlive them.
 * Builders write a header with a zero length, append the body through a Writer that remembers the
 * first overflow, and fill in the length last. A builder returns 0 when it has no message to send.
 */
#include "media/src/msex_codec.h"
#include "media/src/msex_reader.h"

#include <QString>
#include <algorithm>
#include <cstring>

namespace msex {

namespace {

// Builds the value byte by byte, so p needs no alignment and the host byte order does not matter:
// 34 12 gives 0x1234. The caller must have checked that the bytes exist.
uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Each byte is widened before its shift; a top byte of 0x80 or more shifted by 24 as an int would
// not fit.
uint32_t read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }


// The count at p (two bytes in 1.2 requests, one before) and the numbers after it. Numbers past
// the message are not read: the count is cut to what the message holds.
bool take_numbers(Request& r, const uint8_t* p, const uint8_t* end, int number_size) {
    const size_t count_size = r.version == Version::v1_2 ? 2 : 1;
    // Callers make sure p is not past end, otherwise the difference would turn into a huge size.
    if (size_t(end - p) < count_size) return false;
    const int asked = count_size == 2 ? read16(p) : p[0];
    r.numbers = p + count_size;
    r.number_size = number_size;
    // An asked count of zero means every number. It is taken from the asked count and not from the
    // cut one, so a message whose numbers are missing does not turn into a request for all.
    r.all = asked == 0;
    // With 10 numbers of 4 bytes asked and 22 bytes left, the count becomes 5; a partial number at
    // the end is dropped.
    r.count = int(std::min<size_t>(size_t(asked), size_t(end - r.numbers) / size_t(number_size)));
    return true;
}

// Library (1 byte in 1.0, a 4-byte id after), then the element count and numbers.
bool take_element_list(Request& r, const uint8_t* p, const uint8_t* end) {
    const size_t library_size = r.version == Version::v1_0 ? 1 : 4;
    if (size_t(end - p) < library_size) return false;
    // From 1.1 the whole id is kept as one 32-bit value with its first byte lowest.
    r.library = library_size == 1 ? p[0] : read32(p);
    return take_numbers(r, p + library_size, end, 1);
}

}  // namespace

Version version_of(uint8_t major, uint8_t minor) {
    if (major <= 1 && minor == 0) return Version::v1_0;
    if (major <= 1 && minor == 1) return Version::v1_1;
    return Version::v1_2;
}

uint32_t Request::number(int i) const {
    // For a request for all, the index is itself the number and the message is not touched.
    // Otherwise i must be below count, as it is not checked here.
    if (all) return uint32_t(i);
    return number_size == 4 ? read32(numbers + 4 * i) : numbers[i];
}

// Works on the start of a message that is still arriving: need_more asks for more bytes, and the
// other failures depend on the header alone. The header is written just for ok.
HeaderCheck check_header(const uint8_t* data, size_t size, Header* header) {
    if (size < citp_header_size) return HeaderCheck::need_more;
    if (std::memcmp(data, "CITP", 4) != 0) return HeaderCheck::bad_cookie;
    const uint32_t length = read32(data + 8);
    // The length comes from the sender, so it is held between the MSEX header size and the request
    // limit before a caller waits for that many bytes.
    if (length < msex_header_size) return HeaderCheck::too_short;
    if (length > max_request_length) return HeaderCheck::too_long;
    header->length = length;
    header->content_type = read32(data + 16);
    return HeaderCheck::ok;
}

// The kind is set last in each branch, after the length checks. A message that is unknown or too
// short therefore returns with the default kind, though some other fields may already be filled.
Request read_request(const uint8_t* message, size_t length) {
    Request r;
    if (length < msex_header_size || read32(message + 16) != four_cc("MSEX")) return r;
    r.version = version_of(message[20], message[21]);
    r.msex_type = read32(message + 22);
    const uint8_t* end = message + length;
    const uint8_t* p = message + msex_header_size;
    // These two are recognised but need no answer; their own kind tells them apart from an unknown
    // message.
    if (r.msex_type == four_cc("SInf") || r.msex_type == four_cc("LSta")) {
        r.kind = Request::Kind::ignored;
    } else if (r.msex_type == four_cc("GVSr")) {
        r.kind = Request::Kind::get_video_sources;
    } else if (r.msex_type == four_cc("GELI")) {
        // type (1), [parent id (4) from 1.1], count (1, or 2 from 1.2), numbers (1 each)
        const size_t parent = r.version == Version::v1_0 ? 0 : 4;
        // The size test must come before take_numbers, which relies on its start not being past
        // end. In 1.1 the count stands at offset 5, after one type byte and four parent bytes.
        if (size_t(end - p) < 1 + parent || !take_numbers(r, p + 1 + parent, end, 1)) return r;
        r.library_type = p[0];
        r.kind = Request::Kind::get_library_info;
    } else if (r.msex_type == four_cc("GEIn")) {
        // type (1, ignored), library (1, or a 4-byte id from 1.1), count (1, or 2 from 1.2), numbers
        if (size_t(end - p) < 1 || !take_element_list(r, p + 1, end)) return r;
        r.library_type = p[0];
        r.kind = Request::Kind::get_element_info;
    } else if (r.msex_type == four_cc("GETh") || r.msex_type == four_cc("GELT")) {
        // format (4), width (2), height (2), flags (1), library type (1), then the list
        if (size_t(end - p) < 10) return r;
        r.format = read32(p);
        r.width = read16(p + 4);
        r.height = read16(p + 6);
        r.library_type = p[9];
        // Both share the ten bytes above, but an element request names its library before the
        // numbers, while in a library request the numbers are the libraries.
        if (r.msex_type == four_cc("GETh")) {
            if (!take_element_list(r, p + 10, end)) return r;
            r.kind = Request::Kind::get_element_thumbnail;
        } else {
            // 1.0 and 1.1: count (1) and 1-byte numbers; 1.2: count (2) and 4-byte library ids
            if (!take_numbers(r, p + 10, end, r.version == Version::v1_2 ? 4 : 1)) return r;
            r.kind = Request::Kind::get_library_thumbnail;
        }
    } else if (r.msex_type == four_cc("RqSt")) {
        // source (2), format (4), width (2), height (2), frames per second (1), time-out (1)
        if (size_t(end - p) < 12) return r;
        r.source = read16(p);
        r.format = read32(p + 2);
        r.width = read16(p + 6);
        r.height = read16(p + 8);
        r.frame_rate = p[10];
        r.timeout_s = p[11];
        r.kind = Request::Kind::request_stream;
    } else if (r.msex_type == four_cc("Recd")) {
        // unused (4), command (2), library (1), element (1), text ending with a zero byte
        if (size_t(end - p) < 8) return r;
        r.command = read16(p + 4);
        r.library = p[6];
        r.element = p[7];
        const uint8_t* text = p + 8;
        // The search stops at end, so a text without a closing zero is taken up to the end of the
        // message. With no bytes after the eight fixed ones the text is empty.
        const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(text, 0, size_t(end - text)));
        r.text.assign(reinterpret_cast<const char*>(text), size_t((zero ? zero : end) - text));
        r.kind = Request::Kind::record;
    }
    return r;
}

bool Writer::room(size_t n) {
    // The failure sticks: once a put does not fit, a smaller one after it is refused too, so no
    // message with a gap can pass finish_message. Comparing n with the space left avoids a sum
    // that could overflow.
    if (!ok_ || capacity_ - size_ < n) ok_ = false;
    return ok_;
}

void Writer::put8(uint8_t v) {
    if (room(1)) buffer_[size_++] = v;
}

void Writer::put16(uint16_t v) {
    // Room for both bytes is asked at once, so a 16-bit value is not written by half.
    if (!room(2)) return;
    buffer_[size_++] = uint8_t(v);
    buffer_[size_++] = uint8_t(v >> 8);
}

void Writer::put32(uint32_t v) {
    // The low half goes first. It may be written while the high half no longer fits; the writer
    // has then failed and finish_message rejects the message.
    put16(uint16_t(v));
    put16(uint16_t(v >> 16));
}

void Writer::put_bytes(const void* data, size_t size) {
    if (!room(size)) return;
    std::memcpy(buffer_ + size_, data, size);
    size_ += size;
}

// The name goes out as UTF-16 units with a closing zero unit: "A" becomes 41 00 00 00, and an
// empty name two zero bytes. A character outside the 16-bit range takes two units.
void Writer::put_name(const std::string& utf8) {
    const QString text = QString::fromUtf8(utf8.data(), int(utf8.size()));
    for (QChar unit : text) put16(unit.unicode());
    put16(0);
}

void begin_msex(Writer& w, uint8_t minor, uint32_t msex_type) {
    w.put_bytes("CITP", 4);
    w.put8(1);
    w.put8(0);
    w.put16(0);
    // The fields before it take eight bytes, which puts the length at offset 8, where
    // finish_message and finish_stream_frame write it.
    w.put32(0);   // length, filled by finish_message
    w.put16(1);
    w.put16(0);
    // Type 0 gives a PINF header that ends after these 20 bytes, without version or type; the
    // caller adds its own message code, as build_ploc does.
    if (msex_type == 0) {
        w.put32(four_cc("PINF"));
        return;
    }
    w.put32(four_cc("MSEX"));
    w.put8(1);
    w.put8(minor);
    w.put32(msex_type);
}

// The buffer must be the one the writer was made with, and the header must already be in it. A
// failed writer leaves the length at zero and gives false.
bool finish_message(Writer& w, uint8_t* buffer) {
    if (!w.ok()) return false;
    const uint32_t n = uint32_t(w.size());
    // Lowest byte first: a message of 300 bytes gets 2C 01 00 00.
    for (int i = 0; i < 4; ++i) buffer[8 + i] = uint8_t(n >> (8 * i));
    return true;
}

size_t build_library_info(uint8_t* buffer, size_t capacity, const Request& request, ElementCount count, void* context) {
    Writer w(buffer, capacity);
    // The reply uses the 1.0 layout whatever version the request had, which is why the library
    // number and the counts are one byte each.
    begin_msex(w, 0, four_cc("ELIn"));
    // A request for all has a count of zero, so the reply limit stands in for it and number(i)
    // then yields 0, 1, 2 and so on.
    const int entries = request.all ? max_reply_entries : std::min(request.count, max_reply_entries);
    w.put8(request.library_type);
    w.put8(uint8_t(entries));
    for (int i = 0; i < entries; ++i) {
        const int library = int(request.number(i));
        // The callback's answer is limited to what one byte holds, so 400 elements are reported as
        // 255. Without a callback each library counts as empty.
        const int elements = count ? std::clamp(count(context, library), 0, 255) : 0;
        // Number, range start and range end are the same, as an entry stands for one library.
        w.put8(uint8_t(library));
        w.put8(uint8_t(library));
        w.put8(uint8_t(library));
        // An empty library is still listed, but with an empty name; library 3 with elements is
        // called "Media3".
        w.put_name(elements > 0 ? "Media" + std::to_string(library) : std::string());
        w.put8(uint8_t(elements));
    }
    return finish_message(w, buffer) ? w.size() : 0;
}

size_t build_element_info(uint8_t* buffer, size_t capacity, const Request& request, ElementLookup lookup, void* context) {
    if (!lookup) return 0;
    Writer w(buffer, capacity);
    begin_msex(w, 0, four_cc("MEIn"));
    w.put8(uint8_t(request.library));
    // How many elements exist is known after the lookups, so the place of the count is remembered
    // and a zero holds it.
    const size_t count_at = w.size();
    w.put8(0);
    // 256 covers the numbers 0 to 255 that fit the one-byte element field.
    const int asked = request.all ? 256 : request.count;
    int entries = 0;
    // The limit is on elements found, not asked, so gaps in the numbering do not use it up.
    for (int i = 0; i < asked && entries < max_reply_entries; ++i) {
        const uint32_t element = request.number(i);
        ElementDetails d;
        if (!lookup(context, int(request.library), int(element), &d)) continue;
        ++entries;
        w.put8(uint8_t(element));
        w.put8(uint8_t(element));
        w.put8(uint8_t(element));
        w.put_name(d.name.substr(0, 16));
        for (int k = 0; k < 8; ++k) w.put8(0);   // version timestamp
        w.put16(uint16_t(d.width));
        w.put16(uint16_t(d.height));
        w.put32(uint32_t(d.length));
        w.put8(uint8_t(d.frame_rate));
    }
    // The writer is tested before the count is patched, because after an overflow count_at need
    // not lie inside the buffer. A library with no matching element gives 0, the same as a reply
    // that does not fit.
    if (entries == 0 || !w.ok()) return 0;
    buffer[count_at] = uint8_t(entries);
    return finish_message(w, buffer) ? w.size() : 0;
}

size_t build_element_thumbnail(uint8_t* buffer, size_t capacity, uint32_t library, uint32_t element, uint32_t format,
                               int width, int height, const uint8_t* data, size_t size) {
    // Larger data is refused rather than cut; the size field below has 16 bits.
    if (size > max_thumbnail_data) return 0;
    Writer w(buffer, capacity);
    begin_msex(w, 0, four_cc("EThn"));
    w.put8(1);
    w.put8(uint8_t(library));
    w.put8(uint8_t(element));
    w.put32(format);
    w.put16(uint16_t(width));
    w.put16(uint16_t(height));
    w.put16(uint16_t(size));
    w.put_bytes(data, size);
    return finish_message(w, buffer) ? w.size() : 0;
}

// Differs from build_element_thumbnail in its message code and in having no element byte after the
// library.
size_t build_library_thumbnail(uint8_t* buffer, size_t capacity, uint32_t library, uint32_t format, int width, int height,
                               const uint8_t* data, size_t size) {
    if (size > max_thumbnail_data) return 0;
    Writer w(buffer, capacity);
    begin_msex(w, 0, four_cc("ELTh"));
    w.put8(1);
    w.put8(uint8_t(library));
    w.put32(format);
    w.put16(uint16_t(width));
    w.put16(uint16_t(height));
    w.put16(uint16_t(size));
    w.put_bytes(data, size);
    return finish_message(w, buffer) ? w.size() : 0;
}

// Writes the header in front of frame data that the caller places in the same buffer at
// stream_frame_header_size. The data is not passed in or touched; just its size is needed here.
size_t finish_stream_frame(uint8_t* buffer, size_t capacity, uint16_t source, uint32_t format, int width, int height,
                           size_t size) {
    // The size limit is tested first, so the sum after it is made with a bounded size.
    if (size > max_stream_frame_data || capacity < stream_frame_header_size + size) return 0;
    // The writer ends where the frame data begins, so a header that is too long fails instead of
    // overwriting the data.
    Writer w(buffer, stream_frame_header_size);
    begin_msex(w, 1, four_cc("StFr"));
    w.put16(source);
    w.put32(format);
    w.put16(uint16_t(width));
    w.put16(uint16_t(height));
    w.put16(uint16_t(size));
    if (!w.ok()) return 0;
    // finish_message would store the header size alone, as the writer has not seen the data, so
    // the full length is filled in by hand.
    const uint32_t n = uint32_t(stream_frame_header_size + size);
    for (int i = 0; i < 4; ++i) buffer[8 + i] = uint8_t(n >> (8 * i));
    return n;
}

size_t build_video_sources(uint8_t* buffer, size_t capacity, const VideoSource* sources, size_t count) {
    Writer w(buffer, capacity);
    begin_msex(w, 0, four_cc("VSrc"));
    // A longer list is cut to the reply limit, and the count written is the cut one.
    count = std::min<size_t>(count, max_reply_entries);
    w.put16(uint16_t(count));
    for (size_t i = 0; i < count; ++i) {
        w.put16(uint16_t(sources[i].id));
        w.put_name(sources[i].name);
        w.put8(sources[i].physical_output);
        w.put8(sources[i].layer);
        // The last three fields are the flags, width and height as read_video_sources takes them;
        // all go out as zero.
        w.put16(0);
        w.put16(0);
        w.put16(0);
    }
    return finish_message(w, buffer) ? w.size() : 0;
}

size_t build_player_sources(uint8_t* buffer, size_t capacity) {
    VideoSource sources[9];
    // The output has id 8, right after the layers, whose ids are 0 to 7. Names count from one, so
    // id 0 is "Layer 1" and id 7 is "Layer 8".
    sources[0] = {8, "Output", 255, 255};
    for (int i = 1; i < 9; ++i) sources[i] = {i - 1, "Layer " + std::to_string(i), 0, uint8_t(i - 1)};
    return build_video_sources(buffer, capacity, sources, 9);
}

size_t build_ploc(uint8_t* buffer, size_t capacity, uint16_t port, const std::string& name, const char* state) {
    Writer w(buffer, capacity);
    begin_msex(w, 0, 0);
    w.put32(four_cc("PLoc"));
    w.put16(port);
    // Twelve bytes are the eleven letters and the closing zero that ends the text.
    w.put_bytes("MediaServer", 12);
    w.put_bytes(name.c_str(), name.size() + 1);
    w.put_bytes(state, std::strlen(state) + 1);
    return finish_message(w, buffer) ? w.size() : 0;
}

}  // namespace msex

namespace msex {

namespace {

size_t finish(Writer& w, uint8_t* buffer) { return finish_message(w, buffer) ? w.size() : 0; }

// The closing zero is sent too, so "AB" takes three bytes. The text must not be null.
void put_text(Writer& w, const char* text) { w.put_bytes(text, std::strlen(text) + 1); }

}  // namespace

// Counterpart of check_header for peer messages: it needs the message code as well, so it waits
// for the longer header and uses its own length limit. The header and the code are written just
// for ok.
HeaderCheck check_peer_header(const uint8_t* data, size_t size, Header* header, uint32_t* message_code) {
    if (size < peer_header_size) return HeaderCheck::need_more;
    if (std::memcmp(data, "CITP", 4) != 0) return HeaderCheck::bad_cookie;
    const uint32_t length = read32(data + 8);
    if (length < peer_header_size) return HeaderCheck::too_short;
    if (length > max_peer_message) return HeaderCheck::too_long;
    header->length = length;
    header->content_type = read32(data + 16);
    *message_code = read32(data + 20);
    return HeaderCheck::ok;
}

// The first 16 bytes match those of begin_msex, but layer and code follow directly without version
// bytes, so the body starts at offset 24 and not at 26.
void begin_peer_message(Writer& w, uint32_t layer, uint32_t code) {
    w.put_bytes("CITP", 4);
    w.put8(1);
    w.put8(0);
    w.put16(0);
    w.put32(0);   // size, filled by finish_message
    w.put16(1);
    w.put16(0);
    w.put32(layer);
    w.put32(code);
}

size_t build_peer_name(uint8_t* buffer, size_t capacity, const char* name) {
    Writer w(buffer, capacity);
    begin_peer_message(w, four_cc("PINF"), four_cc("PNam"));
    put_text(w, name);
    return finish(w, buffer);
}

size_t build_universe_name(uint8_t* buffer, size_t capacity, uint8_t universe, const char* name) {
    Writer w(buffer, capacity);
    begin_peer_message(w, four_cc("SDMX"), four_cc("UNam"));
    w.put8(universe);
    put_text(w, name);
    return finish(w, buffer);
}

size_t build_channel_block(uint8_t* buffer, size_t capacity, uint8_t blind, uint8_t universe, const uint8_t* levels) {
    Writer w(buffer, capacity);
    begin_peer_message(w, four_cc("SDMX"), four_cc("ChBk"));
    w.put8(blind);
    w.put8(universe);
    w.put16(0);
    // The block has a fixed size from channel 0 on, so levels must point to 512 readable bytes.
    w.put16(512);
    w.put_bytes(levels, 512);
    return finish(w, buffer);
}

// A list that does not fit is not shortened; the builder returns 0. Three heads need 24 + 4 + 6 =
// 34 bytes.
size_t build_selection(uint8_t* buffer, size_t capacity, bool complete, const uint16_t* heads, uint16_t count) {
    Writer w(buffer, capacity);
    begin_peer_message(w, four_cc("FSEL"), four_cc("Sele"));
    w.put8(complete ? 1 : 0);
    w.put8(0);
    w.put16(count);
    for (uint16_t i = 0; i < count; ++i) w.put16(heads[i]);
    return finish(w, buffer);
}

// Unlike build_selection, the count comes first in the body, with no complete flag or spare byte
// before it.
size_t build_deselection(uint8_t* buffer, size_t capacity, const uint16_t* heads, uint16_t count) {
    Writer w(buffer, capacity);
    begin_peer_message(w, four_cc("FSEL"), four_cc("DeSe"));
    w.put16(count);
    for (uint16_t i = 0; i < count; ++i) w.put16(heads[i]);
    return finish(w, buffer);
}

size_t build_patch(uint8_t* buffer, size_t capacity, uint16_t head, uint8_t universe, uint16_t channel,
                   uint16_t channel_count, const char* make, const char* model) {
    Writer w(buffer, capacity);
    begin_peer_message(w, four_cc("FPTC"), four_cc("Ptch"));
    // These four bytes carry nothing for read_peer_message, which skips them, as it does the zero
    // after the universe.
    w.put32(0);
    w.put16(head);
    w.put8(universe);
    w.put8(0);
    w.put16(channel);
    w.put16(channel_count);
    put_text(w, make);
    put_text(w, model);
    return finish(w, buffer);
}

size_t build_unpatch(uint8_t* buffer, size_t capacity, uint16_t head) {
    Writer w(buffer, capacity);
    begin_peer_message(w, four_cc("FPTC"), four_cc("UPtc"));
    w.put32(0);
    // The body is a list of heads with its count in front; this builder sends a list of one.
    w.put16(1);
    w.put16(head);
    return finish(w, buffer);
}

size_t build_patch_request(uint8_t* buffer, size_t capacity) {
    Writer w(buffer, capacity);
    begin_peer_message(w, four_cc("FPTC"), four_cc("SPtc"));
    w.put32(0);
    // A zero where build_unpatch has its count, with no heads after it.
    w.put16(0);
    return finish(w, buffer);
}

size_t build_frame_request(uint8_t* buffer, size_t capacity) {
    Writer w(buffer, capacity);
    begin_peer_message(w, four_cc("FINF"), four_cc("SFra"));
    w.put16(0);
    return finish(w, buffer);
}

size_t build_enter_show(uint8_t* buffer, size_t capacity, const std::string& path_utf8) {
    Writer w(buffer, capacity);
    begin_peer_message(w, four_cc("CAEX"), caex_enter_show);
    w.put32(0);
    // The path goes out as UTF-16 like the names in MSEX replies, not as the one-byte text of the
    // other peer messages.
    w.put_name(path_utf8);
    return finish(w, buffer);
}

size_t build_caex_request(uint8_t* buffer, size_t capacity, uint32_t code) {
    Writer w(buffer, capacity);
    begin_peer_message(w, four_cc("CAEX"), code);
    w.put32(0);
    return finish(w, buffer);
}

size_t build_live_image_request(uint8_t* buffer, size_t capacity, const uint8_t* camera) {
    Writer w(buffer, capacity);
    begin_peer_message(w, four_cc("CAEX"), caex_live_image_request);
    w.put8(1);
    w.put16(128);
    w.put16(128);
    // The camera block is copied as raw bytes, so it must hold caex_camera_size of them; the
    // camera that read_peer_message finds in a live status has that size.
    w.put_bytes(camera, caex_camera_size);
    return finish(w, buffer);
}

// i must be below count, which take_heads has cut to the heads that the message holds.
uint16_t PeerMessage::item(int i) const { return read16(items + 2 * i); }

// As in read_request, the kind is set at the end of a branch, so a message that is too short keeps
// the default kind. The pointers in the result lead into message.
PeerMessage read_peer_message(const uint8_t* message, size_t length) {
    PeerMessage m;
    if (length < peer_header_size) return m;
    const uint32_t layer = read32(message + 16), code = read32(message + 20);
    MessageReader r(message + peer_header_size, length - peer_header_size);
    using K = PeerMessage::Kind;
    // Must run right after the count is read, because the list starts at the reader's position.
    // With 5 heads asked and 7 bytes left the count becomes 3.
    const auto take_heads = [&](uint16_t asked) {
        m.items = r.at();
        m.count = uint16_t(std::min<size_t>(asked, r.left() / 2));
    };
    if (layer == four_cc("FPTC") && code == four_cc("SPtc")) {
        m.kind = K::patch_request;
    } else if (layer == four_cc("FPTC") && code == four_cc("Ptch")) {
        r.u32();
        m.head = r.u16();
        m.universe = r.u8();
        r.u8();
        m.channel = r.u16();
        m.channel_count = r.u16();
        // The fixed fields must be whole. The texts after them are not tested, so a message
        // without make or model still counts as a patch.
        if (!r.ok()) return m;
        m.make = r.text_to_end();
        m.model = r.text_to_end();
        m.kind = K::patch;
    } else if (layer == four_cc("FSEL") && code == four_cc("Sele")) {
        m.complete = r.u8() != 0;
        r.u8();
        const uint16_t asked = r.u16();
        if (!r.ok()) return m;
        take_heads(asked);
        m.kind = K::select;
    } else if (layer == four_cc("FSEL") && code == four_cc("DeSe")) {
        const uint16_t asked = r.u16();
        if (!r.ok()) return m;
        take_heads(asked);
        m.kind = K::deselect;
    } else if (layer == four_cc("FINF") && code == four_cc("Fram")) {
        // u16 fixture, u8 filter count, u8 gobo count, then the names, each ended by a line feed.
        m.head = r.u16();
        const uint8_t filters = r.u8();
        r.u8();
        // Without a filter there is no name to take, so the message keeps the default kind.
        if (!r.ok() || filters == 0 || r.left() == 0) return m;
        const std::string names = r.text_to_end();
        // Keeps the first name: "Red\nBlue" gives "Red". With no line feed, find returns npos and
        // the whole text is taken.
        m.frame_name = names.substr(0, names.find('\n'));
        m.kind = K::frame_names;
    } else if (layer == four_cc("SDMX") && code == four_cc("ChBk")) {
        m.blind = r.u8() != 0;
        m.universe = r.u8();
        m.channel = r.u16();
        const uint16_t asked = r.u16();
        if (!r.ok()) return m;
        m.data = r.at();
        // A block that announces 512 levels but holds 100 gives 100, so readers of data can rely
        // on count.
        m.count = uint16_t(std::min<size_t>(asked, r.left()));
        m.kind = K::channel_block;
    } else if (layer == four_cc("CAEX") && code == caex_live_status) {
        // Byte 24 is the flag, 25 to 28 are passed over, and the camera starts at 29 and must be
        // there in full.
        if (length < 29 + caex_camera_size) return m;
        m.available = message[24] != 0;
        m.camera = message + 29;
        m.kind = K::live_status;
    } else if (layer == four_cc("CAEX") && code == caex_live_image) {
        if (length < 29) return m;
        m.format = message[24];
        m.data = message + 29;
        // The announced size at offset 25 is cut to the bytes after offset 29: 1000 announced in a
        // message of 129 bytes gives 100.
        m.data_size = std::min<size_t>(read32(message + 25), length - 29);
        m.kind = K::live_image;
    } else if (layer == four_cc("CAEX") && code == caex_fixture_list) {
        // The body is not read here; read_fixture_list takes it from the same message.
        m.kind = K::fixture_list;
    }
    return m;
}

// On false the list keeps the fixtures that were whole before the message broke off, so the result
// must be tested before the list is taken as full.
bool read_fixture_list(const uint8_t* message, size_t length, FixtureList* list) {
    list->fixtures.clear();
    if (length < peer_header_size) return false;
    MessageReader r(message + peer_header_size, length - peer_header_size);
    // A zero in the first byte marks the list as complete; other values do not.
    list->complete = r.u8() == 0;
    const uint16_t count = r.u16();
    for (uint16_t i = 0; i < count && r.ok(); ++i) {
        ListedFixture f;
        r.u32();
        f.make = r.wide_text();
        f.model = r.wide_text();
        f.mode = r.wide_text();
        f.channel_count = r.u16();
        r.u8();
        const uint8_t extras = r.u8();
        for (uint8_t k = 0; k < extras && r.ok(); ++k) {
            r.u8();
            // Each extra is one byte, a 16-bit length and that many bytes, so its content can be
            // passed over without knowing it.
            r.skip(r.u16());
        }
        f.patched = r.u8() != 0;
        f.universe = r.u8();
        f.channel = r.u16();
        // The four fields from here are not kept, but must be read because the texts vary in
        // length and the position and rotation come after them.
        r.wide_text();
        r.u16();
        r.wide_text();
        r.wide_text();
        for (float& v : f.position) v = r.f32();
        for (float& v : f.rotation) v = r.f32();
        // Tested once after the last float, so a fixture cut off in the middle is not added.
        if (r.ok()) list->fixtures.push_back(std::move(f));
    }
    return r.ok();
}

}  // namespace msex
