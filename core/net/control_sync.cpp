/*
 * Lets a slave console ask its controlling console for channels and lets that console record which
 * link holds each one. The slave's wish stands in control_sync_state, with control_group_number
 * and control_universe_flags as its details; send_control_state turns it into a message, checked
 * against the current user's rights. receive_control_state applies such a request on the
 * controlling side by writing link number plus one into the channel's owner, and on the slave it
 * clears the wish when a take-back arrives. A new request first frees what the link held, except
 * for the changed-channels state, which adds to it.
 */
#include "core/net/control_sync.h"

#include "core/engine/engine_builders.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/sync_roles.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
#include "core/show/users.h"

#include <cstring>
#include <vector>

uint16_t control_sync_state = 0;
// One word per universe, 1 when wanted. The universe states send these words as they stand; the
// one-head, group, all, in-use and user states rewrite them while sending.
uint16_t control_universe_flags[control_universe_count];
uint16_t control_group_number = 0;
// Address of the link whose request was applied last; it is set on the console that hands out the
// channels.
uint32_t controlling_console_ip = 0;

namespace {

// Direction word at offset 10. It decides which half of receive_control_state handles the message.
constexpr uint16_t from_slave = 1, from_master = 2;

// Does no range check: callers test valid_channel first or loop from 1 to patch_channel_count().
uint16_t& owner_of(uint32_t ch) { return channel_slot_table[ch].channel_owner; }

// Writes the shared header into the link's own transmit area: type at 8, direction at 10, state at
// 12, count at 14. Offsets 14 to 19 are zeroed so that nothing from an earlier message in that
// buffer goes out.
uint8_t* start(int n, uint16_t direction, uint16_t state) {
    uint8_t* m = comms_tx_area(n);
    put_u16(m + 8, comms_channel_ownership);
    put_u16(m + 10, direction);
    put_u16(m + 12, state);
    put_u16(m + 14, 0);
    put_u16(m + 16, 0);
    put_u16(m + 18, 0);
    return m;
}

// Writes a channel list at offset 16, only the channels the current user may control; the
// count, bounded by the message size.
uint16_t put_channels(uint8_t* m, const std::vector<uint32_t>& channels) {
    uint32_t n = 0;
    for (uint32_t ch : channels) {
        // One more channel would make the message 18 + 2 * (n + 1) bytes, which must stay below
        // the limit; the second test keeps the count within its 16-bit field.
        if (18 + 2 * (n + 1) >= comms_message_limit || n == 0xffff) break;
        if (!current_user_may_control_channel(ch)) continue;
        put_u16(m + 16 + 2 * n++, uint16_t(ch));
    }
    return uint16_t(n);
}

void mark_universe_of(uint32_t ch) {
    // Channels count from 1, so 512 falls in universe 0 and 513 in universe 1.
    const uint32_t u = (ch - 1) / 512;
    if (u < control_universe_count) control_universe_flags[u] = 1;
}

// Every channel of the head whose channel this is, from the head's first channel.
template <typename F>
void for_head_at(uint32_t ch, F f) {
    // An unpatched channel has no head, so f is never called for it.
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return;
    const uint32_t first = head_base_channel(ch);
    const uint32_t count = head_channel_count(first);
    for (uint32_t k = 0; k < count; ++k)
        if (valid_channel(first + k)) f(first + k);
}

// Overwrites the present owner, so when two links ask for the same channel the later request holds
// it.
void own(uint32_t ch, uint16_t owner) {
    if (valid_channel(ch)) owner_of(ch) = owner;
}

}  // namespace

