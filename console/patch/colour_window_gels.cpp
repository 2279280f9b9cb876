// The COLOUR window's gel lists, its colour strip and its colour modes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/patch/colour_window.h"
#include "console/patch/palette_window.h"
#include "core/show/attribute_ranges.h"
#include "core/heads/attributes.h"
#include "core/heads/gel_table.h"
#include "core/heads/personality.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/programmer.h"
#include "core/programmer/typed_attribute_entry.h"
#include "core/remote/remote_colour.h"
#include "core/show/channel_slots.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// The three colour attributes must stay consecutive in this order: the legend code uses attribute
// - cyan as an index 0-2 into its names and swatches.
constexpr uint32_t cyan = 16, magenta = 17, yellow = 18, intensity = 0;
constexpr int legend_available = 2, legend_swatch = 0x802;
// Each list owns 1000 entries of gel_table, present or not: custom colours from 0, LEE from 1000,
// ROSCO from 2000, GAM from 3000, APOLLO from 4000.
constexpr uint32_t gel_list_size = 1000;

// The choice numbers are the ColourMode values, since answer_colour_mode stores the typed number
// as the mode.
const SelectChoice mode_choices[4] = {{0, "Norm"}, {1, "CMY"}, {2, "RGB"}, {3, "HSI"}};

uint32_t first_gel(uint16_t view) {
    switch (view) {
    case colour_view_lee: return 1000;
    case colour_view_rosco: return 2000;
    case colour_view_gam: return 3000;
    case colour_view_apollo: return 4000;
    default: return 0;
    }
}

// Null without a current head; the two tests below accept that and say false, so callers then take
// the cyan, magenta and yellow path.
const Personality* head_type(int id) {
    const ChannelSlot* head = palette_current_head(id);
    return head ? head->personality : nullptr;
}
bool mixes_rgb(const Personality* p) { return p && (p->options & person_rgb_mixing); }
bool mixes_hsi(const Personality* p) { return p && (p->options & person_hsi_mixing); }

// The position of gel `base + m` among the present gels of its list; -1 when it is not present.
int gel_position(uint32_t base, long m) {
    if (m < 0 || m >= long(gel_list_size) || !gel_table[base + uint32_t(m)].defined) return -1;
    int n = 0;
    // Counts the present gels before the wanted one: with 1002, 1005 and 1007 present, number 7 of
    // the LEE list gives position 2.
    for (uint32_t g = base; g < base + uint32_t(m); ++g)
        if (gel_table[g].defined) ++n;
    return n;
}

// The cell state that paints a cell in a colour: red in bits 0-7, green 8-15, blue 16-23.
int32_t colour_state(uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
    // The gel has red in its high byte and the cell wants it low: 0xFF8000 becomes 0x800080FF. The
    // top bit keeps black apart from 0, which colour_gel_cell writes for a cell without a colour.
    return int32_t(0x80000000u | r | g << 8 | b << 16);
}

// Cyan, magenta and yellow as 255 minus red, green and blue (the programmer turns them back into
// emitter levels on an RGB head).
void set_cmy(uint32_t r, uint32_t g, uint32_t b, const ProgrammerTimes& typed) {
    // Each part must be 0-255, or the subtraction wraps. Pure red (255, 0, 0) gives cyan 0,
    // magenta 255, yellow 255.
    const uint32_t values[3][2] = {{cyan, 255 - r}, {magenta, 255 - g}, {yellow, 255 - b}};
    for (const auto& [attribute, value] : values) {
        // The setter gets a pointer it could write through, so each attribute starts from its own
        // copy of the typed times.
        ProgrammerTimes times = typed;
        set_selected_heads_attribute(attribute, value, &times, 1);
    }
}

void set_attribute(uint32_t attribute, float fraction, const ProgrammerTimes& typed) {
    ProgrammerTimes times = typed;
    // The fraction has to lie in 0 to 1; the product is cut, not rounded, so 0.5 gives 127.
    set_selected_heads_attribute(attribute, uint32_t(fraction * 255), &times, 1);
}

// The programmer's value of a colour attribute on the selected heads (0 when absent).
uint32_t programmer_byte(uint32_t attribute) {
    uint32_t value = 0;
    int bytes = 0;
    if (!get_selected_attribute_value16(attribute, &value, &bytes) || bytes == 0) return 0;
    // Takes the most significant byte of a wider value: 0x80FF in 2 bytes gives 0x80.
    return bytes >= 2 ? (value >> ((bytes - 1) * 8)) & 0xff : value & 0xff;
}

}  // namespace

bool colour_gel_view(uint16_t view) {
    return view != colour_view_palettes && view != colour_view_ranges && view < colour_view_end;
}

