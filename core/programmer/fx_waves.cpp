/*
 * Keeps the list of FX waves: makes, copies and compares them, swaps them in FX instances and
 * frees those that no FX plays. Copying goes through creation, so a copy meets the same name and
 * id checks. An instance only points at its wave, so both freeing functions first count the uses
 * in the numbered cues, the programmer and the FX bodies. The rest sets an instance's direction
 * bits and handles the wave files in the show's fx folder.
 */
#include "core/programmer/fx_waves.h"

#include "core/programmer/fx_inbuilt_waves.h"
#include "core/services/file_access.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/show_link_seam.h"
#include "core/programmer/programmer.h"
#include "core/services/data_paths.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

FxDefaults fx_defaults;

// The numbers are the ids set_fx_direction takes; the stored code is one lower, and 0 is stored as
// no direction chosen. The rows are not in numeric order (row 2 holds 13), so look an entry up by
// its number, not by its position.
const ValueNameEntry fx_direction_names[16] = {
    {0, "Fwd"},         {1, "Bkwd"},         {13, "Centre in"},     {14, "Centre out"},
    {2, "Odd/Even"},    {3, "Even/Odd"},     {4, "Left/Right"},     {5, "Right/Left"},
    {6, "Segments"},    {7, "Invert"},       {8, "I Odd/Even"},     {9, "I Even/Odd"},
    {10, "I Left/Right"}, {11, "I Right/Left"}, {12, "I Segments"}, {15, "Bounce"},
};
const ValueNameEntry fade_type_names[7] = {
    {0, "Default"},           {0x10000, "Fade"},   {0x20000, "Snap at start"}, {0x30000, "Snap at end"},
    {0x40000, "Damped"},      {0x50000, "Slow start"}, {0x60000, "Slow end"},
};
const ValueNameEntry fx_add_mode_names[4] = {{0, "Normal"}, {1, "Plus"}, {2, "Minus"}, {3, "Abs"}};
const ValueNameEntry fx_group_mode_names[3] = {{0, "Groups"}, {1, "All chans"}, {2, "Within group"}};

namespace {

// FxInstance::options bits.
constexpr uint16_t fx_direction_chosen = 0x8;
// The same bit as fx_handed_over in fx_lists.h. Changing the wave or direction clears it, so that
// a copy of only the new FX takes the instance again.
constexpr uint16_t fx_handed_to_engine = 0x40;
// FxInstance::layout_flags (mode) bits.
constexpr uint16_t fx_direction_code_mask = 0xF;
constexpr uint16_t fx_direction_pending = 0x400;

constexpr int dir_centre_in = 13, dir_bounce = 15;

bool wave_id_used(uint16_t id) {
    for (const FxWave* w = wave_list; w; w = w->next)
        if (w->id == id) return true;
    return false;
}

}  // namespace

// Names are compared after the cut to 15 characters and without regard to case, so two long names
// that differ only from the 16th character on clash. Null means a clash, no free id or no memory,
// and the list is then unchanged.
FxWave* create_fx_wave(const char* name, uint16_t heads, uint16_t attributes, uint16_t steps) {
    char cut[16];
    std::snprintf(cut, sizeof cut, "%.15s", name ? name : "");
    for (const FxWave* w = wave_list; w; w = w->next) {
        if (strcasecmp(w->name, cut) == 0) {
            post_command_line_message("Named wave already loaded", true);
            return nullptr;
        }
    }
    uint16_t id = 1;
    while (wave_id_used(id)) ++id;
    // The search takes the lowest free id, so gaps left by freed waves are reused; reaching 200
    // means that 1 to 199 are all taken.
    if (id >= wave_id_limit) {
        post_command_line_message("Too many waves loaded", true);
        return nullptr;
    }
    FxWave* w = new_fx_wave(id, heads, attributes, steps);
    if (!w) return nullptr;
    std::memcpy(w->name, cut, sizeof cut);
    const uint32_t first[] = {4, 5, 0};   // Pan, Tilt, Int
    // The second bound keeps a wave with fewer than three attributes from being written past its
    // end.
    for (uint32_t i = 0; i < 3 && i < attributes; ++i) w->attributes[i] = first[i];
    w->default_period = fx_defaults.fx_speed;
    w->default_spread = 1;
    w->default_size = 255;
    // A new wave comes first in wave_list.
    w->next = wave_list;
    wave_list = w;
    return w;
}

