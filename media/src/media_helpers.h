#pragma once
// Small helpers the engine shares with the media library.
#include <QString>
#include <cstdint>

// "001/001_Test_card.png" of ".../media/001/001_Test_card.png": the numbered bank folder and the
// numbered file; the whole path when it has no such ending.
QString short_media_path(const QString& path);
// About -1 to +1, from the C library's rand().
float random_unit();

// Big-endian DMX reads at a cursor, which they advance; the caller guarantees the bytes exist.
inline unsigned dmx_read8(const uint8_t*& cursor) { return *cursor++; }
inline unsigned dmx_read16(const uint8_t*& cursor) {
    const unsigned v = unsigned(cursor[0]) << 8 | cursor[1];
    cursor += 2;
    return v;
}
inline unsigned dmx_read24(const uint8_t*& cursor) {
    const unsigned v = unsigned(cursor[0]) << 16 | unsigned(cursor[1]) << 8 | cursor[2];
    cursor += 3;
    return v;
}

// The ways the media server receives its control universe, with the numbering each shows to the
// operator: shown = universe - offset, so sACN shows 1 to 256 for the universes 0 to 255.
struct DmxInputProtocol {
    const char* name;
    int id, first, last, offset, code;
};
constexpr unsigned dmx_input_protocol_max = 4;
// Art-Net, sACN, Pathport and the single-universe USB interface, by protocol index.
extern const DmxInputProtocol dmx_input_protocol_table[4];
// The row of index 0 to 3; Art-Net's row for any other index.
const DmxInputProtocol& dmx_input_protocol(unsigned index);
