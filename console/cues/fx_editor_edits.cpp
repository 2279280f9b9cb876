// The FX EDITOR's cell edits (typed and by encoder 404) and its preview graph of the cursor row.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/cues/fx_editor_window.h"
#include "core/files/icon_files.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/level_format.h"
#include "core/net/item_sync.h"
#include "core/show/keypad_parse.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include <QPainter>

#include "console/windows/soft_button_faces.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

// "1"/"Y" on, "0"/"N" off, other text unchanged, empty toggled.
void yes_no_text(uint16_t& word, uint16_t bit, const char* text, const char* on, const char* off) {
    // Only the first character counts. The empty text has to be handled first, because strchr also
    // finds the terminator and would turn the bit on.
    const char c = text[0];
    if (!c) word ^= bit;
    else if (std::strchr(on, c)) word |= bit;
    else if (std::strchr(off, c)) word &= uint16_t(~bit);
}

// Typed: on unless 0; empty: toggled.
void typed_toggle(uint16_t& word, uint16_t bit, const char* text, int n) {
    // Text that isn't a number arrives here as n = 0 and so clears the bit.
    if (!text[0]) word ^= bit;
    else if (n) word |= bit;
    else word &= uint16_t(~bit);
}

// Mode 1 is plus, 2 is minus, 3 is both bits and any other value neither, so the old bits are
// cleared first.
void set_add_mode(FxWave& w, int mode) {
    w.flags &= uint16_t(~(wave_add_plus | wave_add_minus));
    if (mode == 1 || mode == 3) w.flags |= wave_add_plus;
    if (mode == 2 || mode == 3) w.flags |= wave_add_minus;
}

bool resize(FxWave& w, uint16_t heads, uint16_t attribs, uint16_t steps) {
    if (!resize_fx_wave(&w, heads, attribs, steps)) return false;
    mark_window_dirty(fx_editor_window_id);
    return true;
}

