/*
 * Shows one FX wave as a table of cells and says which prompt the cell under the cursor takes.
 * Control starts with the title refresh: it settles which wave is shown, then leaves the row and
 * column counts in the window record. The cell text and prompt functions look that wave up again
 * by id and split an item or cursor number by those counts, so they have nothing to work on until
 * a refresh has run. The chosen wave and the shown wave are separate ids; a new choice reaches the
 * screen once the shown one is detached or gone.
 */
#include "console/cues/fx_editor_window.h"

#include <cstdio>

#include "core/heads/attributes.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/level_format.h"
#include "core/programmer/text_helpers.h"
#include "core/show/dimmer_curves.h"
#include "core/show/display_times.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/boxs.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

FxEditorState editor;
// The wave picked for editing, 0 for none. It is kept outside the editor state, so resetting that
// state in fx_editor_init does not lose the choice.
uint16_t chosen_wave_id = 0;

// Row numbers are the link between the labels here, the cases in general_value and the cases and
// typed prompts in fx_editor_prompt. A row inserted in one place must be inserted in the others
// too.
constexpr uint32_t general_rows = 23;

const char* const general_labels[general_rows] = {
    "Number of attribs", "Number of heads", "Number of steps", "Add mode", "Random", "Apply to any attribute",
    "Default size", "Default speed", "Default xfade", "Default spread", "Default width", "Icon", "Use Palettes",
    "Use FX Palettes", "Use Width", "Use Col Base", "One Shot", "Auto invert RGB", "Use Pixel map FX",
    "Pixel map FX id", "Pixel map Spare 1", "Pixel map Spare 2", "Pixel map Spare 3",
};
const char* const add_modes[4] = {"Normal", "Plus", "Minus", "Abs"};
// Indexed by bits 8-9 of the flags. The choice list below has "No" in front, so its values are one
// higher than these indexes.
const char* const random_kinds[4] = {"Rnd step", "Flicker", "Sync Flicker", "Xfade Flicker"};
const char* const palette_names[4] = {"None", "Pos", "Col", "Beam"};

const SelectChoice add_mode_choices[4] = {{0, "Normal"}, {1, "Plus"}, {2, "Minus"}, {3, "Abs"}};
const SelectChoice random_choices[5] = {{0, "No"}, {1, "Rnd step"}, {2, "Flicker"}, {3, "Sync Flicker"}, {4, "Xfade Flicker"}};
const SelectChoice no_yes[2] = {{0, "No"}, {1, "Yes"}};
const SelectChoice fade_snap[2] = {{0, "Fade"}, {1, "Snap"}};
const SelectChoice palette_choices[4] = {{0, "None"}, {1, "Pos"}, {2, "Col"}, {3, "Beam"}};

// Takes a bool so that a masked flag can be passed directly: a high bit such as 0x8000 converts to
// true just as 0x1 does.
const char* yes_no(bool on) { return on ? "Yes" : "No"; }

// An inbuilt wave counts as locked until the editor's unlock flag is set; fx_editor_item_text
// draws such a wave's cells in colour 3 instead of 2.
bool locked(const FxWave& w) { return (w.flags & wave_inbuilt) && !editor.inbuilt_unlocked; }

// The table is static because fx_editor_prompt passes its address on to the caller, who reads it
// after the return. The names are filled in again on each call.
const SelectChoice* attribute_choices() {
    static SelectChoice choices[64];
    for (int a = 0; a < 64; ++a) {
        choices[a].value = a;
        std::snprintf(choices[a].text, sizeof choices[a].text, "%s", attribute_long_name(uint32_t(a)));
    }
    return choices;
}

// The 29 FX curves: the shapes 0-8 and the user curves 20-39.
const SelectChoice* curve_choices() {
    static SelectChoice choices[29];
    for (int i = 0; i < 29; ++i) {
        // Skips the unnamed numbers 9-19: index 8 stays curve 8, index 9 becomes 20 and index 28
        // becomes 39.
        const int curve = i < 9 ? i : i + 11;
        choices[i].value = curve;
        std::snprintf(choices[i].text, sizeof choices[i].text, "%s", fx_curve_name(uint32_t(curve)));
    }
    return choices;
}

// The same curves as a value table, for the curve cells.
const ValueNameEntry* curve_table() {
    // Rebuilt on each call, so a user curve that has been renamed shows its new name at the next
    // cell drawn.
    static ValueNameEntry table[29];
    const SelectChoice* choices = curve_choices();
    for (int i = 0; i < 29; ++i) {
        table[i].id = choices[i].value;
        std::snprintf(table[i].name, sizeof table[i].name, "%s", choices[i].text);
    }
    return table;
}

