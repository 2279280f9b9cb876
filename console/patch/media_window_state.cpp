#include <cstdio>

#include "core/files/settings_record.h"
#include "core/input/console_log.h"
#include "core/show/channel_slots.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/media_window.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_records.h"

namespace {

MediaWindowState media_state, media_info_state;

constexpr uint16_t header_strip = 75;
constexpr uint32_t thumbnails_on = 0x1;
enum MediaWord { word_type = 0, word_head = 2, word_layers = 3 };
constexpr uint32_t max_layers = 32;

const SettingsMediaServer* server_entry(uint32_t s) {
    return s < uint32_t(media_server_count) ? &settings_record_state.media_servers[s] : nullptr;
}

}  // namespace

uint32_t media_server_type(uint32_t server) {
    const SettingsMediaServer* m = server_entry(server);
    return m ? m->words[word_type] : 0;
}

uint32_t media_server_layer_count(uint32_t server) {
    const SettingsMediaServer* m = server_entry(server);
    if (!m || !m->words[word_type]) return 0;
    return m->words[word_layers] < max_layers ? m->words[word_layers] : max_layers;
}

uint32_t media_layer_head(uint32_t server, uint32_t layer) {
    const SettingsMediaServer* m = server_entry(server);
    if (!m || !m->words[word_type] || layer >= media_server_layer_count(server) || !head_number_index) return 0;
    const uint32_t number = m->words[word_head] + layer;
    if (!m->words[word_head] || number > max_head_number) return 0;
    const uint32_t ch = head_number_index[number];
    return valid_channel(ch) && channel_slot_table[ch].personality ? head_base_channel(ch) : 0;
}

bool media_server_has_heads(uint32_t server) { return media_layer_head(server, 0) != 0; }

bool media_server_enabled(uint32_t server) {
    const SettingsMediaServer* m = server_entry(server);
    return m && m->words[word_type] && (m->flags & thumbnails_on);
}

bool media_head_server(uint32_t channel, uint32_t* server, uint32_t* layer) {
    if (!valid_channel(channel) || !channel_slot_table[channel].personality) return false;
    const uint32_t base = head_base_channel(channel);
    for (uint32_t s = 0; s < uint32_t(media_server_count); ++s) {
        const uint32_t n = media_server_layer_count(s);
        for (uint32_t l = 0; l < n; ++l) {
            if (media_layer_head(s, l) != base) continue;
            if (server) *server = s;
            if (layer) *layer = l;
            return true;
        }
    }
    return false;
}

MediaWindowState& get_media_window_state(int window) {
    MediaWindowState& st = window == media_info_window_id ? media_info_state : media_state;
    const uint32_t ch = st.chosen_channel;
    if (ch && !valid_channel(ch)) {
        log_printf("Invalid media pointer %08lx", static_cast<unsigned long>(ch));
        st.chosen_channel = 0;
    } else if (ch && !channel_slot_table[ch].personality) {
        st.chosen_channel = 0;   // the head was unpatched
    }
    return st;
}

void media_window_set_view(int window, uint16_t view) {
    ConsoleWindow* w = console_window(window);
    MediaWindowState& st = get_media_window_state(window);
    if (!w) return;
    switch_window_view(window, st.view, view);
    st.view = view;
    w->title_height = view == media_view_outputs ? uint16_t(w->height > 0 ? w->height : 0) : header_strip;
    st.relayout = 1;
}

// INC has nothing to take from a media item.
int media_include_item(int, uint32_t) { return 0; }

void media_help_topic(int, char* topic) { std::snprintf(topic, 200, "%s", "Controlling Media Servers"); }

void media_window_init(int window) {
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", window == media_window_id ? "MEDIA" : "MEDIA INFO");
    w->kind = 0;
    w->item_count = 0;
    w->nominal_columns = uint16_t(panel_metrics.default_columns + 2);
    w->title_height = header_strip;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &media_window_title;
    c.itemText = &media_cell_text;
    c.windowProc = &media_window_proc;
    c.selectItem = &media_window_select_item;
    c.removeItem = &media_remove_item;
    // A Stelmar server records its output into the item's mask; elsewhere REC makes a palette.
    c.recordItem = [](int id, uint32_t item) {
        const MediaWindowState& st = get_media_window_state(id);
        uint32_t server = 0;
        if (st.chosen_channel && media_head_server(st.chosen_channel, &server, nullptr) &&
            media_server_type(server) == media_type_stelmar)
            return media_record_item(id, item);
        return record_media_item_palette(id, item) ? item_op_done : item_op_failed;
    };
    c.setItem = &media_set_item;
    c.copyItem = &media_copy_item;
    c.moveItem = &media_move_item;
    c.includeItem = &media_include_item;
    c.helpTopic = &media_help_topic;
    w->paintTitle = &media_window_paint;
    MediaWindowState& st = window == media_info_window_id ? media_info_state : media_state;
    st = MediaWindowState{};
    st.view = media_view_servers;
    media_window_set_view(window, media_view_servers);
}

MediaItem media_item_kind(int window, uint32_t item) {
    const ConsoleWindow* w = console_window(window);
    const MediaWindowState& st = get_media_window_state(window);
    const uint32_t columns = w && w->columns ? w->columns : 12;
    const uint32_t rows = st.header_rows ? st.header_rows : 2;
    const uint32_t header = columns * rows + (st.view == media_view_library ? columns : 0);
    uint32_t p = item;
    // The header stays on top while the window scrolls.
    const uint32_t first = w ? w->first_item : 0;
    if (first > 0 && item >= first && item - first < header) p = item - first;
    if (p >= header) return {media_kind_media, p - header};
    if (p < 4) return {media_kind_column, p};
    if (p < columns) {
        const uint32_t s = p - 4 + st.bank * (columns - 4);
        if (st.view == media_view_groups) return {media_kind_group, s};
        // The own server's ten layers fit in two rows when every configured server sits in
        // slots 0-4 and the chosen head is on the own server.
        bool low_only = true;
        for (uint32_t k = 5; k < uint32_t(media_server_count); ++k)
            if (media_server_type(k)) low_only = false;
        uint32_t server = 0;
        if (low_only && st.chosen_channel && media_head_server(st.chosen_channel, &server, nullptr) &&
            media_server_type(server) == media_type_stelmar) {
            if (columns == 12 && s == 6) return {media_kind_layer, 8};
            if (columns == 12 && s == 7) return {media_kind_layer, 9};
            if (columns == 13 && s == 8) return {media_kind_layer, 9};
        }
        const uint32_t type = s < uint32_t(media_server_count) ? media_server_type(s) : 0;
        if (s < uint32_t(media_server_count) && ((type && type != media_type_live_feed) || (!type && s < 4)))
            return {media_kind_server, s};
        return {media_kind_blank, 0};
    }
    if (p < columns + 4) return {media_kind_column, p - columns + 4};
    if (p < columns * rows) return {media_kind_layer, p - columns - 4};
    return {media_kind_library, p - columns * rows};
}