int send_control_state(int n) {
    if (!link_is_open(n)) return 0;
    // Refusals below change only the state word in the message. The wish itself stays, so the
    // rights are tested anew at the next send.
    uint16_t state = control_sync_state;
    uint8_t* m = start(n, from_slave, state);
    uint32_t length = 20;
    std::vector<uint32_t> channels;
    switch (state) {
        case control_one_head: {
            uint32_t ch = first_selected_channel();
            if (ch && !current_user_may_control_channel(ch)) ch = 0;
            put_u16(m + 16, uint16_t(ch));
            std::memset(control_universe_flags, 0, sizeof control_universe_flags);
            if (ch) for_head_at(ch, mark_universe_of);
            break;
        }
        case control_selected_heads:
            // Only first channels of heads are listed; the receiver widens each to its whole head.
            for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
                if (head_base_channel(s->channel) == s->channel) channels.push_back(s->channel);
            break;
        case control_programmer_heads:
            // Blind programming is not on stage: a console in blind asks for none of them.
            if (!blind_mode)
                for (ChannelSlot* s = programmer_list_first(); s; s = s->next_in_programmer) channels.push_back(s->channel);
            break;
        case control_group:
            // A user who may not use the group asks for nothing.
            if (current_user != 0 && !current_user_may_use_group(control_group_number)) put_u16(m + 12, control_nothing);
            put_u16(m + 16, control_group_number);
            std::memset(control_universe_flags, 0, sizeof control_universe_flags);
            if (const Group* g = group_at(control_group_number))
                for (uint32_t i = 0; i < g->member_count; ++i) for_head_at(g->members[i], mark_universe_of);
            break;
        case control_universes:
        case control_universes_b:
        case control_universes_c:
            put_u16(m + 14, control_universe_count);
            for (int u = 0; u < control_universe_count; ++u) put_u16(m + 16 + 2 * u, control_universe_flags[u]);
            length = 16 + 2 * control_universe_count + 4;
            break;
        case control_all: {
            bool every = true;
            // User 0 skips this loop and so may ask for everything; for another user one refused
            // universe turns the whole request into control_nothing.
            for (uint32_t u = 0; current_user != 0 && u < patch_channel_count() / 512; ++u)
                every = every && current_user_may_use_universe(u);
            if (!every) put_u16(m + 12, control_nothing);
            for (uint16_t& f : control_universe_flags) f = 1;
            break;
        }
        case control_changed_channels:
            for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch) {
                ChannelSlot& s = channel_slot_table[ch];
                if (!s.personality || !(s.selection_flags & prog_control_changed)) continue;
                // Clearing the mark keeps the channel out of the next message unless it is marked
                // again.
                s.selection_flags &= ~prog_control_changed;
                channels.push_back(ch);
            }
            break;
        case control_channels_in_use:
            std::memset(control_universe_flags, 0, sizeof control_universe_flags);
            for (ChannelSlot* s = programmer_list_first(); s; s = s->next_in_programmer) {
                channels.push_back(s->channel);
                mark_universe_of(s->channel);
            }
            break;
        case control_user_heads:
            put_u16(m + 16, current_user);
            std::memset(control_universe_flags, 0, sizeof control_universe_flags);
            for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch)
                if (channel_slot_table[ch].personality && current_user_may_control_channel(ch)) mark_universe_of(ch);
            break;
        default:
            break;
    }
    // An empty list is still sent, 18 bytes long with count 0: except for the changed-channels
    // state, it makes the receiver free what this link held.
    if (state == control_selected_heads || state == control_programmer_heads || state == control_changed_channels ||
        state == control_channels_in_use) {
        const uint16_t count = put_channels(m, channels);
        put_u16(m + 14, count);
        length = 18 + 2u * count;
    }
    return send_comms_message(n, length);
}

int send_control_state_to_ip(uint32_t ip) {
    int sent = 0;
    for (int n = 0; n < comms_link_count; ++n)
        if (link_is_open(n) && comms_links[n].ip == ip && send_control_state(n)) ++sent;
    return sent;
}

int send_take_back(int n) {
    if (!link_is_open(n)) return 0;
    start(n, from_master, control_nothing);
    return send_comms_message(n, 20);
}

int take_back_all_channels() {
    int result = 0;
    for (int n = 0; n < comms_link_count; ++n)
        if (link_is_open(n) && (comms_links[n].link_flags & link_show_sync)) result = send_take_back(n);
    return result;
}

void release_link_channels(int n) {
    // Must run while the link still carries link_show_sync; once that flag is gone, its owner
    // entries are left as they are.
    if (!(comms_links[n].link_flags & link_show_sync)) return;
    for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch)
        if (owner_of(ch) == uint16_t(n + 1)) owner_of(ch) = 0;
}

