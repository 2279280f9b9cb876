/*
 * Keeps the programmers of linked consoles in step with messages of one type, whose code word
 * tells channel entries, whole channel records, ownership lists, the programmer cue and requests
 * apart. The sending half reads the channel slots and writes straight into a link's transmit area.
 * The receiving half decides whether the sender is this console's master or one of its slaves,
 * applies the payload to the same slots and, as master, passes channel changes on. Who holds a
 * channel is noted in its slot's prog_owner word, which is filled in here only on a console that
 * follows no master.
 */
#include "core/net/programmer_sync.h"

#include "core/files/cue_records.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/input/setup_options.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/sync_roles.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Bit n follows the selection bit of the last message taken from the slave on link n, so link 3
// owns the value 8.
uint16_t prog_sync_links = 0;
bool prog_sync_changed = false;

namespace {

// The bit just above the 23-bit channel number of a 4-byte entry.
constexpr uint32_t entry_in_programmer = 0x800000;
constexpr uint32_t fx_bookkeeping = 0x100;
constexpr uint32_t programmer_cue_fx = 0x80, programmer_cue_fx_kept = 0x800, fx_channel_excluded = 0x20;
constexpr uint16_t fx_group_channels = 0x2000;

// The low 4 bits hold the link number plus one, so that 0 means nobody; 0x10 and 0x20 hold the
// kind of claim. There is no range check: callers test the channel with slot_of or stay within the
// patch.
uint32_t& owner_of(uint32_t ch) { return channel_slot_table[ch].prog_owner; }

bool in_programmer(const ChannelSlot& s) { return s.selection_flags & prog_in_programmer; }

// A channel in the programmer with something set travels as a whole record.
bool has_values(const ChannelSlot& s) {
    return (s.selection_flags & prog_value_set_bits) || s.programmer_half || s.value || s.fade_time || s.second_fade_time;
}

uint8_t* start_message(int n, uint16_t code) {
    uint8_t* m = comms_tx_area(n);
    // Clearing bytes 8 to 27 also zeroes the entry count at 24, which a request or a cue message
    // leaves unset. Payload starts at 28.
    std::memset(m + 8, 0, 20);
    put_u16(m + 8, comms_programmer_sync);
    put_u16(m + 10, code);
    put_u16(m + 12, uint16_t(setup_value(opt_show_file_format)));
    put_u32(m + 16, prog_sync_record_version);
    return m;
}

// Moves the two request bits down beside the link number: a claim with 0x4000000 from link 2 makes
// the owner word 0x13.
uint32_t ownership_kind(uint32_t request_bits) {
    return (request_bits & 0x4000000 ? 0x10u : 0u) | (request_bits & 0x8000000 ? 0x20u : 0u);
}

// The patched channels in patch order.
template <typename F>
void for_each_patched(F f) {
    for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch) {
        ChannelSlot& s = channel_slot_table[ch];
        if (s.personality) f(s);
    }
}

void apply_record(int n, const uint8_t* r) {
    const uint32_t ch = get_u32(r);
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return;
    const uint32_t flags = get_u32(r + 4), levels = get_u32(r + 8), times = get_u32(r + 12);
    if (!in_programmer(*s)) activate_programmer_channel(ch);
    // Only the value-set bits are the peer's to change; the slot's other flags stay as this
    // console has them.
    s->selection_flags = (s->selection_flags & ~prog_value_set_bits) | (flags & prog_value_set_bits);
    // A claim replaces any earlier owner, but a record without one releases the channel only if
    // this same link held it, so one slave's edit cannot drop another's claim.
    if (!sync_slave()) {
        uint32_t& o = owner_of(ch);
        if (flags & prog_request_bits)
            o = uint32_t(n + 1) | ownership_kind(flags);
        else if ((o & 0xf) == uint32_t(n + 1))
            o = 0;
    }
    s->value = uint8_t(levels);
    s->programmer_half = uint16_t(levels >> 16);
    s->fade_time = uint16_t(times);
    s->second_fade_time = uint16_t(times >> 16);
}

