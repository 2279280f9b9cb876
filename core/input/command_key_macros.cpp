// Ready-made key macros the Macro window fills a free number with, and the re-linking of cue-stack
// track macros to their stacks.
#include <cstdio>
#include <cstring>

#include "core/input/command_key_macros.h"
#include "core/input/key_codes.h"
#include "core/input/key_macros.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/shell_state.h"

namespace {

// A key of a sequence: its code, with down on the press.
constexpr uint16_t down = 0x8000;
// Character keys use their ASCII code as key code, so '+' is 43 and its press is 0x802B.
constexpr uint16_t plus = '+', minus = '-', star = '*', slash = '/', zero = '0';
// The layout entries add 0 to 11 to key_soft_t1, which gives the codes 305 to 316.
constexpr uint16_t key_locate = 176, key_odd_even = 178, key_single = 179, key_next_head = 181,
                   key_prev_head = 182, key_highlight = 215, key_soft_t1 = 305;
constexpr uint16_t wing_upper_prev = 396, wing_upper_next = 397, wing_lower_prev = 398, wing_lower_next = 399;

// One row of the table. Ids are grouped with gaps between the groups, so a row is found by its id
// and not by its position.
struct CommandMacro {
    uint32_t id;
    const char* name;
    // Unused elements are zero, and that zero is the terminator. The longest sequences here, three
    // keys nested, take six of the eight.
    uint16_t keys[8];   // 0 ends the sequence; none: the id builds nothing
};

// Expands to two array elements, the press and then the release of one key.
#define TAP(k) uint16_t(down | (k)), uint16_t(k)
// Four elements: a down, k down, k up, a up. The outer key has to come up last, because command
// keys act on their release and look at the keys held at that moment. WRAP(plus, key_record) thus
// releases RECORD while "+" is still down, which makes it a merge.
#define WRAP(a, k) uint16_t(down | (a)), TAP(k), uint16_t(a)

// Each id appears once. A name may have 15 characters at most, since new_command_key_macro cuts
// the rest; "Set PB Sel Ints" just fits. The W2 and W3 rows have a name but no keys, so
// command_macro_name knows them while make_command_key_macro returns 0 for them.
const CommandMacro command_macro_names[] = {
    {4097, "Rec Merge", {WRAP(plus, key_record)}},
    {4098, "Rec Remove", {WRAP(minus, key_record)}},
    {4099, "Rec Merge Cur", {WRAP(plus, key_record), TAP(zero)}},
    {4100, "Rec Remove Cur", {WRAP(minus, key_record), TAP(zero)}},
    {4101, "Rec Merge Sel", {down | plus, down | star, TAP(key_record), plus, star}},
    {4102, "Rec Remove Sel", {down | minus, down | star, TAP(key_record), minus, star}},
    {4103, "Rel all", {WRAP(key_shift, key_release)}},
    {4104, "Release test", {WRAP(key_ctrl, key_release)}},
    {4105, "Clear zero", {WRAP(key_ctrl, key_clear)}},
    {4106, "Clear sel", {WRAP(key_shift, key_clear)}},
    {4107, "Lamp on", {WRAP(key_shift, key_locate)}},
    {4108, "Lamp off", {down | key_shift, down | key_ctrl, TAP(key_locate), key_ctrl, key_shift}},
    {4109, "Lamp reset", {WRAP(key_ctrl, key_locate)}},
    {4110, "Rec M Cue Only", {down | plus, down | slash, TAP(key_record), plus, slash}},
    {4111, "Rec R Cue Only", {down | slash, down | minus, TAP(key_record), minus, slash}},
    {4112, "Locate", {TAP(key_locate)}},
    {4113, "Locate Int", {WRAP(key_intensity, key_locate)}},
    {4114, "Locate Pos", {WRAP(key_position, key_locate)}},
    {4115, "Locate Col", {WRAP(key_colour, key_locate)}},
    {4116, "Locate Beam", {WRAP(key_beam, key_locate)}},
    {4117, "Active", {WRAP(star, key_set)}},
    {4118, "Active Int", {WRAP(key_intensity, key_set)}},
    {4119, "Active Pos", {WRAP(key_position, key_set)}},
    {4120, "Active Col", {WRAP(key_colour, key_set)}},
    {4121, "Active Beam", {WRAP(key_beam, key_set)}},
    {4122, "Knockout", {WRAP(star, key_remove)}},
    {4123, "Knockout Int", {WRAP(key_intensity, key_remove)}},
    {4124, "Knockout Pos", {WRAP(key_position, key_remove)}},
    {4125, "Knockout Col", {WRAP(key_colour, key_remove)}},
    {4126, "Knockout Beam", {WRAP(key_beam, key_remove)}},
    {4127, "Active FX", {WRAP(key_fx, key_set)}},
    {4128, "Knockout FX", {WRAP(key_fx, key_remove)}},
    {4352, "All toolbar", {WRAP(key_shift, key_all)}},
    {4353, "Fan toolbar", {WRAP(key_shift, key_fan)}},
    {4354, "Rec options", {WRAP(key_shift, key_record)}},
    {4355, "Inc options", {WRAP(key_shift, key_include)}},
    {4608, "Layout 1", {WRAP(key_ctrl, key_soft_t1)}},
    {4609, "Layout 2", {WRAP(key_ctrl, key_soft_t1 + 1)}},
    {4610, "Layout 3", {WRAP(key_ctrl, key_soft_t1 + 2)}},
    {4611, "Layout 4", {WRAP(key_ctrl, key_soft_t1 + 3)}},
    {4612, "Layout 5", {WRAP(key_ctrl, key_soft_t1 + 4)}},
    {4613, "Layout 6", {WRAP(key_ctrl, key_soft_t1 + 5)}},
    {4614, "Layout 7", {WRAP(key_ctrl, key_soft_t1 + 6)}},
    {4615, "Layout 8", {WRAP(key_ctrl, key_soft_t1 + 7)}},
    {4616, "Layout 9", {WRAP(key_ctrl, key_soft_t1 + 8)}},
    {4617, "Layout 10", {WRAP(key_ctrl, key_soft_t1 + 9)}},
    {4618, "Layout 11", {WRAP(key_ctrl, key_soft_t1 + 10)}},
    {4619, "Layout 12", {WRAP(key_ctrl, key_soft_t1 + 11)}},
    {4864, "Set", {TAP(key_set)}},
    {4865, "Inc", {TAP(key_include)}},
    {4866, "Update", {TAP(key_update)}},
    {4867, "Rec", {TAP(key_record)}},
    {4868, "Undo", {TAP(key_undo)}},
    {4869, "Rem", {TAP(key_remove)}},
    {4870, "Copy", {TAP(key_copy)}},
    {4871, "Move", {TAP(key_move)}},
    {4872, "Rel", {TAP(key_release)}},
    {4873, "Sel", {TAP(key_select)}},
    {4874, "Clear", {TAP(key_clear)}},
    {4875, "Highlight", {TAP(key_highlight)}},
    {4876, "Fan", {TAP(key_fan)}},
    {4877, "Odd Even", {TAP(key_odd_even)}},
    {4878, "Single", {TAP(key_single)}},
    {4879, "All", {TAP(key_all)}},
    {4880, "Next Head", {TAP(key_next_head)}},
    {4881, "Prev Head", {TAP(key_prev_head)}},
    {5120, "Next PG", {TAP(key_next_page)}},
    {5121, "Prev PG", {TAP(key_prev_page)}},
    {5122, "W1U Next PG", {TAP(wing_upper_next)}},
    {5123, "W1U Prev PG", {TAP(wing_upper_prev)}},
    {5124, "W1L Next PG", {TAP(wing_lower_next)}},
    {5125, "W1L Prev PG", {TAP(wing_lower_prev)}},
    {5126, "W2U Next PG", {}},
    {5127, "W2U Prev PG", {}},
    {5128, "W2L Next PG", {}},
    {5129, "W2L Prev PG", {}},
    {5130, "W3U Next PG", {}},
    {5131, "W3U Prev PG", {}},
    {5132, "W3L Next PG", {}},
    {5133, "W3L Prev PG", {}},
    {5154, "Set PB", {WRAP(key_shift, key_next_page)}},
    {5155, "Set PB Heads", {WRAP(key_shift, key_prev_page)}},
    {5156, "Set PB DMX", {WRAP(key_shift, wing_upper_next)}},
    {5157, "Set PB Sel Ints", {WRAP(key_shift, wing_lower_next)}},
    {5158, "Set PB Sel Head", {WRAP(key_shift, wing_lower_prev)}},
    {5159, "GO", {TAP(key_man_go)}},
    {5160, "PAUSE", {TAP(key_man_pause)}},
    {5161, "FFWD", {TAP(key_man_forward)}},
    {5162, "FBCK", {TAP(key_man_back)}},
};

#undef TAP
#undef WRAP

const CommandMacro* command_macro(uint32_t id) {
    for (const CommandMacro& c : command_macro_names)
        if (c.id == id) return &c;
    return nullptr;
}

// Moves the press mark from the table's top bit to key_press, the form the macro steps hold:
// 0x80B0 becomes key_press | 176, while a release, 0x00B0, stays 176.
uint32_t key_word(uint16_t key) { return (key & down) ? key_press | (key & ~down) : key; }

// Stops at the first zero or after count keys, so an array that is full or has no terminator is
// fine too. A failed append ends the loop and leaves the macro with the steps it got so far.
void append_key_words(uint16_t number, const uint16_t* keys, size_t count, uint32_t arg) {
    for (size_t i = 0; i < count && keys[i]; ++i)
        if (!append_key_macro_step(number, macro_step_key_word, 0, key_word(keys[i]), arg)) return;
}

}  // namespace

