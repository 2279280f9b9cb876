/*
 * Shows one head type as a grid of rows and columns, in one of seven views, and lets the operator
 * change it through typed text, an encoder, or row moves, copies and removals. A redraw takes
 * current_personality, sets the row, column and item counts, and the cell, prompt and edit
 * callbacks then split an item number by those counts into row and column. The single state record
 * joins them: it holds the view, the section and pointers to the record under the cursor, which
 * are dropped when the head type changes or rows are moved, copied or removed. Work on single
 * columns goes to the helpers of each view.
 */
#include "console/cues/head_editor_window.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/cues/head_editor_parts.h"
#include "core/files/head_type_exchange.h"
#include "core/files/personality_analysis.h"
#include "core/heads/personality.h"
#include "core/heads/personality_counts.h"
#include "core/heads/personality_edit.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/programmer/text_helpers.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/boxs.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"
#include "console/windows/select_dialog.h"

namespace {

// One record serves the callbacks whatever id they get, so the view, section and cursor kept here
// belong to a single editor window.
HeadEditorState state;

// Indexed by section number: head_editor_draw_title lights tab k when k equals state.section, so
// the order here must match the sections that general_section_first_item knows.
const char tab_names[12][16] = {"Names", "DMX",      "Params",   "Options", "Multi", "Media",
                                "Physical", "Lamp", "Controls", "Filters", "",      "All"};

// These title lists run in column order, and write_column_titles walks them with fixed counts of
// 16, 9, 8 and 10. A column added here also needs its loop count and its entry in
// head_view_columns changed.
const char* const chans_titles[] = {"Chan",    "Name",    "Type",     "Attrib no", "Enc",     "Size",
                                    "Instant", "Slow enc", "Invert",  "Locate",    "Default", "Highlight",
                                    "Lowlight", "Element", "Independent", "Select"};
const char* const ranges_titles[] = {"Chan", "Type", "Name", "Min", "Max", "Auto Pal", "Icon", "Dep Chan", "Dep Val"};
const char* const multi_titles[] = {"ID",          "Manufacturer", "Short Name", "Mode",
                                    "Hd no index", "Num heads",    "DMX offset", "Hd no offset"};
const char* const element_titles[] = {"Ele ID", "X", "Y", "Z", "X Rot", "Y Rot", "Z Rot", "Radius", "Width", "Scale"};

// The minimum is set along with the width, so a column starts out at its smallest permitted size.
void set_width(ConsoleWindow& w, int column, uint16_t width) {
    w.column_widths[column] = w.column_min_widths[column] = width;
}

// Gives every column the view's default first and then overrides single ones, so no width from the
// previous view stays behind. The view indexes a table of seven entries, so it must be 0 to 6;
// set_head_editor_view checks that before calling.
void lay_out_columns(ConsoleWindow& w, uint16_t view) {
    static const uint16_t defaults[7] = {40, 50, 50, 85, 30, 70, 70};
    for (int k = 0; k < window_max_columns; ++k) set_width(w, k, defaults[view]);
    switch (view) {
    case head_view_general: set_width(w, 0, 160); set_width(w, 1, 300); break;
    case head_view_chans:
        set_width(w, 0, 40), set_width(w, 1, 100), set_width(w, 3, 100), set_width(w, 5, 65), set_width(w, 6, 65);
        break;
    case head_view_ranges:
        set_width(w, 0, 100), set_width(w, 1, 130), set_width(w, 2, 100), set_width(w, 7, 100), set_width(w, 8, 200);
        break;
    case head_view_palettes:
        // From column 4 on, palette columns come in pairs: the even one holds a channel (85) and
        // the odd one its level (50). The first four columns do not follow that pattern and are
        // set again afterwards.
        for (int k = 0; k < window_max_columns; ++k) set_width(w, k, k % 2 ? 50 : 85);
        set_width(w, 0, 70), set_width(w, 1, 100), set_width(w, 2, 50), set_width(w, 3, 50);
        break;
    case head_view_macros: set_width(w, 0, 100), set_width(w, 1, 50), set_width(w, 12, 50); break;
    case head_view_multi: set_width(w, 1, 120), set_width(w, 2, 100), set_width(w, 3, 100); break;
    case head_view_elements: set_width(w, 0, 50); break;
    default: break;
    }
}

// Blanks all titles before writing, as the views differ in column count and a narrow view would
// otherwise keep titles of a wider one.
void write_column_titles(ConsoleWindow& w) {
    for (int k = 0; k < window_titled_columns; ++k) w.column_titles[k][0] = 0;
    auto put = [&](int k, const char* text) { std::snprintf(w.column_titles[k], 40, "%s", text); };
    switch (state.view) {
    case head_view_general: put(0, "Parameter"), put(1, "Value"); break;
    case head_view_chans:
        for (int k = 0; k < 16; ++k) put(k, chans_titles[k]);
        break;
    case head_view_ranges:
        for (int k = 0; k < 9; ++k) put(k, ranges_titles[k]);
        break;
    case head_view_palettes:
        put(0, "Type"), put(1, "Name"), put(2, "Chans"), put(3, "Icon");
        // Pair n lands in columns 2 + 2n and 3 + 2n: pair 1 in columns 4 and 5, pair 40 in columns
        // 82 and 83, which is the last of the 84 palette columns.
        for (int n = 1; n <= 40; ++n) {
            std::snprintf(w.column_titles[2 + 2 * n], 40, "Chan %i", n);
            std::snprintf(w.column_titles[3 + 2 * n], 40, "Level %i", n);
        }
        break;
    case head_view_macros:
        put(0, "Name"), put(1, "Chans");
        // C1 to C10 fill columns 2 to 11, Steps takes column 12, and D1 to D40 fill columns 13 to
        // 52, making up the 53 columns of the macro view.
        for (int n = 1; n <= 10; ++n) std::snprintf(w.column_titles[1 + n], 40, "C%i", n);
        put(12, "Steps");
        for (int n = 1; n <= 40; ++n) std::snprintf(w.column_titles[12 + n], 40, "D%i", n);
        break;
    case head_view_multi:
        for (int k = 0; k < 8; ++k) put(k, multi_titles[k]);
        break;
    case head_view_elements:
        for (int k = 0; k < 10; ++k) put(k, element_titles[k]);
        break;
    default: break;
    }
}

// Leaves cursor_owner and cursor_item alone. Callers that need the next lookup to start afresh
// must also set cursor_item to -1, or clear the owner themselves.
void clear_cursor_references() {
    state.cursor_slot = nullptr;
    state.cursor_macro = nullptr;
    state.cursor_palette = nullptr;
    state.cursor_range = nullptr;
}

// The chosen head type; the cursor references go when it changed since the last look, so that
// none outlives a head type released elsewhere.
Personality* edited_personality() {
    if (state.personality != current_personality) {
        state.personality = current_personality;
        clear_cursor_references();
        state.cursor_owner = nullptr;
        state.cursor_item = -1;
    }
    return state.personality;
}

// Builds the window title from the file name, the fault name if the last analysis left any flags,
// and the letters L and O for the two top option bits. It reads analysis_flags as they stand, so
// analyse_personality has to run first.
void format_title(const Personality* p, char* out, size_t size) {
    const char* library = (p->options & 0x80000000u) ? "L" : "";
    const char* own = (p->options & 0x40000000u) ? "O" : "";
    if (!p->analysis_flags) {
        std::snprintf(out, size, "HEAD EDITOR (%s) %s%s", personality_file_name(p), library, own);
        return;
    }
    std::snprintf(out, size, "HEAD EDITOR (%s) ERRORS %s %s%s ", personality_file_name(p),
                  analysis_flag_name(p->analysis_flags), library, own);
}

}  // namespace

