/*
 * Converts between the 54 header bytes and BmpHeader, and derives from the header where a movie's
 * frames start and how many there are. The field order in read_bmp_header and write_bmp_header
 * must stay identical, since each call simply moves a byte pointer on. The two movie readers parse
 * through read_bmp_header, apply their own limits and fill their result only once every check has
 * passed.
 */
#include "core/services/vzf_format.h"

#include <algorithm>

namespace {

// Does no bounds check of its own: the caller must have made sure that all the bytes it will take
// are there.
struct LittleEndianReader {
    const uint8_t* p;
    uint16_t u16() {
        const uint16_t v = uint16_t(p[0] | p[1] << 8);
        p += 2;
        return v;
    }
    uint32_t u32() {
        // Each byte is widened to unsigned first; p[3] << 24 as a plain int would run into the
        // sign bit.
        const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        p += 4;
        return v;
    }
};

struct LittleEndianWriter {
    uint8_t* p;
    void u16(uint16_t v) {
        *p++ = uint8_t(v);
        *p++ = uint8_t(v >> 8);
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) *p++ = uint8_t(v >> (8 * i));
    }
};

}  // namespace

bool read_bmp_header(const uint8_t* bytes, size_t size, BmpHeader* h) {
    if (!bytes || size < size_t(bmp_header_size)) return false;
    LittleEndianReader in{bytes};
    h->bfType = in.u16();
    h->bfSize = in.u32();
    h->bfReserved1 = in.u16();
    h->bfReserved2 = in.u16();
    h->bfOffBits = in.u32();
    h->biSize = in.u32();
    h->biWidth = int32_t(in.u32());
    h->biHeight = int32_t(in.u32());
    h->biPlanes = in.u16();
    h->biBitCount = in.u16();
    h->biCompression = in.u32();
    h->biSizeImage = in.u32();
    h->biXPelsPerMeter = in.u32();
    h->biYPelsPerMeter = in.u32();
    h->biClrUsed = in.u32();
    h->biClrImportant = in.u32();
    return true;
}

void write_bmp_header(const BmpHeader& h, uint8_t (&out)[bmp_header_size]) {
    LittleEndianWriter w{out};
    w.u16(h.bfType);
    w.u32(h.bfSize);
    w.u16(h.bfReserved1);
    w.u16(h.bfReserved2);
    w.u32(h.bfOffBits);
    w.u32(h.biSize);
    w.u32(uint32_t(h.biWidth));
    w.u32(uint32_t(h.biHeight));
    w.u16(h.biPlanes);
    w.u16(h.biBitCount);
    w.u32(h.biCompression);
    w.u32(h.biSizeImage);
    w.u32(h.biXPelsPerMeter);
    w.u32(h.biYPelsPerMeter);
    w.u32(h.biClrUsed);
    w.u32(h.biClrImportant);
}

bool vzf_size_ok(int64_t width, int64_t height) {
    // Each side is bounded before the product is formed, so it is at most 35200 x 35200 =
    // 1239040000. Negative header sizes stop at the first two tests.
    return width >= 1 && height >= 1 && width <= int64_t(vzf_pixel_limit) && height <= int64_t(vzf_pixel_limit) &&
           uint64_t(width) * uint64_t(height) <= vzf_pixel_limit;
}

// The frames follow the info header at once; a longer info header is skipped.
static uint64_t data_offset(const BmpHeader& h) {
    // An info header of 108 bytes gives 54 + 68 = 122. The offset comes from biSize; bfOffBits
    // plays no part.
    return uint64_t(bmp_header_size) + (h.biSize > 40 ? uint64_t(h.biSize) - 40 : 0);
}

bool read_vzf_layout(const uint8_t* bytes, size_t size, uint64_t fileSize, VZFLayout* layout) {
    BmpHeader h;
    if (!read_bmp_header(bytes, size, &h) || h.bfType != 0x4d42) return false;
    if (!vzf_size_ok(h.biWidth, h.biHeight) || h.biBitCount < 24 || h.biSize < 40) return false;
    const uint64_t pixelBytes = uint64_t(h.biWidth) * uint64_t(h.biHeight) * (h.biBitCount / 8u);
    // A 100 x 50 frame at 24 bits has 15000 pixel bytes, so 15000 to 30000 is accepted. Refusing 0
    // also protects the division below.
    if (h.biSizeImage == 0 || h.biSizeImage < pixelBytes || h.biSizeImage > pixelBytes * 2) return false;
    const uint64_t offset = data_offset(h);
    if (offset > fileSize) return false;
    layout->width = h.biWidth;
    layout->height = h.biHeight;
    layout->frameCount = h.biXPelsPerMeter;
    layout->frameBytes = h.biSizeImage;
    layout->dataOffset = offset;
    // A partly written last frame is dropped by the integer division: 50000 bytes of 15000-byte
    // frames count as 3, even if the header promises 10.
    const uint64_t whole = (fileSize - offset) / h.biSizeImage;
    layout->framesPresent = uint32_t(std::min<uint64_t>(whole, h.biXPelsPerMeter));
    return true;
}

bool read_pixel_map_movie_header(const uint8_t* bytes, size_t size, PixelMapMovie* movie) {
    BmpHeader h;
    if (!read_bmp_header(bytes, size, &h)) return false;
    if (h.biWidth < 1 || h.biWidth > 2047 || h.biHeight < 1 || h.biHeight > 2047 || h.biXPelsPerMeter == 0) return false;
    movie->width = uint32_t(h.biWidth);
    movie->height = uint32_t(h.biHeight);
    movie->frameCount = h.biXPelsPerMeter;
    movie->dataOffset = data_offset(h);
    return true;
}
