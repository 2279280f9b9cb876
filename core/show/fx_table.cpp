/*
 * Creates, resizes and frees FX waves, FX instances and stored FX, and keeps the waves in a linked
 * list sorted by id. Allocations pass through one helper that posts the message on failure, after
 * which the constructors release what they had and return null. A wave holds its samples and
 * attributes in separate blocks, while an instance is a single block with pointers into itself. A
 * new wave is not listed until insert_wave, and freeing does not unlink, so a listed wave must go
 * through unlink_wave first.
 */
#include "core/show/fx_table.h"

#include "core/input/command_line_messages.h"
#include "core/show/cue_table.h"
#include "core/services/record_memory.h"

#include <cstdlib>
#include <cstring>

FxWave* wave_list;
Fx* fx_table[max_fx_number + 1];
uint16_t last_selected_fx, last_included_fx;

namespace {

// A count of 0 posts no message even when the result is null, so callers have to test the count
// along with the pointer.
void* zeroed(size_t count, size_t size, const char* what) {
    void* p = alloc_record_block(count, size);
    if (count && !p) post_command_line_message(what, true);
    return p;
}

// Sample and attribute arrays for the given dimensions, keeping every sample and attribute that
// lies inside both the old and the new sizes; false with the wave unchanged when memory runs out.
bool allocate_wave_tables(FxWave* w, uint16_t heads, uint16_t attribs, uint16_t steps) {
    // Widening the first factor makes the whole product size_t; in plain int, large sizes would
    // overflow before the limit is checked.
    size_t samples = size_t(heads) * attribs * steps;
    if (samples > max_wave_samples) {
        post_command_line_message("Out of space for wave data", true);
        return false;
    }
    uint16_t* s = static_cast<uint16_t*>(zeroed(samples, sizeof(uint16_t), "Out of space for wave data"));
    // Skipped once the samples have failed, so the operator gets one message and not two.
    uint32_t* a = (samples && !s) ? nullptr
                                  : static_cast<uint32_t*>(zeroed(attribs, sizeof(uint32_t), "Out of space for wave data"));
    if ((samples && !s) || (attribs && !a)) {
        std::free(s);
        std::free(a);
        return false;
    }
    // Samples lie by head, then attribute, then step, so a changed size moves them. Going from 2
    // attributes x 4 steps to 2 x 8, head 1, attribute 0, step 2 moves from index 10 to 18. This
    // needs the old sizes and arrays, so it runs before both are replaced below.
    for (uint32_t h = 0; w->samples && h < heads && h < w->heads; ++h)
        for (uint32_t at = 0; at < attribs && at < w->attribs; ++at)
            for (uint32_t st = 0; st < steps && st < w->steps; ++st)
                s[(h * attribs + at) * steps + st] = w->samples[(h * w->attribs + at) * w->steps + st];
    for (uint32_t at = 0; w->attributes && at < attribs && at < w->attribs; ++at) a[at] = w->attributes[at];
    std::free(w->samples);
    std::free(w->attributes);
    w->samples = s;
    w->attributes = a;
    w->heads = heads;
    w->attribs = attribs;
    w->steps = steps;
    return true;
}

}  // namespace

// The zeroed header has no arrays and sizes of 0, so the shared table step finds nothing to copy.
FxWave* new_fx_wave(uint16_t id, uint16_t heads, uint16_t attribs, uint16_t steps) {
    FxWave* w = static_cast<FxWave*>(zeroed(1, sizeof(FxWave), "Out of space for wave data"));
    if (!w) return nullptr;
    if (!allocate_wave_tables(w, heads, attribs, steps)) {
        std::free(w);
        return nullptr;
    }
    w->id = id;
    w->change_count = 1;
    return w;
}

// Leaves the change count alone; a caller that tracks changes has to raise it.
int resize_fx_wave(FxWave* wave, uint16_t heads, uint16_t attribs, uint16_t steps) {
    if (!wave) return 0;
    if (wave->heads == heads && wave->attribs == attribs && wave->steps == steps) return 1;
    return allocate_wave_tables(wave, heads, attribs, steps) ? 1 : 0;
}