HeadEditorState& head_editor_state() { return state; }

// REC has no meaning here: the window edits head files, not the show.
int head_editor_record_item(int, uint32_t) { return 0; }

// A null pointer is not held, even while no head type is chosen and current_personality is null
// too.
bool head_editor_holds(const Personality* p) { return p && p == current_personality; }

// The counts must agree with the titles and the cell helpers, because items are numbered row by
// row with this width. Palettes have 4 + 2 * 40 = 84 columns and macros 2 + 10 + 1 + 40 = 53. An
// unknown view has none.
uint32_t head_view_columns(uint16_t view) {
    static const uint32_t columns[7] = {2, 16, 9, 84, 53, 8, 10};
    return view < 7 ? columns[view] : 0;
}

// These views close with an extra row that reads End and stands for no record. Code that turns a
// row into a record must leave that row out, as the edit, prompt and row operation functions do.
bool head_view_has_end_row(uint16_t view) {
    return view == head_view_ranges || view == head_view_palettes || view == head_view_macros || view == head_view_multi;
}

// The added 1 is the End row, so the views named in head_view_has_end_row must be the ones that
// add it here. A head type with 5 ranges gives 6 rows, which at 9 columns makes 54 items.
uint32_t head_view_rows(const Personality* p, uint16_t view, uint16_t section) {
    if (!p) return 0;
    switch (view) {
    case head_view_general: return uint32_t(general_section_item_count(section));
    case head_view_chans: return personality_channel_count(p);
    case head_view_ranges: return p->range_count + 1u;
    case head_view_palettes: return p->preset_count + 1u;
    case head_view_macros: return p->macro_count + 1u;
    case head_view_multi: return p->slot_count + 1u;
    case head_view_elements: return p->element_entry_count;
    default: return 0;
    }
}

