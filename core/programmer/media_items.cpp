/*
 * Turns a packed media id into a path or a text, choosing the lookup by the range the id falls in.
 * Local ids split into a bank and an item that are tried against file name patterns, while the
 * other kinds ask the show hooks for a text or a thumbnail folder. All lookups write the same
 * static buffer, so a caller must use or copy the answer before asking again.
 */
#include "core/programmer/media_items.h"

#include <QString>

#include <cstdio>

#include "core/engine/engine_clock.h"
#include "core/input/base_task.h"
#include "core/services/file_lookup.h"
#include "core/services/data_paths.h"
#include "core/show/show_hooks.h"

namespace {

constexpr uint32_t long_pass_ticks = 333;   // ten seconds

char result[512];

// The base task stuck in one long pass: the show folder is not searched meanwhile.
bool base_task_busy() { return engine::engine_tick > pass_start_tick + long_pass_ticks; }

// The first of the candidates that exists, formatted from the show folder, bank and item only.
template <size_t N>
const char* first_existing(const char* const (&formats)[N], int bank, int item) {
    const char* folder = show_dir_path();
    for (const char* f : formats) {
        std::snprintf(result, sizeof result, f, folder, bank, item);
        if (file_or_resource_exists(QString::fromUtf8(result))) return result;
    }
    // The last name tried is still in the buffer and has to be cleared to report a miss.
    result[0] = 0;
    return result;
}

}  // namespace

const char* media_item_file_path(uint32_t id) {
    result[0] = 0;
    if (id >= 0xFFFF8000u && id <= 0xFFFF8FFFu) {
        if (base_task_busy()) return result;
        // The low byte is the item, the bits above it the bank counted from 1: 0xFFFF8105 gives v
        // = 0x105, so bank 2, item 5, "bitmap002-005". Bitmaps and movies have four banks each,
        // GIFs the eight from 0x800.
        const uint32_t v = id - 0xFFFF8000u;
        const int item = int(v & 0xFF);
        if (v < 0x400) {
            static const char* const bitmaps[] = {"%s/bitmaps/bitmap%03i-%03i.bmp", "%s/bitmaps/bitmap%03i-%03i.jpg",
                                                  "%s/bitmaps/bitmap%03i-%03i.png"};
            return first_existing(bitmaps, int(v >> 8) + 1, item);
        }
        if (v < 0x800) {
            static const char* const movies[] = {"%s/movies/movie%03i-%03i.vzf"};
            return first_existing(movies, int((v - 0x400) >> 8) + 1, item);
        }
        static const char* const gifs[] = {"%s/movies/gif%03i-%03i.gif"};
        return first_existing(gifs, int((v - 0x800) >> 8) + 1, item);
    }
    if (id >= 0xFFFF0000u && id < 0xFFFF4000u) {
        auto text = show_hooks().media_item_text;
        // An unset hook, a busy base task, an index from 512 up or a null answer all end as the
        // empty text.
        const char* t = text && !base_task_busy() && id - 0xFFFF0000u < 512 ? text(id - 0xFFFF0000u) : nullptr;
        std::snprintf(result, sizeof result, "%s", t ? t : "");
        return result;
    }
    // Thumbnails name media servers 0-15 only.
    if ((id >> 24) == 0xFEu && ((id >> 16) & 0xFF) < 16) {
        auto folder_of = show_hooks().media_server_thumb_folder;
        const std::string folder = folder_of ? folder_of(int32_t((id >> 16) & 0xFF)) : std::string();
        if (folder.empty()) return result;
        for (const char* extension : {"jpg", "bmp"}) {
            std::snprintf(result, sizeof result, "%s/thumb%i_%i.%s", folder.c_str(), int((id >> 8) & 0xFF), int(id & 0xFF),
                          extension);
            if (file_or_resource_exists(QString::fromUtf8(result))) return result;
        }
        result[0] = 0;
    }
    return result;
}
