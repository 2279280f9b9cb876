/*
 * Exchanges view, selection, universe, snapshot, palette and focus messages with linked consoles
 * and visualisers. Senders fill the transmit area of a suitable open link, with the message type
 * at offset 8 and the body from offset 12, then send it; handlers check the length before reading
 * fields and apply the result to settings or pass it to a hook. The last sent selection is kept so
 * that polling sends only changes. Hooks are optional and are tested before use.
 */
#include "core/net/vis_link.h"

#include "core/engine/engine_builders.h"
#include "core/files/settings_record.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/output/universe_settings.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/palettes.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"
#include "core/show/vis_settings_seam.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t excluded_mark = 0x20;
// Opening a link sets only the first pair of bits; dropping the last one also clears 0x8.
constexpr uint16_t vis_link_source_bits = 0x1 | 0x4, vis_all_link_bits = 0x1 | 0x4 | 0x8;
constexpr int vis_window = 3;

// The selection as last sent: first channels, bit 24 for excluded heads.
std::vector<uint32_t> last_sent;

// A head with several channels gives one entry, because only its base channel passes the test. An
// excluded head on channel 5 becomes 0x1000005. Entries keep the list order, so a reordered
// selection counts as a change too.
std::vector<uint32_t> selection_entries() {
    std::vector<uint32_t> entries;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (head_base_channel(s->channel) == s->channel)
            entries.push_back((s->channel & 0xffffff) | ((s->selection_flags & excluded_mark) ? 0x1000000u : 0u));
    return entries;
}

void post_source() { engine::engine_post_vis_source(vis_settings.source_state, vis_settings.source_flags); }

VisLinkHooks link_hooks;

// The clamp keeps loops inside the universe table, and a negative count becomes zero.
int own_universes() { return std::clamp(console_universe_count, 0, int(max_universes)); }

// The protocol a universe sends with: the first of Art-Net, Pathport, ShowNet and sACN whose
// output bit is set, 0 when its output is off.
uint16_t output_protocol(uint32_t flags) {
    if (!(flags & universe_output_enabled)) return 0;
    if (flags & universe_artnet_output) return 1;
    if (flags & universe_pathport_output) return 2;
    if (flags & universe_shownet_output) return 3;
    if (flags & universe_sacn_output) return 4;
    return 0;
}

// Indexed by the codes output_protocol returns, so what the sender outputs becomes an input of the
// same protocol here. Code 0 switches the universe off.
constexpr uint32_t input_flags_by_code[5] = {0, universe_output_enabled | universe_artnet_input,
                                             universe_output_enabled | universe_pathport_input,
                                             universe_output_enabled | universe_shownet_input,
                                             universe_output_enabled | universe_sacn_input};

}  // namespace

void send_vis_view_to_links() {
    for (int n = 0; n < comms_link_count; ++n) {
        if (!link_is_open(n) || !(comms_links[n].link_flags & link_visualiser)) continue;
        uint8_t* m = comms_tx_area(n);
        // Clears offsets 8 to 43, the whole body of the 44-byte message, so the fields not filled
        // in below go out as zero and not as remains of an earlier message.
        std::memset(m + 8, 0, 36);
        put_u16(m + 8, comms_vis_view);
        put_u32(m + 12, vis_settings.camera_view);
        // Offsets 16-39 carry the six view settings, which this console does not keep.
        put_u16(m + 40, vis_settings.source_flags);
        put_u16(m + 42, vis_settings.source_state);
        send_comms_message(n, 44);
    }
}

// Takes over the camera view and source state of the peer. The flags at offset 40 are not read,
// since this console sets its own from its links. An out-of-range view is ignored, but the state
// after it still applies.
void handle_vis_view(const uint8_t* m, uint32_t length) {
    if (length < 44) return;
    const uint32_t view = get_u32(m + 12);
    if (view <= vis_view_free && view != vis_settings.camera_view) {
        vis_settings.camera_view = uint16_t(view);
        call_hook(SubsystemHook::mark_window_dirty, vis_window);
    }
    const uint16_t state = get_u16(m + 42);
    if (state != vis_settings.source_state) {
        // The saved copy too: letting go of a held preview here does not undo the followed
        // console's choice.
        vis_settings.source_state = vis_settings.saved_source_state = state;
        post_source();
    }
}

// An empty selection is sent as well, with a count of zero, so the peer learns that nothing is
// selected.
void send_selection_to_vis() {
    const std::vector<uint32_t> entries = selection_entries();
    for (int n = 0; n < comms_link_count; ++n) {
        if (!link_is_open(n) || !(comms_links[n].link_flags & link_visualiser)) continue;
        uint8_t* m = comms_tx_area(n);
        put_u16(m + 8, comms_selection);
        put_u16(m + 10, 0);
        uint32_t count = 0;
        for (uint32_t e : entries) {
            // Stops while the message is still below the limit with 8 bytes to spare. With a limit
            // of 64, for example, the tenth entry would give 16 + 40 + 8 = 64, so nine are sent.
            if (16 + 4 * (count + 1) + 8 >= comms_message_limit) break;
            put_u32(m + 16 + 4 * count++, e);
        }
        put_u32(m + 12, count);
        send_comms_message(n, 16 + 4 * count);
    }
    // Stores the full list even when a message was cut short; otherwise the next check would see a
    // difference and send again each time.
    last_sent = entries;
}