void init_head_editor_window(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "HEAD EDITOR");
    std::snprintf(w->title, sizeof w->title, "%s", "General");
    w->kind = 1;
    w->row_height_nominal = w->row_height = 20;
    w->columns = 84;
    w->rows = w->row_height ? uint32_t(w->height) / w->row_height : 0;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &head_editor_draw_title;
    c.itemText = &head_editor_cell_text;
    c.windowProc = &head_editor_window_proc;
    c.recordItem = &head_editor_record_item;
    c.setItem = &head_editor_set_item;
    c.moveItem = &head_editor_move_item;
    c.copyItem = &head_editor_copy_item;
    c.removeItem = &head_editor_remove_item;
    c.editPrompt = &head_editor_edit_prompt;
    c.setView = &set_head_editor_view;
    c.helpTopic = [](int, char* topic) { std::snprintf(topic, 40, "%s", "Head Editor"); };
    // The state is reset before the view is set, since set_head_editor_view writes the view into
    // it. Setting w->view to 0 first means that choosing the general view here counts as no change
    // and switch_window_view is not called.
    state = HeadEditorState{};
    w->view = 0;
    set_head_editor_view(id, head_view_general, 1);
}

// Changes the layout only. The row and item counts go to 0 and stay there until
// head_editor_draw_title works them out from the head type, so no cell of the old view can be
// addressed with the new column count. A nonzero no_relabel skips the soft buttons and the redraw
// request, as the window's set-up does. A view above 6 is refused.
void set_head_editor_view(int id, uint16_t view, int no_relabel) {
    ConsoleWindow* w = console_window(id);
    if (!w || view > head_view_elements) return;
    // The old view is read from the window's low byte, so this has to come before w->view is
    // overwritten.
    if ((w->view & 0xff) != view) switch_window_view(id, w->view & 0xff, view);
    state.view = view;
    w->view = view;
    w->flags |= window_flag_column_headings | window_flag_size_to_text;
    w->title_height = 20;
    w->tab_count = 0;
    lay_out_columns(*w, view);
    // Only the general view has tabs, and its taller title makes room for them. Other views keep
    // tab_count at 0, which also stops command 316 from moving the section there.
    if (view == head_view_general) {
        w->title_height = 80;
        w->tab_count = 12;
        for (int k = 0; k < 12; ++k) {
            std::snprintf(w->tab_texts[k], sizeof w->tab_texts[k], "%s", tab_names[k]);
            w->tab_active[k] = 0;
        }
    }
    w->rows = w->item_count = 0;
    w->repaint_all = 1;
    if (no_relabel) return;
    head_editor_soft_buttons(id);
    mark_window_dirty(id);
}