void free_fx_wave(FxWave* wave) {
    if (!wave) return;
    std::free(wave->samples);
    std::free(wave->attributes);
    std::free(wave);
}

FxInstance* new_fx_instance(uint32_t channels, uint32_t area_width, uint32_t area_columns, uint32_t pairs) {
    // One block: the header, the channel entries, the optional byte area, then the word pairs.
    const size_t entries = size_t(channels) * sizeof(FxChannelEntry);
    const size_t area = area_width ? size_t(area_columns) * area_width : 0;
    // Rounds the offset up to a multiple of 4, because the byte area can end anywhere and the
    // pairs are 32-bit words: 101 becomes 104.
    const size_t pairs_at = (sizeof(FxInstance) + entries + area + 3) & ~size_t(3);
    FxInstance* fx = static_cast<FxInstance*>(
        zeroed(1, pairs_at + size_t(pairs) * 2 * sizeof(uint32_t), "Out of space for wave inst data"));
    if (!fx) return nullptr;
    char* base = reinterpret_cast<char*>(fx);
    fx->channels = reinterpret_cast<FxChannelEntry*>(base + sizeof(FxInstance));
    fx->channel_count = channels;
    // Without a width the area pointer, its width and its columns stay zero, even if columns were
    // asked for.
    if (area_width) {
        fx->area_columns = area_columns;
        fx->area_width = area_width;
        fx->area = reinterpret_cast<uint8_t*>(base + sizeof(FxInstance) + entries);
    }
    fx->pair_count = pairs;
    if (pairs) fx->pairs = reinterpret_cast<uint32_t*>(base + pairs_at);
    fx->options = 0x30;
    fx->state = fx_state_changed;
    fx->marker = fx_instance_marker;
    return fx;
}

Fx* new_fx(uint16_t id, uint32_t map_count, uint16_t type_count) {
    const char* what = "Out of space for fx data";
    Fx* fx = static_cast<Fx*>(zeroed(1, sizeof(Fx), what));
    if (!fx) return nullptr;
    fx->channel_map = static_cast<FxMapEntry*>(zeroed(map_count, sizeof(FxMapEntry), what));
    fx->head_types = static_cast<char(*)[16]>(zeroed(type_count, 16, what));
    // A null array is a failure only when its count is non-zero. free_fx can take the half-built
    // record because the zeroed header leaves the unset pointers null.
    if ((map_count && !fx->channel_map) || (type_count && !fx->head_types)) {
        free_fx(fx);
        return nullptr;
    }
    fx->id = id;
    fx->map_count = map_count;
    fx->type_count = type_count;
    fx->change_count = 1;
    return fx;
}

// The FX owns its cue body, so a cue hung here must not be freed elsewhere too.
void free_fx(Fx* fx) {
    if (!fx) return;
    free_cue(fx->body);
    std::free(fx->channel_map);
    std::free(fx->head_types);
    std::free(fx);
}

FxWave* find_wave(uint16_t id) {
    for (FxWave* w = wave_list; w; w = w->next)
        if (w->id == id) return w;
    return nullptr;
}

// Walking the links themselves makes the head of the list an ordinary case. An equal id goes after
// those already there: adding 7 to 3, 7, 9 puts it before 9, and find_wave still returns the older
// 7.
void insert_wave(FxWave* wave) {
    FxWave** link = &wave_list;
    while (*link && (*link)->id <= wave->id) link = &(*link)->next;
    wave->next = *link;
    *link = wave;
}

// Takes the wave out without freeing it; a wave that is not in the list is left as it is.
void unlink_wave(FxWave* wave) {
    for (FxWave** link = &wave_list; *link; link = &(*link)->next) {
        if (*link == wave) {
            *link = wave->next;
            wave->next = nullptr;
            return;
        }
    }
}

void clear_fx_tables() {
    // These numbers refer to entries about to be freed, so they go back to 0, meaning none.
    last_selected_fx = last_included_fx = 0;
    for (auto& fx : fx_table) {
        free_fx(fx);
        fx = nullptr;
    }
    while (wave_list) {
        // The next pointer is read first, since it lies in the wave being freed.
        FxWave* next = wave_list->next;
        free_fx_wave(wave_list);
        wave_list = next;
    }
}