// Relies on ownership_mode, which receive_control_state stores from each slave request, even when
// this console does not hand out channels.
bool link_sends_changed_channels() {
    for (const CommsLink& l : comms_links)
        if (l.socket && l.ownership_mode == control_changed_channels) return true;
    return false;
}

void receive_control_state(int n, const uint8_t* m, uint32_t length) {
    if (length < 16) return;
    const uint16_t direction = get_u16(m + 10), state = get_u16(m + 12);
    uint32_t count = get_u16(m + 14);
    // Example: a 24-byte message claiming 10 entries has room for (24 - 16) / 2 = 4, so 4 are
    // read.
    if (count > (length - 16) / 2) count = (length - 16) / 2;   // never past the message
    if (direction == from_master) {
        // A repeated take-back finds the state already 0 and shows no second message.
        if (state == control_nothing && control_sync_state != 0) {
            control_sync_state = 0;
            std::memset(control_universe_flags, 0, sizeof control_universe_flags);
            control_group_number = 0;
            show_message("Channels taken back by master console", false);
        }
        return;
    }
    if (direction != from_slave) return;
    CommsLink& l = comms_links[n];
    l.ownership_mode = state;
    // Only the controlling console hands out channels, and only to a slave's own link.
    if (!sync_control_master() || !(l.link_flags & link_show_sync)) return;
    // Owner 0 means no link, hence the plus one: link 2 is stored as 3.
    const uint16_t o = uint16_t(n + 1);
    // Freeing comes before the switch, or channels missing from the new request would stay with
    // the link.
    if (state != control_changed_channels) release_link_channels(n);
    auto own_head = [&](uint32_t ch) { for_head_at(ch, [&](uint32_t c) { own(c, o); }); };
    switch (state) {
        case control_nothing:
            break;
        case control_one_head: {
            // Only a head's first channel names the head.
            const uint32_t ch = length >= 18 ? get_u16(m + 16) : 0;
            if (valid_channel(ch) && channel_slot_table[ch].personality && head_base_channel(ch) == ch) own_head(ch);
            break;
        }
        case control_selected_heads:
            for (uint32_t i = 0; i < count; ++i) own_head(get_u16(m + 16 + 2 * i));
            break;
        case control_group: {
            const Group* g = length >= 18 ? group_at(get_u16(m + 16)) : nullptr;
            for (uint32_t i = 0; g && i < g->member_count; ++i) own_head(g->members[i]);
            break;
        }
        case control_universes:
        case control_universes_b:
        case control_universes_c:
            for (uint32_t u = 0; u < count && u < uint32_t(control_universe_count); ++u) {
                const bool wanted = get_u16(m + 16 + 2 * u) == 1;
                // Universe 1 covers channels 513 to 1024; the walk ends early at the first invalid
                // channel.
                for (uint32_t ch = u * 512 + 1; ch <= (u + 1) * 512 && valid_channel(ch); ++ch)
                    if (wanted)
                        owner_of(ch) = o;
                    else if (owner_of(ch) == o)
                        owner_of(ch) = 0;
            }
            break;
        case control_all:
            for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch) owner_of(ch) = o;
            break;
        case control_user_heads: {
            // The heads the slave's user may control here; user 0 controls every channel.
            const uint32_t user = length >= 18 ? get_u16(m + 16) : 0;
            for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch)
                if (user == 0 || (channel_slot_table[ch].personality && user_may_control_channel(ch, user))) owner_of(ch) = o;
            break;
        }
        default:
            // The remaining lists name single channels, which are owned one by one without
            // widening to the head.
            for (uint32_t i = 0; i < count; ++i) own(get_u16(m + 16 + 2 * i), o);
            break;
    }
    controlling_console_ip = l.ip;
    // Posted after the owners are written, and also for control_nothing, since the release above
    // may have freed channels.
    engine::engine_post_channel_flags(0);
}

void reset_control_sync() {
    // Without a channel table the loop is skipped, so this can run before one exists.
    for (uint32_t ch = 1; channel_slot_table && ch <= patch_channel_count(); ++ch) owner_of(ch) = 0;
    control_sync_state = 0;
    std::memset(control_universe_flags, 0, sizeof control_universe_flags);
    control_group_number = 0;
    controlling_console_ip = 0;
}