// Despite the name this is the refresh step that the other callbacks rely on: it picks up the
// chosen head type and sets rows, columns, item count and the cursor pointers as well as the
// titles.
void head_editor_draw_title(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    state.cursor_item = 0;
    // Read before edited_personality updates the state, so that the step from no head type to a
    // chosen one can be noticed and the soft buttons relabelled.
    const bool had = state.personality != nullptr;
    Personality* p = edited_personality();
    if (p && !had) head_editor_soft_buttons(id);
    if (p) {
        // Edits here make or mend faults: the title names them at once.
        analyse_personality(p);
        // Ranges, palettes and macros are not shown for a head type without channels. The switch
        // to the general view comes before the counts below, which are then taken for the view
        // that is really shown.
        if (!personality_channel_count(p) &&
            (state.view == head_view_ranges || state.view == head_view_palettes || state.view == head_view_macros))
            set_head_editor_view(id, head_view_general, 0);
        w->columns = head_view_columns(uint16_t(state.view));
        w->rows = head_view_rows(p, uint16_t(state.view), state.section);
        if (state.view == head_view_general)
            for (int k = 0; k < 12; ++k) w->tab_active[k] = k == state.section;
        // cursor_item was set to 0 above, so the pointer must be that of row 0.
        // head_editor_find_item trusts a matching row number and returns the pointer without
        // looking again.
        if (state.view == head_view_ranges) state.cursor_range = p->range_count ? &p->ranges[0] : nullptr;
        if (state.view == head_view_palettes) state.cursor_palette = p->presets;
        if (state.view == head_view_macros) state.cursor_macro = p->macros;
        if (state.view == head_view_multi) state.cursor_slot = multi_patch_slot_at(p, 0);
        w->item_count = w->rows * w->columns;
        // After rows were removed or a smaller head type chosen, the cursor or the first visible
        // item may lie past the end; both then go back to the start. With no items at all they
        // also end up at 0.
        if (w->cursor >= w->item_count || w->first_item >= w->item_count) w->cursor = w->first_item = 0;
    } else {
        // With no head type the window falls back to an empty general view, with all counts at 0
        // and a message band that asks for a choice.
        w->rows = 0;
        if (state.view != head_view_general) set_head_editor_view(id, head_view_general, 0);
        w->columns = head_view_columns(head_view_general);
        w->item_count = w->cursor = w->first_item = 0;
    }
    for (int b = 400; b <= 407; ++b) head_editor_encoder_button(id, b);
    write_column_titles(*w);
    char title[200];
    if (p) {
        format_title(p, title, sizeof title);
        w->message[0] = 0;
        w->flags &= uint16_t(~window_flag_message_band);
    } else {
        std::snprintf(title, sizeof title, "%s", "HEAD EDITOR");
        std::snprintf(w->message, sizeof w->message, "%s", "No head chosen.  Chose a head.");
        w->flags |= window_flag_message_band;
    }
    std::snprintf(w->title, sizeof w->title, "%s", title);
    set_window_title(id, title);
}

// For use when records may be released or moved: the row number -1 matches no real row, so the
// next head_editor_find_item looks its record up again.
void head_editor_forget_cursor() {
    clear_cursor_references();
    state.cursor_owner = nullptr;
    state.cursor_item = -1;
}

