#include "media/src/media_helpers.h"

#include <QRegularExpression>
#include <cstdlib>
#include <iterator>

QString short_media_path(const QString& path) {
    static const QRegularExpression bank_and_file("/(\\d+_*[^/]*/\\d+_.+)$");
    const QRegularExpressionMatch match = bank_and_file.match(path);
    return match.hasMatch() ? match.captured(1) : path;
}

// The spread of a 15-bit rand(): this C library's rand() reaches 2^31 - 1, which would make the
// shake thousands of times too strong.
float random_unit() { return float((std::rand() & 0x7fff) / 16383.0 - 1); }

const DmxInputProtocol dmx_input_protocol_table[4] = {
    {"Art-Net", 0, 0, 255, 0, 1}, {"sACN", 1, 1, 256, -1, 2}, {"Pathport", 2, 0, 255, 0, -1}, {"Polvane", 3, 0, 0, 0, -1}};

const DmxInputProtocol& dmx_input_protocol(unsigned index) {
    return dmx_input_protocol_table[index < std::size(dmx_input_protocol_table) ? index : 0];
}