// Writes the value column of the GENERAL view. The caller has already emptied the cell, so a case
// that prints nothing, such as a pixel map row with pixel mapping off, leaves it blank.
void general_value(const FxWave& w, uint32_t row, WindowCell* cell) {
    char* out = cell->text2;
    const size_t size = sizeof cell->text2;
    char text[64] = "";
    const uint16_t f = w.flags;
    const bool pixel = (w.flags2 & wave_pixel_map) != 0;
    switch (row) {
    case 0: std::snprintf(out, size, "%i", int(w.attribs)); break;
    case 1: std::snprintf(out, size, "%i", int(w.heads)); break;
    case 2: std::snprintf(out, size, "%i", int(w.steps)); break;
    case 3: std::snprintf(out, size, "%s", add_modes[fx_add_mode(w)]); break;
    // The kind bits count only when the random bit is set. Flags 0x204 give (0x204 >> 8) & 3 = 2,
    // "Sync Flicker"; 0x200 alone gives "No".
    case 4: std::snprintf(out, size, "%s", (f & wave_random) ? random_kinds[(f >> 8) & 3] : "No"); break;
    case 5: std::snprintf(out, size, "%s", yes_no(f & wave_single_attribute)); break;
    case 6:
        format_level_percent(text, w.default_size);
        std::snprintf(out, size, "%s", text);
        break;
    case 7: std::snprintf(out, size, "%2.2fs", ticks_to_seconds(w.default_period)); break;
    case 8: std::snprintf(out, size, "%s", (f & wave_no_crossfade) ? "Snap" : "Fade"); break;
    case 9:
        format_spread_whole(text, w.default_spread, 0);
        std::snprintf(out, size, "%s", text);
        break;
    // The width is held in tenths of a percent and the tenth is dropped: 505 shows as 50%.
    case 10: std::snprintf(out, size, "%i%%", int(w.default_width / 10)); break;
    case 11:
        // An icon is passed as a media id with the picture flag, not as text; without an icon the
        // cell stays empty.
        if (w.icon_id) {
            cell->media = w.icon_id;
            cell->cell_flags |= cell_picture;
        }
        break;
    case 12: std::snprintf(out, size, "%s", palette_names[(f >> 4) & 3]); break;
    case 13: std::snprintf(out, size, "%s", yes_no(f & wave_palette)); break;
    case 14: std::snprintf(out, size, "%s", yes_no(f & wave_use_width)); break;
    case 15: std::snprintf(out, size, "%s", yes_no(f & wave_colour_base)); break;
    case 16: std::snprintf(out, size, "%s", yes_no(f & wave_one_shot)); break;
    case 17: std::snprintf(out, size, "%s", yes_no(w.flags2 & wave_auto_invert_rgb)); break;
    case 18: std::snprintf(out, size, "%s", yes_no(pixel)); break;
    case 19:
        if (pixel) std::snprintf(out, size, "%i", int(w.pixel_map_fx));
        break;
    default:
        // Rows 20-22 map to spares 0-2. A larger row would also land here and read past them, so
        // the caller must keep the row below general_rows.
        if (pixel) std::snprintf(out, size, "%i", int(w.pixel_map_spare[row - 20]));
        break;
    }
}

// One cell of the CHANS view. The rows run through the attributes of the first head, then those of
// the next: with 3 attributes, row 7 is head 7 / 3 + 1 = 3 and attribute index 7 % 3 = 1. After
// the head and attribute columns come pairs of columns, value and curve, for each step.
void chans_cell(const FxWave& w, uint32_t row, uint32_t column, WindowCell* cell) {
    char* out = cell->text2;
    const size_t size = sizeof cell->text2;
    // Keeps the division and remainder below defined for a wave with no attributes.
    const uint32_t attribs = w.attribs ? w.attribs : 1;
    const uint32_t attribute_row = row % attribs;
    if (column == 0) {
        std::snprintf(out, size, "%03u", row / attribs + 1);
        cell->colour = 3;
        return;
    }
    if (column == 1) {
        if (w.flags & wave_single_attribute) std::snprintf(out, size, "%s", "Any attrib");
        else std::snprintf(out, size, "%.15s", attribute_long_name(w.attributes[attribute_row]));
        return;
    }
    // Columns 2 and 3 give step index 0, columns 4 and 5 index 1; column 7 is the curve of index
    // 2, the third step.
    const uint32_t k = column / 2 - 1;
    // The samples lie row after row, so a step index past the end would show the start of the next
    // row's data.
    if (k >= w.steps) return;
    // One sample packs two values: the low byte is the level, or a palette number counted from 0,
    // and the high byte is the curve. With 0x1405 the value cell reads "005", or "P6" when
    // position palettes are in use, and the curve cell shows curve 20.
    const uint16_t sample = w.samples[row * w.steps + k];
    if (column % 2 == 0) {
        const uint32_t palettes = (w.flags >> 4) & 3;
        // The palette kind is 1-3 here, so less one it picks P, C or B in the same order as
        // palette_names.
        if (palettes) std::snprintf(out, size, "%c%i", "PCB"[palettes - 1], (sample & 0xff) + 1);
        else std::snprintf(out, size, "%03d", sample & 0xff);
    } else {
        char name[40];
        // Entries carry the curve number as their id, which differs from their position: curve 20
        // is entry 9.
        format_value_table_name(name, sizeof name, curve_table(), 29, sample >> 8);
        std::snprintf(out, size, "%i %s", sample >> 8, name);
    }
}

}  // namespace