// Makes row the cursor row and finds its record, returning 1 if there is one. Ranges, palettes and
// macros reuse the stored pointer when the row is unchanged; channels and slots are looked up each
// time. Whoever moves or frees records must therefore clear the pointers first. The End row gives
// null and 0.
int head_editor_find_item(int row) {
    Personality* p = edited_personality();
    if (!p) {
        state.cursor_item = 0;
        clear_cursor_references();
        state.cursor_owner = nullptr;
        return 0;
    }
    const int previous = state.cursor_item;
    state.cursor_item = row;
    switch (state.view) {
    case head_view_chans: {
        const Personality* owner = nullptr;
        uint16_t channel = 0;
        // The row counts through the channels of the head type and its additional parts, so the
        // lookup returns both the part that owns the channel and the channel's index within that
        // part.
        if (row < 0 || !personality_part_at_offset(p, uint16_t(row), &owner, &channel) || !owner) {
            state.cursor_owner = nullptr;
            return 0;
        }
        state.cursor_owner = const_cast<Personality*>(owner);
        state.cursor_channel = channel;
        return 1;
    }
    case head_view_ranges:
        if (row == previous && state.cursor_range) return 1;
        state.cursor_range = row >= 0 && row < p->range_count ? &p->ranges[row] : nullptr;
        return state.cursor_range != nullptr;
    case head_view_palettes:
        if (row == previous && state.cursor_palette) return 1;
        state.cursor_palette = row >= 0 ? personality_preset_at(p, uint16_t(row)) : nullptr;
        // The End row has the index preset_count, one past the last palette, so it must not leave
        // a pointer behind.
        if (row >= p->preset_count) state.cursor_palette = nullptr;
        return state.cursor_palette != nullptr;
    case head_view_macros:
        if (row == previous && state.cursor_macro) return 1;
        state.cursor_macro = row >= 0 && row < p->macro_count ? personality_macro_at(p, uint16_t(row)) : nullptr;
        return state.cursor_macro != nullptr;
    case head_view_multi:
        state.cursor_slot = row >= 0 ? multi_patch_slot_at(p, row) : nullptr;
        return state.cursor_slot != nullptr;
    // Elements have no cursor pointer in the state; list_cell_value and set_list_column get the
    // row number instead.
    case head_view_elements: state.cursor_item = 0; return 0;
    default: return 0;
    }
}

// Fills the main text and the colour together. Text longer than the cell's buffer is cut off, and
// the second and third texts are left as they are.
void head_cell_put(WindowCell* cell, int32_t cell_state, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(cell->text1, sizeof cell->text1, format, args);
    va_end(args);
    cell->colour = cell_state;
}

// Cells are numbered row by row: with 9 columns, item 20 is row 2, column 2. The texts are emptied
// before anything can return, so a cell that no longer exists shows nothing old.
void head_editor_cell_text(int id, uint32_t item, WindowCell* cell) {
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->colour = 0;
    ConsoleWindow* w = console_window(id);
    const Personality* p = edited_personality();
    // A missing window or a column count of 0 becomes 1, which keeps the division below valid; the
    // check after it then rejects the cell if there is no window.
    const uint32_t columns = w && w->columns ? w->columns : 1;
    const uint32_t row = item / columns, column = item % columns;
    if (!w || !p || row >= w->rows) {
        cell->cell_flags &= uint16_t(~cell_drawn);
        return;
    }
    cell->cell_flags = uint16_t((cell->cell_flags | cell_drawn) & ~(cell_header | cell_picture));
    const uint16_t view = uint16_t(state.view);
    if (head_view_has_end_row(view) && row + 1 == w->rows) {
        if (column == 0) head_cell_put(cell, 3, "%s", "End");
        else cell->cell_flags |= cell_header;
        return;
    }
    switch (view) {
    case head_view_general: {
        // The general view shows one section at a time, so the row is an offset from the section's
        // first item. Prompts and edits add the same offset and must stay in step with this.
        const int k = general_section_first_item(state.section) + int(row);
        if (column == 0) head_cell_put(cell, 3, "%s", general_item_label(k));
        else if (column == 1) {
            general_item_value(p, k, cell->text1, sizeof cell->text1);
            cell->colour = 2;
        }
        return;
    }
    case head_view_chans: channel_cell_text(p, row, column, cell); return;
    case head_view_ranges: range_cell_text(p, row, column, cell); return;
    default: list_cell_text(p, view, row, column, cell); return;
    }
}

