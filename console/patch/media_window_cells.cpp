/*
 * Builds what the media window shows. The title pass, media_window_title, picks the head to work
 * on, sizes the grid and stores the media channel and entry count in the shared MediaWindowState.
 * media_cell_text then fills one cell at a time from that state, so the title pass has to run
 * first after the selection, view or column changes. media_item_kind turns an item number into a
 * kind and an index, and a helper for the kind writes the text and colour. Colour 1 marks
 * something selected or current, 2 something available, and 0 a cell with nothing behind it.
 */
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/files/settings_record.h"
#include "core/show/attribute_ranges.h"
#include "core/heads/personality_registry.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/media_items.h"
#include "core/programmer/programmer_services.h"
#include "core/services/data_paths.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/media_index.h"
#include "console/media/media_servers.h"
#include "console/patch/media_window.h"
#include "console/windows/boxs.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t attr_media_file = 8;

// What the media server told of the item the first selected head's media channel plays (its
// name in name); null without a chosen head, a value or the server's list for the channel.
const MediaItemExtra* media_item_info(const MediaWindowState& st, const char** name) {
    uint32_t value = 0;
    int bytes = 0;
    if (!st.chosen_channel || !get_selected_attribute_value16(attr_media_file, &value, &bytes) || bytes == 0)
        return nullptr;
    // Ranges are matched on the top byte of the value. With two bytes and a value of 0x1234 the
    // shift is 8 and coarse becomes 0x12; a one-byte value is used as it stands.
    const uint32_t coarse = bytes >= 2 ? (value >> ((bytes - 1) * 8)) & 0xff : value & 0xff;
    const uint32_t ch = find_selected_attribute_channel(attr_media_file);
    uint16_t count = 0;
    const AttributeRange* list = ch ? media_head_item_name(ch, &count, false, false) : nullptr;
    // extras is indexed with the same i as the list, which pairs up only when the list starts at
    // entry 256 of the shared table. A list from elsewhere would give a name the size and length
    // of another item, so it counts as no information.
    if (!list || list != media_item_list.entries + 256) return nullptr;
    for (uint16_t i = 0; i < count && i < 256; ++i)
        if (list[i].low <= coarse && coarse <= list[i].high) {
            *name = list[i].name;
            return &media_item_list.extras[i];
        }
    return nullptr;
}

// These bits share cell_flags with cell_drawn and cell_picture. media_cell_text clears the whole
// set before it sets the ones a cell needs, so a new bit here must join that mask too.
constexpr uint16_t gap_above = 0x40, gap_below = 0x80, gap_left = 0x1000, gap_right = 0x2000;
constexpr uint32_t attr_gobo1 = 8, attr_gobo3 = 28, attr_fx5 = 36;
// Stands in for the entry count when the media channel has no ranges. The positions take up room
// in the grid, but media_text finds no range for them and leaves them undrawn.
constexpr uint16_t no_ranges_media_count = 21;

bool selected(uint32_t ch) { return valid_channel(ch) && (channel_slot_table[ch].selection_flags & SEL_SELECTED); }

bool is_media_head(uint32_t ch) { return media_head_server(ch, nullptr, nullptr); }

// The head the window works on: the first selected media-server head, else the last one while it
// still drives a server.
void choose_head(MediaWindowState& st) {
    // Cleared first so that the fallback below leaves it at 0; it is 1 only when the head comes
    // from the current selection.
    st.head_from_selection = 0;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        if ((s->selection_flags & SEL_EXCLUDED) || !is_media_head(s->channel)) continue;
        st.chosen_channel = head_base_channel(s->channel);
        st.head_from_selection = 1;
        return;
    }
    // The remembered head is tested again on each call, because it may have stopped driving a
    // server since. A chosen_channel of 0 means no head, and the other functions test for exactly
    // that.
    st.chosen_channel = st.last_channel && is_media_head(st.last_channel) ? head_base_channel(st.last_channel) : 0;
}