// false when a resize was refused: the edit still counts, but fails so that its error stays on the
// command line.
bool set_general(int id, FxWave& w, uint32_t row, const char* text, double v, int n) {
    uint16_t& f = w.flags;
    switch (row) {
    // A size out of range is ignored and counts as success. Just a refused resize gives false,
    // here and in the next two rows.
    case 0: return !(n >= 1 && n <= 64) || resize(w, w.heads, uint16_t(n), w.steps);
    case 1: return !(v >= 0 && v <= 65535) || resize(w, uint16_t(n), w.attribs, w.steps);
    case 2: return !(n >= 1 && n <= 509) || resize(w, w.heads, w.attribs, uint16_t(n));
    case 3: {
        const char c = text[0];
        int mode = 0;
        // An empty entry steps through 0, 1, 2, 3 and back to 0. Text that matches none of the
        // choices below leaves mode 0.
        if (!c) mode = (fx_add_mode(w) + 1) % 4;
        else if (c == '1' || c == 'P' || c == 'p') mode = 1;
        else if (c == '2' || c == 'M' || c == 'm') mode = 2;
        else if (c == '3' || c == 'A' || c == 'a') mode = 3;
        set_add_mode(w, mode);
        break;
    }
    case 4: {
        // Choice 0 is off, and 1 to 4 are stored less one in bits 8 and 9 beside the random flag:
        // typing 3 stores 2, which is 0x200. An empty entry takes the next choice, and after 4 the
        // sum is 5, which wraps to off.
        int choice = text[0] ? n : ((f & wave_random) ? ((f >> 8) & 3) + 1 : 0) + 1;
        if (choice > 4) choice = 0;
        f &= uint16_t(~(wave_random | 0x300));
        if (choice >= 1 && choice <= 4) f |= uint16_t(wave_random | (choice - 1) << 8);
        break;
    }
    case 5: yes_no_text(f, wave_single_attribute, text, "1Yy", "0Nn"); break;
    case 6:
        if (n >= 0 && n <= 100) percent_to_level(&w.default_size, float(n));
        break;
    // The period never falls below one tick, even when 0 is typed.
    case 7: w.default_period = std::max<uint16_t>(1, seconds_to_ticks(v)); break;
    case 8: yes_no_text(f, wave_no_crossfade, text, "1Ss", "0Ff"); break;
    // Stored in hundreds, rounded down: 250 becomes 2. The bound 6553500 is the point where the
    // quotient reaches 65535, the most the word can hold.
    case 9: w.default_spread = uint16_t(n < 0 ? 0 : n > 6553500 ? 65535 : n / 100); break;
    // Stored times ten: 25 becomes 250. 6553 gives 65530, and anything larger is set to 65535 to
    // avoid overflow.
    case 10: w.default_width = uint16_t(n < 0 ? 0 : n > 6553 ? 65535 : n * 10); break;
    case 11:
        // Text containing "icon" is taken as the name of an icon file, other text as the id
        // itself.
        w.icon_id = std::strstr(text, "icon") ? icon_id_from_file_name(QString::fromUtf8(text)) : uint32_t(v);
        break;
    case 12: {
        // A two-bit count in bits 4 and 5. An empty entry moves from 3 back to 0, and a typed
        // number outside 0 to 3 also gives 0.
        int palettes = text[0] ? n : ((f >> 4) & 3) + 1;
        if (palettes < 0 || palettes > 3) palettes = 0;
        f = uint16_t((f & ~0x30) | palettes << 4);
        set_add_mode(w, palettes ? 3 : 0);
        // The count decides the add mode as well: both bits for 1 to 3, neither for 0. This
        // overwrites whatever was set in row 3.
        break;
    }
    case 13: typed_toggle(f, wave_palette, text, n); break;
    case 14: typed_toggle(f, wave_use_width, text, n); break;
    case 15: typed_toggle(f, wave_colour_base, text, n); break;
    case 16: typed_toggle(f, wave_one_shot, text, n); break;
    case 17: typed_toggle(w.flags2, wave_auto_invert_rgb, text, n); break;
    case 18:
        typed_toggle(w.flags2, wave_pixel_map, text, n);
        fx_editor_soft_buttons(id);
        break;
    case 19: w.pixel_map_fx = uint16_t(n); break;
    default:
        if (row <= 22) w.pixel_map_spare[row - 20] = uint16_t(n);
        break;
    }
    return true;
}

void set_chans(FxWave& w, uint32_t row, uint32_t column, const char* text, int n) {
    // Column 1 holds the attribute. From column 2 on, the columns go in pairs, one pair per step:
    // columns 6 and 7 are the value and the curve of step 2, counted from 0.
    if (column == 1) {
        if (w.attribs == 1 && (w.flags & wave_single_attribute)) return;
        // Rows run through the attributes of one head after another. With 3 attributes, row 4 is
        // attribute 1 of the second head, and the change holds for all heads.
        uint32_t& a = w.attributes[row % w.attribs];
        // An empty entry or a number outside 0 to 63 moves on to the next attribute, with 63 going
        // back to 0.
        a = text[0] && n >= 0 && n < 64 ? uint32_t(n) : (a + 1) % 64;
        return;
    }
    if (column < 2 || column / 2 - 1 >= w.steps) return;
    uint16_t& sample = w.samples[row * w.steps + column / 2 - 1];
    // A sample keeps its curve in the high byte and its value in the low byte, so each edit masks
    // in the other half unchanged.
    if (column % 2) {
        if (n >= 0 && n < 50) sample = uint16_t((sample & 0xff) | n << 8);
    } else if ((w.flags >> 4) & 3) {
        // With palettes in use the cell is typed from 1 but stored from 0: 1 is stored as 0 and
        // 256 as 255.
        if (n >= 1 && n <= 256) sample = uint16_t((sample & 0xff00) | (n - 1));
    } else if (n >= 0 && n < 256) {
        sample = uint16_t((sample & 0xff00) | n);
    }
}

