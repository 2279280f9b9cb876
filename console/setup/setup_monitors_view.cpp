// The Monitors view: rows 0-3 the screens the console windows are placed on (the window
// framework's screen table: "Enabled" is its enabled bit, "Fitted" its fitted bit), then a heading
// and the four touch controllers. A touch controller slot serves a screen through the touch
// input's table, where the main screen is source 4 and the others their own number.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "console/setup/setup_views.h"
#include "console/setup/setup_window.h"
#include "console/windows/screen_table.h"
#include "console/windows/window_records.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/touch_input.h"
#include "core/show/users.h"

namespace {

constexpr int monitor_count = 4, touch_slots = 4;
constexpr uint16_t no_source = 0;

struct Resolution {
    int code;
    const char* name;
    uint16_t width, height;
};
const Resolution resolutions[] = {
    {0, "No monitor", 0, 0},       {4, "320x240", 320, 240},      {3, "640x480", 640, 480},
    {1, "800x600", 800, 600},      {2, "1024x768", 1024, 768},    {6, "1152x768", 1152, 768},
    {7, "1152x864", 1152, 864},    {8, "1280x768", 1280, 768},    {9, "1280x800", 1280, 800},
    {10, "1280x960", 1280, 960},   {11, "1280x1024", 1280, 1024}, {17, "1360x768", 1360, 768},
    {13, "1366x768", 1366, 768},   {18, "1368x768", 1368, 768},   {12, "1440x900", 1440, 900},
    {16, "1680x1050", 1680, 1050}, {14, "1600x900", 1600, 900},   {15, "1920x1080", 1920, 1080},
    {19, "1920x1200", 1920, 1200}, {5, "800x600direct", 800, 600},
};

const SelectChoice touch_types[] = {{0, "Normal"},           {32768, "Swap X/Y"}, {16384, "Mouse"},
                                    {49152, "Swap + Mouse"}, {8192, "eGalax"},    {40960, "eGalax Swap X/Y"}};
const SelectChoice disabled_enabled[] = {{0, "Disabled"}, {1, "Enabled"}};

template <size_t N>
struct ChoiceList {
    SelectChoice list[N];
};
const ChoiceList<std::size(resolutions)>& resolution_choices() {
    static const ChoiceList<std::size(resolutions)> c = [] {
        ChoiceList<std::size(resolutions)> l{};
        for (size_t i = 0; i < std::size(resolutions); ++i) {
            l.list[i].value = resolutions[i].code;
            std::snprintf(l.list[i].text, sizeof l.list[i].text, "%s", resolutions[i].name);
        }
        return l;
    }();
    return c;
}

const Resolution* resolution_of(int code) {
    for (const Resolution& r : resolutions)
        if (r.code == code) return &r;
    return nullptr;
}

// Every slot serving the monitor is freed; then the slot (0-3) serves it with the type. 1 when
// a slot was given.
int set_touch_assignment(int monitor, int slot, uint16_t type) {
    for (int s = 0; s < touch_slots; ++s)
        if (touch_state.monitor_table[s] == touch_source_of_monitor(monitor)) touch_state.monitor_table[s] = no_source;
    if (slot < 0 || slot >= touch_slots) return 0;
    touch_state.monitor_table[slot] = touch_source_of_monitor(monitor);
    touch_state.monitor_flags[slot] = type;
    return 1;
}

// The first slot serving the monitor; later ones serving it too are freed. 0 when none.
int get_touch_assignment(int monitor, int* slot, uint16_t* type) {
    int found = -1;
    for (int s = 0; s < touch_slots; ++s) {
        if (touch_state.monitor_table[s] != touch_source_of_monitor(monitor)) continue;
        if (found < 0) found = s;
        else touch_state.monitor_table[s] = no_source;
    }
    if (found < 0) return 0;
    *slot = found;
    *type = touch_state.monitor_flags[found];
    return 1;
}

const char* touch_type_name(uint16_t type) {
    for (const SelectChoice& c : touch_types)
        if (c.value == type) return c.text;
    return "Normal";
}

int touch_type_index(uint16_t type) {
    for (int i = 0; i < int(std::size(touch_types)); ++i)
        if (touch_types[i].value == type) return i;
    return 0;
}

void apply_geometry() { update_screen_geometry(0); }

}  // namespace

int screen_resolution_size(int code, int* width, int* height) {
    const Resolution* r = code == 0 ? nullptr : resolution_of(code);
    *width = r ? r->width : 0;
    *height = r ? r->height : 0;
    return 1;
}

void reset_monitor_resolutions() { monitor_resolution_codes[0] = monitor_resolution_codes[1] = 0; }

