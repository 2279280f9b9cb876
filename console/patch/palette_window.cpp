// The palette kinds of the four palette windows, their per-window state, the current head and the
// palette cells.
#include "console/patch/palette_window.h"

#include <cstdio>
#include <cstring>

#include "core/heads/attributes.h"
#include "core/programmer/palettes.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/boxs.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_records.h"

namespace {

// Works out which palette kind a window lists, which palette stands behind an item and which
// selected head the window works with, and builds the list cells from that. A window id leads to a
// row of the kind table and to one entry of the per-window state; an item leads through its
// palette id to a table slot. refresh_palette_current_head chooses the current head, and
// palette_current_head only checks or drops it, so a new selection counts after the next refresh.
constexpr uint32_t cyan_attribute = 16;
constexpr int intensity_window = 7;

// The rows stand in the order kind_index returns, so reordering them means changing the switch
// too. The mask stays 0 here and is filled in by palette_kind_of_window.
const PaletteKind kinds[] = {
    {1, intensity_window, "I%i", "INT", 0, 0, 3},
    {2, position_window_id, "P%i", "POS", 194, 0, 0},
    {3, colour_window_id, "C%i", "COL", 195, 0, 0},
    {4, beam_window_id, "B%i", "BEAM", 196, 0, 0},
};

PaletteWindowState states[4];

int kind_index(int id) {
    switch (id) {
    case intensity_window: return 0;
    case position_window_id: return 1;
    case colour_window_id: return 2;
    case beam_window_id: return 3;
    default: return -1;
    }
}

bool patched_head_start(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    return s && s->personality && head_base_channel(ch) == ch;
}

}  // namespace

const PaletteKind* palette_kind_of_window(int id) {
    const int k = kind_index(id);
    if (k < 0) return nullptr;
    // The masks come from the attribute tables, which are constant but not constexpr.
    static PaletteKind filled[4];
    // A null label marks a row not yet filled, so each mask is looked up once, on the first
    // request. The rows are static, so the pointers handed out stay valid.
    if (!filled[k].label) {
        filled[k] = kinds[k];
        filled[k].mask = palette_type_attributes(kinds[k].type);
    }
    return &filled[k];
}

// Item 4 of POSITION gives 2 << 12 | 5 = 0x2005. An item past the table gives 0.
uint16_t palette_item_id(const PaletteKind& kind, uint32_t item) {
    return item < palette_window_items ? palette_id(kind.type, uint16_t(item + 1)) : 0;
}

Palette* palette_of_item(const PaletteKind& kind, uint32_t item) {
    if (item >= palette_window_items) return nullptr;
    Palette** slot = palette_slot(palette_item_id(kind, item));
    return slot ? *slot : nullptr;
}

bool palette_view_shown(int id) {
    const PaletteKind* k = palette_kind_of_window(id);
    const ConsoleWindow* w = console_window(id);
    // Only the low byte of the view is the view number: 0x103 still counts as view 3, INTENSITY's
    // palettes view.
    return k && w && (w->view & 0xff) == k->palettes_view;
}

PaletteWindowState& palette_window_state(int id) {
    const int k = kind_index(id);
    // An unknown id lands on entry 0, the INTENSITY window's state, so a caller must pass 7 to 10
    // to reach its own.
    return states[k < 0 ? 0 : k];
}

namespace {

// The first selected head (not excluded) that passes the test; 0 when none does.
uint32_t first_selected_head(bool (*wanted)(const Personality*)) {
    for (const ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        if (s->selection_flags & SEL_EXCLUDED) continue;
        const uint32_t head = head_base_channel(s->channel);
        if (!patched_head_start(head)) continue;
        if (!wanted || wanted(slot_of(head)->personality)) return head;
    }
    return 0;
}

}  // namespace

void refresh_palette_current_head(int id, bool needs_cyan) {
    PaletteWindowState& st = palette_window_state(id);
    if (!needs_cyan) {
        st.current_head = first_selected_head(nullptr);
        return;
    }
    st.current_head = first_selected_head([](const Personality* p) { return p->attribute_channel_count[cyan_attribute] != 0; });
}

ChannelSlot* palette_current_head(int id) {
    PaletteWindowState& st = palette_window_state(id);
    // The state keeps a channel number, not a pointer, so a repatch between refreshes is caught
    // here and the stale number cleared. Whether the head is still selected is not checked.
    if (st.current_head && !patched_head_start(st.current_head)) st.current_head = 0;
    return st.current_head ? slot_of(st.current_head) : nullptr;
}

// Clears the cell first, so each early return leaves it defined: no label for a bad window or
// item, the label alone for an empty slot, and label, name and letters when there is no current
// head.
void palette_cell_text(int id, uint32_t item, WindowCell* cell) {
    if (!cell) return;
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->colour = 0;
    cell->media = 0;
    cell->cell_flags &= uint16_t(~(cell_drawn | cell_picture));
    const PaletteKind* kind = palette_kind_of_window(id);
    if (!kind || item >= palette_window_items) return;
    cell->cell_flags |= cell_drawn;
    std::snprintf(cell->text1, sizeof cell->text1, kind->label, int(item + 1));
    const Palette* p = palette_of_item(*kind, item);
    if (!p) return;
    std::snprintf(cell->text2, sizeof cell->text2, "%.15s", p->name[0] ? p->name : "---");
    format_palette_attribute_letters(cell->text3, p);
    const ChannelSlot* head = palette_current_head(id);
    if (!head) return;
    // Off while a selected channel has a value in the palette, on while the current head refers to it.
    for (uint32_t i = 0; i < p->entry_count && cell->colour == 0; ++i) {
        const ChannelSlot* s = slot_of(p->entries[i].channel);
        if (s && (s->selection_flags & SEL_SELECTED)) cell->colour = 2;
    }
    // Channels hold the palette with bit 15 set, so 0x2005 is compared as 0xA005. This scan runs
    // second and writes over a 2 from the scan above, so the current head's reference decides the
    // colour when both apply.
    const uint16_t reference = palette_reference(palette_item_id(*kind, item));
    const uint32_t count = head_channel_count(head->channel);
    for (uint32_t k = 0; k < count; ++k) {
        const ChannelSlot* s = slot_of(head->channel + k);
        if (s && (s->selection_flags & prog_in_programmer) && s->programmer_half == reference) {
            cell->colour = 1;
            break;
        }
    }
    if (p->icon_id) {
        cell->media = p->icon_id;
        cell->cell_flags |= cell_picture;
    }
}

void set_palette_window_title(int id, const char* text) {
    char selection[200];
    format_selection_title(selection, sizeof selection);
    char title[300];
    // With at most 199 characters of selection and 3 of punctuation, 97 characters of text still
    // fit in title; snprintf cuts anything longer.
    std::snprintf(title, sizeof title, "%s (%s)", text, selection);
    set_window_title(id, title);
}

void set_palette_column_titles(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    const char* titles[3] = {"ID", "Name", "Contents"};
    for (int k = 0; k < 3; ++k) std::snprintf(w->column_titles[k], sizeof w->column_titles[k], "%s", titles[k]);
}

void switch_palette_window_view(int id, uint16_t view) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    switch_window_view(id, w->view & 0xff, view);
    w->flags |= window_flag_title | window_flag_refill;
    w->repaint_all = 1;
    set_palette_column_titles(id);
}