// An entry packs the channel in bits 0 to 22, the in-programmer bit and the value in the top byte:
// channel 5 out of the programmer at value 128 is 0x80000005, and in it with nothing set
// 0x00800005.
void apply_entry(int n, uint32_t e) {
    const uint32_t ch = e & 0x7fffff;
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return;
    if (e & entry_in_programmer) {
        if (!in_programmer(*s)) activate_programmer_channel(ch);
    } else if (in_programmer(*s)) {
        remove_channel_from_programmer(ch, 0);
    }
    s->selection_flags &= ~fx_bookkeeping;
    s->value = uint8_t(e >> 24);
    if (!sync_slave() && (owner_of(ch) & 0xf) == uint32_t(n + 1)) owner_of(ch) = 0;
}

// The master hands a slave's change on to its other slaves as it came.
void pass_on(int from, const uint8_t* m, uint32_t length) {
    for (int k = 0; k < comms_link_count; ++k) {
        if (k == from || !link_is_open(k)) continue;
        const uint16_t f = comms_links[k].link_flags;
        if (!(f & link_show_sync) || (f & link_visualiser)) continue;
        // Each link sends from its own transmit area, so the message is copied for every receiver.
        std::memcpy(comms_tx_area(k), m, length);
        send_comms_message(k, length);
    }
}

// The programmer cue as a show record from offset 28, NUL-terminated; 0 without a programmer cue
// or when its record does not fit.
int send_programmer_cue(int n, uint16_t code) {
    if (!programmer_cue) return 0;
    uint8_t* m = start_message(n, code);
    // 28 bytes go to the header and 4 stay spare; the test below also keeps room for the closing
    // NUL.
    const size_t capacity = comms_message_limit - 32;
    RecordWriter w;
    show_record_writer_to_memory(w, reinterpret_cast<char*>(m + 28), capacity);
    // An S record without number and name: the programmer cue is no cue of the table.
    show_record_write_text(w, "S,");
    const int ok = write_cue_record(w, programmer_cue, true);
    const size_t written = show_record_bytes_written(w);
    const bool fitted = ok && w.overflow_count == 0 && written + 1 < capacity;
    show_record_writer_to_memory(w, nullptr, 0);
    if (!fitted) return 0;
    m[28 + written] = 0;
    return send_comms_message(n, uint32_t(28 + written));
}

// Every channel an FX of the programmer cue drives (not its excluded ones) is marked with it.
void mark_programmer_cue_fx() {
    for (FxInstance* fx = programmer_cue ? programmer_cue->fx_list : nullptr; fx; fx = fx->next) {
        // FX with this layout flag leave no marks, as their list is not walked here.
        if (fx->layout_flags & fx_group_channels) continue;
        for (uint32_t i = 0; i < fx->channel_count; ++i) {
            ChannelSlot* s = slot_of(fx->channels[i].channel);
            if (!s || (fx->channels[i].options & fx_channel_excluded)) continue;
            s->selection_flags |= programmer_cue_fx;
            s->programmer_fx = fx;
        }
    }
}

// The master's or a slave's programmer cue replaces this console's: its entries, channel times and
// FX; the channels' FX marks follow the new FX.
void take_programmer_cue(const uint8_t* m, uint32_t length, uint16_t code) {
    // Only a complete cue is taken, and nothing of the present programmer cue changes until a
    // received one has loaded.
    if (!(code & prog_sync_all) || !programmer_cue || length <= 28) return;
    const char* text = reinterpret_cast<const char*>(m + 28);
    const size_t size = strnlen(text, length - 28);
    RecordReader r;
    show_record_reader_from_memory(r, text, size, uint16_t(get_u32(m + 16)), get_u16(m + 12));
    show_record_begin(r);
    char letters[160];
    Cue* received = nullptr;
    while (!received && show_record_read_line(r, letters))
        if (std::strcmp(letters, "S") == 0) received = load_cue_record(r, true, nullptr, false);
    if (!received) return;
    // The old marks are parked in the kept bit and the FX pointers cleared before the old FX list
    // is given away; otherwise slots would go on pointing into it.
    for_each_patched([](ChannelSlot& s) {
        if (s.selection_flags & programmer_cue_fx) {
            s.selection_flags |= programmer_cue_fx_kept;
            s.programmer_fx = nullptr;
        } else {
            s.selection_flags &= ~programmer_cue_fx_kept;
        }
        s.selection_flags &= ~programmer_cue_fx;
    });
    // The programmer cue keeps its own block, one entry and time per channel of the patch: the
    // received entries are copied in, never more than it holds.
    const uint32_t room = patch_channel_count();
    const uint32_t count = std::min(received->entry_count, room);
    std::copy(received->entries, received->entries + count, programmer_cue->entries);
    programmer_cue->entry_count = count;
    // Times are copied only when both cues have a block for them, and never more than the entries
    // taken; otherwise the count becomes 0 and old times no longer apply.
    const bool times = received->channel_times && programmer_cue->channel_times && received->channel_time_count;
    const uint32_t time_count = times ? std::min(received->channel_time_count, count) : 0;
    if (times) std::copy(received->channel_times, received->channel_times + time_count, programmer_cue->channel_times);
    programmer_cue->channel_time_count = time_count;
    // Swapping hands the received FX to the programmer cue and the old ones to the received cue,
    // which is freed next. Copying the pointer instead would leave both cues owning one list.
    std::swap(programmer_cue->fx_count, received->fx_count);
    std::swap(programmer_cue->fx_list, received->fx_list);
    free_cue(received);
    mark_programmer_cue_fx();
    for_each_patched([](ChannelSlot& s) {
        // Kept without the new mark means the channel had an FX before and has none now.
        if ((s.selection_flags & (programmer_cue_fx | programmer_cue_fx_kept)) == programmer_cue_fx_kept)
            s.selection_flags &= ~fx_bookkeeping;
    });
    programmer_cue->flags |= cue_flag_changed;
    programmer_fx_changed = true;
}

}  // namespace


