// Reads arbitrary bytes as a show bitmap movie file (a 54-byte header and 32-bit pixels), then
// reads the frames a playback would ask for next into both halves of its buffer.
#include "core/input/console_services.h"
#include "core/show/object_store.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_bitmap_movie_" + std::to_string(getpid()) + ".bmv";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (const ShowBitmap* b = load_bitmap_movie(path.c_str(), 3)) {
        const uint32_t frames = b->frame_count;
        load_bitmap_movie_frames(path.c_str(), 3, frames / 2, false);
        load_bitmap_movie_frames(path.c_str(), 3, frames - 1, true);
        load_bitmap_movie(path.c_str(), 3);  // the same size again keeps the buffer
    }
    free_picture_table();
    std::remove(path.c_str());
    return 0;
}