FxEditorState& fx_editor_state() { return editor; }

// A user curve without a name of its own is called by its place among the user curves, so 20
// becomes "User 1" and 39 "User 20". Each has its own static buffer, which keeps pointers to
// several such names valid at the same time.
const char* fx_curve_name(uint32_t curve) {
    if (curve >= wave_name_count || (curve > 8 && curve < 20)) return "";
    if (!wave_names[curve].name[0] && curve >= 20) {
        static char user[20][16];
        std::snprintf(user[curve - 20], sizeof user[0], "User %u", curve - 19);
        return user[curve - 20];
    }
    return wave_names[curve].name;
}

// Two flag bits make four modes: 0x8 alone is plus, 0x40 alone is minus, and both together (0x48)
// mean "Abs". The result indexes add_modes and is also the value used in add_mode_choices.
int fx_add_mode(const FxWave& w) {
    const bool plus = (w.flags & wave_add_plus) != 0, minus = (w.flags & wave_add_minus) != 0;
    return plus && minus ? 3 : minus ? 2 : plus ? 1 : 0;
}

FxWave* chosen_fx_wave() { return chosen_wave_id ? find_wave(chosen_wave_id) : nullptr; }
void choose_fx_wave(const FxWave* wave) { chosen_wave_id = wave ? wave->id : 0; }
FxWave* fx_editor_shown_wave() { return editor.shown ? find_wave(editor.shown) : nullptr; }

void fx_editor_init(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "FX EDITOR");
    w->kind = 1;
    w->title_height = 0;
    w->row_height_nominal = w->row_height = 20;
    w->paintTitle = &fx_editor_draw_graph;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &fx_editor_draw_title;
    c.itemText = &fx_editor_item_text;
    c.windowProc = &fx_editor_window_proc;
    c.setItem = &fx_editor_set;
    c.editPrompt = &fx_editor_prompt;
    c.setView = &fx_editor_set_view;
    c.recordItem = [](int, uint32_t) { return 0; };
    c.moveItem = [](int, uint32_t, uint32_t) {
        // The edited mark is what makes fx_editor_detach_fx refuse when it is called without
        // force.
        editor.edited = true;
        return 0;
    };
    c.copyItem = c.moveItem;
    c.removeItem = [](int, uint32_t) {
        editor.edited = true;
        return 0;
    };
    // With no wave shown after this, the first title refresh takes the chosen one.
    editor = FxEditorState{};
    // Already equal to the general view, so the call below sets up columns and heights without
    // going through switch_window_view.
    w->view = 0;
    fx_editor_set_view(id, fx_view_general, 0);
}

// Changes between GENERAL and CHANS; a view number above these is ignored. The view sits in the
// low byte of the window's view word and the high byte is kept as it was.
void fx_editor_set_view(int id, uint16_t view, int argument) {
    (void)argument;
    ConsoleWindow* w = console_window(id);
    if (!w || view > fx_view_chans) return;
    // Has to come before the new view is stored, since it is given the old one as well.
    if ((w->view & 0xff) != view) switch_window_view(id, w->view & 0xff, view);
    editor.view = view;
    w->view = uint16_t((w->view & 0xff00) | view);
    w->repaint_all = 1;
    w->rebuild_cells = 1;
    for (int k = 0; k < window_max_columns; ++k) {
        // GENERAL needs a wide value column beside its labels; in CHANS column 1 holds attribute
        // names and the others short numbers or curve names.
        const uint16_t width = view == fx_view_general ? (k == 0 ? 120 : k == 1 ? 300 : 40) : (k == 1 ? 100 : 60);
        w->column_widths[k] = w->column_min_widths[k] = width;
    }
    // CHANS has a taller title area, which is where the graph set as paintTitle is drawn.
    w->title_height = view == fx_view_general ? 20 : 60;
    w->flags |= window_flag_column_headings;
    // The old counts belong to the other view. At zero rows, cells asked for before the next title
    // refresh come out blank.
    w->item_count = w->rows = 0;
    // Keeps the parameter labels or head numbers in place while the rest scrolls sideways.
    w->frozen_columns = 1;
}