uint32_t colour_gel_count(uint16_t view) {
    switch (view) {
    case colour_view_std:
    case colour_view_extended: return custom_colour_count;
    case colour_view_lee: return gel_series_count[0];
    case colour_view_rosco: return gel_series_count[1];
    case colour_view_gam: return gel_series_count[2];
    case colour_view_apollo: return gel_series_count[3];
    default: return 0;
    }
}

// The iterator in the window state saves recounting for each cell: a repeated item is answered at
// once, the next one goes on from the last gel, and others count from the base. It holds only
// while the table is unchanged, so colour_window_title drops it when it refreshes a gel list.
int32_t colour_gel_of_item(uint16_t view, uint32_t item) {
    if (!colour_gel_view(view) || item >= colour_gel_count(view)) return -1;
    ColourWindowState& st = colour_window_state();
    const uint32_t base = first_gel(view);
    // The range test on last_gel keeps a position found in one list from answering for another.
    // STD and EXTENDED share one range, so between them it may carry over.
    if (st.last_ordinal >= 0 && uint32_t(st.last_ordinal) == item && st.last_gel >= base &&
        st.last_gel < base + gel_list_size)
        return int32_t(st.last_gel);
    uint32_t g = base;
    int32_t ordinal = -1;
    // The cells come in rising order: the next one goes on from the last gel found.
    if (st.last_ordinal >= 0 && uint32_t(st.last_ordinal) + 1 == item && st.last_gel >= base &&
        st.last_gel < base + gel_list_size) {
        g = st.last_gel + 1;
        ordinal = st.last_ordinal;
    }
    for (; g < base + gel_list_size; ++g) {
        if (!gel_table[g].defined) continue;
        // ordinal starts at -1, so the first present gel is item 0. With 1002 and 1005 present,
        // item 1 is reached at 1005.
        if (uint32_t(++ordinal) == item) {
            st.last_ordinal = ordinal;
            st.last_gel = g;
            return int32_t(g);
        }
    }
    return -1;
}

void colour_gel_cell(int id, uint32_t item, WindowCell* cell) {
    if (!cell) return;
    // Cleared before the lookups, so an item without a gel leaves an empty cell instead of the
    // text of an earlier use.
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->colour = 0;
    cell->media = 0;
    cell->cell_flags &= uint16_t(~(cell_drawn | cell_picture));
    const ConsoleWindow* w = console_window(id);
    if (!w) return;
    const uint16_t view = uint16_t(w->view & 0xff);
    const int32_t g = colour_gel_of_item(view, item);
    if (g < 0) return;
    const GelEntry& gel = gel_table[g];
    const uint32_t base = first_gel(view);
    if (base == 0) {
        std::snprintf(cell->text1, sizeof cell->text1, "%i", int(item));
        std::snprintf(cell->text2, sizeof cell->text2, "%.15s", gel.name);
    } else {
        static const char* const makers[] = {"Lee %i", "Rosco %i", "GAM %i", "Apollo %i0"};
        // base / 1000 - 1 picks the maker, 3000 giving index 2. The Apollo text adds a zero to the
        // number: gel 4123 shows as "Apollo 1230".
        std::snprintf(cell->text1, sizeof cell->text1, makers[base / 1000 - 1], int(uint32_t(g) - base));
        // The name after its maker's code: after the first blank among its first 11 characters.
        size_t from = 11;
        for (size_t k = 0; k < 11 && gel.name[k]; ++k)
            if (gel.name[k] == ' ') {
                from = k + 1;
                break;
            }
        const size_t length = std::strlen(gel.name);
        // "12 Straw" shows as "Straw". A name with no early blank starts at character 11, and one
        // too short for that gives an empty text, not a read past its end.
        std::snprintf(cell->text2, sizeof cell->text2, "%.40s", from < length ? gel.name + from : "");
    }
    cell->cell_flags |= cell_drawn;
    cell->colour = colour_state(gel.colour);
}

int select_colour_gel(int id, uint32_t item) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    const ProgrammerTimes typed = typed_palette_times();
    const int32_t g = colour_gel_of_item(uint16_t(w->view & 0xff), item);
    if (g < 0) return 0;
    const uint32_t c = gel_table[g].colour;
    const uint32_t r = (c >> 16) & 0xff, gr = (c >> 8) & 0xff, b = c & 0xff;
    // An HSI head takes hue and saturation through the cyan and magenta attributes and lightness
    // through intensity, so a gel changes its intensity too; yellow is left alone. Other heads get
    // the three complements and keep their intensity.
    if (mixes_hsi(head_type(id))) {
        double h = 0, s = 0, l = 0;
        remote_colour::rgb_to_hsl(int(r), int(gr), int(b), &h, &s, &l);
        set_attribute(cyan, float(h), typed);
        set_attribute(magenta, float(s), typed);
        set_attribute(intensity, float(l), typed);
    } else {
        set_cmy(r, gr, b, typed);
    }
    mark_data_windows_dirty();
    char text[40];
    // Drops the list's base: gel 2026 is reported as 26.
    std::snprintf(text, sizeof text, "Set COL %i", int(g % 1000));
    set_palette_operation_message(text);
    show_message("", false);
    return 1;
}