// Reads the number behind a cell so that an encoder turn can be added to it. It returns 0 with a
// cleared result for the general and multi views, for the End row and for cells outside the grid.
int head_editor_cell_value(int id, uint32_t item, CellValue& out) {
    out = CellValue{};
    const ConsoleWindow* w = console_window(id);
    Personality* p = edited_personality();
    if (!w || !p || !w->columns || item >= w->item_count) return 0;
    const uint32_t row = item / w->columns, column = item % w->columns;
    const uint16_t view = uint16_t(state.view);
    if (view == head_view_general || view == head_view_multi) return 0;
    if (head_view_has_end_row(view) && row + 1 >= w->rows) return 0;
    switch (view) {
    case head_view_chans:
        if (!head_editor_find_item(int(row))) return 0;
        return channel_cell_value(column, out);
    case head_view_ranges:
        if (!head_editor_find_item(int(row))) return 0;
        return range_cell_value(p, column, out);
    default: return list_cell_value(p, view, row, column, out);
    }
}

// Turns the command line into the forms the column setters want: text, float, whole number and
// short. Text that is no number reads as 0. During an encoder turn the text holds the steps, which
// are added to the cell's present value: 100 with steps of -3 becomes 97.
TypedValue head_editor_typed_value(int id, uint32_t item) {
    TypedValue t{};
    std::snprintf(t.text, sizeof t.text, "%s", command_line_text);
    t.empty = t.text[0] == 0;
    t.number = float(std::atof(t.text));
    if (state.encoder_set) {
        CellValue v{};
        if (head_editor_cell_value(id, item, v)) {
            const float step = t.number;
            t.number = v.number + step;
            if (v.extra) t.extra = uint32_t(int64_t(v.extra) + int64_t(step));
            t.empty = false;
            // A turn stops at 0: a value of 12 with -20 steps gives 0, not -8. The text is written
            // again afterwards so that it agrees with the number.
            if (t.number < 0) t.number = 0;
            std::snprintf(t.text, sizeof t.text, "%g", double(t.number));
        }
    }
    t.value = int32_t(t.number);
    t.short_value = int16_t(t.value);
    return t;
}

// Decides a yes or no column. Empty text flips the current value, a leading 1 or one of the set
// letters turns it on, and anything else turns it off. The letters must be given in capitals, as
// the small form is derived from them: with Y, both Yes and y match.
bool typed_flag(const TypedValue& t, const char* set_letters, bool current) {
    if (t.empty) return !current;
    const char c = t.text[0];
    if (c == '1') return true;
    for (const char* l = set_letters; *l; ++l)
        if (c == *l || c == *l + ('a' - 'A')) return true;
    return false;
}

// The choices live in one static array that the next call overwrites, so a caller must be done
// with one list before asking for another. At most 100 rows are copied, and names are cut to 39
// characters.
const SelectChoice* offered_choices(const ValueNameEntry* table, int rows) {
    static SelectChoice choices[100];
    int n = 0;
    for (; table && n < rows && n < 100; ++n) {
        choices[n].value = table[n].id;
        std::snprintf(choices[n].text, sizeof choices[n].text, "%.39s", table[n].name);
    }
    return choices;
}

// Takes an index from 0 but shows it from 1, so index 4 reads 005. An index past the last channel,
// or no head type, is marked INVALID rather than read from the array.
void head_channel_label(const Personality* p, uint32_t index, char* out, size_t size) {
    if (p && index < p->channel_count) std::snprintf(out, size, "%03d (%.15s)", int(index + 1), p->channels[index].name);
    else std::snprintf(out, size, "%03d (INVALID)", int(index + 1));
}