// Gives the header two to four rows, depending on how the largest layer count plus 3 compares with
// the columns. With 12 columns, 8 layers give 11 and two rows, 12 layers give 15 and three rows,
// and 24 layers give 27 and four rows.
uint16_t header_rows(uint32_t columns) {
    const uint32_t largest = uint32_t(media_server_max_layers());
    if (largest + 3 < columns) return 2;
    return largest + 3 < 2 * columns ? 3 : 4;
}

// Server numbers start at 0, so 0 cannot mean none; the all-ones value does that job, and
// layer_text tests for it before it looks up a layer.
uint32_t server_of_chosen(const MediaWindowState& st) {
    uint32_t server = 0;
    return st.chosen_channel && media_head_server(st.chosen_channel, &server, nullptr) ? server : uint32_t(-1);
}

// The attribute whose ranges fill the media list depends on the server type as well as the column:
// column 5 gives attr_fx5 on a pixmap server but attr_gobo1 on a Stelmar one.
uint16_t media_attribute_for(const MediaWindowState& st) {
    const uint32_t type = media_server_type(server_of_chosen(st));
    if (type == media_type_pixmap) return st.column == 4 ? attr_gobo3 : st.column == 5 ? attr_fx5 : attr_gobo1;
    if (type == media_type_stelmar) return st.column == 4 ? attr_gobo3 : attr_gobo1;
    return attr_gobo1;
}

// The offset of the head's first coarse channel of the attribute; -1 when none.
int attribute_offset(uint32_t head, uint32_t attribute) {
    const Personality* p = valid_channel(head) ? channel_slot_table[head].personality : nullptr;
    if (!p) return -1;
    for (uint16_t i = 0; i < p->channel_count; ++i)
        if (uint32_t(p->channels[i].attribute) == attribute && !(p->channels[i].type & channel_fine)) return i;
    return -1;
}

void server_text(WindowCell* cell, uint32_t s) {
    const SettingsMediaServer& m = settings_record_state.media_servers[s];
    if (m.name[0]) std::snprintf(cell->text2, 40, "%.15s", m.name);
    else std::snprintf(cell->text2, 40, "Server %i", int(s + 1));
    // A server without heads keeps colour 0 from media_cell_text. One with heads gets 2, and a
    // single selected layer is enough to turn it to 1.
    if (!media_server_has_heads(s)) return;
    cell->colour = 2;
    const uint32_t layers = media_server_layer_count(s);
    for (uint32_t l = 0; l < layers; ++l)
        if (selected(media_layer_head(s, l))) cell->colour = 1;
}

void layer_text(const MediaWindowState& st, WindowCell* cell, uint32_t layer) {
    std::snprintf(cell->text2, 40, "Layer %i", int(layer + 1));
    const uint32_t server = server_of_chosen(st);
    if (server == uint32_t(-1)) return;
    const uint32_t head = media_layer_head(server, layer);
    if (!head) return;
    cell->colour = selected(head) ? 1 : 2;
    const ChannelSlot& s = channel_slot_table[head];
    if (!s.text[0] || media_server_type(server) == media_type_pixmap) return;
    const uint32_t first = media_layer_head(server, 0), second = media_layer_head(server, 1);
    const Personality* p = s.personality;
    // A text equal to the head type's short name says nothing when the first two layers have the
    // same type, so the cell keeps its "Layer 3" style label. If either of them has a different
    // type, the short name does tell the layers apart and is shown.
    const bool shared = (!first || channel_slot_table[first].personality == p) &&
                        (!second || channel_slot_table[second].personality == p);
    if (!shared || strcasecmp(s.text, p->short_name) != 0) std::snprintf(cell->text2, 40, "%.31s", s.text);
}

void column_text(const MediaWindowState& st, WindowCell* cell, uint32_t column) {
    static const char* const names[8] = {"Int", "Pos", "Col", "Media", "FX 1", "FX 2", "Cont", "Frame"};
    const char* name = names[column & 7];
    const Personality* p = st.chosen_channel ? channel_slot_table[st.chosen_channel].personality : nullptr;
    if (p && personality_is_bitmap(p)) {
        if (column == 4) name = "Text";
        if (column == 5) name = "FX";
        if (column == 6) name = "3D FX";
    } else if (media_server_type(server_of_chosen(st)) == media_type_stelmar && column == 4) {
        name = "Mask";
    }
    std::snprintf(cell->text2, 40, "%s", name);
    // The current column is marked even without a chosen head, since the encoders still follow it
    // through the default layout; the other columns then stay at 0.
    cell->colour = column == st.column ? 1 : st.chosen_channel ? 2 : 0;
}

