// REC, SET, COPY and MOVE on the MEDIA window's cells: a Stelmar server records its output into a
// mask or stores a text in a media item, a pixel mapper's text page takes a text, and a server's
// or a layer's programming goes onto another server's layers or another layer.
#include <cstring>

#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/programmer/copy_heads.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/show/attribute_ranges.h"
#include "core/show/channel_slots.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/media_servers.h"
#include "console/patch/media_texts.h"
#include "console/patch/media_window.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t attr_library = 9, attr_text_page = 29, max_layers = 32;
constexpr uint16_t request_store_text = 1, request_output_snapshot = 2, request_record_mask = 3;

bool chosen_server(const MediaWindowState& st, uint32_t* server) {
    return st.chosen_channel && media_head_server(st.chosen_channel, server, nullptr);
}

// The current output of the chosen head's channel for attribute; false without such a channel.
bool head_output(const MediaWindowState& st, uint32_t attribute, uint8_t* value) {
    const Personality* p = channel_slot_table[st.chosen_channel].personality;
    if (!p || attribute >= 64 || p->coarse_channel_of[attribute] >= p->channel_count) return false;
    *value = uint8_t((channel_readback_values(st.chosen_channel + p->coarse_channel_of[attribute]) >> 8) & 0xff);
    return true;
}

// A media item of the chosen head's list below the media count, outside the CHOOSE view.
bool media_item_here(int window, const MediaWindowState& st, uint32_t item, uint32_t* index) {
    if (st.view == media_view_choose) return false;
    const MediaItem it = media_item_kind(window, item);
    if (it.kind != media_kind_media || it.index >= st.media_count) return false;
    *index = it.index;
    return true;
}

void finish(int window, const char* comment) {
    show_message(comment, false);
    clear_command_mode(1);
    media_soft_buttons(window);
    mark_window_dirty(window);
}

// The source head's programming onto the destination head; a move leaves the source empty.
void transfer_head(uint32_t source, uint32_t destination, bool move) {
    copy_head_values(source, destination);
    if (!move) {
        copy_head_fx_in_programmer(source, destination);
        return;
    }
    move_head_fx_in_programmer(source, destination);
    remove_head_from_programmer(source, 0);
}

int transfer(int window, uint32_t destination, uint32_t source, bool move) {
    const MediaWindowState& st = get_media_window_state(window);
    uint32_t server = 0;
    if (!chosen_server(st, &server)) return 0;
    const MediaItem to = media_item_kind(window, destination), from = media_item_kind(window, source);
    const uint32_t layers = media_server_layer_count(server);
    int result = 1;
    if (to.kind == media_kind_server && from.kind == media_kind_server) {
        // Layer by layer, as far as both servers have a head for it.
        for (uint32_t l = 0; l < layers && l < max_layers; ++l) {
            const uint32_t s = media_layer_head(from.index, l), d = media_layer_head(to.index, l);
            if (!s || !d) {
                result = 0;
                break;
            }
            transfer_head(s, d, move);
        }
    } else if (to.kind == media_kind_layer && from.kind == media_kind_layer && to.index < max_layers &&
               from.index < max_layers) {
        const uint32_t s = media_layer_head(server, from.index), d = media_layer_head(server, to.index);
        if (!s || !d) return 0;
        transfer_head(s, d, move);
    } else {
        return 1;
    }
    mark_data_windows_dirty();
    return result;
}

}  // namespace

int media_record_item(int window, uint32_t item) {
    const MediaWindowState& st = get_media_window_state(window);
    uint32_t server = 0, index = 0;
    uint8_t bank = 0;
    if (!chosen_server(st, &server) || media_server_type(server) != media_type_stelmar ||
        !media_item_here(window, st, item, &index))
        return 0;
    int applies = 0;
    if (!channel_range_entry(st.chosen_channel + st.media_channel, uint16_t(index), &applies)) return 0;
    if (!head_output(st, attr_library, &bank)) return 0;
    if (!media_server_queue_record(int(server), bank, uint8_t(index), 0, request_record_mask, nullptr)) return 0;
    finish(window, "Recorded Output to mask");
    return 1;
}

int media_window_snapshot() {
    if (current_window_id() != media_window_id) return 0;
    uint32_t server = 0;
    if (!chosen_server(get_media_window_state(media_window_id), &server) || media_server_type(server) != media_type_stelmar)
        return 0;
    return media_server_queue_record(int(server), 0, 0, 0, request_output_snapshot, nullptr);
}

int media_set_item(int window, uint32_t item) {
    const MediaWindowState& st = get_media_window_state(window);
    uint32_t server = 0, index = 0;
    if (!chosen_server(st, &server) || !media_item_here(window, st, item, &index)) return 0;
    const uint32_t type = media_server_type(server);
    const Personality* p = channel_slot_table[st.chosen_channel].personality;
    uint8_t value = 0;
    if (type == media_type_pixmap && st.column == 4) {
        // The text page the head shows now, the item its image.
        if (!head_output(st, attr_text_page, &value)) return 0;
        if (!store_media_text(int32_t(value) * 256 + int32_t(index), command_line_text)) return 0;
    } else if (type == media_type_stelmar && p && std::strstr(p->mode, "text")) {
        if (!head_output(st, attr_library, &value)) return 0;
        if (!media_server_queue_record(int(server), value, uint8_t(index), 0, request_store_text, command_line_text))
            return 0;
    } else {
        return 0;
    }
    finish(window, "Stored text");
    return 1;
}

int media_copy_item(int window, uint32_t destination, uint32_t item) { return transfer(window, destination, item, false); }

int media_move_item(int window, uint32_t destination, uint32_t item) { return transfer(window, destination, item, true); }