// Starts a new choice list and returns how many entries it got: at most 100, and 0 without a head
// type. The choice values are channel numbers from 1, not array indexes.
int build_head_channel_choices() {
    const Personality* p = edited_personality();
    begin_select_choices();
    int n = 0;
    for (; p && n < p->channel_count && n < 100; ++n) {
        char text[40];
        std::snprintf(text, sizeof text, "%03d %.15s", n + 1, p->channels[n].name);
        add_select_choice(text, uint32_t(n + 1), 0);
    }
    return n;
}

// Applies the command line to one cell and returns 1 only if the column setter took it. Only then
// is the head type marked as edited and the window redrawn, so a refused entry leaves no trace.
int head_editor_set_item(int id, uint32_t item) {
    ConsoleWindow* w = console_window(id);
    Personality* p = edited_personality();
    if (!w || !p || !w->columns || item >= w->item_count) return 0;
    const uint32_t row = item / w->columns, column = item % w->columns;
    const uint16_t view = uint16_t(state.view);
    if (head_view_has_end_row(view) && row + 1 >= w->rows) return 0;
    const TypedValue t = head_editor_typed_value(id, item);
    int done = 0;
    switch (view) {
    case head_view_general:
        if (column != 1) return 0;
        done = set_general_item(id, p, general_section_first_item(state.section) + int(row), t);
        break;
    case head_view_chans:
        // The channel is changed in the part that owns it, which may be an additional head type,
        // and not in p itself.
        if (!head_editor_find_item(int(row)) || !state.cursor_owner || !state.cursor_owner->channel_count) return 0;
        done = set_channel_column(state.cursor_owner, column, t);
        break;
    case head_view_ranges:
        if (!head_editor_find_item(int(row))) return 0;
        done = set_range_column(p, row, column, t);
        break;
    default: done = set_list_column(p, view, row, column, t); break;
    }
    if (!done) return 0;
    head_type_edited = true;
    mark_window_dirty(id);
    return 1;
}

namespace {

// Shared body of remove, copy and move, told apart by R, C and M. Item numbers become rows, so any
// cell of a row stands for the whole row in a copy or move. With 9 columns, items 18 to 26 are row
// 2, and a removal acts on item 18 alone.
int item_operation(int id, char op, uint32_t destination, uint32_t source) {
    ConsoleWindow* w = console_window(id);
    Personality* p = edited_personality();
    if (!w || !p || !w->columns) return 0;
    const uint32_t row = source / w->columns, to = destination / w->columns;
    if (op == 'R' && source % w->columns) return 0;   // a block removes each row once
    const uint16_t view = uint16_t(state.view);
    if (view == head_view_general) return 0;
    // The End row can be neither source nor destination. For a removal the destination is not
    // used, so only the source is checked.
    if (head_view_has_end_row(view) && (row + 1 >= w->rows || (op != 'R' && to + 1 >= w->rows))) return 0;
    int done = 0;
    if (view == head_view_chans) done = channel_item_operation(p, op, to, row);
    else if (view == head_view_ranges) done = range_item_operation(p, op, to, row);
    else done = list_item_operation(p, view, op, to, row);
    if (op != 'M' || view == head_view_chans) head_type_edited = true;
    // The operation may have shifted or replaced the records, so the pointers are dropped and the
    // row set to -1 to force a new lookup.
    clear_cursor_references();
    state.cursor_item = -1;
    mark_window_dirty(id);
    return done;
}

}  // namespace

int head_editor_remove_item(int id, uint32_t item) { return item_operation(id, 'R', item, item); }
int head_editor_copy_item(int id, uint32_t destination, uint32_t source) {
    return item_operation(id, 'C', destination, source);
}
int head_editor_move_item(int id, uint32_t destination, uint32_t source) {
    return item_operation(id, 'M', destination, source);
}

