#include "core/input/key_codes.h"

#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

#include <cstring>

uint8_t key_down[key_code_count];
uint8_t key_consumed[key_code_count];

namespace {

struct ClassRange {
    uint16_t first, last;
    uint8_t key_class;
};

// Codes not listed take no action.
constexpr ClassRange class_ranges[] = {
    {8, 8, 6},       {9, 9, 4},       {13, 13, 5},     {16, 25, 5},     {27, 27, 4},     {32, 125, 6},
    {128, 147, 1},   {148, 159, 2},   {160, 162, 6},   {163, 163, 3},   {164, 165, 7},   {166, 166, 3},
    {167, 167, 4},   {168, 168, 3},   {169, 175, 7},   {176, 182, 4},   {183, 188, 5},   {189, 189, 3},
    {190, 190, 6},   {191, 191, 1},   {192, 197, 3},   {198, 198, 4},   {199, 205, 3},   {206, 207, 4},
    {208, 213, 3},   {214, 214, 1},   {215, 215, 4},   {216, 217, 5},   {218, 220, 1},   {221, 222, 3},
    {224, 234, 3},   {235, 246, 10},  {256, 304, 1},   {305, 324, 2},   {325, 327, 1},   {336, 399, 1},
    {400, 454, 9},   {455, 526, 1},   {533, 536, 2},
};

constexpr std::array<uint16_t, key_code_count> class_table_of_ranges() {
    std::array<uint16_t, key_code_count> table{};
    for (const ClassRange& r : class_ranges)
        for (uint32_t c = r.first; c <= r.last; ++c) table[c] = r.key_class;
    return table;
}

}  // namespace

const std::array<uint16_t, key_code_count> key_class_table = class_table_of_ranges();

void set_key_down(uint32_t code, uint8_t state) {
    if (code >= key_code_count) return;
    key_down[code] = state;
    key_consumed[code] = 0;
    // The contrast encoder goes back to all wings when CTRL is let go; its legend says so.
    if (code == key_ctrl && !state && contrast_wing != all_contrast_wings) {
        contrast_wing = all_contrast_wings;
        call_hook(SubsystemHook::update_layout_buttons);
    }
}

bool shift_held() { return key_down[key_shift] != 0; }

namespace {
bool caps_lock = false;
}  // namespace

bool caps_lock_on() { return caps_lock; }

// The lock key toggles it; a letter typed says how it stands (a capital without SHIFT, or a small
// letter with it), so a lock switched while another program had the keyboard is caught up with.
void note_caps_lock(bool pressed_lock_key, int typed_char, bool shift) {
    if (pressed_lock_key) {
        caps_lock = !caps_lock;
        return;
    }
    if (typed_char >= 'A' && typed_char <= 'Z') caps_lock = !shift;
    else if (typed_char >= 'a' && typed_char <= 'z') caps_lock = shift;
}
bool ctrl_held() { return key_down[key_ctrl] != 0; }