// The value or curve of a CHANS step cell, -1 for other cells.
int step_cell_value(const FxWave& w, uint32_t row, uint32_t column) {
    if (column < 2 || column / 2 - 1 >= w.steps || row >= uint32_t(w.heads) * w.attribs) return -1;
    const uint16_t sample = w.samples[row * w.steps + column / 2 - 1];
    return column % 2 ? sample >> 8 : sample & 0xff;
}

// The height v of the curve at pixel i of W between the previous value p and the step's n.
double curve_height(int curve, int p, int n, int i, int width) {
    const double d = n - p;
    const double pi = 3.14159265358979323846;
    const int half = width / 2;
    switch (curve) {
    case 0:
    case 5:
    // Whole-number arithmetic: from 0 to 30 over 20 pixels, pixel 5 gives 150 / 20 = 7.
    case 6: return p + (n - p) * i / width;
    // A quarter sine: steep at the start and flat as it nears n. The next case is its mirror, flat
    // first and steep at the end.
    case 1: return p + d * std::sin(pi * i / (2.0 * width));
    case 2: return p + d * (1 - std::cos(pi * i / (2.0 * width)));
    case 3: return i == 0 ? n : p;
    case 4: return i == 0 ? p : n;
    case 7:
        // Two halves that meet at the midpoint between p and n, slow at both ends and steep in the
        // middle. Curve 8 swaps them, so it flattens out around the middle.
        return i < half ? p + d * (1 - std::cos(pi * i / width)) / 2
                        : p + d * (std::sin(pi * (i - half) / width) / 2 + 0.5);
    case 8:
        return i < half ? p + d * std::sin(pi * i / width) / 2
                        : p + d * ((1 - std::cos(pi * (i - half) / width)) / 2 + 0.5);
    default: return 0;
    }
}

}  // namespace

// Writes the command-line text into one cell. The item number is row times columns plus column, so
// a window without columns is turned away before the division.
int fx_editor_set(int id, uint32_t item) {
    FxEditorState& st = fx_editor_state();
    FxWave* w = fx_editor_shown_wave();
    const ConsoleWindow* win = console_window(id);
    if (!w || !win || win->columns == 0) return 0;
    if ((w->flags & wave_inbuilt) && !st.inbuilt_unlocked) {
        post_command_line_message("In built FX - Save As new name before editing", true);
        return 0;
    }
    const uint32_t row = item / win->columns, column = item % win->columns;
    const char* text = command_line_text;
    const double v = std::atof(text);
    // Far inside int: a cell's value is added to it.
    int n = int(typed_whole(v, -1000000000, 1000000000));
    if (st.view == fx_view_chans) {
        if (row >= win->rows) return 0;
        // From the encoder, n is a change and not a value, so the cell's present content is added
        // and the sum stopped at 0: curve 4 turned by -6 becomes 0. The upper limit is left to
        // set_chans.
        if (st.encoder_edit) {
            const int current = step_cell_value(*w, row, column);
            if (current >= 0) n = current + n < 0 ? 0 : current + n;
        }
        set_chans(*w, row, column, text, n);
    } else {
        if (column != 1 || row >= win->rows) return 0;
        // A refused resize still marks the wave as edited, but returns 0 and skips the sync below.
        if (!set_general(id, *w, row, text, v, n)) {
            mark_window_dirty(fx_editor_window_id);
            st.edited = true;
            return 0;
        }
    }
    mark_window_dirty(fx_editor_window_id);
    st.edited = true;
    // An encoder turn over a range sends the wave once, after the last cell.
    if (!st.encoder_edit) sync_wave_changed(w->id);
    return 1;
}

