#pragma once
// The one bounded reader over a received CITP/MSEX message: little-endian numbers, bytes and
// texts from a cursor that never reads past the end. A read past the end fails the reader and
// gives 0; every later read fails too.
#include <cstddef>
#include <cstdint>
#include <string>

namespace msex {

class MessageReader {
public:
    MessageReader() = default;
    MessageReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool ok() const { return ok_; }
    size_t left() const { return ok_ ? size_t(end_ - p_) : 0; }
    const uint8_t* at() const { return p_; }
    uint8_t u8() { return need(1) ? *p_++ : 0; }
    uint16_t u16() {
        if (!need(2)) return 0;
        const uint16_t v = uint16_t(p_[0] | p_[1] << 8);
        p_ += 2;
        return v;
    }
    uint32_t u32() {
        const uint32_t lo = u16();
        return lo | uint32_t(u16()) << 16;
    }
    float f32();
    void skip(size_t n) {
        if (need(n)) p_ += n;
    }
    // The next n bytes, null when fewer are left.
    const uint8_t* bytes(size_t n) {
        if (!need(n)) return nullptr;
        const uint8_t* start = p_;
        p_ += n;
        return start;
    }
    // 8-bit text up to its 0; a missing 0 fails.
    std::string text();
    // 8-bit text up to its 0 or the end of the message.
    std::string text_to_end();
    // UTF-16 units up to a 0 unit, as UTF-8; a missing 0 fails.
    std::string wide_text();

private:
    bool need(size_t n) {
        if (!ok_ || size_t(end_ - p_) < n) ok_ = false;
        return ok_;
    }
    const uint8_t* p_ = nullptr;
    const uint8_t* end_ = nullptr;
    bool ok_ = true;
};

}  // namespace msex
