#include "media/src/msex_reader.h"

#include <QString>
#include <cstring>

namespace msex {

float MessageReader::f32() {
    const uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::string MessageReader::text() {
    std::string s;
    for (;;) {
        const uint8_t c = u8();
        if (!ok_ || c == 0) break;
        s.push_back(char(c));
    }
    return s;
}

std::string MessageReader::text_to_end() {
    if (!ok_) return {};
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(p_, 0, size_t(end_ - p_)));
    const uint8_t* stop = zero ? zero : end_;
    std::string s(reinterpret_cast<const char*>(p_), size_t(stop - p_));
    p_ = zero ? zero + 1 : end_;
    return s;
}

std::string MessageReader::wide_text() {
    QString s;
    for (;;) {
        const uint16_t c = u16();
        if (!ok_ || c == 0) break;
        s.append(QChar(c));
    }
    return s.toStdString();
}

}  // namespace msex