// The code bits are tested in order: request, ownership, cue, then channel values. For values the
// result is 1 even when no channel had to be sent. The changed marks are not cleared here, so
// send_programmer_sync_to can send the same changes over several links.
int send_programmer_sync(int n, uint16_t code) {
    if (!link_is_open(n)) return 0;
    if (code & prog_sync_request) {
        start_message(n, code);
        return send_comms_message(n, 32);
    }
    if (code & prog_sync_ownership) {
        uint8_t* m = start_message(n, code);
        uint32_t count = 0;
        for_each_patched([&](ChannelSlot& s) {
            if (!(s.selection_flags & prog_request_bits) || 28 + 4 * (count + 1) >= comms_message_limit) return;
            // The request bits lie above the channel number in the same word; the receiver masks
            // them off to get the channel back.
            put_u32(m + 28 + 4 * count++, s.channel | (s.selection_flags & prog_request_bits));
        });
        put_u32(m + 24, count);
        return send_comms_message(n, 28 + 4 * count);
    }
    if (code & prog_sync_cue) return send_programmer_cue(n, code);
    const bool all = code & prog_sync_all;
    auto taken = [&](const ChannelSlot& s) { return all || (s.selection_flags & prog_changed_since_sync); };
    // First the channels that are out of the programmer or in it with nothing set.
    uint8_t* m = start_message(n, code);
    uint32_t count = 0;
    for_each_patched([&](ChannelSlot& s) {
        // The opposite test selects the records below, so a channel travels in one form or the
        // other, never both.
        if (!taken(s) || (in_programmer(s) && has_values(s))) return;
        if (28 + 4 * (count + 1) >= comms_message_limit) return;
        put_u32(m + 28 + 4 * count++, (s.channel & 0x7fffff) | (in_programmer(s) ? entry_in_programmer : 0) |
                                          uint32_t(s.value) << 24);
    });
    if (count) {
        put_u32(m + 24, count);
        send_comms_message(n, 28 + 4 * count);
    }
    // Then whole records, a quarter of the channel count at a time.
    const uint32_t quarter = patch_channel_count() / 4;
    m = start_message(n, prog_sync_records);
    count = 0;
    auto flush = [&](bool last) {
        put_u32(m + 24, count);
        // The 3 extra bytes of the last message do not disturb the receiver, whose division by 16
        // drops them.
        send_comms_message(n, 28 + 16 * count + (last ? 3 : 0));
        m = start_message(n, prog_sync_records);
        count = 0;
    };
    for_each_patched([&](ChannelSlot& s) {
        if (!taken(s) || !in_programmer(s) || !has_values(s)) return;
        uint8_t* r = m + 28 + 16 * count++;
        put_u32(r, s.channel);
        put_u32(r + 4, s.selection_flags);
        put_u32(r + 8, uint32_t(s.programmer_half) << 16 | s.value);
        put_u32(r + 12, uint32_t(s.second_fade_time) << 16 | s.fade_time);
        if (count > quarter) flush(false);
    });
    if (count) flush(true);
    return 1;
}

