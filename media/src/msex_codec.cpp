#include "media/src/msex_codec.h"

#include <QString>
#include <algorithm>
#include <cstring>

namespace msex {

namespace {

uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

Version classify(uint8_t major, uint8_t minor) {
    if (major <= 1 && minor == 0) return Version::v1_0;
    if (major <= 1 && minor == 1) return Version::v1_1;
    return Version::v1_2;
}

}  // namespace

HeaderCheck check_header(const uint8_t* data, size_t size, Header* header) {
    if (size < citp_header_size) return HeaderCheck::need_more;
    if (std::memcmp(data, "CITP", 4) != 0) return HeaderCheck::bad_cookie;
    const uint32_t length = read32(data + 8);
    if (length < msex_header_size) return HeaderCheck::too_short;
    if (length > max_request_length) return HeaderCheck::too_long;
    header->length = length;
    header->content_type = read32(data + 16);
    return HeaderCheck::ok;
}

Request read_request(const uint8_t* message, size_t length) {
    Request r;
    if (length < msex_header_size || read32(message + 16) != four_cc("MSEX")) return r;
    r.version = classify(message[20], message[21]);
    r.msex_type = read32(message + 22);
    const uint8_t* end = message + length;
    const uint8_t* p = message + msex_header_size;
    if (r.msex_type == four_cc("SInf") || r.msex_type == four_cc("LSta")) {
        r.kind = Request::Kind::ignored;
    } else if (r.msex_type == four_cc("GVSr")) {
        r.kind = Request::Kind::get_video_sources;
    } else if (r.msex_type == four_cc("GELI")) {
        // type (1), [parent id (4) from 1.1], count (1, or 2 from 1.2), numbers (1 each)
        const size_t fixed = r.version == Version::v1_0 ? 2 : r.version == Version::v1_1 ? 6 : 7;
        if (size_t(end - p) < fixed) return r;
        r.library_type = p[0];
        const int asked = r.version == Version::v1_2 ? read16(p + 5) : p[fixed - 1];
        r.numbers = p + fixed;
        r.all = asked == 0;
        r.count = int(std::min<size_t>(size_t(asked), size_t(end - r.numbers)));
        r.kind = Request::Kind::get_library_info;
    }
    return r;
}

bool Writer::room(size_t n) {
    if (!ok_ || capacity_ - size_ < n) ok_ = false;
    return ok_;
}

void Writer::put8(uint8_t v) {
    if (room(1)) buffer_[size_++] = v;
}

void Writer::put16(uint16_t v) {
    if (!room(2)) return;
    buffer_[size_++] = uint8_t(v);
    buffer_[size_++] = uint8_t(v >> 8);
}

void Writer::put32(uint32_t v) {
    put16(uint16_t(v));
    put16(uint16_t(v >> 16));
}

void Writer::put_bytes(const void* data, size_t size) {
    if (!room(size)) return;
    std::memcpy(buffer_ + size_, data, size);
    size_ += size;
}

void Writer::put_name(const std::string& utf8) {
    const QString text = QString::fromUtf8(utf8.data(), int(utf8.size()));
    for (QChar unit : text) put16(unit.unicode());
    put16(0);
}

void Writer::set16(size_t offset, uint16_t v) {
    if (offset + 2 > size_) return;
    buffer_[offset] = uint8_t(v);
    buffer_[offset + 1] = uint8_t(v >> 8);
}

void begin_msex(Writer& w, uint8_t minor, uint32_t msex_type) {
    w.put_bytes("CITP", 4);
    w.put8(1);
    w.put8(0);
    w.put16(0);
    w.put32(0);   // length, filled by finish_message
    w.put16(1);
    w.put16(0);
    if (msex_type == 0) {
        w.put32(four_cc("PINF"));
        return;
    }
    w.put32(four_cc("MSEX"));
    w.put8(1);
    w.put8(minor);
    w.put32(msex_type);
}

bool finish_message(Writer& w, uint8_t* buffer) {
    if (!w.ok()) return false;
    const uint32_t n = uint32_t(w.size());
    for (int i = 0; i < 4; ++i) buffer[8 + i] = uint8_t(n >> (8 * i));
    return true;
}

size_t build_library_info(uint8_t* buffer, size_t capacity, const Request& request, ElementCount count, void* context) {
    Writer w(buffer, capacity);
    begin_msex(w, 0, four_cc("ELIn"));
    const int entries = request.all ? max_reply_entries : std::min(request.count, max_reply_entries);
    w.put8(request.library_type);
    w.put8(uint8_t(entries));
    for (int i = 0; i < entries; ++i) {
        const int library = request.all ? i : request.numbers[i];
        const int elements = count ? std::clamp(count(context, library), 0, 255) : 0;
        w.put8(uint8_t(library));
        w.put8(uint8_t(library));
        w.put8(uint8_t(library));
        w.put_name(elements > 0 ? "Media" + std::to_string(library) : std::string());
        w.put8(uint8_t(elements));
    }
    return finish_message(w, buffer) ? w.size() : 0;
}

size_t build_player_sources(uint8_t* buffer, size_t capacity) {
    Writer w(buffer, capacity);
    begin_msex(w, 0, four_cc("VSrc"));
    w.put16(9);
    for (int i = 0; i < 9; ++i) {
        const bool output = i == 0;
        const int id = output ? 8 : i - 1;
        w.put16(uint16_t(id));
        w.put_name(output ? std::string("Output") : "Layer " + std::to_string(i));
        w.put8(output ? 255 : 0);
        w.put8(output ? 255 : uint8_t(id));
        w.put16(0);
        w.put16(0);
        w.put16(0);
    }
    return finish_message(w, buffer) ? w.size() : 0;
}

size_t build_ploc(uint8_t* buffer, size_t capacity, uint16_t port, const std::string& name, const char* state) {
    Writer w(buffer, capacity);
    begin_msex(w, 0, 0);
    w.put32(four_cc("PLoc"));
    w.put16(port);
    w.put_bytes("MediaServer", 12);
    w.put_bytes(name.c_str(), name.size() + 1);
    w.put_bytes(state, std::strlen(state) + 1);
    return finish_message(w, buffer) ? w.size() : 0;
}

}  // namespace msex
