#pragma once
// The VZF movie format of the pixel mapper, read and written in one place: a 54-byte header in
// the layout of a BMP file header (little-endian; the frame count stands where the horizontal
// resolution would), then every frame's pixels, equally sized, so frame n starts where the header
// alone says.
#include <cstddef>
#include <cstdint>

struct BmpHeader {
    uint16_t bfType = 0x4d42;   // "BM"
    uint32_t bfSize = 54;
    uint16_t bfReserved1 = 0;
    uint16_t bfReserved2 = 0;
    uint32_t bfOffBits = 54;
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 24;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    uint32_t biXPelsPerMeter = 0;   // the frame count in a VZF file
    uint32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
constexpr int bmp_header_size = 54;
// The largest frame the converter makes, in pixels.
constexpr uint64_t vzf_pixel_limit = 35200;

// False when fewer than 54 bytes are given.
bool read_bmp_header(const uint8_t* bytes, size_t size, BmpHeader* header);
void write_bmp_header(const BmpHeader& header, uint8_t (&out)[bmp_header_size]);
// A size the converter makes: 1 <= width, height and width x height <= the limit, in 64 bits so
// no product wraps.
bool vzf_size_ok(int64_t width, int64_t height);

// What a reader of a VZF file may rely on, checked against the file's length: where frame n
// starts and how long it is. False for a header that does not describe the file.
struct VZFLayout {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t frameCount = 0;     // as the header says
    uint32_t framesPresent = 0;  // whole frames the file really holds
    uint32_t frameBytes = 0;
    uint64_t dataOffset = 0;
};
bool read_vzf_layout(const uint8_t* header, size_t size, uint64_t fileSize, VZFLayout* layout);

// What the console's pixel maps take of a movie: 1 to 2047 pixels each way, a frame count that is
// not 0, 4 bytes a pixel from the data offset on. False for anything else.
struct PixelMapMovie {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameCount = 0;
    uint64_t dataOffset = 0;
};
bool read_pixel_map_movie_header(const uint8_t* header, size_t size, PixelMapMovie* movie);