void check_selection_for_vis() {
    // Leaves the stored list alone while no visualiser is linked; opening a link sends the
    // selection regardless of it.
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
    // Flags of 0xF become 0x2: the three link bits go and the others stay.
    vis_settings.source_flags &= uint16_t(~vis_all_link_bits);
    post_source();
}

// Each universe takes four bytes from offset 14, its output address and then its protocol code,
// and a zero word closes the list. Two universes put that word at offset 22 and make 24 bytes.
void send_universe_setup_to_links() {
    const UniverseTable& t = settings_record_state.universes;
    const int count = own_universes();
    for (int n = 0; n < comms_link_count; ++n) {
        if (!link_is_open(n) || !(comms_links[n].link_flags & link_visualiser)) continue;
        uint8_t* m = comms_tx_area(n);
        put_u16(m + 8, comms_universe_setup);
        put_u16(m + 10, 0);
        put_u16(m + 12, uint16_t(count));
        for (int u = 0; u < count; ++u) {
            put_u16(m + 14 + 4 * u, table_output_address(t, u));
            put_u16(m + 16 + 4 * u, output_protocol(t.flags[u]));
        }
        put_u16(m + 14 + 4 * count, 0);
        send_comms_message(n, uint32_t(16 + 4 * count));
    }
}

int handle_universe_setup(const uint8_t* m, uint32_t length) {
    // Also keeps the unsigned subtraction below from wrapping to a huge entry count.
    if (length < 14) return 0;
    UniverseTable& t = settings_record_state.universes;
    // The count is the peer's word: entries past the message or past this console's universes
    // are not read.
    const int count = std::min<int>({int(get_u16(m + 12)), own_universes(), int((length - 14) / 4)});
    bool changed = false;
    for (int u = 0; u < count; ++u) {
        const uint16_t address = get_u16(m + 14 + 4 * u);
        const uint16_t code = get_u16(m + 16 + 4 * u) & 7;
        // The mask leaves 0 to 7, but the flag table ends at 4. Codes 5 to 7 leave the universe as
        // it was.
        if (code > 4) continue;
        const uint32_t before[3] = {t.flags[u], t.second[u], t.third[u]};
        // The three words are replaced whole: an input of the sender's protocol at its address.
        t.flags[u] = input_flags_by_code[code];
        t.second[u] = t.third[u] = 0;
        if (code != 0) set_universe_input_address(t, u, address);
        // Compared after the address is set, because the words are cleared and rebuilt even when
        // the outcome is the same.
        changed = changed || before[0] != t.flags[u] || before[1] != t.second[u] || before[2] != t.third[u];
    }
    // Runs once after the loop, and only on a real difference, so a repeated setup message does
    // not reopen the sockets.
    if (changed && link_hooks.reopen_universe_sockets) link_hooks.reopen_universe_sockets();
    return changed ? 1 : 0;
}

// Asks visualiser links only, while the answer from send_snapshot_done goes to any open link. The
// result combines the send results and stays 0 when no link qualifies.
int request_vis_snapshot(uint32_t icon_id, uint16_t argument) {
    int sent = 0;
    for (int n = 0; n < comms_link_count; ++n) {
        if (!link_is_open(n) || !(comms_links[n].link_flags & link_visualiser)) continue;
        uint8_t* m = comms_tx_area(n);
        put_u16(m + 8, comms_snapshot_request);
        put_u16(m + 10, 0);
        put_u32(m + 12, icon_id);
        put_u16(m + 16, argument);
        put_u16(m + 18, 0);
        sent |= send_comms_message(n, 20);
    }
    log_printf("Comms request snapshot %x", unsigned(icon_id));
    return sent;
}

void handle_snapshot_request(const uint8_t* m, uint32_t length) {
    // 18 bytes reach the end of the argument; the padding word the sender adds is not required.
    if (length < 18 || !link_hooks.draw_snapshot) return;
    link_hooks.draw_snapshot(get_u32(m + 12), get_u16(m + 16));
}

int send_snapshot_done(uint32_t icon_id) {
    int sent = 0;
    for (int n = 0; n < comms_link_count; ++n) {
        if (!link_is_open(n)) continue;
        uint8_t* m = comms_tx_area(n);
        put_u16(m + 8, comms_snapshot_done);
        put_u16(m + 10, 0);
        put_u32(m + 12, icon_id);
        put_u32(m + 16, 0);
        sent |= send_comms_message(n, 20);
    }
    return sent;
}

void handle_snapshot_done(const uint8_t* m, uint32_t length) {
    if (length < 16 || !link_hooks.reload_icon) return;
    const uint32_t icon = get_u32(m + 12);
    log_printf("Got snapshot ack %x", unsigned(icon));
    link_hooks.reload_icon(icon);
}