int monitors_cell_text(uint32_t row, uint32_t column, WindowCell* cell) {
    if (row > 9) return 0;
    char text[64] = "";
    if (row >= uint32_t(monitor_count)) {
        if (row == 4 || column > 2) return 0;
        if (row == 5) {
            setup_cell_style(cell, 2);
            cell->cell_flags |= cell_greyed;
            cell->paint_flags |= 0x2000;
            set_cell_text(cell, column == 0 ? "Touch" : column == 1 ? "Status" : "");
            return 1;
        }
        setup_cell_style(cell, column == 0 ? 3 : 2);
        if (column == 0) std::snprintf(text, sizeof text, "Touch %i", int(row - 5));
        if (column == 1) cell->paint_flags |= 0x4000;   // a three-line cell
        set_cell_text(cell, text);
        return 1;
    }
    const int m = int(row);
    const ScreenEntry& s = screen_table[m];
    int slot = 0;
    uint16_t type = 0;
    const bool touched = get_touch_assignment(m, &slot, &type);
    int colour = 2;
    switch (column) {
    case 0:
        if (m == 0) std::snprintf(text, sizeof text, "Main");
        else std::snprintf(text, sizeof text, "Monitor %i", m + 1);
        colour = 3;
        setup_cell_heading(cell);
        break;
    case 1: std::snprintf(text, sizeof text, "%s", (s.flags & monitor_enabled) ? "Enabled" : "Disabled"); break;
    case 2: std::snprintf(text, sizeof text, "%s", (s.flags & monitor_fitted) ? "Fitted" : "Not detected"), colour = 3; break;
    case 3: {
        const Resolution* r = m < 2 && monitor_resolution_codes[m] != 0 ? resolution_of(monitor_resolution_codes[m]) : nullptr;
        std::snprintf(text, sizeof text, "%s", r ? r->name : "Custom");
        break;
    }
    case 4:
        if (touched) std::snprintf(text, sizeof text, "Touch %i", slot + 1);
        else std::snprintf(text, sizeof text, "None");
        break;
    case 5: std::snprintf(text, sizeof text, "%s", touched ? touch_type_name(type) : "Not set"); break;
    case 6: std::snprintf(text, sizeof text, "%i", int(s.x)); break;
    case 7: std::snprintf(text, sizeof text, "%i", int(s.y)); break;
    case 8: std::snprintf(text, sizeof text, "%i", int(s.width)); break;
    case 9: std::snprintf(text, sizeof text, "%i", int(s.height)); break;
    case 10: if (s.flags & monitor_full_screen) std::snprintf(text, sizeof text, "Full"); break;
    default: return 0;
    }
    setup_cell_style(cell, colour);
    set_cell_text(cell, text);
    return 1;
}

int monitors_edit_prompt(uint32_t row, uint32_t column, int* kind, char* prompt, const SelectChoice** list,
                         int* count, int* choice, char* text) {
    if (row >= uint32_t(monitor_count)) return 0;
    const int m = int(row);
    text[0] = 0;
    prompt[0] = 0;
    const PromptOut out{kind, prompt, list, count, choice};
    switch (column) {
    case 0: case 2: case 10: *kind = prompt_fixed; break;
    case 1: out.choose("Set window status", disabled_enabled, 2, (screen_table[m].flags & monitor_enabled) ? 1 : 0); break;
    case 3: {
        int current = 0;
        if (m < 2)
            for (int i = 0; i < int(std::size(resolutions)); ++i)
                if (resolutions[i].code == monitor_resolution_codes[m]) current = i;
        out.choose("Set resolution", resolution_choices().list, int(std::size(resolutions)), current);
        break;
    }
    case 4: out.ask(prompt_number, "Set touch USB port"); break;
    case 5: {
        int slot = 0;
        uint16_t type = 0;
        get_touch_assignment(m, &slot, &type);
        out.choose("Set touch type", touch_types, int(std::size(touch_types)), touch_type_index(type));
        break;
    }
    case 6: case 7: case 8: case 9: out.ask(prompt_number, "Set window value"); break;
    default: return 0;
    }
    return 1;
}

int monitors_set_item(uint32_t row, uint32_t column) {
    if (!user_may_modify()) {
        show_message("Modifications not allowed", true);
        return 0;
    }
    if (row >= uint32_t(monitor_count)) return 0;
    const int m = int(row);
    ScreenEntry& s = screen_table[m];
    const char* typed = command_line_text;
    const bool nothing = typed[0] == 0;
    const long n = std::strtol(typed, nullptr, 10);
    switch (column) {
    case 1: {
        const char c = typed[0];
        const bool on = nothing ? !(s.flags & monitor_enabled)
                                : (c == 'E' || c == 'e' || c == 'Y' || c == 'y' || c == '1');
        s.flags = on ? uint16_t(s.flags | monitor_enabled) : uint16_t(s.flags & ~monitor_enabled);
        apply_geometry();
        break;
    }
    case 3: {
        if (m >= 2) {
            show_message("Res not supported on Monitors 3 & 4", true);
            apply_geometry();
            return 0;
        }
        const int code = nothing ? (monitor_resolution_codes[m] + 1) % monitor_resolution_code_count : int(n);
        if (code < 0 || code >= monitor_resolution_code_count) break;
        monitor_resolution_codes[m] = uint16_t(code);
        if (code != 0) {
            int w = 0, h = 0;
            screen_resolution_size(code, &w, &h);
            if (m == 0 && (w == 0 || h == 0)) w = 1024, h = 768;
            s.width = uint16_t(w);
            s.height = uint16_t(h);
        }
        apply_geometry();
        break;
    }
    case 4: {
        if (n < 0 || n > touch_slots) break;
        int slot = 0;
        uint16_t type = 0;
        get_touch_assignment(m, &slot, &type);
        set_touch_assignment(m, int(n) - 1, type);
        break;
    }
    case 5: {
        int slot = 0;
        uint16_t type = 0;
        if (!get_touch_assignment(m, &slot, &type)) slot = 0;
        uint16_t next = 0;
        if (nothing) {
            next = uint16_t(touch_types[(touch_type_index(type) + 1) % int(std::size(touch_types))].value);
        } else {
            for (const SelectChoice& c : touch_types)
                if (c.value == n) next = uint16_t(c.value);
        }
        set_touch_assignment(m, slot, next);
        break;
    }
    case 6: s.x = int16_t(n); break;
    case 7: s.y = int16_t(n); break;
    case 8: s.width = uint16_t(n); break;
    case 9: s.height = uint16_t(n); break;
    default: return 0;
    }
    if (column >= 6 && column <= 9 && m == 0) call_hook(SubsystemHook::platform_display_hook);
    return 1;
}