const char* command_macro_name(uint32_t id) {
    const CommandMacro* c = command_macro(id);
    return c ? c->name : nullptr;
}

// Writes the slot without looking at what is there, so the caller must have checked that number is
// in range and the slot empty. An id the table lacks gives an empty name.
int new_command_key_macro(uint16_t number, uint32_t id) {
    KeyMacro* m = new_key_macro(0);
    if (!m) return 0;
    m->number = number;
    m->playback_row = -1;
    const char* name = command_macro_name(id);
    std::snprintf(m->name, sizeof m->name, "%.15s", name ? name : "");
    // The macro enters the table only once its number and name are set.
    key_macro_table[number] = m;
    return 1;
}

int append_key_macro_step(uint16_t number, uint16_t kind, uint16_t code, uint32_t value, uint32_t param) {
    const KeyMacro* m = key_macro(number);
    if (!m) return 1;
    // The step count is the index just past the last step: with three steps, the new one goes in
    // at 3 and carries 3 as its first field.
    return insert_key_macro_step(number, m->step_count, KeyMacroStep{m->step_count, kind, code, value, param});
}

int make_command_key_macro(uint16_t number, uint32_t id) {
    const CommandMacro* c = command_macro(id);
    // The range test comes first because number indexes the table directly, and c is tested before
    // its keys are read. A refusal leaves the table as it was.
    if (number < 1 || number > max_key_macros || key_macro_table[number] || !c || !c->keys[0]) return 0;
    // A lone key, or one pressed under SHIFT, is the common shape of these sequences.
    const uint16_t* k = c->keys;
    // "Locate" is 0x80B0, 0x00B0, 0 and matches. The test of the down bit in k[1] is needed
    // because two presses of the same key would also pass the first comparison.
    const bool tap = k[0] == (down | k[1]) && k[1] && !(k[1] & down) && !k[2];
    // "Lamp on" matches: SHIFT down, 176 down, 176 up, SHIFT up. "Lamp off" does not, as its
    // second and third words are presses of different keys, so it is copied word by word below.
    const bool shifted_tap = k[0] == (down | key_shift) && k[1] == (down | k[2]) && k[2] && !(k[2] & down) &&
                             k[3] == key_shift && !k[4];
    if (tap || shifted_tap) {
        // The key's own release word is its bare code: k[2] inside SHIFT, k[1] without.
        key_macro_from_key(number, id, shifted_tap ? k[2] : k[1], shifted_tap);
        return 1;
    }
    if (!new_command_key_macro(number, id)) return 1;   // the allocator reported it
    append_key_words(number, c->keys, sizeof c->keys / sizeof c->keys[0], 0);
    return 1;
}