// Wraps the caller's array without copying it, so the array must stay alive as long as the object
// is used.
Palette selection_object(PaletteEntry* entries, uint32_t count) {
    Palette object{};
    object.id = palette_id(2, 0);
    object.flags = 1;
    object.entry_count = count;
    object.capacity = count;
    object.entries = entries;
    return object;
}

int apply_palette_object(Palette* object) {
    if (!object || object->entry_count == 0 || !object->entries) return 0;
    // Sorts the caller's array in place. The stable sort keeps entries for the same channel in the
    // order they arrived.
    std::stable_sort(object->entries, object->entries + object->entry_count,
                     [](const PaletteEntry& a, const PaletteEntry& b) { return a.channel < b.channel; });
    return apply_palette_to_selected_heads(object->id, palette_type_attributes(2), false, object);
}

void handle_selection_object(const uint8_t* m, uint32_t length) {
    if (length < 16) return;
    uint32_t count = get_u32(m + 12);
    // Dividing the length avoids the overflow that multiplying a huge count could cause. A 28-byte
    // message claiming 1000 entries yields 3.
    if (count > (length - 16) / 4) count = (length - 16) / 4;
    std::vector<PaletteEntry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The top byte is a whole level here, unlike the single excluded bit in the selection
        // message: 0x80000005 means channel 5 at level 0x80.
        const uint32_t e = get_u32(m + 16 + 4 * i);
        const uint32_t channel = e & 0xffffff;
        if (channel < 1 || channel > channel_count) continue;
        entries.push_back({channel, uint8_t(e >> 24), 0, 0});
    }
    Palette object = selection_object(entries.data(), uint32_t(entries.size()));
    apply_palette_object(&object);
}

int send_selection_object(const PaletteEntry* entries, uint32_t count) {
    if (count == 0) return 0;
    // Gives up one entry so that the message stays below the limit; entries beyond that are
    // dropped from the end.
    const uint32_t fits = (comms_message_limit - 16) / 4 - 1;
    if (count > fits) count = fits;
    int sent = 0;
    for (int n = 0; n < comms_link_count; ++n) {
        if (!link_is_open(n)) continue;
        uint8_t* m = comms_tx_area(n);
        put_u16(m + 8, comms_selection_object);
        put_u16(m + 10, 0);
        put_u32(m + 12, count);
        for (uint32_t i = 0; i < count; ++i)
            put_u32(m + 16 + 4 * i, (entries[i].channel & 0xffffff) | uint32_t(entries[i].level) << 24);
        sent |= send_comms_message(n, 16 + 4 * count);
    }
    return sent;
}

void send_focus_line_to_links(uint32_t active, const float (&values)[6]) {
    for (int n = 0; n < comms_link_count; ++n) {
        if (!link_is_open(n)) continue;
        uint8_t* m = comms_tx_area(n);
        put_u16(m + 8, comms_focus_line);
        put_u16(m + 10, 0);
        put_u32(m + 12, active);
        // The six floats are copied as raw bytes in the machine's own order and fill offsets 16 to
        // 39; handle_focus_line reads them back the same way.
        std::memcpy(m + 16, values, sizeof values);
        send_comms_message(n, 40);
    }
}

int send_channel_action(uint32_t channel, uint32_t action) {
    int sent = 0;
    for (int n = 0; n < comms_link_count; ++n) {
        if (!link_is_open(n)) continue;
        uint8_t* m = comms_tx_area(n);
        put_u16(m + 8, comms_channel_action);
        put_u16(m + 10, 0);
        put_u32(m + 12, channel);
        put_u32(m + 16, action);
        sent |= send_comms_message(n, 20);
    }
    return sent;
}

int send_layout_item_move(uint32_t item_id, const float (&values)[3], bool turn, bool children, bool third_option) {
    int sent = 0;
    for (int n = 0; n < comms_link_count; ++n) {
        if (!link_is_open(n)) continue;
        uint8_t* m = comms_tx_area(n);
        put_u16(m + 8, comms_layout_item_move);
        // The third option counts only when not turning: with turn and third_option set the flags
        // are 1, with third_option alone they are 4.
        put_u16(m + 10, uint16_t((turn ? 1 : 0) | (children ? 2 : 0) | (!turn && third_option ? 4 : 0)));
        put_u32(m + 12, item_id);
        std::memcpy(m + 16, values, sizeof values);
        sent |= send_comms_message(n, 28);
    }
    return sent;
}

void handle_focus_line(const uint8_t* m, uint32_t length) {
    if (length < 40 || !link_hooks.set_focus_line) return;
    float values[6];
    // Copied out first because the message bytes need not be aligned for floats.
    std::memcpy(values, m + 16, sizeof values);
    link_hooks.set_focus_line(get_u32(m + 12), values);
}

// Returns the live hooks for the caller to fill in; one left empty makes its handler skip that
// step.
VisLinkHooks& vis_link_hooks() { return link_hooks; }

// After this the next check sends any non-empty selection again; an empty one equals the cleared
// list and is not sent.
void reset_vis_link() { last_sent.clear(); }