void media_text(const MediaWindowState& st, WindowCell* cell, uint32_t index) {
    if (!st.chosen_channel || index >= st.media_count) return;
    // media_channel is an offset from the head's base channel, set by the title pass together with
    // media_count. The two must come from the same pass, or the index would be looked up in the
    // ranges of another channel.
    const uint32_t ch = st.chosen_channel + st.media_channel;
    int applies = 0;
    const AttributeRange* r = channel_range_count(ch) ? channel_range_entry(ch, uint16_t(index), &applies) : nullptr;
    if (!r) return;
    const ChannelSlot& s = channel_slot_table[ch];
    // An entry counts as active only while the channel is in the programmer and its value lies
    // inside the range, both ends included: a range of 10 to 19 is lit by 10, 15 and 19, but not
    // by 20.
    const bool in = (s.selection_flags & SEL_IN_PROGRAMMER) && s.value >= r->low && s.value <= r->high;
    cell->colour = in ? 1 : 2;
    // A media server's item shows its thumbnail, named by the range's media reference.
    const QByteArray path = r->value ? strip_data_path(QString::fromUtf8(media_item_file_path(uint32_t(r->value)))).toUtf8() : QByteArray();
    // The strict comparison leaves room for the terminating zero. A longer path counts as no
    // picture, because a shortened one would name a different file.
    const bool picture = !path.isEmpty() && size_t(path.size()) < sizeof cell->text3;
    // A pixel map's numbered item needs its number only when neither a name nor a picture shows it.
    if (media_server_type(server_of_chosen(st)) == media_type_pixmap) {
        // Pixel-map entries are numbered from 0 and the others from 1, so the first unnamed entry
        // reads T0 here and R1 below.
        if (!r->name[0] && !picture) std::snprintf(cell->text1, 40, "T%i", int(index));
    } else if (!r->name[0]) {
        std::snprintf(cell->text1, 40, "R%i", int(index + 1));
    }
    std::snprintf(cell->text2, 40, "%.15s", r->name);
    if (picture) {
        std::snprintf(cell->text3, sizeof cell->text3, "%s", path.constData());
        cell->media = 0xFD000000u;
        cell->cell_flags = uint16_t(cell->cell_flags | cell_picture);
    }
    cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
}

}  // namespace