// The new wave gets its own id and name, and its samples and attributes are its own copies, so
// editing one wave does not change the other. Null for a null source or when create_fx_wave
// refuses.
FxWave* copy_fx_wave(const FxWave* src, const char* new_name) {
    if (!src) return nullptr;
    FxWave* w = create_fx_wave(new_name, src->heads, src->attribs, src->steps);
    if (!w) return nullptr;
    // Widened to size_t before multiplying, as the product of three 16-bit sizes can exceed an
    // int.
    const size_t samples = size_t(src->heads) * src->attribs * src->steps;
    if (samples) std::memcpy(w->samples, src->samples, samples * sizeof(uint16_t));
    if (src->attribs) std::memcpy(w->attributes, src->attributes, src->attribs * sizeof(uint32_t));
    w->flags = src->flags;
    w->default_size = src->default_size;
    w->default_period = src->default_period;
    w->default_spread = src->default_spread;
    w->default_word = src->default_word;
    w->flags2 = src->flags2;
    w->default_width = src->default_width;
    w->icon_id = src->icon_id;
    w->pixel_map_fx = src->pixel_map_fx;
    std::memcpy(w->pixel_map_spare, src->pixel_map_spare, sizeof w->pixel_map_spare);
    return w;
}

// The order of the attributes counts: {4, 5} and {5, 4} do not match. Two single-attribute waves
// match on their equal attribute counts alone, whatever attributes they list.
int waves_have_same_attributes(const FxWave* a, const FxWave* b) {
    if (!a || !b) return 0;
    if (a->attribs != b->attribs || ((a->flags ^ b->flags) & wave_single_attribute)) return 0;
    if ((a->flags & wave_single_attribute) || a->attribs == 0) return 1;
    return std::memcmp(a->attributes, b->attributes, a->attribs * sizeof(uint32_t)) == 0 ? 1 : 0;
}

int waves_compatible(const FxWave* a, const FxWave* b) { return (a && b) ? waves_have_same_attributes(a, b) : 0; }

// Accepts only a wave with matching attributes, as the instance's channel entries stay as they
// are. The replaced wave stays in wave_list, and setting the same wave again succeeds without
// clearing the handed-over bit.
int replace_instance_wave(FxInstance* fx, FxWave* wave) {
    if (!fx || !wave) return 0;
    if (fx->wave == wave) return 1;
    if (!fx->wave || !waves_compatible(fx->wave, wave)) return 0;
    fx->wave = wave;
    fx->options &= uint16_t(~fx_handed_to_engine);
    return 1;
}

// The inverse of set_fx_direction: 0 when none is chosen, otherwise the stored code plus one, so
// that code 0 can be told from no choice.
int fx_direction_id(const FxInstance* fx) {
    if (!fx || !(fx->options & fx_direction_chosen)) return 0;
    return (fx->layout_flags & fx_direction_code_mask) + 1;
}

// Clears the old direction first, so id 0 or one out of range ends as no direction and still
// returns 1. On a pixel map id 5 becomes 13, is stored as code 12 and reads back as 13.
int set_fx_direction(FxInstance* fx, int id) {
    if (!fx) return 0;
    fx->options &= uint16_t(~(fx_direction_chosen | fx_handed_to_engine));
    fx->layout_flags &= uint16_t(~fx_direction_code_mask);
    int stored = id;
    if (fx->wave && (fx->wave->flags2 & wave_pixel_map)) {
        // A pixel map runs in from its edges or bounces; the other directions mean "Centre in".
        if (id >= 2 && id <= 11) stored = dir_centre_in;
        else if (id == 14) stored = dir_bounce;
    } else if (id > 14) {
        // Bounce (15) exists only for pixel maps; on any other wave the direction stays cleared
        // and reads back as 0.
        return 1;
    }
    if (stored >= 1 && stored <= 15) {
        fx->layout_flags = uint16_t((fx->layout_flags & ~fx_direction_pending) | (stored - 1));
        fx->options |= fx_direction_chosen;
    }
    return 1;
}

