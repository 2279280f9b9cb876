/*
 * Turns an item number of the PATCH window into the text, colour and swatch of one cell, and
 * writes the column titles. patch_item_text splits the item into row and column and passes it on
 * by view: channel_cell for one channel per row, head_cell for the Heads and DMX views,
 * placement_cell for the position columns of simple mode, and patch_vis_cell for the Vis view. The
 * cell functions build the text in a local buffer from the channel slot and its head type, then
 * settle the colour. The title arrays and the column switches share one numbering, so a column
 * moved in one has to move in the other.
 */
#include "console/patch/patch_cells.h"

#include <cstdio>
#include <cstring>

#include "console/patch/patch_fields.h"
#include "console/patch/patch_rows.h"
#include "console/patch/patch_state.h"
#include "console/patch/patch_vis.h"
#include "console/windows/window_records.h"
#include "core/heads/gel_table.h"
#include "core/input/setup_options.h"
#include "core/heads/personality.h"
#include "core/show/channel_slots.h"
#include "core/show/layout_items.h"
#include "core/programmer/head_tag_colour.h"
#include "core/programmer/patch_tests.h"
#include "core/show/display_times.h"
#include "core/show/users.h"
#include "core/show/programmer_seam.h"

namespace {

// The order matches the cases of channel_cell, and write_patch_column_titles holds the length 13
// as a plain number.
const char* const channel_titles[13] = {"DMX",    "Head type", "Attrib", "Chan name", "Hd no", "Min",  "Max",
                                        "Curve",  "Invert",    "Merge",  "From",      "Type",  "16bit"};
// The order matches the Heads branch of head_cell. Simple mode replaces these titles from column 8
// on.
const char* const head_titles[18] = {"Head type", "DMX",   "Hd no", "Tag",   "Name",         "Gel",
                                     "P Inv",     "T Inv", "Swap",  "Merge", "From",         "P Off",
                                     "T Off",     "(256-------1)", "Shape", "Angle", "Hang type", "Ind Ele"};
const char* const dmx_titles[10] = {"Hd type", "Hd no", "Name", "Gel", "DMX", "DMX", "DMX", "DMX", "DMX", "DMX"};

// Indexed by the slot's curve, 0-16. Entry 16, "Off Nowrap", is the curve offset_text looks for,
// so inserting a name before it would break that link.
const char* const curve_names[17] = {"Linear", "Square", "Inv S law", "S law",  "User 1", "User 2",
                                     "User 3", "User 4", "User 5",    "User 6", "User 7", "User 8",
                                     "User 9", "User 10", "Limit",   "Offset", "Off Nowrap"};

// Goes into the cell's colour. state_plain has to stay 0, because channel_cell tests the state as
// a truth value.
enum CellState : int32_t { state_plain = 0, state_active = 1, state_patched = 2, state_identity = 3 };

// The head's display colour as the cell's corner marker, when the colour tags give it one.
void put_head_colour(uint32_t ch, WindowCell& cell) {
    uint32_t colour = 0;
    // The marker shares the cell's media field with the gel and tag swatches, so it is used only
    // in column 0, where neither of those is drawn.
    if (!get_head_display_colour(ch, &colour)) return;
    cell.media = colour;
    cell.paint_flags |= cell_corner_colour;
}

// Cuts the text at 39 bytes, or earlier if the cell's field is smaller; the local buffers hold up
// to 63.
void put(WindowCell& cell, const char* text) { std::snprintf(cell.text2, sizeof cell.text2, "%.39s", text); }

const char* merge_mode(const ChannelSlot& s) { return patch_merge_modes[channel_merge_mode(s)].text; }


// "yes" or "no" of the flag on the head's first channel of the attribute; empty without one.
void first_of_attribute(uint32_t ch, uint32_t attribute, uint32_t flag, char* text, unsigned size) {
    // Without a matching channel the text is left as it was, so the caller must pass in an empty
    // buffer. swap_text relies on this to tell "no pan channel" from "no".
    const uint32_t first = head_base_channel(ch), n = head_channel_count(ch);
    for (uint32_t k = 0; k < n; ++k)
        if (const ChannelSlot* s = slot_of(first + k); s && s->attribute == attribute) {
            std::snprintf(text, size, "%s", (s->patch_flags & flag) ? "yes" : "no");
            return;
        }
}

// Swap: the first pan channel's flag; a head without pan shows its first channel's when its
// elements can swap there (an element layout, or duplicate elements all independent).
void swap_text(uint32_t ch, char* text, unsigned size) {
    first_of_attribute(ch, 4, patch_pan_tilt_swap, text, size);
    // Any text means a pan channel was found, and its flag wins even when the elements could swap
    // too.
    if (text[0]) return;
    const uint32_t first = head_base_channel(ch), n = head_channel_count(ch);
    const ChannelSlot* head = slot_of(first);
    if (!head || !head->personality) return;
    const Personality& p = *head->personality;
    constexpr uint32_t element_kinds = person_elements_before | person_elements_after | person_repeat;
    bool shown = (p.options & element_kinds) && p.element_entry_count > 0;
    if (!shown && (p.options & person_duplicate)) {
        shown = true;
        // One dependent channel of element 2 or up is enough to hide the flag. A head with no such
        // channel keeps it shown.
        for (uint32_t k = 0; k < n; ++k)
            if (const ChannelSlot* c = slot_of(first + k); c && c->element > 1 && !(c->patch_flags & patch_independent))
                shown = false;
    }
    if (shown) std::snprintf(text, size, "%s", (head->patch_flags & patch_pan_tilt_swap) ? "yes" : "no");
}

// P Off / T Off: the "Off Nowrap" offset of the offset channel in degrees of the head type's range.
void offset_text(uint32_t ch, int attribute, char* text, unsigned size) {
    const ChannelSlot* s = head_offset_channel(ch, attribute);
    // A zero offset shows as an empty cell, and so does any curve other than 16, whose low level
    // is not read as an offset here.
    if (!s || s->curve != 16 || s->low_level == 0) return;
    // The level is read as signed: 0xF000 is -4096, an offset to the other side.
    const int v = int16_t(s->low_level);
    const int range = attribute == 4 ? s->personality->pan_range : s->personality->tilt_range;
    // A full 65536 steps stand for the whole range: with a range of 540, level 4096 gives 4096 *
    // 540 / 65536 = 33 degrees, the fraction dropped. A head type without a range shows the level
    // divided by 128 instead, here 32, with no degree sign.
    if (range) std::snprintf(text, size, "%i\u00ba", int(int64_t(v) * range / 65536));
    else std::snprintf(text, size, "%i", v / 128);
}

// Ind Ele: "Ind" when a channel of element 2 and up is independent, "Dup" when none; empty without elements.
void independent_text(uint32_t ch, char* text, unsigned size) {
    const uint32_t first = head_base_channel(ch), n = head_channel_count(ch);
    bool elements = false, independent = false;
    for (uint32_t k = 0; k < n; ++k)
        if (const ChannelSlot* s = slot_of(first + k); s && s->element > 1) {
            elements = true;
            independent |= (s->patch_flags & patch_independent) != 0;
        }
    if (elements) std::snprintf(text, size, "%s", independent ? "Ind" : "Dup");
}

// Min and max: the limit's high byte, as a percentage on intensity channels.
void limit_text(const ChannelSlot& s, uint16_t limit, char* text, unsigned size) {
    // The shift leaves 0-255, which is also the index range dmx_percent_table must cover. A limit
    // of 0x0A00 shows as "010" on a channel that is not intensity.
    const int dmx = limit >> 8;
    if (s.attribute == 0) std::snprintf(text, size, "%d%%", int(dmx_percent_table[dmx]));
    else std::snprintf(text, size, "%03d", dmx);
}

void head_number_text(char* out, unsigned size, const ChannelSlot& s) {
    char number[24];
    format_head_number(s.channel, number, sizeof number, true);
    std::snprintf(out, size, "%s%s", number, (s.selection_flags & SEL_VDIM_ENTRY) ? "v" : "");
}

// The Heads and DMX views' Hd no: with "Hide Vdims" on, a head whose virtual dimmer is hidden
// says so with "+v".
void listed_head_number_text(char* out, unsigned size, const ChannelSlot& s) {
    // The option's id is looked up once, on the first call, and kept. An id of 0 switches the "+v"
    // mark off for good.
    static const uint32_t hide_vdims = setup_option_id("Hide Vdims");
    const bool hidden_vdim = hide_vdims && setup_option_equals(hide_vdims, 1) && head_virtual_dimmer_channel(s.channel);
    std::snprintf(out, size, "%u%s%s", unsigned(s.head_number), hidden_vdim ? "+v" : "",
                  (s.selection_flags & SEL_VDIM_ENTRY) ? "v" : "");
}

// The null check matters to extra_address_text, which uses the head type without a check of its
// own once this is true.
bool virtual_type(const ChannelSlot& s) { return s.personality && (s.personality->options & person_virtual_channels); }

// The patch address of a head with an address of its own; for a multi-part head its part's first
// channel ("*" marks it in the Heads view). Without one: a virtual head type's channels are in
// the DMX view, as are extra addresses.
void head_address_text(char* out, unsigned size, const ChannelSlot& s, bool dmx_view) {
    if (s.patch_flags & patch_no_output) {
        bool extra = false;
        for (uint32_t a : s.extra_addresses) extra |= a != 0;
        // A virtual type wins over extra addresses. The DMX view says "unpatched" even when extra
        // addresses exist, because its columns 5-9 list them beside this cell.
        const char* where = virtual_type(s) ? (dmx_view ? "virtual" : "virtual (view DMX)")
                            : extra && !dmx_view ? "View DMX"
                                                 : "unpatched";
        std::snprintf(out, size, "%s", where);
        return;
    }
    format_patch_address(out, size, s.channel);
    // The Heads view marks a part of a multi-part head; the DMX view gives the address alone.
    if ((s.patch_flags & patch_multipart) && !dmx_view) std::strncat(out, "*", size - std::strlen(out) - 1);
}

// Extra address n (0-4): a virtual head type names the channel each address drives, "<name>"
// while it has none.
void extra_address_text(const ChannelSlot& s, uint32_t n, char* out, unsigned size) {
    const uint32_t address = s.extra_addresses[n];
    const Personality* p = s.personality;
    // Past this test the type is virtual and has more than n channels, so channel n exists and has
    // a name.
    if (!virtual_type(s) || p->channel_count <= n) {
        format_patch_address(out, size, address);
        return;
    }
    const char* name = p->channels[n % p->channel_count].name;
    if (!address) {
        std::snprintf(out, size, "<%.15s>", name);
        return;
    }
    char at[24];
    format_patch_address(at, sizeof at, address);
    std::snprintf(out, size, "%s %.15s", at, name);
}

// Attrib: a Generic Dimmer's gel; else the channel's name, its element and the multi-part marks.
void attribute_text(const ChannelSlot& s, const PersonalityChannel* pc, WindowCell& cell, char* out, unsigned size) {
    constexpr uint16_t generic_dimmer_id = 1;
    // The gel function also puts its swatch on the cell, so a dimmer's Attrib cell gets a colour
    // dot as well as the text.
    if (s.personality->id == generic_dimmer_id) return patch_gel_cell(s, cell, out, size);
    std::snprintf(out, size, "%.15s", pc ? pc->name : "");
    // Appends only what still fits, keeping room for the closing zero.
    auto add = [&](const char* text) { std::strncat(out, text, size - std::strlen(out) - 1); };
    if (s.element) {
        char element[16];
        std::snprintf(element, sizeof element, " %i ", int(s.element));
        add(element);
    }
    if (!(s.patch_flags & patch_multipart)) return;
    const ChannelSlot* before = s.channel > 1 ? slot_of(s.channel - 1) : nullptr;
    // The " ! " marks a part whose start is gone: the channel is not a first part, yet no
    // multi-part head lies directly before it. check_patch puts the same question to the channel
    // before when it removes heads.
    if (!(s.patch_flags & patch_first_part) &&
        (s.channel == 1 || !before || !before->personality || !(before->patch_flags & patch_multipart)))
        add(" ! ");
    // The letters add up: "(M)" is a plain part, "(MF)" a first part, "(MFM)" a first part that is
    // also the main one.
    add("(M");
    if (s.patch_flags & patch_first_part) add("F");
    if (s.patch_flags & patch_main_part) add("M");
    add(")");
}

int32_t programmer_state(const ChannelSlot& s, int32_t otherwise) {
    return (s.selection_flags & SEL_IN_PROGRAMMER) ? state_active : otherwise;
}

// Colours are settled in rising priority: output state, programmer, running test, and last the
// user's right to control the channel, which turns the cell plain again. Channels without a head
// type return early and skip the programmer and user checks.
void channel_cell(uint32_t ch, uint32_t column, WindowCell& cell) {
    const ChannelSlot* s = slot_of(ch);
    if (!s) return;
    char text[64] = "";
    const bool tested = (s->selection_flags & prog_direct_test) != 0;
    if (!s->personality) {
        // A channel another head's extra address drives copies its source.
        const bool driven = (s->patch_flags & patch_extra_address) != 0;
        if (column == 0) format_patch_address(text, sizeof text, ch);
        if (driven && column == 9) std::snprintf(text, sizeof text, "%s", "Copy");
        if (driven && column == 10) format_patch_address(text, sizeof text, s->extra_source);
        put(cell, text);
        cell.colour = tested ? state_active : driven && (column == 9 || column == 10) ? state_patched : state_plain;
        return;
    }
    // The offset is checked against the type's channel count before indexing; out of range gives a
    // null pointer, which attribute_text shows as an empty name.
    const PersonalityChannel* pc =
        s->head_offset < s->personality->channel_count ? &s->personality->channels[s->head_offset] : nullptr;
    // Being 0, state_plain makes the tests in columns 0 and 1 false for a channel without output,
    // so it does not get the identity colour.
    int32_t state = (s->patch_flags & patch_no_output) ? state_plain : state_patched;
    switch (column) {
    case 0:
        format_patch_address(text, sizeof text, ch);
        put_head_colour(ch, cell);
        if (state) state = state_identity;
        break;
    case 1:
        std::snprintf(text, sizeof text, "%s %s", s->personality->manufacturer, s->personality->short_name);
        if (state) state = state_identity;
        break;
    case 2: attribute_text(*s, pc, cell, text, sizeof text); break;
    case 3: std::snprintf(text, sizeof text, "%.15s", s->text); break;
    case 4: head_number_text(text, sizeof text, *s); break;
    case 5: limit_text(*s, s->low_level, text, sizeof text); break;
    case 6: limit_text(*s, s->high_level, text, sizeof text); break;
    case 7:
        if (s->curve <= 16) std::snprintf(text, sizeof text, "%s", curve_names[s->curve]);
        break;
    case 8: std::snprintf(text, sizeof text, "%s", (s->patch_flags & patch_inverted) ? "yes" : "no"); break;
    case 9: std::snprintf(text, sizeof text, "%s", merge_mode(*s)); break;
    case 10: format_patch_address(text, sizeof text, s->extra_source); break;
    case 11:
        // The master intensity flag is tested first, so such a channel reads "Ignore" even with
        // the HTP bit set.
        std::snprintf(text, sizeof text, "%s",
                      (s->patch_flags & patch_master_intensity) ? "Ignore" : (s->patch_flags & 1) ? "HTP" : "LTP");
        break;
    case 12: std::snprintf(text, sizeof text, "%s", (s->patch_flags & patch_coarse) ? "yes" : "no"); break;
    default: break;
    }
    put(cell, text);
    cell.colour = tested ? state_active : programmer_state(*s, state);
    if (!current_user_may_control_channel(ch)) cell.colour = state_plain;
}

// The row's colour does not depend on output or on a running test here, unlike in channel_cell; an
// unpatched head shows it in the address text only.
void head_cell(uint16_t view, uint32_t ch, uint32_t column, WindowCell& cell) {
    const ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return;
    const Personality& p = *s->personality;
    char text[64] = "";
    int32_t state = state_patched;
    if (view == patch_view_heads) {
        switch (column) {
        case 0:
            std::snprintf(text, sizeof text, "%s %s %s", p.manufacturer, p.short_name, p.mode);
            put_head_colour(ch, cell);
            state = state_identity;
            break;
        case 1: head_address_text(text, sizeof text, *s, false); break;
        case 2: listed_head_number_text(text, sizeof text, *s); break;
        case 3: {
            // The tag's swatch, its RGB with red and blue exchanged; no text.
            const uint32_t tag = channel_colour_tag(*slot_of(ch));
            // A tag of 0xFF8000 becomes 0x0080FF: the low and high bytes change places and the
            // middle one stays.
            cell.media = ((tag & 0xff) << 16) | (tag & 0xff00) | ((tag >> 16) & 0xff);
            cell.cell_flags |= cell_colour_dot;
            break;
        }
        case 4: std::snprintf(text, sizeof text, "%.15s", s->text); break;
        case 5: patch_gel_cell(*s, cell, text, sizeof text); break;
        case 6: first_of_attribute(ch, 4, patch_inverted, text, sizeof text); break;
        case 7: first_of_attribute(ch, 5, patch_inverted, text, sizeof text); break;
        case 8: swap_text(ch, text, sizeof text); break;
        case 9: std::snprintf(text, sizeof text, "%s", merge_mode(*s)); break;
        case 10: format_patch_address(text, sizeof text, s->extra_source); break;
        // Attribute 4 is pan and 5 is tilt, the same numbers as in the inversion columns above.
        case 11:
        case 12: offset_text(ch, column == 11 ? 4 : 5, text, sizeof text); break;
        case 14: format_value_table_name(text, sizeof text, patch_shapes, patch_shape_count, head_plot_shape(*slot_of(ch))); break;
        case 15: {
            const int angle = head_beam_angle(*slot_of(ch));
            if (angle) std::snprintf(text, sizeof text, "%i deg", angle);
            else std::snprintf(text, sizeof text, "%s", "Default");
            break;
        }
        case 16:
            format_value_table_name(text, sizeof text, patch_hang_types, patch_hang_type_count, head_hang_type(*s));
            break;
        case 17: independent_text(ch, text, sizeof text); break;
        case 13:
            if (!(s->patch_flags & patch_no_output)) {
                // The address within its universe, 1-512: channel 513 gives 1 again.
                const uint32_t n = (ch - 1) % 512 + 1;
                // Nine digits from 256 down to 1, like a row of address switches: channel 300
                // gives 100101100 (256 + 32 + 8 + 4). Address 512 needs a tenth bit, so it shows
                // as nine zeros.
                for (int bit = 8; bit >= 0; --bit) text[8 - bit] = (n >> bit) & 1 ? '1' : '0';
                text[9] = 0;
            } else {
                head_address_text(text, sizeof text, *s, false);
            }
            break;
        default: break;
        }
    } else {
        // Only the DMX view arrives here, since patch_item_text sends the Channels and Vis views
        // elsewhere.
        switch (column) {
        case 0:
            std::snprintf(text, sizeof text, "%s %s", p.manufacturer, p.short_name);
            put_head_colour(ch, cell);
            state = state_identity;
            break;
        case 1: listed_head_number_text(text, sizeof text, *s); break;
        case 2: std::snprintf(text, sizeof text, "%.15s", s->text); break;
        case 3: patch_gel_cell(*s, cell, text, sizeof text); break;
        case 4: head_address_text(text, sizeof text, *s, true); break;
        default:
            if (column >= 5 && column <= 9) extra_address_text(*s, column - 5, text, sizeof text);
            break;
        }
    }
    put(cell, text);
    cell.colour = programmer_state(*s, state);
    if (!current_user_may_control_channel(ch)) cell.colour = state_plain;
}

}  // namespace