// Decides which wave is shown, sizes the table for it and writes headings and title. The other
// functions rely on the counts set here.
void fx_editor_draw_title(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    const FxWave* chosen = chosen_fx_wave();
    // The chosen wave is taken over only when the shown id is 0 or no longer found, so choosing
    // another wave does not pull away the one being edited.
    if (chosen && !fx_editor_shown_wave()) editor.shown = chosen->id;
    const FxWave* shown = chosen ? fx_editor_shown_wave() : nullptr;
    if (!chosen) editor.shown = 0;
    if (shown) {
        if (editor.view == fx_view_general) {
            w->rows = general_rows;
            w->columns = 2;
        } else {
            w->rows = uint32_t(shown->heads) * shown->attribs;
            // Two columns per step plus head and attribute: 4 steps make 10 columns, 511 steps
            // make 1024. Longer waves are cut to the window's column limit.
            w->columns = shown->steps > 511 ? uint32_t(window_max_columns) : uint32_t(shown->steps) * 2 + 2;
        }
        w->item_count = w->rows * w->columns;
        // After a change to a smaller table the cursor or the scroll position may lie past the
        // end; both then go back to the first cell.
        if (w->cursor >= w->item_count || w->first_item >= w->item_count) w->cursor = w->first_item = 0;
    } else {
        w->rows = w->item_count = w->cursor = w->first_item = 0;
    }
    fx_editor_encoder_legend(id);
    // Clears the headings of the previous layout, which may have had more columns than this one.
    for (int k = 0; k < window_titled_columns; ++k) w->column_titles[k][0] = 0;
    const uint32_t titled = w->columns < uint32_t(window_titled_columns) ? w->columns : uint32_t(window_titled_columns);
    // In CHANS an even column is headed by its step, counted from 1: column 2 is "Step 1" and
    // column 4 "Step 2", each followed by its curve column.
    for (uint32_t k = 0; k < titled; ++k) {
        char* t = w->column_titles[k];
        if (editor.view == fx_view_general) std::snprintf(t, 40, "%s", k == 0 ? "Parameter" : "Value");
        else if (k < 2) std::snprintf(t, 40, "%s", k == 0 ? "Head no" : "Attribute");
        else if (k % 2 == 0) std::snprintf(t, 40, "Step %u", k / 2);
        else std::snprintf(t, 40, "%s", "Curve");
    }
    char title[200];
    if (shown) {
        w->message[0] = 0;
        w->flags &= uint16_t(~window_flag_message_band);
        std::snprintf(title, sizeof title, (shown->flags & wave_inbuilt) ? "FX EDITOR (Inbuilt FX: %s)" : "FX EDITOR (User FX: %s)",
                      shown->name);
    } else {
        std::snprintf(w->message, sizeof w->message, "%s", "No FX chosen.  Chose a FX.");
        w->flags |= window_flag_message_band;
        std::snprintf(title, sizeof title, "%s", "FX EDITOR");
    }
    std::snprintf(w->title, sizeof w->title, "%s", title);
    set_window_title(id, title);
}

// Fills one cell from its running number: with 2 columns, item 9 is row 4, column 1, the value of
// "Random".
void fx_editor_item_text(int id, uint32_t item, WindowCell* cell) {
    const ConsoleWindow* w = console_window(id);
    const FxWave* wave = fx_editor_shown_wave();
    // Everything is reset before the checks, so an early return leaves a blank cell and not the
    // content it had before.
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->media = 0;
    cell->colour = 0;
    cell->cell_flags &= uint16_t(~(cell_drawn | cell_picture));
    if (!w || !wave || w->columns == 0 || item / w->columns >= w->rows) return;
    const uint32_t row = item / w->columns, column = item % w->columns;
    cell->cell_flags |= cell_drawn;
    // A default for the value cells; head numbers and parameter labels replace it with their own
    // colour.
    cell->colour = locked(*wave) ? 3 : 2;
    if (editor.view == fx_view_chans) {
        chans_cell(*wave, row, column, cell);
    } else if (column == 0) {
        std::snprintf(cell->text2, sizeof cell->text2, "%s", general_labels[row]);
        cell->colour = 3;
    } else if (column == 1) {
        general_value(*wave, row, cell);
    }
}

