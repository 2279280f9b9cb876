/*
 * Builds console requests in a caller's buffer and turns the replies into plain structs. Each
 * builder starts a Writer with begin_msex, appends the fields in wire order and ends in finish,
 * which fills in the length. Each reply reader except read_ploc goes through body, which checks
 * the header and code and hands over a MessageReader placed after the MSEX header; the version in
 * that header then picks the field widths. Fields the console does not use are still read, because
 * the position of the next field depends on them. No state is kept between calls.
 */
#include "media/src/msex_client_codec.h"
#include "core/platform/utf8_cut.h"
#include "media/src/msex_reader.h"

#include <QString>
#include <cstring>

namespace msex {

namespace {

constexpr size_t element_name_limit = 100;

using Reader = MessageReader;

// The body of a reply with the expected code, else false.
bool body(const uint8_t* message, size_t length, const char (&code)[5], ReplyHeader* header, Reader* reader) {
    // The length test inside read_reply_header comes first, so the subtraction in the next line
    // cannot wrap below zero.
    if (!read_reply_header(message, length, header) || header->code != four_cc(code)) return false;
    *reader = Reader(message + msex_header_size, length - msex_header_size);
    return true;
}

std::string cut_utf8(std::string s, size_t limit) {
    s.resize(utf8_cut_length(s.data(), s.size(), limit));
    return s;
}

// A put that did not fit leaves the writer failed, so an overflow anywhere in the message ends
// here as size 0.
size_t finish(Writer& w, uint8_t* buffer) { return finish_message(w, buffer) ? w.size() : 0; }

}  // namespace

size_t build_get_library_list(uint8_t* buffer, size_t capacity) {
    Writer w(buffer, capacity);
    // Minor 0 selects the 1.0 layout, in which the count below is one byte; a 1.2 request would
    // need two.
    begin_msex(w, 0, four_cc("GELI"));
    w.put8(1);   // media
    w.put8(0);   // all
    return finish(w, buffer);
}

size_t build_get_element_info(uint8_t* buffer, size_t capacity, uint8_t library) {
    Writer w(buffer, capacity);
    begin_msex(w, 0, four_cc("GEIn"));
    w.put8(1);
    w.put8(library);
    // A count of zero stands for all elements, so no numbers follow it.
    w.put8(0);
    return finish(w, buffer);
}

size_t build_get_thumbnail(uint8_t* buffer, size_t capacity, uint8_t library, uint8_t element) {
    Writer w(buffer, capacity);
    begin_msex(w, 0, four_cc("GETh"));
    w.put32(four_cc("JPEG"));
    w.put16(64);
    w.put16(46);
    // After the size come the flags, the library type, the library, a count of one and that one
    // element number.
    w.put8(0);
    w.put8(1);
    w.put8(library);
    w.put8(1);
    w.put8(element);
    return finish(w, buffer);
}

size_t build_get_video_sources(uint8_t* buffer, size_t capacity) {
    Writer w(buffer, capacity);
    begin_msex(w, 0, four_cc("GVSr"));
    return finish(w, buffer);
}

size_t build_request_stream(uint8_t* buffer, size_t capacity, uint8_t minor, uint16_t source, bool jpeg, uint8_t rate,
                            uint8_t timeout_seconds) {
    Writer w(buffer, capacity);
    // The minor goes into the header alone; the body has the same 12 bytes for either layout.
    begin_msex(w, minor, four_cc("RqSt"));
    w.put16(source);
    w.put32(jpeg ? four_cc("JPEG") : four_cc("RGB8"));
    w.put16(88);
    w.put16(64);
    w.put8(rate);
    w.put8(timeout_seconds);
    return finish(w, buffer);
}

size_t build_record(uint8_t* buffer, size_t capacity, uint32_t value, uint16_t command, uint8_t bank, uint8_t item,
                    const char* text) {
    Writer w(buffer, capacity);
    begin_msex(w, 0, four_cc("Recd"));
    w.put32(value);
    w.put16(command);
    w.put8(bank);
    w.put8(item);
    const char* t = text ? text : "";
    // The length takes in the closing zero, so a null text still sends one zero byte.
    w.put_bytes(t, std::strlen(t) + 1);
    return finish(w, buffer);
}

bool read_reply_header(const uint8_t* message, size_t length, ReplyHeader* header) {
    // The length is tested first because the comparisons and the reads below reach up to byte 25.
    if (length < msex_header_size || std::memcmp(message, "CITP", 4) != 0 || std::memcmp(message + 16, "MSEX", 4) != 0)
        return false;
    header->version = version_of(message[20], message[21]);
    // Put together lowest byte first, the order in which begin_msex writes the code, so it
    // compares directly with four_cc.
    header->code = uint32_t(message[22]) | uint32_t(message[23]) << 8 | uint32_t(message[24]) << 16 |
                   uint32_t(message[25]) << 24;
    return true;
}

// On false the list may already hold the entries read before the message broke off, so callers
// should use it after true.
bool read_library_list(const uint8_t* message, size_t length, std::vector<LibraryEntry>* out) {
    ReplyHeader h;
    Reader r;
    if (!body(message, length, "ELIn", &h, &r)) return false;
    out->clear();
    r.u8();   // library type
    const int count = h.version == Version::v1_2 ? r.u16() : r.u8();
    for (int i = 0; i < count && r.ok(); ++i) {
        LibraryEntry e;
        if (h.version == Version::v1_0) {
            e.number = r.u8();
        } else {
            const uint8_t* id = r.bytes(4);
            // From 1.1 a library is named by four id bytes and the second is taken as its number:
            // 1, 5, 0, 0 gives library 5. The test keeps a null pointer from being read when the
            // bytes are missing.
            e.number = id ? id[1] : 0;
            if (h.version == Version::v1_2) r.u32();   // serial number
        }
        e.range_start = r.u8();
        r.u8();   // range end
        r.wide_text();
        if (h.version == Version::v1_0) {
            e.element_count = r.u8();
        } else if (h.version == Version::v1_1) {
            r.u8();   // sub-libraries
            e.element_count = r.u8();
        } else {
            r.u16();
            e.element_count = uint8_t(r.u16());
        }
        // Tested after the last field, so a half-read entry is not stored.
        if (r.ok()) out->push_back(e);
    }
    return r.ok();
}

bool read_element_info(const uint8_t* message, size_t length, ElementList* out) {
    ReplyHeader h;
    Reader r;
    if (!body(message, length, "MEIn", &h, &r)) return false;
    out->elements.clear();
    if (h.version == Version::v1_0) {
        out->library = r.u8();
    } else {
        const uint8_t* id = r.bytes(4);
        // Same id rule as in read_library_list: the second byte is the library number.
        out->library = id ? id[1] : 0;
    }
    const int count = h.version == Version::v1_2 ? r.u16() : r.u8();
    for (int i = 0; i < count && r.ok(); ++i) {
        ElementEntry e;
        e.number = r.u8();
        if (h.version == Version::v1_2) r.u32();
        e.range_start = r.u8();
        r.u8();
        // The whole name is read from the message before the cut, so a long name does not shift
        // the fields after it.
        e.name = cut_utf8(r.wide_text(), element_name_limit);
        r.skip(8);   // version time stamp
        e.width = r.u16();
        e.height = r.u16();
        e.length = r.u32();
        e.rate = r.u8();
        if (r.ok()) out->elements.push_back(std::move(e));
    }
    return r.ok();
}

// The data is not copied: out->data points into message, which must stay alive and unchanged while
// the thumbnail is used.
bool read_thumbnail(const uint8_t* message, size_t length, Thumbnail* out) {
    ReplyHeader h;
    Reader r;
    if (!body(message, length, "EThn", &h, &r)) return false;
    r.u8();   // library type
    if (h.version == Version::v1_0) {
        out->library = r.u8();
    } else {
        const uint8_t* id = r.bytes(4);
        out->library = id ? id[1] : 0;
    }
    out->element = r.u8();
    out->format = r.u32();
    out->width = r.u16();
    out->height = r.u16();
    out->size = r.u16();
    out->data = r.bytes(out->size);
    return r.ok() && out->data;
}

bool read_video_sources(const uint8_t* message, size_t length, std::vector<VideoSource>* out) {
    ReplyHeader h;
    Reader r;
    if (!body(message, length, "VSrc", &h, &r)) return false;
    out->clear();
    // The count has two bytes in each version here, unlike in the library and element lists.
    const int count = r.u16();
    for (int i = 0; i < count && r.ok(); ++i) {
        VideoSource s;
        s.id = r.u16();
        s.name = r.wide_text();
        s.physical_output = r.u8();
        s.layer = r.u8();
        s.flags = r.u16();
        s.width = r.u16();
        s.height = r.u16();
        if (r.ok()) out->push_back(std::move(s));
    }
    return r.ok();
}

bool read_stream_frame(const uint8_t* message, size_t length, StreamFrame* out) {
    ReplyHeader h;
    Reader r;
    if (!body(message, length, "StFr", &h, &r)) return false;
    // The 1.2 layout puts 36 more bytes before the source; without the skip each later field would
    // be read from the wrong place.
    if (h.version == Version::v1_2) r.skip(36);   // server identifier
    out->source = r.u16();
    out->format = r.u32();
    out->width = r.u16();
    out->height = r.u16();
    out->size = r.u16();
    out->data = r.bytes(out->size);
    return r.ok() && out->data;
}

bool read_ploc(const uint8_t* message, size_t length, PeerLocation* out) {
    // 26 is the 24-byte peer header plus the two port bytes. Layer and message code lie next to
    // each other at 16 and 20, so one comparison of eight bytes covers both.
    if (length < 26 || std::memcmp(message, "CITP", 4) != 0 || std::memcmp(message + 16, "PINFPLoc", 8) != 0)
        return false;
    Reader r(message + 24, length - 24);
    out->port = r.u16();
    out->type = r.text();
    out->name = r.text();
    return r.ok();
}

}  // namespace msex
