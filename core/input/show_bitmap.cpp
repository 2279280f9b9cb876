#include "core/input/show_bitmap.h"

#include <cstdlib>

#include "core/input/show_heap.h"

ShowBitmap* new_show_bitmap(uint16_t id, uint16_t width, uint16_t height, uint16_t frames) {
    ShowBitmap* b = show_record<ShowBitmap>(0, "bitmap");
    if (!b) return nullptr;
    const size_t pixels = size_t(width) * height * (frames ? frames : 1);
    b->pixels = static_cast<uint32_t*>(show_block(pixels * sizeof(uint32_t), "bitmap"));
    if (!b->pixels) {
        std::free(b);
        return nullptr;
    }
    b->id = id;
    b->width = width;
    b->height = height;
    b->frames = frames;
    return b;
}

void free_show_bitmap(ShowBitmap* bitmap) {
    if (!bitmap) return;
    std::free(bitmap->pixels);
    std::free(bitmap);
}
