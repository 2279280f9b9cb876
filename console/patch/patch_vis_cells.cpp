/*
 * Shows the layout items as rows and writes edits back into them. A row is the nth item of the
 * layout list that passes listed() for the current filter; the row count, the row lookup and the
 * scroll search share that test, so their row numbers agree. A cell number is row times columns
 * plus column, and cell_item splits it again for prompts and edits. The column numbers in the
 * title table, the cell text, the edit prompts and the setters describe the same columns, so a
 * moved column must be changed in each of them.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/patch/patch_cells.h"
#include "console/patch/patch_fields.h"
#include "console/patch/patch_rows.h"
#include "console/patch/patch_state.h"
#include "console/patch/patch_vis.h"
#include "core/net/item_sync.h"
#include "core/heads/personality.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/programmer/patch_handover.h"
#include "core/show/channel_slots.h"
#include "core/show/keypad_parse.h"
#include "core/show/layout_items.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/item_operations.h"
#include "console/windows/language_file.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// How the edit prompt asks for a cell: free text that starts from the present one, a typed value,
// a choice from a list, or a cell with nothing to enter. The number goes out through the kind
// pointer, so the values must not be renumbered here alone.
enum PromptKind : int { prompt_text = 0, prompt_value = 1, prompt_choose = 2, prompt_fixed = 4 };
// Written to the colour field of a cell. A selected head that is not excluded gets the active
// state over whatever its column chose.
enum CellState : int32_t { state_active = 1, state_patched = 2, state_identity = 3 };
constexpr uint16_t generic_dimmer_id = 1;
constexpr uint32_t col_obj_flag = 0x1;

// The value is stored as the item's kind. Stepping with empty text counts modulo 8, so the kinds
// must stay 0 to 7 without a gap.
const SelectChoice object_types[8] = {{0, "None"}, {1, "Truss"},     {2, "Pipe"},   {3, "Wall"},
                                      {4, "Form"}, {5, "Furniture"}, {6, "People"}, {7, "Room"}};
// Code 0 is a real entry here and in pipe_models, so a model code has a meaning only together with
// the item's kind.
const SelectChoice truss_models[5] = {{0x10002, "Straight Truss"}, {0x10003, "Curved Truss"}, {0x10001, "Basic Truss"},
                                      {0, "Invisible Straight"}, {0x10004, "Invisible Curved"}};
const SelectChoice pipe_models[2] = {{0x20001, "Basic Pipe"}, {0, "Invisible Straight"}};
const SelectChoice form_models[5] = {
    {0x30001, "Cube"}, {0x30002, "Sphere"}, {0x30003, "Cylinder"}, {0x30004, "Cone"}, {0x30005, "Sheet"}};

struct ModelTable {
    const SelectChoice* models;
    int count;
};
// Kinds without a model table give null and 0, which callers test before they use the table.
ModelTable models_of(uint16_t kind) {
    if (kind == kind_truss) return {truss_models, 5};
    if (kind == kind_pipe) return {pipe_models, 2};
    if (kind == kind_form) return {form_models, 5};
    return {nullptr, 0};
}


// The layout of one filter. Titles left out are null and are drawn empty. The width list ends at
// column -1, and columns it doesn't name get the default width. The object filter fills all twelve
// entries, terminator included, so one more width there needs a larger array.
struct FilterColumns {
    const char* titles[19];
    struct Width {
        int16_t column, width;
    } widths[12];
};

// Indexed by the filter's number. Filter 0 keeps columns 3 and 4 as narrow, untitled spares, so
// that Attach, the positions, the rotations, Weight and Col Obj have the same column numbers in
// both head filters, and one set of cell and edit code serves both.
const FilterColumns filter_columns[3] = {
    {{"Hd name", "Hd type", "Hd no", "", "", "Attach", "X Pos", "Y Pos", "Z Pos", "X Rot", "Y Rot", "Z Rot", "Weight",
      "Col Obj"},
     {{0, 80}, {1, 80}, {2, 40}, {3, 5}, {4, 5}, {5, 120}, {-1, 0}}},
    {{"Hd Type", "DMX", "Hd no", "Name", "Gel", "Attach", "X Pos", "Y Pos", "Z Pos", "X Rot", "Y Rot", "Z Rot", "Weight",
      "Col Obj"},
     {{0, 160}, {1, 60}, {2, 40}, {3, 100}, {4, 120}, {5, 120}, {-1, 0}}},
    {{"Type", "Model", "Name", "Length", "Width", "Height", "X Pos", "Y Pos", "Z Pos", "X Rot", "Y Rot", "Z Rot",
      "Weight", "Texture", "Attach", "Param 1", "Param 2", "Param 3", "Tag"},
     {{0, 100}, {1, 160}, {2, 100}, {3, 50}, {4, 50}, {5, 50}, {13, 120}, {14, 120}, {15, 60}, {16, 60}, {17, 60}, {-1, 0}}},
};
constexpr int16_t param3_column = 17, vis_default_width = 40;
const char* const filter_names[3] = {"Selected Heads", "Vis Heads", "Attach Objects"};

// Decides whether an item is a row under the filter. Filter 0 also needs a patched head that is
// selected, so its rows come and go with the selection. Filters 3 to 9 list nothing.
bool listed(const LayoutItem& i, uint16_t filter) {
    switch (filter) {
    case vis_selected_heads: {
        if (i.type != layout_head) return false;
        const ChannelSlot* s = layout_item_head_slot(&i);
        return s && (s->selection_flags & SEL_SELECTED);
    }
    case vis_head_items: return i.type == layout_head;
    case vis_objects: return i.type == layout_object;
    default: return false;
    }
}

// Cuts the text to 39 characters, whatever the column wrote.
void put(WindowCell& cell, const char* text) { std::snprintf(cell.text2, sizeof cell.text2, "%.39s", text); }

// The head of a head item: the patched head at its channel, else none.
const ChannelSlot* item_head(const LayoutItem& i) { return layout_item_head_slot(&i); }
// The patched head's type comes before the one stored in the item. The stored id serves items
// without a head, such as one inserted by type.
const Personality* item_head_type(const LayoutItem& i) {
    if (const ChannelSlot* s = item_head(i)) return s->personality;
    return i.head_type_id ? find_personality_by_id(i.head_type_id) : nullptr;
}

void head_item_cell(const LayoutItem& i, uint16_t filter, uint32_t column, WindowCell& cell, char* text, unsigned size) {
    const ChannelSlot* s = item_head(i);
    const Personality* p = item_head_type(i);
    // Heads with this flag show a "v" after their number in filter 1: head 7 reads "007v".
    const bool vdim = s && (s->selection_flags & SEL_VDIM_ENTRY);
    if (filter == vis_selected_heads) {
        switch (column) {
        case 0: if (s) std::snprintf(text, size, "%.15s", s->text); cell.colour = state_identity; break;
        case 1:
            // Filter 0 has no gel column, so a generic dimmer shows its gel cell in place of the
            // type name.
            if (s && p && p->id == generic_dimmer_id) patch_gel_cell(*s, cell, text, size);
            else if (p) std::snprintf(text, size, "%.15s", p->short_name);
            cell.colour = state_identity;
            break;
        case 2: std::snprintf(text, size, "%03d", s ? int(s->head_number) : 0); cell.colour = state_identity; break;
        default: break;
        }
    } else {
        switch (column) {
        case 0:
            if (p) {
                // Maker and type are joined first and then cut to 39 characters together, so a
                // long maker name shortens the type name.
                char both[80];
                std::snprintf(both, sizeof both, "%s %s", p->manufacturer, p->short_name);
                std::snprintf(text, size, "%.39s", both);
            }
            cell.colour = state_identity;
            break;
        case 1:
            // A head without an address of its own: a virtual head type's channels are in the DMX view.
            if (s && !(s->patch_flags & patch_no_output)) format_patch_address(text, size, i.channel);
            else if (s && (s->personality->options & person_virtual_channels))
                std::snprintf(text, size, "%s", "virtual (view DMX)");
            else std::snprintf(text, size, "%s", "unpatched");
            break;
        case 2:
            // An item without a head shows number 000.
            if (!s) std::snprintf(text, size, "%03d", 0);
            else std::snprintf(text, size, vdim ? "%03dv" : "%03d", int(s->head_number));
            break;
        case 3: if (s) std::snprintf(text, size, "%.15s", s->text); break;
        case 4: if (s) patch_gel_cell(*s, cell, text, size); break;
        default: break;
        }
    }
    // Attach and Col Obj are read from the item itself, so they are filled even when it has no
    // head.
    if (column == 5) std::snprintf(text, size, "%.15s", layout_item_name(i.parent_id));
    if (column == 13) std::snprintf(text, size, "%s", (i.flags & col_obj_flag) ? "Yes" : "No");
    // Filter 0: a selected head that is not excluded is lit.
    if (filter == vis_selected_heads && s && (s->selection_flags & (SEL_SELECTED | SEL_EXCLUDED)) == SEL_SELECTED)
        cell.colour = state_active;
}

void object_cell(const LayoutItem& i, uint32_t column, char* text, unsigned size) {
    switch (column) {
    case 0: std::snprintf(text, size, "%s", patch_choice_name(object_types, 8, i.kind)); break;
    case 1: {
        const ModelTable t = models_of(i.kind);
        if (t.models) std::snprintf(text, size, "%s", patch_choice_name(t.models, t.count, int32_t(i.model_code)));
        break;
    }
    case 2: std::snprintf(text, size, "%.15s", i.name); break;
    case 3: std::snprintf(text, size, "%2.2f", double(i.length)); break;
    case 4: std::snprintf(text, size, "%2.2f", double(i.width)); break;
    case 5: std::snprintf(text, size, "%2.2f", double(i.height)); break;
    case 13: std::snprintf(text, size, "%.15s", i.texture); break;
    case 14: std::snprintf(text, size, "%.15s", layout_item_name(i.parent_id)); break;
    case 15:
    case 16:
    // Columns 15 to 17 are parameters 0 to 2: column 16 reads object_params[1].
    case param3_column: std::snprintf(text, size, "%2.2f", double(i.object_params[column - 15])); break;
    case 18: std::snprintf(text, size, "%s", patch_choice_name(patch_colour_tags, patch_colour_tag_count, int32_t(i.words[0]))); break;
    default: break;
    }
}

uint16_t vis_filter() { return patch_state.vis_filter; }

// The row item of a cell of the Vis view.
LayoutItem* cell_item(uint32_t item, uint32_t* column) {
    const ConsoleWindow* w = console_window(patch_window_id);
    // Cell numbers of the other views count other rows, so an item is given only while the Vis
    // view is shown. The low byte of the view word is the view's number.
    if (!w || w->columns == 0 || (w->view & 0xff) != patch_view_vis) return nullptr;
    // With 19 columns, cell 44 is row 2, column 6.
    if (column) *column = item % w->columns;
    return patch_vis_row_item(item / w->columns);
}

// The typed number: "+" first makes it relative, a trailing "'" reads feet.
struct TypedValue {
    float value;
    bool relative;
};
// "5" means go to 5, and "+5" go on by 5. A minus alone is an absolute negative value; a step back
// is typed as "+-5". The foot mark works with both: "10'" gives 3.048 and "+10'" a step of 3.048.
// Text without a number reads as 0.
TypedValue typed_value(const char* text) {
    TypedValue v{0, text[0] == '+'};
    v.value = float(std::atof(v.relative ? text + 1 : text));
    const size_t n = std::strlen(text);
    if (n && text[n - 1] == '\'') v.value *= 0.3048f;
    return v;
}

// Position x, y, z and rotation x, y, z (k 0-5), moved or turned to the typed value.
void move_or_turn(LayoutItem& i, uint32_t k, const TypedValue& v) {
    float* const fields[6] = {&i.x, &i.y, &i.z, &i.rx, &i.ry, &i.rz};
    // The layout calls take steps, not targets, so an absolute value is turned into the distance
    // still to go: with x at 2, typing 5 moves by 3, while "+5" moves by 5. Attached items can
    // then be carried by the same step.
    const float d = v.relative ? v.value : v.value - *fields[k];
    float delta[3] = {0, 0, 0};
    // Positions and rotations share the axis order, so k 4 fills delta[1], a turn about y.
    delta[k % 3] = d;
    if (k < 3) move_layout_item(&i, delta[0], delta[1], delta[2], patch_state.move_attached);
    else rotate_layout_item(&i, delta[0], delta[1], delta[2], patch_state.move_attached);
}

// Typed 1 sets, other values clear, empty text toggles.
void set_col_obj(LayoutItem& i, const char* text) {
    const bool on = text[0] ? std::atoi(text) == 1 : !(i.flags & col_obj_flag);
    if (on) i.flags |= col_obj_flag;
    else i.flags &= ~col_obj_flag;
}

int set_attach(LayoutItem& i, const char* text) {
    // Id 0 is let through as no parent, and text without a number reads as 0 too. Another id must
    // belong to an item in the layout, or the edit is refused.
    const uint32_t id = uint32_t(std::strtoul(text, nullptr, 10));
    if (id && !find_layout_item(id)) return 0;
    return set_layout_item_parent(&i, id);
}

int set_object_field(LayoutItem& i, uint32_t column, const char* text) {
    // Read once for the size and parameter columns. They take the number as the new value, with a
    // foot mark converted; the relative mark is not used here.
    const float f = typed_value(text).value;
    switch (column) {
    case 0: {
        // Empty text steps to the next type, from the last back to the first.
        const unsigned long kind = text[0] ? std::strtoul(text, nullptr, 10) : (i.kind + 1u) % 8;
        // Stops a typed kind that has no entry in the type table before it is narrowed to 16 bits.
        if (kind > kind_room) return 0;
        i.kind = uint16_t(kind);
        return 1;
    }
    case 1: i.model_code = uint32_t(std::strtoul(text, nullptr, 10)); return 1;
    // Names and textures are kept to 15 characters, the length their cells show.
    case 2: std::snprintf(i.name, sizeof i.name, "%.15s", text); return 1;
    case 3: i.length = f; return 1;
    case 4: i.width = f; return 1;
    case 5: i.height = f; return 1;
    case 13: std::snprintf(i.texture, sizeof i.texture, "%.15s", text); return 1;
    case 14: return set_attach(i, text);
    case 15:
    case 16:
    case param3_column: i.object_params[column - 15] = f; return 1;
    case 18: i.words[0] = uint32_t(std::strtoul(text, nullptr, 10)); return 1;
    default: return 0;
    }
}

// Filter 1, columns 1 and 2: the item takes the head at the typed address or with the typed number.
// -1 when there is none: the cell is done, with the done text saying so.
int take_head(LayoutItem& i, uint32_t column) {
    // Channel 0 stands for no head found throughout.
    uint32_t ch = 0;
    if (column == 1) {
        const uint32_t at = parse_dmx_address_text();
        const ChannelSlot* s = slot_of(at);
        // A head without an output has no address of its own, so it can't be found by one. The
        // match is brought back to the base channel of the head's part, so an address inside a
        // head finds it as well as its first one.
        if (s && s->personality && !(s->patch_flags & patch_no_output)) ch = head_part_base_channel(at);
        if (!ch) set_window_operation_message("No head at this DMX address");
    } else {
        const long n = std::strtol(command_line_text, nullptr, 10);
        // The number is checked against the valid range before the lookup. Text without a number
        // reads as 0 and falls out here.
        ch = n >= 1 && n <= long(max_head_number) ? find_head_channel_by_number(uint32_t(n)) : 0;
        if (ch) ch = head_part_base_channel(ch);
        if (!ch) set_window_operation_message("No head with this head no");
    }
    const ChannelSlot* s = slot_of(ch);
    // Leaves before the item is touched, so a failed search keeps its old head.
    if (!s || !s->personality) return -1;
    // Channel, number and type are taken from the same slot together, so that they agree with each
    // other.
    i.channel = ch;
    i.head_number = s->head_number;
    i.head_type_id = s->personality->id;
    return 1;
}

}  // namespace

uint32_t patch_vis_row_count() {
    uint32_t n = 0;
    for (const LayoutItem* i = layout_item_list; i; i = i->next) n += listed(*i, vis_filter());
    return n;
}

LayoutItem* patch_vis_row_item(uint32_t row) {
    // The row is counted down only for listed items, because the second test runs just when the
    // first holds. A row past the end gives null. A row number stays good only until the list, the
    // filter or, in filter 0, the selection changes.
    for (LayoutItem* i = layout_item_list; i; i = i->next)
        if (listed(*i, vis_filter()) && row-- == 0) return i;
    return nullptr;
}

void draw_patch_vis(ConsoleWindow& w, uint32_t rows) {
    const uint16_t filter = vis_filter();
    // Filters 3 to 9 have no table of their own: they borrow the object widths, and no_titles
    // blanks the headings.
    const FilterColumns& layout = filter_columns[filter <= vis_objects ? filter : uint16_t(vis_objects)];
    const bool no_titles = filter > vis_objects;
    // Resets each column first, so that widths from another view or filter don't remain where the
    // table names none.
    for (int k = 0; k < window_max_columns; ++k) w.column_widths[k] = w.column_min_widths[k] = vis_default_width;
    for (const auto& width : layout.widths) {
        if (width.column < 0) break;
        w.column_widths[width.column] = w.column_min_widths[width.column] = uint16_t(width.width);
    }
    const int flagged = filter == vis_selected_heads ? 4 : 6;
    for (int k = 0; k < window_titled_columns; ++k) {
        w.column_flags[k] = k < flagged ? 1 : 0;
        // The window may have more titled columns than the table has titles, so the index is
        // checked before the table is read.
        const char* t = !no_titles && k < 19 && layout.titles[k] ? layout.titles[k] : "";
        std::snprintf(w.column_titles[k], sizeof w.column_titles[k], "%s", t);
    }
    // The bar has ten entries, of which the first three are named; the others stay empty but can
    // be chosen.
    w.tab_count = vis_filter_count;
    for (int k = 0; k < vis_filter_count; ++k) {
        std::snprintf(w.tab_texts[k], sizeof w.tab_texts[k], "%s",
                      k <= vis_objects ? translate_text(filter_names[k], 0) : "");
        w.tab_active[k] = k == filter;
        w.tab_flags[k] = 0;
        w.tab_icons[k] = k;
    }
    if (filter == vis_selected_heads && !selected_head_list.first) {
        std::snprintf(w.message, sizeof w.message, "%s", "No heads selected");
        w.flags |= window_flag_message_band;
    }
    // The request is by id, since the row depends on the filter. An item not listed now keeps the
    // request waiting for a later redraw, for example after a change of filter.
    if (patch_state.scroll_to_item && w.columns) {
        uint32_t row = 0;
        for (const LayoutItem* i = layout_item_list; i; i = i->next) {
            if (!listed(*i, filter)) continue;
            if (i->id == patch_state.scroll_to_item) {
                // Cleared as soon as the row is found, so the view scrolls once and the user can
                // then scroll away.
                patch_state.scroll_to_item = 0;
                // The row is checked against the count given for this redraw. Its first cell, row
                // times columns, is the one brought into sight.
                if (row < rows) window_item_visible(patch_window_id, row * w.columns);
                break;
            }
            ++row;
        }
    }
}

int choose_patch_vis_filter(int tab) {
    if (tab < 0 || tab >= vis_filter_count) return 0;
    patch_state.vis_filter = uint16_t(tab);
    // The faces of INSERT and button 211 depend on the filter, so they are rebuilt, but not while
    // another window owns the soft buttons.
    if (soft_button_owner_window == patch_window_id) update_patch_vis_buttons();
    mark_window_dirty(patch_window_id);
    return 1;
}

// Columns 6 to 12 are the same for heads and objects and are handled here; the rest go by the
// item's type. The colour is set before that, so a head's cell can replace it. A row without an
// item leaves the cell as it was.
void patch_vis_cell(uint32_t row, uint32_t column, WindowCell& cell) {
    const LayoutItem* item = patch_vis_row_item(row);
    if (!item) return;
    char text[64] = "";
    cell.colour = state_patched;
    switch (column) {
    case 6: std::snprintf(text, sizeof text, "%2.2f", double(item->x)); break;
    case 7: std::snprintf(text, sizeof text, "%2.2f", double(item->y)); break;
    case 8: std::snprintf(text, sizeof text, "%2.2f", double(item->z)); break;
    case 9: std::snprintf(text, sizeof text, "%2.1f", double(item->rx)); break;
    case 10: std::snprintf(text, sizeof text, "%2.1f", double(item->ry)); break;
    case 11: std::snprintf(text, sizeof text, "%2.1f", double(item->rz)); break;
    case 12: std::snprintf(text, sizeof text, "%2.1f", double(item->weight)); break;
    default:
        if (item->type == layout_head) head_item_cell(*item, vis_filter(), column, cell, text, sizeof text);
        else object_cell(*item, column, text, sizeof text);
        break;
    }
    put(cell, text);
}

// Applies the typed value and reports the change, but does not mark the window dirty itself. A k
// above 5 does nothing, as there are six fields.
void patch_vis_move_or_turn(LayoutItem& item, uint32_t k, const char* text) {
    if (k > 5) return;
    move_or_turn(item, k, typed_value(text));
    layout_item_changed(&item);
    vis_update_flags |= layout_items_changed | layout_positions_changed;
    show_changed_mark = true;
}

int list_layout_group_items(uint32_t mark) {
    begin_select_choices();
    int n = 0, marked = 0;
    for (const LayoutItem* i = layout_item_list; i; i = i->next) {
        // Just trusses, pipes, walls and forms can carry other items, so heads and the remaining
        // kinds are left out.
        if (i->type != layout_object || i->kind < kind_truss || i->kind > kind_form) continue;
        // The index counts the entries added, not the list items passed. When nothing matches the
        // result is 0, the same as for the first entry.
        if (i->id == mark) marked = n;
        add_select_choice(i->name, i->id, i->id == mark);
        ++n;
    }
    return marked;
}

// Describes how to edit the cell under the cursor and returns 0 when it can't be edited. The text
// buffer is filled for text cells alone, and a null list means the dialog's shared list has been
// filled instead.
int patch_vis_edit_prompt(int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, char* text) {
    const ConsoleWindow* w = console_window(patch_window_id);
    uint32_t column = 0;
    const LayoutItem* i = w ? cell_item(w->cursor, &column) : nullptr;
    if (!i) return 0;
    auto set = [&](int k, const char* p) {
        *kind = k;
        // The prompt and text buffers must each hold 200 characters.
        std::snprintf(prompt, 200, "%s", p);
        return 1;
    };
    auto choose = [&](const char* p, const SelectChoice* table, int n, int current) {
        *list = table;
        *count = n;
        *choice = current;
        return set(prompt_choose, p);
    };
    // The attachable objects go into the dialog's shared list.
    auto attach = [&]() {
        *list = nullptr;
        *count = 0;
        *choice = list_layout_group_items(i->parent_id);
        return set(prompt_choose, "Select object to attach to");
    };
    static const char* const axes[6] = {"Set object pos x", "Set object pos y", "Set object pos z",
                                        "Set object rot x", "Set object rot y", "Set object rot z"};
    // These columns and the weight come before the tests for the type, because heads and objects
    // share them.
    if (column >= 6 && column <= 11) return set(prompt_value, axes[column - 6]);
    if (column == 12) return set(prompt_value, "Set object weight");
    if (column == 13 && i->type == layout_object) {
        std::snprintf(text, 200, "%s", i->texture);
        return set(prompt_text, "Set object texture name");
    }
    if (column == 14 && i->type == layout_object) return attach();
    // A head item's remaining editable choice is its attach column; past this line the columns are
    // those of an object.
    if (i->type == layout_head) return column == 5 ? attach() : 0;
    switch (column) {
    // A kind outside the table starts the dialog on the first entry.
    case 0: return choose("Select object type", object_types, 8, i->kind < 8 ? i->kind : 0);
    case 1: {
        const ModelTable t = models_of(i->kind);
        // A kind without models still answers 1, with an empty prompt and nothing to choose.
        if (!t.models) return set(prompt_fixed, "");
        return choose("Select object", t.models, t.count, find_value_table_index(t.models, t.count, int32_t(i->model_code)));
    }
    case 2: std::snprintf(text, 200, "%s", i->name); return set(prompt_text, "Set object name");
    case 3: return set(prompt_value, "Set object length");
    case 4: return set(prompt_value, "Set object width");
    case 5: return set(prompt_value, "Set object height");
    case 15:
    case 16:
    case param3_column: return set(prompt_value, "Set object parameter 1");
    case 18:
        return choose("Select col tag", patch_colour_tags, patch_colour_tag_count,
                      find_value_table_index(patch_colour_tags, patch_colour_tag_count, int32_t(i->words[0])));
    default: return 0;
    }
}

// Checks the cell first, then the right to change the patch, and only then edits, so a refused
// edit leaves the item untouched. The helpers answer 1 for changed, 0 for refused and, from
// take_head, -1 for dealt with but unchanged.
int patch_vis_set_item(uint32_t item) {
    uint32_t column = 0;
    LayoutItem* i = cell_item(item, &column);
    if (!i) return 0;
    if (!not_following_master()) {
        post_command_line_message("Change of patch data not allowed in slave mode", true);
        return 0;
    }
    if (!recording_allowed()) {
        post_command_line_message("Change of patch data not allowed - recording disabled", true);
        return 0;
    }
    const char* text = command_line_text;
    const uint16_t filter = vis_filter();
    int done = 0;
    if (column >= 6 && column <= 11) {
        move_or_turn(*i, column - 6, typed_value(text));
        done = 1;
    } else if (column == 12) {
        const TypedValue v = typed_value(text);
        // A relative weight is added to the old one: 12 with "+3" becomes 15, while "3" sets 3.
        i->weight = v.relative ? i->weight + v.value : v.value;
        done = 1;
    } else if (i->type == layout_object) {
        // Object columns have these meanings only in the object filter, so under another filter
        // the edit is refused.
        done = filter == vis_objects && set_object_field(*i, column, text);
    } else if (filter == vis_selected_heads || filter == vis_head_items) {
        if (column == 5) done = set_attach(*i, text);
        else if (column == 13) set_col_obj(*i, text), done = 1;
        else if (filter == vis_head_items && (column == 1 || column == 2)) done = take_head(*i, column);
    }
    // No head was found and the message is already set. The press counts as handled, but nothing
    // is reported as changed.
    if (done < 0) return 1;
    if (!done) return 0;
    // Reported after the fields are written, so that the new values are the ones passed on and
    // drawn.
    layout_item_changed(i);
    vis_update_flags |= layout_items_changed | layout_positions_changed;
    show_changed_mark = true;
    mark_window_dirty(patch_window_id);
    return 1;
}