// Describes the input for the cell under the window's cursor. A return of 0 means there is nothing
// to ask; otherwise kind is 1 for a typed value, 2 for a choice from list, 3 for the icon row and
// 4 for cells with no prompt text. The list, count and choice outputs are written only for kind 2.
int fx_editor_prompt(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, int* value,
                     char* text) {
    (void)value;
    (void)text;
    const ConsoleWindow* w = console_window(id);
    const FxWave* wave = fx_editor_shown_wave();
    if (!w || !wave || w->columns == 0) return 0;
    const uint32_t row = w->cursor / w->columns, column = w->cursor % w->columns;
    prompt[0] = 0;
    auto ask = [&](int k, const char* p) {
        *kind = k;
        // The caller's prompt buffer must hold at least 200 bytes.
        std::snprintf(prompt, 200, "%s", p);
        return 1;
    };
    auto choose = [&](const char* p, const SelectChoice* table, int n, int current) {
        *list = table;
        *count = n;
        *choice = current;
        return ask(2, p);
    };
    const uint16_t f = wave->flags;
    if (editor.view == fx_view_chans) {
        if (row >= w->rows) return 0;
        if (column == 0) return ask(4, "");
        if (column == 1) {
            // A single attribute marked as "any" has no particular attribute to choose.
            if (wave->attribs == 1 && (f & wave_single_attribute)) return ask(4, "");
            // The heads share one attribute list, so the same attribute index applies in each
            // head's rows.
            return choose("Set attribute", attribute_choices(), 64, int(wave->attributes[row % wave->attribs]));
        }
        if (column % 2) return choose("Set FX curve", curve_choices(), 29, 0);
        return ask(1, "Set val");
    }
    if (column == 0) return ask(4, "");
    // Prompts for the rows that take a typed value. The null rows are answered by their own case
    // in the switch.
    static const char* const typed[general_rows] = {
        "Set number_of attribs", "Set number of heads", "Set number of steps", nullptr, nullptr, nullptr,
        "Set default size", "Set default speed", nullptr, "Set default coarse spread", "Set default width", nullptr,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Set Pixel map FX ID", "Set Pixel map spare1",
        "Set Pixel map spare2", "Set Pixel map spare3",
    };
    switch (row) {
    case 3: return choose("Set head type", add_mode_choices, 4, fx_add_mode(*wave));
    // The value is one above the stored kind because 0 stands for "No": flags 0x304 give 3 + 1 =
    // 4, "Xfade Flicker".
    case 4: return choose("Set random", random_choices, 5, (f & wave_random) ? ((f >> 8) & 3) + 1 : 0);
    case 5: return choose("Set apply to any head", no_yes, 2, f & wave_single_attribute);
    case 8: return choose("Set fade or snap", fade_snap, 2, (f & wave_no_crossfade) ? 1 : 0);
    case 11: return ask(3, "");
    case 12: return choose("Set use of palettes", palette_choices, 4, (f >> 4) & 3);
    case 13: return choose("Set use of FX palettes", no_yes, 2, (f & wave_palette) ? 1 : 0);
    case 14: return choose("Set use of width", no_yes, 2, (f & wave_use_width) ? 1 : 0);
    case 15: return choose("Set use of base col", no_yes, 2, (f & wave_colour_base) ? 1 : 0);
    case 16: return choose("Set one shot", no_yes, 2, (f & wave_one_shot) ? 1 : 0);
    case 17: return choose("Set auto invert RGB", no_yes, 2, (wave->flags2 & wave_auto_invert_rgb) ? 1 : 0);
    case 18: return choose("Set use Pixel map FX", no_yes, 2, (wave->flags2 & wave_pixel_map) ? 1 : 0);
    default: return row < general_rows && typed[row] ? ask(1, typed[row]) : 0;
    }
}

int fx_editor_detach_fx(int force) {
    if (!force && (!chosen_fx_wave() || editor.edited)) return 0;
    editor.shown = 0;
    // The redraw runs the title refresh, which then picks up the chosen wave.
    mark_window_dirty(fx_editor_window_id);
    return 1;
}