// Writes the swatch to the cell but the name only to the buffer, so the caller still has to put
// the text and set the colour. gel_table is indexed only up to 4999; gel 5000 is already shown as
// a number.
void patch_gel_cell(const ChannelSlot& s, WindowCell& cell, char* text, unsigned size) {
    if (s.gel > 4999) std::snprintf(text, size, "%d", int(s.gel));
    else std::snprintf(text, size, "%.15s", gel_display_name(s.gel));
    cell.media = s.gel > 4999 ? 0xffffff : gel_table[s.gel].colour;
    cell.cell_flags |= cell_colour_dot;
}

namespace {

// Simple console mode, columns 8-13: where the head's visualiser item stands and how it is turned.
void placement_cell(uint32_t ch, uint32_t column, WindowCell& cell) {
    // Columns below 8 must not come here, as column - 8 indexes the values; patch_item_text sees
    // to that. Columns past 13 and heads without an item stay empty.
    const LayoutItem* i = column <= 13 ? find_head_layout_item(ch) : nullptr;
    if (!i) return;
    const float values[6] = {i->x, i->y, i->z, i->rx, i->ry, i->rz};
    char text[24];
    // Positions get two decimals and rotations one: 1.5 shows as "1.50" in X Pos, 90 as "90.0" in
    // X Rot.
    std::snprintf(text, sizeof text, column <= 10 ? "%2.2f" : "%2.1f", double(values[column - 8]));
    std::snprintf(cell.text2, sizeof cell.text2, "%s", text);
    cell.colour = state_patched;
}

// The first eight titles equal those of head_titles, because head_cell still fills these columns
// in simple mode.
const char* const simple_head_titles[14] = {"Head type", "DMX", "Hd no", "Tag", "Name", "Gel", "P Inv", "T Inv",
                                            "X Pos", "Y Pos", "Z Pos", "X Rot", "Y Rot", "Z Rot"};

}  // namespace

