/*
 * Builds a PNG in memory that may claim any width and height while its image data unpacks to just
 * sixteen zero bytes. The chunks go in as header, data and end, and the file writer saves the same
 * bytes.
 */
#include "media/src/tests/claimed_png.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <zlib.h>

namespace {

void put_word(QByteArray& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xff));
}

// The length counts the data alone, but the check sum also covers the four type letters, so type
// and data are joined before it is taken.
void put_chunk(QByteArray& out, const char* type, const QByteArray& data) {
    put_word(out, uint32_t(data.size()));
    QByteArray body(type, 4);
    body += data;
    out += body;
    put_word(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

}  // namespace

QByteArray png_claiming(uint32_t width, uint32_t height) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    put_word(header, width);
    put_word(header, height);
    header.append("\x08\x02\x00\x00\x00", 5);   // 8-bit RGB, no interlace
    put_chunk(png, "IHDR", header);
    // The first row's filter byte and a few pixels: far less than the size claimed.
    const QByteArray rows(16, '\0');
    QByteArray packed(int(compressBound(uLong(rows.size()))), '\0');
    // Goes in as the room available and comes out as the bytes used, which is why the array is
    // trimmed afterwards.
    uLongf packed_size = uLongf(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(rows.constData()),
             uLong(rows.size()));
    packed.resize(int(packed_size));
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", {});
    return png;
}

bool write_png_claiming(const QString& path, uint32_t width, uint32_t height) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(png_claiming(width, height)) > 0;
}