// The low bytes of a palette wave's samples number its parts from 0, so the count is the largest
// plus one: 3 gives 4 parts, while 12 gives 13, cut to 10, the number of fx_palettes in an
// instance.
int fx_wave_part_count(const FxWave* wave) {
    if (!wave || !(wave->flags & wave_palette) || !wave->samples) return 0;
    const size_t n = size_t(wave->heads) * wave->attribs * wave->steps;
    if (n == 0) return 0;
    int largest = 0;
    for (size_t i = 0; i < n; ++i) largest = std::max(largest, int(wave->samples[i] & 0xFF));
    return std::min(largest + 1, 10);
}


namespace {

// How many FX play each wave (ids up to max_unused_wave_id): the cues', the programmer's and the
// generic FX's own cues.
void count_wave_uses(uint32_t (&uses)[max_unused_wave_id + 1]) {
    const auto count = [&uses](const Cue* cue) {
        const FxInstance* fx = cue ? cue->fx_list : nullptr;
        for (uint32_t i = 0; fx && i < cue->fx_count; ++i, fx = fx->next)
            if (fx->wave && fx->wave->id <= max_unused_wave_id) ++uses[fx->wave->id];
    };
    for (uint32_t n = 1; n <= max_cue_number; ++n) count(cue_table[n]);
    count(programmer_cue);
    for (const Fx* f : fx_table)
        if (f) count(f->body);
}

}  // namespace

int free_unused_waves() {
    uint32_t uses[max_unused_wave_id + 1] = {};
    count_wave_uses(uses);
    int freed = 0;
    // link addresses the pointer that leads to the current wave, so removing the first wave needs
    // no special case. After a removal it stays put, as it already leads to the next wave.
    for (FxWave** link = &wave_list; *link;) {
        FxWave* w = *link;
        if (w->id <= max_unused_wave_id && uses[w->id] == 0) {
            // Sent before the wave is freed, while its id can still be read.
            send_remove_wave(w->id);
            *link = w->next;
            free_fx_wave(w);
            ++freed;
        } else {
            link = &w->next;
        }
    }
    return freed;
}

bool free_wave_if_unused(uint16_t id) {
    // The upper bound also keeps uses[id] inside the array.
    if (id == 0 || id > max_unused_wave_id) return false;
    uint32_t uses[max_unused_wave_id + 1] = {};
    count_wave_uses(uses);
    if (uses[id]) return false;
    for (FxWave** link = &wave_list; *link; link = &(*link)->next) {
        if ((*link)->id != id) continue;
        FxWave* w = *link;
        *link = w->next;
        free_fx_wave(w);
        return true;
    }
    return false;
}

bool fx_wave_file_path(char* out, unsigned out_size, const char* wave_name) {
    if (!is_plain_file_name(wave_name)) return false;
    const char* show = show_dir_path();
    int n = std::snprintf(out, out_size, "%s/%s/%s%s", show ? show : ".", "fx", wave_name, ".wve");
    // snprintf returns the full length without the terminator, so a result equal to out_size was
    // already cut. On false, out may hold such a cut path and must not be used.
    return n > 0 && unsigned(n) < out_size;
}

// Removes the wave files but keeps those named like an inbuilt wave. Returns 1 even when the
// folder cannot be opened.
int clear_fx_folder() {
    // Set back to 0 at the end; an early return added in between would leave the holdoff in force.
    set_activity_holdoff(300);
    char folder[path_buffer_size * 2];
    const char* show = show_dir_path();
    std::snprintf(folder, sizeof folder, "%s/%s", show ? show : ".", "fx");
    if (DIR* dir = opendir(folder)) {
        while (const dirent* e = readdir(dir)) {
            if (!is_plain_file_name(e->d_name) || !std::strstr(e->d_name, ".wve")) continue;
            if (inbuilt_fx_kind(e->d_name) != 0) continue;
            char path[path_buffer_size * 3];
            // A path that does not fit is skipped, since its cut form could name another file.
            if (std::snprintf(path, sizeof path, "%s/%s", folder, e->d_name) < int(sizeof path)) remove_utf8(path);
        }
        closedir(dir);
    }
    set_activity_holdoff(0);
    return 1;
}
