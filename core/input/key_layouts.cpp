#include "core/input/key_layouts.h"

#include <array>
#include <cstdio>
#include <iterator>

#include "core/input/console_services.h"
#include "core/input/key_macros.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

namespace {

// Front-panel codes by position.
constexpr uint16_t front_panel_codes[front_panel_positions] = {
    256, 257, 258, 259, 260, 261, 262, 263, 264, 265,            // 0-9 FLASH 1-10
    266, 267, 268, 269, 270, 271, 272, 273, 274, 275,            // 10-19 PAUSE 1-10
    276, 277, 278, 279, 280, 281, 282, 283, 284, 285,            // 20-29 GO 1-10
    287, 286, 288, 289, 218, 220, 294, 219, 290,                 // 30-38
    295, 296, 297, 298, 299, 300, 301, 302, 303, 304,            // 39-48 SELECT 1-10
    214, 1, 164, 198, 167, 8,                                    // 49-54
    165, 172, 171, 174, 173, 170, 169, 175,                      // 55-62
    177, 215, 176, 180, 179, 178, 182, 181,                      // 63-70
    291, 293, 224, 225, 226, 227, 228, 229,                      // 71-78
    1, 2, 2, 1,                                                  // 79-82
    188, 187, 186, 183, 184, 185,                                // 83-88
    18, 17, 19, 16, 217, 23, 25, 216, 22, 24,                    // 89-98
    192, 193, 210, 194, 195, 196, 203, 213, 197, 212, 204, 205, 208, 209, 199, 211,   // 99-114
    160, 47, 42, 45, 55, 56, 57, 43, 52, 53, 54, 161, 49, 50, 51, 162, 48, 46,         // 115-132
    3, 13, 200, 201,                                             // 133-136
    320, 319, 318, 317,                                          // 137-140 SOFT L4-L1
    305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316,  // 141-152 SOFT T1-T12
    321, 322, 323, 324,                                          // 153-156 SOFT R1-R4
    190, 189, 191, 206, 207, 221, 222,                           // 157-163
    163, 166, 168, 399,                                          // 164-167
    398, 397, 396, 293, 291,                                     // 168-172
    128, 129, 130, 131, 132, 133, 134, 135, 136, 137,            // 173-182 PB E
    148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 159,  // 183-194 encoder buttons
    254, 254, 254, 254, 254, 254, 254, 254, 254, 254,            // 195-204 PB F
    138, 139, 140, 141, 142, 143, 144, 145, 146, 147,            // 205-214 PB T
    533, 534, 535, 536, 537, 538, 539, 540,                      // 215-222
};

struct NameRange {
    uint16_t first, last;
    const char* name;   // a numbered range with a %u (or %c) for number_from + offset
    uint16_t number_from;
};

constexpr NameRange front_panel_names[] = {
    {0, 9, "FLASH %u", 1}, {10, 19, "PAUSE %u", 1}, {20, 29, "GO %u", 1}, {30, 30, "MAN PAUSE", 0},
    {31, 31, "MAN GO", 0}, {32, 32, "GRAND FLASH", 0}, {33, 33, "MASTER FLASH", 0}, {34, 34, "SWAP/ADD", 0},
    {35, 35, "MAN <<", 0}, {36, 36, "DBO", 0}, {37, 37, "MAN >>", 0}, {38, 38, "BIG GO", 0},
    {39, 48, "SELECT %u", 1}, {49, 49, "RELEASE", 0}, {50, 50, "SHIFT", 0}, {51, 51, "SELECT", 0},
    {52, 52, "BLIND", 0}, {53, 53, "CLEAR", 0}, {54, 54, "BACKSPACE", 0}, {55, 55, "UNDO", 0}, {56, 56, "SET", 0},
    {57, 57, "REMOVE", 0}, {58, 58, "INCLUDE", 0}, {59, 59, "MOVE", 0}, {60, 60, "UPDATE", 0}, {61, 61, "COPY", 0},
    {62, 62, "RECORD", 0}, {63, 63, "FAN", 0}, {64, 64, "HIGHLIGHT", 0}, {65, 65, "LOCATE", 0}, {66, 66, "ALL", 0},
    {67, 67, "SINGLE", 0}, {68, 68, "ODD/EVEN", 0}, {69, 69, "PREV HEAD", 0}, {70, 70, "NEXT HEAD", 0},
    {71, 71, "PREV PAGE", 0}, {72, 72, "NEXT PAGE", 0}, {73, 75, "LAY %u", 1}, {76, 76, "TIME LINE", 0},
    {77, 77, "MEDIA", 0}, {78, 78, "EXEC", 0}, {79, 79, "LEFT SHIFT", 0}, {80, 80, "LEFT CTRL", 0},
    {81, 81, "RIGHT CTRL", 0}, {82, 82, "RIGHT SHIFT", 0}, {83, 83, "MIN WIN", 0}, {84, 84, "MAX WIN", 0},
    {85, 85, "CLOSE", 0}, {86, 86, "NEXT WIN", 0}, {87, 87, "PREV WIN", 0}, {88, 88, "SIZE", 0},
    {89, 89, "LEFT", 0}, {90, 90, "DOWN", 0}, {91, 91, "RIGHT", 0}, {92, 92, "UP", 0}, {93, 93, "PAGE RIGHT", 0},
    {94, 94, "END", 0}, {95, 95, "PAGE DOWN", 0}, {96, 96, "PAGE LEFT", 0}, {97, 97, "HOME", 0},
    {98, 98, "PAGE UP", 0}, {99, 99, "GROUP", 0}, {100, 100, "INTENSITY", 0}, {101, 101, "FX", 0},
    {102, 102, "POSITION", 0}, {103, 103, "COLOUR", 0}, {104, 104, "BEAM", 0}, {105, 105, "PAGE", 0},
    {106, 106, "CUE STACK", 0}, {107, 107, "CUE", 0}, {108, 108, "PLAYBACKS", 0}, {109, 109, "STACK STORE", 0},
    {110, 110, "CUE STORE", 0}, {111, 111, "PROG", 0}, {112, 112, "OUTPUTS", 0}, {113, 113, "SETUP", 0},
    {114, 114, "PATCH", 0}, {115, 115, "THRU", 0}, {116, 116, "/", 0}, {117, 117, "*", 0}, {118, 118, "-", 0},
    {119, 119, "7", 0}, {120, 120, "8", 0}, {121, 121, "9", 0}, {122, 122, "+", 0}, {123, 123, "4", 0},
    {124, 124, "5", 0}, {125, 125, "6", 0}, {126, 126, "FULL", 0}, {127, 127, "1", 0}, {128, 128, "2", 0},
    {129, 129, "3", 0}, {130, 130, "@", 0}, {131, 131, "0", 0}, {132, 132, ".", 0}, {133, 133, "ALT", 0},
    {134, 134, "ENTER", 0}, {135, 135, "MACRO", 0}, {136, 136, "HELP", 0}, {137, 137, "SOFT L4", 0},
    {138, 138, "SOFT L3", 0}, {139, 139, "SOFT L2", 0}, {140, 140, "SOFT L1", 0}, {141, 152, "SOFT T%u", 1},
    {153, 156, "SOFT R%u", 1}, {157, 157, "TIME", 0}, {158, 158, "HEAD", 0}, {159, 159, "GOTO", 0},
    {160, 160, "MIR", 0}, {161, 161, "PAIR", 0}, {162, 162, "VIS", 0}, {163, 163, "PLOT", 0}, {164, 167, "F%u", 1},
    {173, 182, "PB%u E", 1}, {183, 183, "E1 L", 0}, {184, 184, "E1 M", 0}, {185, 185, "E1 R", 0},
    {186, 186, "E2 L", 0}, {187, 187, "E2 M", 0}, {188, 188, "E2 R", 0}, {189, 189, "E3 L", 0},
    {190, 190, "E3 M", 0}, {191, 191, "E3 R", 0}, {192, 192, "E4 L", 0}, {193, 193, "E4 M", 0},
    {194, 194, "E4 R", 0}, {195, 204, "PB%u F", 1}, {205, 214, "PB%u T", 1},
};

// The Halvard layout's names where they differ; an empty name means the button has none there.
constexpr NameRange halvard_front_panel_names[] = {
    {32, 32, "TAP", 0}, {80, 80, "CTRL", 0}, {137, 137, "SOFT R4", 0}, {138, 138, "SOFT R3", 0},
    {139, 139, "SOFT R2", 0}, {140, 140, "SOFT R1", 0}, {141, 152, "MACRO %u", 1}, {153, 156, "SOFT E%uL", 1},
    {185, 185, "SOFT E1R", 0}, {188, 188, "SOFT E2R", 0}, {191, 191, "SOFT E3R", 0}, {194, 194, "SOFT E4R", 0},
    {73, 75, "", 0}, {79, 79, "", 0}, {81, 84, "", 0}, {86, 88, "", 0}, {167, 167, "", 0}, {173, 184, "", 0},
    {186, 187, "", 0}, {189, 190, "", 0}, {192, 193, "", 0}, {195, 214, "", 0},
};

constexpr NameRange standard_wing_names[] = {
    {0, 11, "LO FL %u", 1}, {12, 23, "LO GO %u", 1}, {24, 35, "UP FL %u", 1}, {36, 47, "UP SEL %u", 1},
    {48, 59, "LO SEL %u", 1}, {60, 60, "LO P PAGE", 0}, {61, 61, "LO N PAGE", 0}, {62, 62, "UP P PAGE", 0},
    {63, 63, "UP N PAGE", 0}, {64, 75, "UP GO %u", 1},
};
// A Wexley Wing's positions above the standard wing's first 64.
constexpr NameRange wexley_upper_names[] = {
    {64, 75, "UP2 FL %u", 1}, {76, 87, "UP2 SEL %u", 1}, {88, 88, "UP2 P PAGE", 0}, {89, 89, "UP2 N PAGE", 0},
    {90, 101, "UP1 FL %u", 1}, {102, 113, "UP1 SEL %u", 1}, {114, 114, "UP1 P PAGE", 0},
    {115, 115, "UP1 N PAGE", 0}, {118, 118, "MENU 1", 0},
};
constexpr NameRange halvard_wing_names[] = {
    {0, 14, "FLASH %u", 1}, {15, 29, "PAUSE %u", 1}, {30, 44, "GO %u", 1}, {45, 59, "SELECT %u", 1},
    {60, 74, "FLASH %u", 16}, {75, 75, "F NEXT PG", 0}, {76, 76, "F PREV PG", 0}, {77, 77, "B NEXT PG", 0},
    {78, 78, "B PREV PG", 0}, {79, 79, "BIG GO", 0},
};
// Wing 0 of a console in a Halvard layout: its own playback section.
constexpr NameRange halvard_section_names[] = {
    {0, 14, "FLASH %u", 1}, {15, 29, "PAUSE %u", 1}, {30, 44, "GO %u", 1}, {45, 59, "SELECT %u", 1},
    {60, 74, "FLASH %u", 16}, {75, 75, "MAN GO", 0}, {76, 76, "MAN PAUSE", 0}, {77, 77, "MAN >>", 0},
    {78, 78, "MAN <<", 0}, {79, 79, "BIG GO", 0}, {80, 80, "B PREV PG", 0}, {81, 81, "B NEXT PG", 0},
    {82, 82, "E PREV PG", 0}, {83, 83, "E NEXT PG", 0},
};

// PC keys by their key number.
constexpr uint32_t pc_key_count = 256;
constexpr NameRange pc_key_names[] = {
    {8, 8, "BACKSPACE", 0}, {13, 13, "RETURN", 0}, {16, 16, "SHIFT", 0}, {17, 17, "CTRL", 0}, {18, 18, "ALT", 0},
    {32, 32, "SPACE", 0}, {33, 33, "PAGE UP", 0}, {34, 34, "PAGE DOWN", 0}, {35, 35, "END", 0},
    {36, 36, "HOME", 0}, {37, 37, "LEFT", 0}, {38, 38, "UP", 0}, {39, 39, "RIGHT", 0}, {40, 40, "DOWN", 0},
    {45, 45, "INSERT", 0}, {46, 46, "DELETE", 0}, {48, 57, "%u", 0}, {65, 90, "%c", 'A'},
    {96, 105, "KEYPAD %u", 0}, {106, 106, "KEYPAD *", 0}, {107, 107, "KEYPAD +", 0}, {109, 109, "KEYPAD -", 0},
    {110, 110, "KEYPAD .", 0}, {111, 111, "KEYPAD /", 0}, {112, 123, "F%u", 1}, {144, 144, "NUMLOCK", 0},
    {145, 145, "SCROLL", 0}, {160, 160, "L SHIFT", 0}, {161, 161, "R SHIFT", 0}, {162, 162, "L CONTROL", 0},
    {163, 163, "R CONTROL", 0}, {164, 164, "L ALT", 0}, {165, 165, "R ALT", 0},
};

// The name of index in a table into out; false when no range holds it.
template <size_t N>
bool name_in(const NameRange (&ranges)[N], uint32_t index, char (&out)[key_name_size]) {
    for (const NameRange& r : ranges)
        if (index >= r.first && index <= r.last) {
            std::snprintf(out, key_name_size, r.name, unsigned(r.number_from + index - r.first));
            return true;
        }
    return false;
}

struct CodeRange {
    uint16_t first, last, code;   // consecutive codes from code
};
constexpr CodeRange standard_wing[] = {
    {0, 11, 336}, {12, 23, 360}, {24, 35, 348}, {36, 47, 384}, {48, 59, 372},
    {60, 60, 398}, {61, 61, 399}, {62, 62, 396}, {63, 63, 397}, {64, 75, 455},
};
constexpr CodeRange wexley_upper[] = {
    {64, 75, 424}, {76, 87, 436}, {88, 89, 450}, {90, 101, 400}, {102, 113, 412}, {114, 115, 448}, {118, 118, 452},
};

constexpr CodeRange halvard_section[] = {
    {0, 9, 256}, {10, 14, 336}, {15, 24, 266}, {25, 29, 468}, {30, 39, 276}, {40, 44, 360}, {45, 54, 295},
    {55, 59, 372}, {60, 74, 341}, {75, 75, 286}, {76, 76, 287}, {77, 77, 219}, {78, 78, 220}, {79, 79, 290},
    {80, 80, 398}, {81, 81, 399}, {82, 82, 396}, {83, 83, 397},
};

// The Halvard Wing's own layout: flashes 1-30, pauses 1-15, GO and SELECT 1-15, the page keys,
// BIG GO, and the page keys again as they report from 80 on.
constexpr CodeRange halvard_wing[] = {
    {0, 14, 336},  {15, 29, 468}, {30, 41, 360}, {42, 44, 455}, {45, 56, 372}, {57, 59, 384}, {60, 68, 351},
    {69, 74, 400}, {75, 75, 399}, {76, 76, 398}, {77, 77, 397}, {78, 78, 396}, {79, 79, 290}, {80, 80, 398},
    {81, 81, 399}, {82, 82, 396}, {83, 83, 397},
};

template <size_t N>
uint32_t code_in(const CodeRange (&ranges)[N], uint32_t position) {
    for (const CodeRange& r : ranges)
        if (position >= r.first && position <= r.last) return r.code + (position - r.first);
    return 0;
}

}  // namespace