int colour_typed_item(int id, const char* text) {
    const ConsoleWindow* w = console_window(id);
    if (!w || !text || !text[0]) return -1;
    const uint16_t view = uint16_t(w->view & 0xff);
    char* end = nullptr;
    if (!colour_gel_view(view)) {
        const long m = std::strtol(text, &end, 10);
        if (end == text) return -1;
        // Typed numbers count from 1, items from 0: "3" is item 2, while 0 and negative numbers
        // land on the first item.
        return m > 0 ? int(m - 1) : 0;
    }
    uint32_t base = first_gel(view);
    const char* number = text;
    if (text[0] == '0') base = first_gel(colour_view_lee);
    else if (text[0] == '.') base = first_gel(colour_view_rosco), number = text + 1;
    const long m = std::strtol(number, &end, 10);
    if (end == number) return -1;
    return gel_position(base, m);
}

int colour_strip_pointer(int id, int x, int y) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return 0;
    const uint16_t view = uint16_t(w->view & 0xff);
    if (!colour_gel_view(view)) return 1;
    if (y >= int(w->title_height) || w->width <= 0) return 0;
    const bool extended = view == colour_view_extended;
    // The EXTENDED picture is painted over half the window height, so the same half scales y; 1
    // replaces a half of 0 because it divides below.
    const double half = w->height / 2 > 0 ? double(w->height / 2) : 1;
    const double hue = double(x) / double(w->width);
    // Full at the top and falling to 0 at the half: with a half of 200, y 50 gives 0.75. The plain
    // strip has full saturation throughout.
    const double saturation = extended ? 1 - double(y) / half : 1;
    const ProgrammerTimes typed = typed_palette_times();
    if (mixes_hsi(head_type(id))) {
        set_attribute(cyan, float(hue), typed);
        if (extended) set_attribute(magenta, float(saturation), typed);
    } else {
        int rgb[3];
        // Lightness 0.5 gives the purest form of a hue; higher would wash it towards white and
        // lower towards black.
        remote_colour::hsl_to_rgb(hue, saturation, 0.5, &rgb[0], &rgb[1], &rgb[2]);
        set_cmy(uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2]), typed);
    }
    mark_data_windows_dirty();
    show_message("", false);
    return 1;
}

void ask_colour_mode(int id) {
    // While this is set, colour_window_proc gives Enter to answer_colour_mode before any other
    // handler sees it.
    colour_window_state().mode_question = true;
    open_select_dialog(id, "Set colour mode", mode_choices, 4, colour_window_state().mode, nullptr, nullptr);
}

void answer_colour_mode(int id) {
    ColourWindowState& st = colour_window_state();
    // Cleared before the early return, so an empty answer also ends the question and keeps the
    // mode.
    st.mode_question = false;
    close_select_dialog();
    if (!command_line_text[0]) return;
    char* end = nullptr;
    const long m = std::strtol(command_line_text, &end, 10);
    // Needs at least one digit and a value of 0-3; otherwise the old mode stays.
    if (end != command_line_text && m >= colour_mode_norm && m <= colour_mode_hsi) st.mode = uint16_t(m);
    mark_window_dirty(id);
    show_message("Set colour mode", false);
}

