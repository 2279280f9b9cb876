// Feeds arbitrary bytes to the icon data reader: as a whole block, and behind the magic with each
// accepted version so the stream items themselves are exercised. A block that reads must write
// and read back to the same fields.
#include "core/files/icon_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void read_and_round_trip(const QByteArray& block) {
    IconFields fields;
    QByteArray pictures;
    if (!read_icon_data(fields, block, &pictures)) return;
    IconFields back;
    QByteArray back_pictures;
    if (!read_icon_data(back, serialize_icon_data(fields, pictures), &back_pictures) || back.id != fields.id ||
        back.disc != fields.disc || back.keep_colours != fields.keep_colours || back.name != fields.name ||
        back_pictures != pictures)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    read_and_round_trip(bytes);
    if (size == 0) return 0;
    static const uint8_t versions[] = {1, 2, 3, 0x38, 0x56, 0x82};
    const uint8_t version = versions[data[0] % sizeof versions];
    read_and_round_trip(QByteArray("\x1c\x09\x61\x1e", 4) + char(version) + bytes.mid(1));
    return 0;
}