// Address 0 means all show-sync links; any other address picks the links to that console, whether
// or not they sync the show. Visualiser links are left out either way. Returns how many links were
// served.
int send_programmer_sync_to(uint32_t ip, uint16_t code) {
    if (selected_head_list.first) code |= prog_sync_selection;
    int sent = 0;
    for (int n = 0; n < comms_link_count; ++n) {
        if (!link_is_open(n) || (comms_links[n].link_flags & link_visualiser)) continue;
        if (ip == 0 ? !(comms_links[n].link_flags & link_show_sync) : comms_links[n].ip != ip) continue;
        if (send_programmer_sync(n, code)) ++sent;
    }
    return sent;
}

void receive_programmer_sync(int n, const uint8_t* m, uint32_t length) {
    if (setup_value(opt_programmer_sync_mode) != 1 || length < 28) return;
    const CommsLink& l = comms_links[n];
    const uint16_t code = get_u16(m + 10);
    // The test against 0 keeps a link without an address from matching an unset sync address.
    const bool from_master = sync_slave() && l.ip != 0 && l.ip == setup_value(opt_show_data_sync_ip);
    const bool from_slave = !from_master && sync_master() && (l.link_flags & link_show_sync);
    if (!from_master && !from_slave) return;
    // The count is the peer's word: no entry is read past the message.
    uint32_t count = get_u32(m + 24);
    const uint32_t entry_size = (code & prog_sync_records) ? 16 : 4;
    // A count of 100 in a 60-byte message is cut to 8 entries or 2 records. The length test at the
    // top keeps the subtraction from wrapping.
    if (count > (length - 28) / entry_size) count = (length - 28) / entry_size;
    if (from_master) {
        if (code & prog_sync_request) {
            // A console can be slave and master at once, in the middle of a chain, so both roles
            // are tested separately.
            if (sync_master()) {
                send_programmer_sync(n, prog_sync_all);
                send_programmer_sync(n, prog_sync_all | prog_sync_cue);
            }
            return;
        }
        if (code & prog_sync_ownership) {
            prog_sync_changed = true;
            return;
        }
    } else {
        if (!sync_slave()) {
            if (code & prog_sync_selection)
                prog_sync_links |= uint16_t(1u << n);
            else
                prog_sync_links &= uint16_t(~(1u << n));
        }
        if (code & prog_sync_request) {
            send_programmer_sync(n, prog_sync_all);
            send_programmer_sync(n, prog_sync_all | prog_sync_cue);
            return;
        }
        if (code & prog_sync_ownership) {
            if (sync_slave()) return;
            // A complete list replaces this link's earlier claims: if it held channels 5 and 6 and
            // now lists only 6, channel 5 becomes free.
            if (code & prog_sync_all)
                for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch)
                    if ((owner_of(ch) & 0xf) == uint32_t(n + 1)) owner_of(ch) = 0;
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t e = get_u32(m + 28 + 4 * i);
                const uint32_t ch = e & ~prog_request_bits;
                ChannelSlot* s = slot_of(ch);
                if (s && s->personality) owner_of(ch) = uint32_t(n + 1) | ownership_kind(e);
            }
            prog_sync_changed = true;
            return;
        }
    }
    if (code & prog_sync_cue) {
        take_programmer_cue(m, length, code);
        programmer_sync_flags.values_changed = programmer_sync_flags.channels_changed = true;
        prog_sync_changed = true;
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (code & prog_sync_records)
            apply_record(n, m + 28 + 16 * i);
        else
            apply_entry(n, get_u32(m + 28 + 4 * i));
    }
    programmer_sync_flags.values_changed = programmer_sync_flags.channels_changed = true;
    prog_sync_changed = true;
    // Reached only by channel entries and records, since requests, ownership lists and cues have
    // returned above. In a chain this also carries the master's changes down to this console's
    // slaves.
    if (sync_master()) pass_on(n, m, length);
}

void reset_programmer_sync() {
    // The table may not exist yet, hence the test in the loop condition; channels count from 1.
    for (uint32_t ch = 1; channel_slot_table && ch <= patch_channel_count(); ++ch) owner_of(ch) = 0;
    prog_sync_links = 0;
    prog_sync_changed = false;
}