void write_patch_column_titles(uint16_t view) {
    ConsoleWindow* w = console_window(patch_window_id);
    // The Vis view's titles follow its filter (draw_patch_vis).
    if (!w || view == patch_view_vis) return;
    const bool simple = view == patch_view_heads && patch_simple_mode();
    const char* const* titles = view == patch_view_channels ? channel_titles
                                : simple                    ? simple_head_titles
                                : view == patch_view_heads  ? head_titles
                                                            : dmx_titles;
    // Each number is the length of the array chosen above and has to change with it, or titles go
    // missing or are read past the end.
    const int count = view == patch_view_channels ? 13 : simple ? 14 : view == patch_view_heads ? 18 : 10;
    // Columns past the count are set to empty, so no title of a wider view shown before stays
    // behind.
    for (int k = 0; k < window_titled_columns; ++k)
        std::snprintf(w->column_titles[k], sizeof w->column_titles[k], "%s", k < count ? titles[k] : "");
}

// The cell should arrive cleared: flags are only added here, and several paths return without
// writing a text.
void patch_item_text(uint32_t item, WindowCell& cell) {
    ConsoleWindow* w = console_window(patch_window_id);
    if (!w || w->columns == 0) return;
    const uint16_t view = w->view & 0xff;
    // With 18 columns, item 40 is row 2, column 4: the name of the third listed head in the Heads
    // view.
    const uint32_t row = item / w->columns, column = item % w->columns;
    // A row past the end stays empty and unused.
    if (row >= w->rows) return;
    // Set before the view is looked at, so a cell inside the rows counts as drawn even when
    // nothing fills it.
    cell.cell_flags |= cell_drawn;
    if (view == patch_view_channels) {
        // Rows count from 0 and channels from 1. The Heads and DMX views go through patch_row_head
        // instead, as their rows follow the list, and a result of 0 leaves the cell empty.
        if (row < patch_channel_count()) channel_cell(row + 1, column, cell);
    } else if (view == patch_view_vis) {
        patch_vis_cell(row, column, cell);
    } else if (const uint32_t head = patch_row_head(view, row)) {
        if (view == patch_view_heads && column >= 8 && patch_simple_mode()) placement_cell(head, column, cell);
        else head_cell(view, head, column, cell);
    }
}
