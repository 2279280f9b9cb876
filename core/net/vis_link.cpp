#include "core/net/vis_link.h"

#include "core/engine/engine_builders.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"
#include "core/show/vis_settings_seam.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t excluded_mark = 0x20;
constexpr uint16_t vis_link_source_bits = 0x1 | 0x4, vis_all_link_bits = 0x1 | 0x4 | 0x8;
constexpr int vis_window = 3;

// The selection as last sent: first channels, bit 24 for excluded heads.
std::vector<uint32_t> last_sent;

std::vector<uint32_t> selection_entries() {
    std::vector<uint32_t> entries;
    for (ChannelSlot* s = selected_head_first; s; s = s->next_selected)
        if (head_base_channel(s->channel) == s->channel)
            entries.push_back((s->channel & 0xffffff) | ((s->selection_flags & excluded_mark) ? 0x1000000u : 0u));
    return entries;
}

void post_source() { engine::engine_post_vis_source(vis_settings.source_state, vis_settings.source_flags); }

}  // namespace

void send_vis_view_to_links() {
    for (int n = 0; n < comms_link_count; ++n) {
        if (!link_is_open(n) || !(comms_links[n].link_flags & link_visualiser)) continue;
        uint8_t* m = comms_tx_area(n);
        std::memset(m + 8, 0, 36);
        put_u16(m + 8, comms_vis_view);
        put_u32(m + 12, vis_settings.camera_view);
        // Offsets 16-39 carry the six view settings, which this console does not keep.
        put_u16(m + 40, vis_settings.source_flags);
        put_u16(m + 42, vis_settings.source_state);
        send_comms_message(n, 44);
    }
}

void handle_vis_view(const uint8_t* m, uint32_t length) {
    if (length < 44) return;
    const uint32_t view = get_u32(m + 12);
    if (view <= vis_view_free && view != vis_settings.camera_view) {
        vis_settings.camera_view = uint16_t(view);
        vis_settings.camera_view_changed = true;
        call_hook(SubsystemHook::mark_window_dirty, vis_window);
    }
    const uint16_t state = get_u16(m + 42);
    if (state != vis_settings.source_state) {
        vis_settings.source_state = state;
        post_source();
    }
}

void send_selection_to_vis() {
    const std::vector<uint32_t> entries = selection_entries();
    for (int n = 0; n < comms_link_count; ++n) {
        if (!link_is_open(n) || !(comms_links[n].link_flags & link_visualiser)) continue;
        uint8_t* m = comms_tx_area(n);
        put_u16(m + 8, comms_selection);
        put_u16(m + 10, 0);
        uint32_t count = 0;
        for (uint32_t e : entries) {
            if (16 + 4 * (count + 1) + 8 >= comms_message_limit) break;
            put_u32(m + 16 + 4 * count++, e);
        }
        put_u32(m + 12, count);
        send_comms_message(n, 16 + 4 * count);
    }
    last_sent = entries;
}

void check_selection_for_vis() {
    if (!any_link_is_visualiser()) return;
    if (selection_entries() != last_sent) send_selection_to_vis();
}

void visualiser_link_opened() {
    vis_settings.source_flags |= vis_link_source_bits;
    post_source();
    last_sent.clear();
    send_selection_to_vis();
}

void last_visualiser_link_dropped() {
    vis_settings.source_flags &= uint16_t(~vis_all_link_bits);
    post_source();
}

void reset_vis_link() { last_sent.clear(); }
