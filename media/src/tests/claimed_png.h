#pragma once
// A tiny PNG whose header claims any size: a few bytes of image data behind an IHDR of the given
// width and height, every chunk with its right check sum, so readers trust the header.
#include <QByteArray>
#include <QString>
#include <cstdint>

QByteArray png_claiming(uint32_t width, uint32_t height);
// Writes it to path (folders made as needed); false when it cannot be written.
bool write_png_claiming(const QString& path, uint32_t width, uint32_t height);