uint32_t board_key_code(uint32_t index) {
    if (index >= front_panel_positions) return 0;
    // The soft top row is MACRO 1-12 in the Halvard layout.
    if (index >= 141 && index <= 152 && halvard_layout_active()) return index + 94;
    return front_panel_codes[index];
}

uint32_t board_key_for_code(uint32_t code) {
    for (uint32_t i = 0; i < front_panel_positions; ++i)
        if (front_panel_codes[i] == code) return i;
    for (uint32_t p = 0; p < standard_wing_positions; ++p)
        if (code_in(standard_wing, p) == code) return p;
    for (uint32_t p = 0; p < halvard_section_positions; ++p)
        if (code_in(halvard_section, p) == code) return p;
    return 0;
}

const char* board_key_name(uint32_t index) {
    static char name[key_name_size];
    name[0] = 0;
    if (index >= front_panel_positions) return name;
    if (halvard_layout_active() && name_in(halvard_front_panel_names, index, name)) return name;
    name_in(front_panel_names, index, name);
    return name;
}

namespace {

uint32_t wing_layout_positions(uint32_t setup_word) {
    if (setup_word & wing_setup_wexley) return wexley_wing_positions;
    if (setup_word & wing_setup_halvard) return halvard_wing_named_positions;
    return standard_wing_positions;
}

void wing_layout_key_name(uint32_t setup_word, uint32_t position, char (&out)[key_name_size]) {
    out[0] = 0;
    if (position >= wing_layout_positions(setup_word)) return;
    if (setup_word & wing_setup_wexley) {
        // The standard wing's first 64 positions, then the Wexley's own upper rows.
        if (position < 64) name_in(standard_wing_names, position, out);
        else name_in(wexley_upper_names, position, out);
    } else if (setup_word & wing_setup_halvard) {
        name_in(halvard_wing_names, position, out);
    } else {
        name_in(standard_wing_names, position, out);
    }
}

}  // namespace