// Describes the entry dialog for the cell under the cursor. It starts as a keyboard prompt with
// empty texts, which the helper of the view may replace with a list of choices. A result of 0
// means that the cell takes no entry.
int head_editor_edit_prompt(int id, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice,
                            int*, char* text) {
    ConsoleWindow* w = console_window(id);
    Personality* p = edited_personality();
    if (!w || !p || !w->columns) return 0;
    const uint32_t item = w->cursor;
    const uint32_t row = item / w->columns, column = item % w->columns;
    const uint16_t view = uint16_t(state.view);
    if (row >= w->rows || (head_view_has_end_row(view) && row + 1 >= w->rows)) return 0;
    *kind = prompt_keyboard;
    prompt[0] = 0;
    text[0] = 0;
    switch (view) {
    case head_view_general:
        if (column != 1) {
            *kind = prompt_fixed;
            return 1;
        }
        return general_item_prompt(p, general_section_first_item(state.section) + int(row), kind, prompt, list, count,
                                   choice, text);
    case head_view_chans:
        if (!head_editor_find_item(int(row)) || !state.cursor_owner || !state.cursor_owner->channel_count) return 0;
        return channel_prompt(column, kind, prompt, list, count, choice);
    case head_view_ranges:
        if (!head_editor_find_item(int(row))) return 0;
        return range_prompt(p, column, kind, prompt, list, count, choice);
    default: return list_prompt(p, view, row, column, kind, prompt, list, count, choice, text);
    }
}

// Message 7 relabels the soft buttons, and only message 273 carries a command code; everything
// else is answered with 1 and ignored.
int head_editor_window_proc(int id, int message, uint16_t code, int parameter) {
    if (message == 7) {
        head_editor_soft_buttons(id);
        return 1;
    }
    if (message != 273) return 1;
    ConsoleWindow* w = console_window(id);
    switch (code) {
    case 300:
        if ((parameter & 0x800000) && (parameter & 0xffff) == 13) head_editor_answer(id, parameter);
        break;
    case 303:
    case 311: head_editor_button(id, parameter & 0xffff); break;
    case 305: head_editor_encoder_turned(id, parameter); break;
    case 307: set_head_editor_view(id, uint16_t(parameter & 0xff), 0); break;
    case 309:
        head_editor_encoder_button(id, 404);
        test_cursor_attribute(id);
        break;
    case 312: state.pending = head_pending_none; break;
    case 314:
        state.section = uint16_t(parameter);
        mark_window_dirty(id);
        break;
    case 315:
        if (state.section > 0) --state.section;
        mark_window_dirty(id);
        break;
    case 316:
        // The section stops at the last tab: with 12 tabs it goes no higher than 11.
        if (w && state.section + 1 < w->tab_count) ++state.section;
        mark_window_dirty(id);
        break;
    default: break;
    }
    return 1;
}

// An encoder turn is played through the normal edit path. The steps are put on the command line,
// where head_editor_typed_value finds them and adds them to each cell because encoder_set is on.
void head_editor_encoder_turned(int id, int parameter) {
    uint32_t param = 0;
    const int32_t steps = take_encoder_steps(parameter, param, id);
    if (parameter != 404 || !steps || !console_window(id)) return;
    state.encoder_set = true;
    char text[16];
    std::snprintf(text, sizeof text, "%i", int(steps));
    set_command_line_text(text);
    uint32_t item = 0;
    // window_item_range gives the affected items one at a time until it returns 0, so each cell of
    // a selection gets the same steps added to its own value.
    for (uint32_t n = 0; window_item_range(id, &item, n); ++n) head_editor_set_item(id, item);
    set_command_line_text("");
    mark_window_dirty(id);
    // The flag must go off once the items are done, or the next typed number would be added to the
    // cell instead of replacing its value.
    state.encoder_set = false;
    clear_command_line_message();
}
