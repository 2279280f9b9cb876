/*
 * Translates raw control values into the engine's mode codes and those codes into fixed texts. The
 * converters replace a value out of range with a default, Loop for the play mode and 0 elsewhere,
 * except for the mirror value, which passes unchanged. The name functions accept any code and
 * return static strings that the caller must not free.
 */
#include "media/src/mode_names.h"

namespace {

// N comes from the array itself, so a name added to a table widens its accepted range; the
// matching converter has its own limit and must be changed with it.
template <int N>
const char* name_in(const char* const (&names)[N], int value, const char* unknown) {
    return value >= 0 && value < N ? names[value] : unknown;
}

}  // namespace

const char* play_mode_name(int mode) {
    static const char* const names[] = {"Once", "Once-black", "Loop", "Bounce", "1st frame", "Last frame", "Pause", "Next frame"};
    return name_in(names, mode, "<unknown mode>");
}

int play_mode_from_dmx(unsigned value) { return value < 8 ? int(value) : LOOP_MODE; }

// Relies on the enum's order: the four running modes come first, ONCE to BOUNCE.
bool play_mode_runs(int mode) { return mode >= ONCE && mode <= BOUNCE; }

const char* loop_mode_name(int mode) {
    static const char* const names[] = {"Loop", "Stop", "Bounce"};
    return name_in(names, mode, "<unknown loop>");
}

int loop_mode_from_byte(unsigned value) { return value <= 2 ? int(value) : 0; }

const char* mirror_mode_name(unsigned code) {
    // Bits 0 and 1 flip horizontally and vertically, bits 2 and 3 mirror likewise. A flip along an
    // axis that is also mirrored is left out of the name: 5 (bits 0 and 2) reads "H Mirror", 6
    // (bits 1 and 2) "HMi+VFl".
    static const char* const names[] = {"None",     "H Flip",   "V Flip",   "H+V Flip", "H Mirror", "H Mirror",
                                        "HMi+VFl",  "HMi+VFl",  "V Mirror", "VMi+HFl",  "V Mirror", "VMi+HFl",
                                        "H+V Mir",  "H+V Mir",  "H+V Mir",  "H+V Mir"};
    // The mask keeps the index within the sixteen names, so 18 reads as 2, "V Flip".
    return names[code & 15u];
}

unsigned mirror_mode_from_value(unsigned value) { return value; }

bool mirror_h_flip(unsigned mode) { return (mode & 1u) != 0; }

bool mirror_v_flip(unsigned mode) { return (mode & 2u) != 0; }

const char* scroll_direction_name(int direction) {
    static const char* const names[] = {"None", "Left", "Right", "Up", "Down", "Chr/Line", "Top Left", nullptr, "Diagonal"};
    const char* name = name_in(names, direction, nullptr);
    // Code 7 lies inside the table but has no name, so the null entry needs this second test.
    return name ? name : "<unknown Direction>";
}

// Codes 7 and 8 cannot be chosen by DMX.
int scroll_direction_from_dmx(unsigned value) { return value < 7 ? int(value) : 0; }

int reverse_scroll_direction(int direction) {
    switch (direction) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 4;
    case 4: return 3;
    // Code 7 reverses to no scrolling; 0, 5, 6 and 8 are their own reverse.
    case 7: return 0;
    default: return direction;
    }
}

const char* colour_fx_name(int fx) {
    static const char* const names[] = {"None", "B+W", "RGB select", "Posterise", "Colourise",
                                        "Mask", "Key", "Hue offset", "Hue filter", "Invert"};
    return name_in(names, fx, "<unknown col FX>");
}

int colour_fx_from_dmx(unsigned value) { return value < 10 ? int(value) : 0; }

const char* physical_fx_name(int fx) {
    static const char* const names[] = {"None", "Shake gntl", "Shake", "Scroll", "Scrl Index", "Tile"};
    return name_in(names, fx, "<unknown phys FX>");
}

int physical_fx_from_dmx(unsigned value) { return value < 6 ? int(value) : 0; }

const char* scale_mode_name(int mode) {
    static const char* const names[] = {"Fill Scrn", "Fill X",  "Fill Y",  "Fill X&Y", "Layer 1", "Layer 2",
                                        "Layer 3",   "Layer 4", "Layer 5", "Layer 6",  "Layer 7", "Layer 8"};
    return name_in(names, mode, "<unknown loop>");
}

int scale_mode_from_dmx(unsigned value) { return value < 12 ? int(value) : 0; }

// Mode 4, "Layer 1", gives layer index 0 and mode 11 gives 7. The 9999 must stay equal to
// no_layer, which the placement code compares it with.
int scale_mode_layer(int mode) { return mode >= 4 && mode <= 11 ? mode - 4 : 9999; }

const char* blend_mode_name(int mode) {
    static const char* const names[] = {"Normal", "Add Colour", "Sub Colour", "Max Colour"};
    return name_in(names, mode, "<unknown blend>");
}

int blend_mode_from_dmx(unsigned value) { return value <= 4 ? int(value) : 0; }