bool colour_mode_legend(int id, int encoder, uint32_t attribute) {
    // False sends label_encoders to the common legend: for other attributes, an encoder owned by
    // another window, no head type, or no value to show.
    if (attribute < cyan || attribute > yellow || encoder_owner(encoder, id) != id) return false;
    const Personality* p = head_type(id);
    uint32_t value = 0;
    int bytes = 0;
    if (!p || !get_selected_attribute_value16(attribute, &value, &bytes) || bytes == 0) return false;
    const ColourWindowState& st = colour_window_state();
    const bool rgb = mixes_rgb(p);
    const uint32_t x = bytes >= 2 ? (value >> ((bytes - 1) * 8)) & 0xff : value & 0xff;
    const uint32_t k = attribute - cyan;
    const uint32_t channel = find_selected_attribute_channel(attribute);
    char shown[40];
    auto legend = [&](const char* name, const char* text, const char* line3, int style, uint32_t colour) {
        set_encoder_legend(encoder, name, text, line3, id, encoder, style, int(colour));
        return true;
    };
    const char* name = attribute_long_name(attribute);
    if (p->coarse_channel_of[attribute] < p->channel_count && p->channels[p->coarse_channel_of[attribute]].name[0])
        name = p->channels[p->coarse_channel_of[attribute]].name;
    switch (st.mode) {
    case colour_mode_norm: {
        format_attribute_value(shown, sizeof shown, value, bytes, attribute, channel);
        if (p->channel_count && p->channels[0].range_count) {
            int32_t colour = 0;
            const char* range = channel_range_name(channel, uint8_t(x), &colour, false);
            return legend(name, shown, range ? range : "", legend_available, uint32_t(colour));
        }
        // On an RGB head the value is an emitter level and the swatch grows from black; otherwise
        // it is a filter that takes its colour out of white. At 255 the first swatch is 0xFF0000
        // on an RGB head and 0x00FFFF on the other.
        const uint32_t swatch[3] = {rgb ? x << 16 : 0xffffff - (x << 16), rgb ? x << 8 : (255 - x) << 8 | 0xff00ff,
                                    rgb ? x : (255 - x) | 0xffff00};
        return legend(name, shown, "", legend_swatch, swatch[k]);
    }
    case colour_mode_cmy: {
        static const char* const names[3] = {"Cyan", "Magenta", "Yellow"};
        // The value on an RGB head is light, not filter, so it is turned round: 200 shows as 55.
        const uint32_t y = rgb ? 255 - x : x;
        std::snprintf(shown, sizeof shown, "%u", y);
        const uint32_t swatch[3] = {rgb ? y | y << 8 : 0xffffff - (y << 16), rgb ? y | y << 16 : (255 - y) << 8 | 0xff00ff,
                                    rgb ? y << 8 | y << 16 : (255 - y) | 0xffff00};
        return legend(names[k], shown, "", legend_swatch, swatch[k]);
    }
    case colour_mode_rgb: {
        static const char* const names[3] = {"Red", "Green", "Blue"};
        const uint32_t y = rgb ? x : 255 - x, n = 255 - y;
        std::snprintf(shown, sizeof shown, "%u", y);
        // n is the light missing from y. Without RGB mixing, red 0 is white (no filter) and red
        // 255 is 0xFF0000; on an RGB head red 0 is black.
        const uint32_t swatch[3] = {rgb ? y << 16 : 0xff0000 | n << 8 | n, rgb ? y << 8 : n << 16 | 0xff00 | n,
                                    rgb ? y : n << 16 | n << 8 | 0xff};
        return legend(names[k], shown, "", legend_swatch, swatch[k]);
    }
    default: {
        if (mixes_hsi(p)) {
            format_attribute_value(shown, sizeof shown, value, bytes, attribute, channel);
            return legend(name, shown, "", legend_available, 0);
        }
        float c[3];
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t b = programmer_byte(cyan + i);
            // Each legend needs all three colours, not just its own, because hue, saturation and
            // value come from them together. They are brought to red, green and blue in 0 to 1.
            c[i] = float(rgb ? b : 255 - b) / 255;
        }
        // Hue on the console's own origin, as every colour conversion of the console gives it.
        const remote_colour::HsvColour hsv = remote_colour::rgb_to_hsv(c[0], c[1], c[2]);
        const float h = float(hsv.hue), s = float(hsv.saturation), v = float(hsv.value);
        if (k == 0) {
            // Degrees become percent of the circle: 120 shows as 33.3%.
            std::snprintf(shown, sizeof shown, "%2.1f%%", double(h / 360 * 100));
            const uint32_t colour = uint32_t(c[0] * 255) << 16 | uint32_t(c[1] * 255) << 8 | uint32_t(c[2] * 255);
            return legend("Hue", shown, "", legend_swatch, colour);
        }
        const float f = k == 1 ? s : v;
        std::snprintf(shown, sizeof shown, "%2.1f%%", double(f * 100));
        // The grey swatch runs from white to black as saturation rises, and from black to white as
        // intensity rises.
        const uint32_t g = k == 1 ? 255 - uint32_t(s * 255) : uint32_t(v * 255);
        return legend(k == 1 ? "Saturation" : "Intensity", shown, "", legend_swatch, g << 16 | g << 8 | g);
    }
    }
}

bool colour_mode_turn(int id, uint32_t attribute, int32_t steps) {
    if (colour_window_state().mode != colour_mode_hsi || attribute < cyan || attribute > yellow ||
        !palette_current_head(id))
        return false;
    // One step is 1/255 of the full range, so 51 steps move the turned part by 0.2; the other two
    // parts are passed a change of 0.
    const float x = float(steps) / 255;
    adjust_selected_heads_colour_hsv(attribute == cyan ? x : 0, attribute == magenta ? x : 0,
                                     attribute == yellow ? x : 0);
    mark_data_windows_dirty();
    return true;
}