int fx_editor_encoder(int id, int encoder) {
    uint32_t param = 0;
    const int32_t steps = take_encoder_steps(encoder, param, id);
    if (encoder != 404 || steps == 0) return 0;
    char text[16];
    // fx_editor_set reads its input from the command line, so the turn is handed over as text. It
    // is never empty, so no cell is toggled or stepped by mistake.
    std::snprintf(text, sizeof text, "%i", int(steps));
    set_command_line_text(text);
    FxEditorState& st = fx_editor_state();
    // The flag must be set for the whole loop and cleared after it: it makes fx_editor_set treat
    // the number as a change and hold back its sync for each cell.
    st.encoder_edit = true;
    uint32_t item = 0;
    int changed = 0;
    for (uint32_t n = 0; window_item_range(id, &item, n); ++n) changed |= fx_editor_set(id, item);
    st.encoder_edit = false;
    if (const FxWave* w = fx_editor_shown_wave(); w && changed) sync_wave_changed(w->id);
    set_command_line_text("");
    clear_message();
    mark_window_dirty(fx_editor_window_id);
    return 1;
}

void fx_editor_encoder_legend(int id) {
    if (encoder_owner(404, id) != id) return;
    const ConsoleWindow* w = console_window(id);
    const FxWave* wave = fx_editor_shown_wave();
    const FxEditorState& st = fx_editor_state();
    int value = -1;
    uint32_t column = 0;
    // The division by columns needs this check. In other views, or off the step cells, value stays
    // -1 and the legend is blank.
    if (w && wave && w->columns && st.view == fx_view_chans) {
        column = w->cursor % w->columns;
        value = step_cell_value(*wave, w->cursor / w->columns, column);
    }
    char text[16] = "";
    // Odd columns are curves and show plainly, even ones are values with three digits: 7 appears
    // as "007".
    if (value >= 0) std::snprintf(text, sizeof text, column % 2 ? "%i" : "%03d", value);
    set_encoder_legend(404, "", "", text, id, 404, value >= 0 ? 2 : 0, 0);
}

int fx_editor_draw_graph(int id, QPainter* painter) {
    const ConsoleWindow* w = console_window(id);
    const FxWave* wave = fx_editor_shown_wave();
    if (!w || !wave || !painter || fx_editor_state().view != fx_view_chans || w->columns == 0) return 0;
    const QColor background = scheme_colour(SchemeRole::background);
    painter->fillRect(QRect(0, 0, w->client_width, w->title_height), background);
    // The pen is chosen against the background, so the graph stays visible in a black scheme.
    const bool black = (background.rgb() & 0xffffff) == 0;
    painter->setPen(black ? Qt::white : Qt::black);
    const int left = w->column_widths[0] + w->column_widths[1];
    const int right = w->columns_width > left ? w->columns_width : left;
    painter->drawLine(left, 2, left, 33);
    painter->drawLine(left, 33, right, 33);
    const uint32_t row = w->cursor / w->columns;
    // The axes are already drawn here, so a row without samples shows an empty graph and still
    // returns 1.
    if (row >= uint32_t(wave->heads) * wave->attribs || wave->steps == 0) return 1;
    const uint16_t* samples = wave->samples + size_t(row) * wave->steps;
    int x = left;
    for (uint32_t c = w->first_column + 2u; c + 1 < w->columns && x < right; c += 2) {
        // When scrolling has cut a pair in half, the graph starts at the next whole pair:
        // first_column 3 gives c = 5, moved on to 6, which is step 2.
        if (c % 2) ++c;
        const uint32_t k = c / 2 - 1;
        if (k >= wave->steps) break;
        const int width = w->column_widths[c] + w->column_widths[c + 1];
        // Values 0 to 255 are scaled to heights 0 to 29, so the top of the curve lies at y = 3,
        // inside the axis that starts at 2.
        const int n = (samples[k] & 0xff) * 30 / 256;
        // Each step's curve starts from the value of the step before it, and the first one from
        // the last, as when the wave repeats.
        const int p = (samples[k ? k - 1 : wave->steps - 1] & 0xff) * 30 / 256;
        const int curve = samples[k] >> 8;
        for (int i = 0; i < width; ++i) {
            // y grows downwards, so the height is taken from 32, one pixel above the base line.
            const int y = 32 - int(curve_height(curve, p, n, i, width));
            painter->drawLine(x + i, y, x + i + 2, y + 1);
        }
        x += width;
    }
    return 1;
}