void wing_key_name(uint32_t wing, uint32_t position, char (&out)[key_name_size]) {
    out[0] = 0;
    if (wing == 0 && halvard_layout_active()) {
        if (position < halvard_section_positions) name_in(halvard_section_names, position, out);
        return;
    }
    if (wing < std::size(wing_setup_word)) wing_layout_key_name(wing_setup_word[wing], position, out);
}

const char* pc_key_name(uint32_t code) {
    static char name[key_name_size];
    name[0] = 0;
    if (code < pc_key_count) name_in(pc_key_names, code, name);
    return name;
}

void key_step_name(uint32_t kind, uint32_t code, char (&out)[key_name_size]) {
    out[0] = 0;
    switch (kind) {
        case macro_step_pc_key:
            if (code == 1) std::snprintf(out, sizeof out, "SHIFT");
            else if (code == 2) std::snprintf(out, sizeof out, "CTRL");
            else std::snprintf(out, sizeof out, "%c", char(code));
            break;
        case macro_step_board_key:
            if (code < front_panel_positions) std::snprintf(out, sizeof out, "%s", board_key_name(code));
            break;
        case macro_step_wing_key:
            if (code <= 353) wing_key_name(0, code, out);
            break;
        default: break;
    }
}

bool halvard_layout_active() {
    const int mode = call_hook(SubsystemHook::panel_mode);
    return mode >= 16 && mode <= 18;
}

uint32_t wing_key_code(uint32_t wing, uint32_t position, bool prefer_halvard) {
    const uint32_t word = wing < 8 ? wing_setup_word[wing] : 0;
    if (word & wing_setup_halvard) return position < halvard_section_positions ? code_in(halvard_wing, position) : 0;
    // A Halvard console's wing 0 is its own playback section (on an Ostrel as Cv223 only when asked).
    if (wing == 0 && halvard_layout_active() && (setup_value(opt_console_mode) != 2 || prefer_halvard))
        return position < halvard_section_positions ? code_in(halvard_section, position) : 0;
    const bool wexley = word & wing_setup_wexley;
    if (wexley) {
        if (position >= wexley_wing_positions) return 0;
        return position < 64 ? code_in(standard_wing, position) : code_in(wexley_upper, position);
    }
    return position < standard_wing_positions ? code_in(standard_wing, position) : 0;
}
