// Feeds arbitrary bytes as the start of a VZF file: a header that is taken must describe frames
// that lie inside a file of the given length.
#include "media/library/vzf_movie.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    uint64_t fileSize = 0;
    std::memcpy(&fileSize, data, 8);
    fileSize %= (uint64_t(1) << 40);
    const QByteArray header(reinterpret_cast<const char*>(data + 8), int(size - 8));
    VZFLayout layout;
    if (!read_vzf_layout(header, fileSize, &layout)) return 0;
    if (!vzf_size_ok(layout.width, layout.height) || layout.frameBytes == 0) std::abort();
    if (layout.framesPresent > layout.frameCount) std::abort();
    if (layout.dataOffset + uint64_t(layout.framesPresent) * layout.frameBytes > fileSize) std::abort();
    return 0;
}