// The slot must be free, as nothing here checks it. The key must be a bare code other than 0,
// without the down bit, because a zero would end the sequence after the press. Every step gets the
// same arg.
void key_macro_from_keys(uint16_t number, uint32_t id, uint32_t arg, uint16_t key, bool with_shift) {
    if (!new_command_key_macro(number, id)) return;
    // The cast is required: the or yields an int, and key is no constant, so the braces would
    // reject the narrowing.
    const uint16_t plain[] = {uint16_t(down | key), key};
    const uint16_t shifted[] = {down | key_shift, uint16_t(down | key), key, key_shift};
    if (with_shift) append_key_words(number, shifted, 4, arg);
    else append_key_words(number, plain, 2, arg);
}

void key_macro_from_key(uint16_t number, uint32_t id, uint16_t key, bool with_shift) {
    key_macro_from_keys(number, id, 0, key, with_shift);
}

int link_stack_track_macros() {
    int links = 0;
    // Macros numbered below 40 are left out, whatever their name.
    for (uint32_t n = 40; n <= max_key_macros; ++n) {
        const KeyMacro* m = key_macro(n);
        if (!m || std::strncmp(m->name, "CS", 2) != 0) continue;
        // One byte longer than the name and zeroed, so sscanf finds an end even if the name fills
        // its whole field.
        char name[sizeof m->name + 1] = {};
        std::memcpy(name, m->name, sizeof m->name);
        // Both start at 0, so a part that sscanf cannot read fails the range test. "CS12 TRK3"
        // gives 12 and 3; "CS12" alone leaves track at 0 and is skipped.
        int stack = 0, track = 0;
        std::sscanf(name, "CS%i TRK%i", &stack, &track);
        if (stack < 1 || stack > 2000 || track < 1 || track > 10) continue;
        // The stack's slot takes the macro only when it exists and the slot is empty.
        links += call_hook(SubsystemHook::link_stack_track_macro, stack, track, int(n)) ? 1 : 0;
    }
    return links;
}