void media_window_title(int window) {
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    MediaWindowState& st = get_media_window_state(window);
    choose_head(st);
    st.media_count = 0;
    st.media_channel = 0;
    w->cell_frame[0] = 2;
    w->cell_frame[1] = 4;
    w->cell_frame[2] = 2;
    w->cell_frame[3] = 2;
    const uint32_t columns = w->nominal_columns ? w->nominal_columns : 12;
    bool changed = false;
    const int width = w->width > 0 ? w->width : panel_metrics.window_area_width;
    const uint16_t column_width = uint16_t(width / int(columns));
    const uint16_t row_height = uint16_t(column_width * 3 / 4);
    // Compared before the new sizes are stored, since afterwards the old ones are gone. A
    // different cell size or item count leads to the stronger repaint value at the end.
    if (column_width != st.column_width || row_height != st.row_height) changed = true;
    st.column_width = column_width;
    st.row_height = row_height;
    for (int k = 0; k < window_max_columns; ++k) w->column_widths[k] = w->column_min_widths[k] = column_width;
    w->row_height_nominal = w->row_height = row_height;
    w->columns = columns;
    w->box_columns = uint16_t(columns);
    st.header_rows = header_rows(columns);
    // In the choose view the attribute was set by media_choose_start from the encoder that was
    // held, and working it out from the column here would overwrite it.
    if (st.chosen_channel && st.view != media_view_choose) st.media_attribute = media_attribute_for(st);
    if (st.chosen_channel) {
        const int offset = attribute_offset(st.chosen_channel, st.media_attribute);
        if (offset >= 0) {
            st.media_channel = uint16_t(offset);
            const uint16_t n = channel_range_count(st.chosen_channel + uint32_t(offset));
            st.media_count = n ? n : no_ranges_media_count;
        }
    }
    // Header cells and media entries share one item numbering. With 12 columns, two header rows
    // and 30 entries there are 54 items, which round up to 5 rows; the library view adds one more
    // row, giving 66 items and 6 rows.
    uint32_t count = st.media_count + columns * st.header_rows;
    if (st.view == media_view_library) count += columns;
    if (st.view == media_view_outputs) count = 0;
    if (count != w->item_count) changed = true;
    w->item_count = count;
    w->rows = columns ? (count + columns - 1) / columns : 0;
    for (int e = 0; e < encoder_count && e < 20; ++e) media_encoder_legend(window, encoder_first_id + e);
    const char* title = window == media_window_id ? "MEDIA" : "MEDIA INFO";
    char text[200];
    std::snprintf(text, sizeof text, "%s", title);
    const char* name = "";
    if (const MediaItemExtra* info = media_item_info(st, &name); info && (name[0] || info->width))
        std::snprintf(text, sizeof text, "%s (%s %ix%i %if %ifps)", title, name, int(info->width), int(info->height),
                      int(info->length), int(info->rate));
    std::snprintf(w->title, sizeof w->title, "%s", text);
    set_window_title(window, text);
    w->repaint_all = changed ? 3 : 1;
    // Stored last, so that the next choose_head can fall back on this head when the selection
    // holds no media head. When nothing was chosen this stores 0, and the earlier head is
    // forgotten.
    st.last_channel = st.chosen_channel;
}

void media_cell_text(int window, uint32_t item, WindowCell* cell) {
    const ConsoleWindow* w = console_window(window);
    const MediaWindowState& st = get_media_window_state(window);
    cell->cell_flags = uint16_t(cell->cell_flags & ~(cell_drawn | cell_picture | gap_above | gap_below | gap_left | gap_right));
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->colour = 0;
    cell->media = 0;
    const MediaItem it = media_item_kind(window, item);
    if (it.kind == media_kind_media) {
        media_text(st, cell, it.index);
        return;
    }
    const uint32_t columns = w && w->columns ? w->columns : 12;
    // Rows are counted from the first visible item, so the gaps stay at the same place on the
    // screen while the window scrolls.
    const uint32_t shown = w && item >= w->first_item ? item - w->first_item : item;
    const uint32_t row = shown / columns, column = shown % columns;
    uint16_t flags = cell->cell_flags;
    // Unscrolled with 12 columns, item 16 is row 1, column 4 and gets gaps above, below and on its
    // left. Together with the right gap of column 3 that splits the top two rows after their
    // fourth cell.
    if (row >= 1 || it.kind == media_kind_layer) flags |= gap_above | gap_below;
    if (row == 2) flags = uint16_t(flags & ~gap_above);
    if (row <= 1 && column == 4) flags |= gap_left;
    if (row <= 1 && column == 3) flags |= gap_right;
    cell->cell_flags = uint16_t(flags | cell_drawn);
    switch (it.kind) {
    case media_kind_server: server_text(cell, it.index); break;
    case media_kind_layer: if (it.index < 32) layer_text(st, cell, it.index); break;
    case media_kind_group:
        if (const Group* g = group_at(it.index + 1)) {
            cell->colour = group_is_selected(it.index + 1) ? 1 : 2;
            if (g->name[0]) std::snprintf(cell->text2, 40, "%.15s", g->name);
            else std::snprintf(cell->text2, 40, "Group %i", int(it.index + 1));
        }
        break;
    case media_kind_library:
        cell->colour = 2;
        std::snprintf(cell->text2, 40, "Lib %i", int(it.index + 1));
        break;
    case media_kind_column: column_text(st, cell, it.index); break;
    // The drawn flag was set for every header cell above, so a kind without content has to take it
    // back.
    default: cell->cell_flags = uint16_t(cell->cell_flags & ~cell_drawn); break;
    }
}
