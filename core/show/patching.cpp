/*
 * Patches heads into the channel slot table, moves and renumbers them, gives them extra addresses
 * and unpatches them. patch_personality_at fills one slot per channel, then link_head_channels
 * cross-links those slots; unpatch_head undoes this in reverse. The move, extra address and
 * numbering edits share patch_address_state, which carries a step from one head to the next. A
 * head flagged patch_no_output stays patched while its channels may be reused. Extra addresses
 * exist twice, as a list on the head and as marks on the driven slots;
 * refresh_all_extra_address_links rebuilds the marks from the list and posts them to the engine.
 */
#include "core/show/patching.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_copy_frees.h"
#include "core/heads/attributes.h"
#include "core/heads/head_index.h"
#include "core/heads/personality_counts.h"
#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/engine_post_seam.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/show_hooks.h"
#include "core/show/head_lookup.h"
#include "core/show/keypad_parse.h"
#include "core/show/layout_items.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"

// Survives between calls, so an edit without text can continue from the previous one: relative
// mode adds step to the head's own value, absolute mode takes next_address. Head numbering uses
// the same fields, with next_address then holding a head number.
PatchAddressState patch_address_state{};

namespace {

// Channels count from 1, so this is also the last valid channel.
uint32_t total() { return patch_channel_count(); }
// Does no range check. Functions that receive a channel from outside mostly go through slot_of and
// test for null instead.
ChannelSlot& slot(uint32_t ch) { return channel_slot_table[ch]; }

void error(const char* text) { post_command_line_message(text, true); }

bool is_vl5(const Personality* p) { return p && strcasecmp(p->short_name, "Vl5") == 0; }

// Tests the position inside the universe, not the absolute channel: 512 stays 512 and 513 becomes
// 1. A dmx_divby of 0 means no alignment rule, and the test for it also prevents a division by
// zero. r must be at least 1.
bool start_position_ok(uint32_t r, const Personality* p) {
    const uint32_t pos = (r - 1) % 512 + 1;
    return pos >= p->dmx_min && pos <= p->dmx_max && (p->dmx_divby == 0 || pos % p->dmx_divby == 0);
}

// A head without output leaves its channels free, but a channel driven as an extra address is
// taken even though no head is patched on it.
bool channel_free(uint32_t ch) {
    const ChannelSlot& s = slot(ch);
    return (!s.personality || (s.patch_flags & patch_no_output)) && !(s.patch_flags & patch_extra_address);
}

// Calls f(target slot channel, head channel it copies) for each slot extra address i at b drives;
// slots beyond the table are never touched.
template <typename F>
void for_each_driven_slot(const ChannelSlot* head, uint32_t b, uint32_t index, F f) {
    const Personality* p = head->personality;
    const uint32_t n = p->channel_count;
    // An address outside the table calls f for nothing and reports nothing, so callers that care
    // about the range check it themselves. The n test also protects the modulo below.
    if (b < 1 || b > total() || n == 0) return;
    // With virtual channels each extra address drives one slot, and its index picks the head
    // channel: with 3 channels, index 4 copies the second one (4 % 3 = 1). A Vl5 also drives one
    // slot, copying the channel of the slot passed in. Other types drive a full run, cut off at
    // the table's end.
    if (p->options & person_virtual_channels) f(b, head->channel + index % n);
    else if (is_vl5(p)) f(b, head->channel);
    else
        for (uint32_t k = 0; k < n && b + k <= total(); ++k) f(b + k, head->channel + k);
}

void post_head(uint32_t start, uint32_t count) { engine::engine_post_channel_range(start, count); }

// Changes only the flag; the slots keep their head. The range is posted to the engine in either
// case.
void set_output_flag(uint32_t start, uint32_t count, bool no_output) {
    for (uint32_t k = 0; k < count && start + k <= total(); ++k) {
        if (no_output) slot(start + k).patch_flags |= patch_no_output;
        else slot(start + k).patch_flags &= ~patch_no_output;
    }
    post_head(start, count);
}

// Needs the head's personality still in place, because unlink_extra_address works out the driven
// slots from it. It has to run before the slot is cleared.
void clear_extra_addresses(ChannelSlot* head) {
    for (uint32_t i = 0; i < 5; ++i)
        if (head->extra_addresses[i]) {
            unlink_extra_address(head, head->extra_addresses[i], i);
            head->extra_addresses[i] = 0;
        }
}

// "U-C" or "U.C" with one to three universe digits, else a plain channel number; 0 for none.
uint32_t parse_universe_address(const char* text, const char** end) {
    // "2-10" gives (2 - 1) * 512 + 10 = 522. With four or more digits before the dash the number
    // is taken as a plain channel and end stays on the dash.
    const char* c = text;
    uint32_t first = 0;
    int digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*c))) {
        // Digits past the limit are read but dropped. The largest result is 999999999, which fits
        // 32 bits, so a long number cannot wrap round to a small valid channel.
        if (first < 100000000u) first = first * 10 + static_cast<uint32_t>(*c - '0');
        ++c;
        ++digits;
    }
    if (digits >= 1 && digits <= 3 && (*c == '-' || *c == '.') && std::isdigit(static_cast<unsigned char>(c[1]))) {
        ++c;
        // The channel part is not limited to 512: "1-513" gives 513, the same as "2-1".
        uint32_t channel = 0;
        while (std::isdigit(static_cast<unsigned char>(*c))) {
            if (channel < 100000000u) channel = channel * 10 + static_cast<uint32_t>(*c - '0');
            ++c;
        }
        if (end) *end = c;
        if (first == 0 || channel == 0) return 0;
        return (first - 1) * 512 + channel;
    }
    if (end) *end = c;
    return first;
}

// Entries marked removed do not count as use, and effects laid out on groups are skipped. The
// effect walk stops at the list's end or at fx_count, whichever comes first.
bool cue_has_channel(const Cue* cue, uint32_t ch) {
    for (uint32_t i = 0; i < cue->entry_count; ++i)
        if (cue->entries[i].channel == ch && cue->entries[i].reference != cue_entry_removed) return true;
    const FxInstance* f = cue->fx_list;
    for (uint32_t n = 0; f && n < cue->fx_count; ++n, f = f->next) {
        if (f->layout_flags & fx_on_groups) continue;
        for (uint32_t i = 0; i < f->channel_count; ++i)
            if (f->channels[i].channel == ch) return true;
    }
    return false;
}

// The target address of a move or extra address typed in the patch window.
// Returns false with a message when a '+' search finds no room.
bool target_address(const ChannelSlot* head, uint32_t base, bool text_given, uint32_t* e) {
    PatchAddressState& st = patch_address_state;
    // Without text the target comes from the stored state. In relative mode a base of 100 and a
    // step of 20 give 120.
    if (!text_given) {
        *e = st.relative ? static_cast<uint32_t>(static_cast<int64_t>(base) + st.step) : st.next_address;
        return true;
    }
    uint32_t address = 0, n = 0;
    int slash = 0, plus = 0, n_given = 0, plain = 0;
    parse_patch_address_text(command_line_text, &address, &n, &slash, &plus, &n_given, &plain);
    st.relative = slash != 0;
    // current_universe counts from 0 here: with current_universe 1 a plain 5 becomes 517. Address
    // 0 stays 0, so it keeps its meaning of no address.
    if (plain && st.universe_relative && address) address += st.current_universe * 512;
    if (plus) {
        // The search begins at the typed address, or at channel 1 when none was typed, and the
        // result replaces the typed address for the rest of the function.
        address = find_free_address(address ? address : 1, head->personality);
        if (!address) {
            error("No space at/after this address");
            return false;
        }
    }
    // The first head lands on the typed address itself and the distance is kept for the following
    // ones: base 10 with 50 typed stores step 40, so a next head at 20 goes to 60.
    if (st.relative) {
        st.step = static_cast<int32_t>(address) - static_cast<int32_t>(base);
        const int64_t t = static_cast<int64_t>(base) + st.step;
        *e = t < 1 ? address : static_cast<uint32_t>(t);
    } else {
        // The second typed number is kept as the step. When it is 0, the callers choose the
        // spacing themselves.
        st.next_address = address;
        st.step = static_cast<int32_t>(n);
        *e = address;
    }
    return true;
}

}  // namespace

// Writes head type p with head number h to the slots from s on. It does not test whether the slots
// are occupied and overwrites what they hold, so the caller must have made room, for example with
// check_head_fits or find_free_address. Returns 0 without changing anything when p has no channel
// table or the head would leave the slot table.
int patch_personality_at(uint32_t s, uint32_t h, Personality* p, const char* t) {
    if (!p || !p->channels || s < 1) return 0;
    const uint32_t n = p->channel_count;
    if (s + n - 1 > total()) return 0;  // every written slot stays inside the table
    // Only the first use of a type triggers this; unpatch_head does the same when the last use
    // goes.
    if (p->usage_count == 0) mark_loaded_head_files();
    ++p->usage_count;
    const bool bitmap = strcasecmp(p->manufacturer, "Generic") == 0 && strcasecmp(p->short_name, "Bitmap") == 0;
    for (uint32_t k = 0; k < n; ++k) {
        const PersonalityChannel& c = p->channels[k];
        ChannelSlot& x = slot(s + k);
        // head_offset lets other code get from any channel of the head to its first one, by
        // subtracting it from the channel number.
        x.head_offset = static_cast<uint16_t>(k);
        x.personality = p;
        x.head_start = s;
        std::snprintf(x.text, sizeof x.text, "%s", t ? t : "");
        // value takes only the low byte of the default level; default_value below gets the level
        // unmasked.
        x.value = static_cast<uint8_t>(c.default_level & 0xff);
        x.programmer_half = 0;
        uint32_t flags = c.type;
        // The type's own kind and group bits win. Missing kind bits become 2, and missing group
        // bits are derived from the attribute, unless it is negative.
        if ((flags & patch_kind_mask) == 0) flags |= 2;
        if ((flags & patch_group_mask) == 0 && c.attribute >= 0) flags |= attribute_class_bits(static_cast<uint32_t>(c.attribute));
        // Attributes 16 to 18 carry the colour mix flag only if the head type mixes RGB. Otherwise
        // the flag is cleared, even when the channel type brought it along.
        const bool mix = c.attribute >= 16 && c.attribute <= 18 && (p->options & person_rgb_mixing);
        flags = mix ? (flags | patch_colour_mix) : (flags & ~patch_colour_mix);
        // The pixel-map flags sit on the head's first channel only. "With FX" sets both of them,
        // "With FX 2" and "With FX 3" only the FX one, and an unlisted mode sets neither.
        if (k == 0 && bitmap) {
            if (strcasecmp(p->mode, "Std") == 0) flags |= patch_pixmap_std;
            else if (strcasecmp(p->mode, "With FX") == 0) flags |= patch_pixmap_std | patch_pixmap_fx;
            else if (strcasecmp(p->mode, "With FX 2") == 0 || strcasecmp(p->mode, "With FX 3") == 0) flags |= patch_pixmap_fx;
        }
        x.low_level = 0;
        x.high_level = 0xFFFF;
        x.extra_source = 0;
        x.curve = 0;
        // The curve and its flag change together: a type with a dimmer curve gives it to attribute
        // 0 only, and the other channels get curve 0 with the flag cleared.
        if (p->dimmer_curve && c.attribute == 0) {
            x.curve = p->dimmer_curve;
            flags |= patch_curve_set;
        } else {
            flags &= ~patch_curve_set;
        }
        x.patch_flags = flags;
        x.head_number = h;
        x.gel = p->head_kind;
        x.locate_value = c.locate;
        x.default_value = c.default_level;
        x.high_light = c.highlight;
        x.low_light = c.lowlight;
        x.attribute = static_cast<uint32_t>(c.attribute);
        x.element = c.element;
        x.display_marks[0] = x.display_marks[1] = 0;
        // The list is zeroed without releasing the slots it named, so extra addresses of a head
        // that was here before must already be unlinked.
        std::memset(x.extra_addresses, 0, sizeof x.extra_addresses);
        link_head_into_patched_list(s + k);
    }
    // This has to wait until the loop is done, because linking compares the attributes, elements
    // and flags of the head's channels with one another.
    link_head_channels(s);
    refresh_programmer_head_info(s);
    show_changed_mark = true;
    slave_patch_refused();
    return 1;
}

// Stops types with zero channels, which patch_personality_at would count as in use without writing
// a slot.
int patch_personality_checked(uint32_t start, uint32_t head_number, Personality* p, const char* text) {
    if (!p || p->channel_count == 0) return 0;
    return patch_personality_at(start, head_number, p, text);
}

// Rebuilds pair_link and fine_link for the head that owns ch; any of its channels will do, since
// channel 105 with offset 4 leads back to 101. It works in passes: coarse with fine, pan with
// tilt, mirrored elements, then followers of element 1. The order matters because later passes
// overwrite or respect links set by earlier ones. Returns 0 for an unpatched channel.
int link_head_channels(uint32_t ch) {
    ChannelSlot* any = slot_of(ch);
    if (!any || !any->personality) return 0;
    const uint32_t H = ch - any->head_offset;
    ChannelSlot& head = slot(H);
    const Personality* p = head.personality;
    if (!p || p->channel_count == 0) return 0;
    uint32_t n = p->channel_count;
    // Keeps the passes inside the table: a head of 5 channels at 510 in a table of 512 is treated
    // as having 3.
    if (H + n - 1 > total()) n = total() - H + 1;

    for (uint32_t k = 0; k < n; ++k) {
        ChannelSlot& c = slot(H + k);
        // Elements from 2 up are left out here; they get their links in the element passes below.
        if (!(c.patch_flags & patch_coarse) || c.element >= 2) continue;
        bool found = false;
        for (uint32_t j = 0; j < n; ++j) {
            ChannelSlot& f = slot(H + j);
            if (j != k && f.attribute == c.attribute && (f.patch_flags & patch_fine)) {
                // The coarse channel's fine_link names its fine partner, while the fine channel's
                // pair_link names the fine channel itself. The pan and tilt pass may redirect the
                // latter.
                c.pair_link = 0;
                c.fine_link = H + j;
                f.pair_link = H + j;
                f.fine_link = 0;
                found = true;
                break;
            }
        }
        // A coarse channel without a fine partner loses the flag, so among the elements handled
        // here it remains only where fine_link was set.
        if (!found) c.patch_flags &= ~patch_coarse;
    }

    // Offsets of the coarse and fine channels of attributes 4 and 5, the two axes the swap flags
    // act on; -1 means the head lacks that channel.
    int pc = -1, tc = -1, pf = -1, tf = -1;
    for (uint32_t k = 0; k < n; ++k) {
        const ChannelSlot& c = slot(H + k);
        if (c.element >= 2) continue;
        const bool fine = p->channels[k].type & channel_fine;
        if (c.attribute == 4) (fine ? pf : pc) = static_cast<int>(k);
        if (c.attribute == 5) (fine ? tf : tc) = static_cast<int>(k);
    }
    if (pc >= 0) {
        ChannelSlot& c = slot(H + pc);
        // Each axis follows the swap flag on its own channel. With coarse and fine at 101 and 102
        // for one axis and 103 and 104 for the other, swapping gives 101 the link 103; without the
        // flag the link is 0.
        c.pair_link = (c.patch_flags & patch_pan_tilt_swap) && tc >= 0 ? H + tc : 0;
        if (pf >= 0) c.fine_link = H + pf;
    }
    if (tc >= 0) {
        ChannelSlot& c = slot(H + tc);
        c.pair_link = (c.patch_flags & patch_tilt_pan_swap) && pc >= 0 ? H + pc : 0;
        if (tf >= 0) c.fine_link = H + tf;
    }
    if (pf >= 0) {
        ChannelSlot& c = slot(H + pf);
        // The unswapped fine channel points at itself rather than at 0. In the example above, 102
        // links to 104 when swapped and to 102 when not.
        c.pair_link = (c.patch_flags & patch_pan_tilt_swap) && tf >= 0 ? H + tf : H + pf;
    }
    if (tf >= 0) {
        ChannelSlot& c = slot(H + tf);
        c.pair_link = (c.patch_flags & patch_tilt_pan_swap) && pf >= 0 ? H + pf : H + tf;
    }

    // Heads with neither coarse axis channel have nothing to swap, so the pan/tilt swap flag of
    // the first channel serves as a mirror switch for their elements instead.
    if (pc < 0 && tc < 0) {
        if ((head.patch_flags & patch_multipart) && (head.patch_flags & patch_main_part)) {
            const uint32_t e = head_element_base_channel(H);
            const uint32_t E = p->element_count;
            const uint32_t w = (p->options & person_repeat) ? p->channel_count : personality_channels_per_element(p);
            // Pairs the elements from the outside in: with E = 4 and w = 3 the first channel at e
            // meets e + 9, and the one at e + 3 meets e + 6. The middle element of an odd count
            // has no partner and is not touched. Both directions are written, as links or as 0.
            for (uint32_t k = 0; k < E / 2; ++k)
                for (uint32_t m = 0; m < w; ++m) {
                    const uint32_t a = e + k * w + m, b = e + (E - 1 - k) * w + m;
                    if (a > total() || b > total()) continue;
                    const bool mirror = head.patch_flags & patch_pan_tilt_swap;
                    slot(a).pair_link = mirror ? b : 0;
                    slot(b).pair_link = mirror ? a : 0;
                }
        } else if (p->options & person_duplicate) {
            // Clearing the links here lets the follower pass below point the duplicates at element
            // 1 again, since that pass fills only empty links.
            if (!(head.patch_flags & patch_pan_tilt_swap)) {
                for (uint32_t k = 0; k < n; ++k)
                    if (slot(H + k).element) slot(H + k).pair_link = 0;
            } else {
                // Element i pairs with element m + 1 - i: for m = 4 that is 1 with 4 and 2 with 3.
                // Walking only the lower half is enough, because both sides are linked at once.
                const uint32_t m = personality_duplicate_element_count(p);
                for (uint32_t i = 0; i < n; ++i) {
                    ChannelSlot& ci = slot(H + i);
                    if (ci.element < 1 || ci.element > m / 2) continue;
                    for (uint32_t j = 0; j < n; ++j) {
                        ChannelSlot& cj = slot(H + j);
                        if (cj.attribute != ci.attribute || (cj.patch_flags & 0xC) != (ci.patch_flags & 0xC) ||
                            cj.element != m + 1 - ci.element)
                            continue;
                        // A duplicate that is not independent gets its link from element 1 in the
                        // pass below, so a mirror link needs independent partners. Element 1
                        // itself qualifies without the flag.
                        if (((ci.patch_flags & patch_independent) || ci.element == 1) &&
                            ((cj.patch_flags & patch_independent) || cj.element < 2)) {
                            ci.pair_link = H + j;
                            cj.pair_link = H + i;
                        }
                        break;
                    }
                }
            }
        }
    }

    // The leader and follower flags are derived again on each call; clearing them first removes
    // those left from an earlier state of the independent flags.
    for (uint32_t k = 0; k < n; ++k) slot(H + k).patch_flags &= ~(patch_element_follower | patch_element_leader);
    if (p->options & person_duplicate) {
        for (uint32_t i = 0; i < n; ++i) {
            ChannelSlot& ci = slot(H + i);
            if (ci.element != 1) continue;
            // Only channels after the element 1 channel are searched, so a type has to list the
            // first element's channel before its duplicates for them to follow it.
            for (uint32_t j = i + 1; j < n; ++j) {
                ChannelSlot& cj = slot(H + j);
                if (cj.attribute != ci.attribute || (cj.patch_flags & 0xC) != (ci.patch_flags & 0xC) || cj.element <= 1 ||
                    (cj.patch_flags & patch_independent))
                    continue;
                // A mirror link set above is kept. Otherwise the follower points at the element 1
                // channel, and its own fine link is dropped.
                if (!cj.pair_link) cj.pair_link = H + i;
                cj.fine_link = 0;
                cj.patch_flags |= patch_element_follower;
                ci.patch_flags |= patch_element_leader;
            }
        }
    }
    mark_master_intensity(H);
    return 1;
}

// Links each patched head once, through its first channel; the parts of a multipart head that
// start at offset 0 get their own call.
int link_all_head_channels() {
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->personality && s->head_offset == 0) link_head_channels(s->channel);
    return 1;
}

// Makes room as well as checking: a head without output in the way is moved aside, one with output
// refuses the patch. On success the range from s to s + n - 1 holds no head.
int check_head_fits(uint32_t s, const Personality* p) {
    const uint32_t n = personality_channel_count(p);
    // The console's last channel is a real DMX channel: a head may end on it (refusing it
    // would leave channel 512 of a one-universe console unusable).
    if (s < 1 || n == 0 || s + n - 1 > total()) {
        error("Can not fit head here");
        return 0;
    }
    for (uint32_t c = s; c < s + n; ++c) {
        ChannelSlot& x = slot(c);
        if (!x.personality) continue;
        if (!(x.patch_flags & patch_no_output)) {
            error("Channel already in use");
            return 0;
        }
        move_head_aside(c, s, s + n - 1);
        // x refers to the table slot, so this sees the state after the move; a slot that is still
        // occupied means the head could not be moved.
        if (x.personality) {
            error("Channel already in use");
            return 0;
        }
    }
    return 1;
}

// First address from ch upwards where the head fits and the start position suits its type; 0 when
// there is none. Unlike check_head_fits it moves nothing. A run may cross into the next universe
// unless the type's dmx_max keeps the start low enough.
uint32_t find_free_address(uint32_t ch, const Personality* p) {
    const uint32_t n = personality_channel_count(p);
    if (!p || n == 0 || ch < 1) return 0;
    uint32_t r = ch;
    // As in check_head_fits, a run may end on the console's last channel.
    while (r + n - 1 <= total()) {
        if (!start_position_ok(r, p)) {
            ++r;
            continue;
        }
        uint32_t k = 0;
        while (k < n && channel_free(r + k)) ++k;
        if (k == n) return r;
        // Channel r + k is taken, so no start up to it can work. With n = 4, r = 10 and channel 12
        // taken, k is 2 and the search goes on at 13.
        r += k + 1;
    }
    return 0;
}

// Stricter than find_free_address about heads, since one without output still blocks its channels,
// but it ignores start position rules and extra address marks. After the end of the table it tries
// again from channel 1, below start.
uint32_t find_free_channels(uint32_t n, uint32_t start) {
    if (n == 0 || start < 1) return 0;
    uint32_t run = 0;
    for (uint32_t c = start; c <= total(); ++c) {
        run = slot(c).personality ? 0 : run + 1;
        // c is the last channel of the run: a run of 3 completed at 12 starts at 10.
        if (run == n) return c - n + 1;
    }
    if (start <= 2) return 0;
    run = 0;
    for (uint32_t c = 1; c + 1 < start; ++c) {
        run = slot(c).personality ? 0 : run + 1;
        if (run == n) return c - n + 1;
    }
    return 0;
}

// Marks the driven slots only. The caller stores b in extra_addresses itself, or the next full
// refresh drops the link again. An address outside the table marks nothing but still returns 1,
// and the engine hears of the change only through refresh_all_extra_address_links.
int link_extra_address(ChannelSlot* head, uint32_t old_address, uint32_t b, uint32_t i) {
    if (!head || !head->personality) {
        error("Invalid chan");
        return 0;
    }
    if (old_address) unlink_extra_address(head, old_address, i);
    for_each_driven_slot(head, b, i, [](uint32_t target, uint32_t source) {
        slot(target).patch_flags |= patch_extra_address;
        // Each driven slot remembers the exact channel it copies: a 3-channel head at 101 with
        // extra address 201 gives slot 202 the source 102.
        slot(target).extra_source = source;
    });
    return 1;
}

int unlink_extra_address(ChannelSlot* head, uint32_t b, uint32_t i) {
    if (!head || !head->personality) return 1;
    const bool vl5 = is_vl5(head->personality);
    for_each_driven_slot(head, b, i, [vl5](uint32_t target, uint32_t source) {
        ChannelSlot& t = slot(target);
        // A slot that another head's extra address has taken over since then has a different
        // source and keeps its mark. For a Vl5 the source is not compared.
        if (vl5 || t.extra_source == source) {
            t.patch_flags &= ~patch_extra_address;
            t.extra_source = 0;
        }
    });
    return 1;
}

int refresh_all_extra_address_links() {
    // Wiping the marks first gets rid of those no list names any more. The lists on the heads are
    // the authority; where two heads name the same slot, the later one in the patched list wins.
    for (uint32_t c = 1; c <= total(); ++c)
        if (slot(c).patch_flags & patch_extra_address) {
            slot(c).patch_flags &= ~patch_extra_address;
            slot(c).extra_source = 0;
        }
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!s->personality || s->head_offset != 0) continue;
        for (uint32_t i = 0; i < 5; ++i) {
            const uint32_t a = s->extra_addresses[i];
            // The console's last channel may carry an extra address like any other.
            if (a > 0 && a <= total()) link_extra_address(s, 0, a, i);
        }
    }
    engine_post_channel_links(1, total());
    return 1;
}

// Looks only at the list on this one slot, so ch should be the head's first channel. A result of 0
// also means there was nothing to refresh.
int refresh_extra_address_links(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s) return 0;
    for (uint32_t a : s->extra_addresses)
        if (a) return refresh_all_extra_address_links();
    return 0;
}

// Covers the channels of every part, because each part start can carry its own list. One address
// found is enough, as the refresh rebuilds the whole table.
int refresh_extra_address_links_of_head(uint32_t ch) {
    if (!slot_of(ch) || !slot(ch).personality) return 0;
    const uint32_t first = head_part_base_channel(ch), count = head_channel_count(ch);
    for (uint32_t k = 0; k < count && first + k <= total(); ++k)
        for (uint32_t a : slot(first + k).extra_addresses)
            if (a) return refresh_all_extra_address_links();
    return 0;
}

// "2-1+3-1" fills entries 0 and 1 with 513 and 1025. Entries beyond those given stay as they were,
// and the engine is not told, so the caller clears and refreshes around the call as
// repatch_head_from_text does.
int set_extra_addresses_from_text(uint32_t head_start, const char* text) {
    ChannelSlot* head = slot_of(head_start);
    if (!head || !text) return 0;
    uint32_t entry = 0;
    const char* c = text;
    while (*c) {
        const char* end = c;
        const uint32_t a = parse_universe_address(c, &end);
        c = end;
        while (*c && *c != '+') ++c;
        if (*c == '+') ++c;
        // An unreadable or out-of-range address is skipped without using up an entry.
        if (a == 0 || a > total()) continue;  // the last channel is a valid address
        // Five entries plus the main address make the six of the message. Addresses linked before
        // the sixth entry is met stay linked.
        if (entry >= 5) {
            error("Max 6 DMX addresses");
            return 0;
        }
        if (head->extra_addresses[entry]) {
            unlink_extra_address(head, head->extra_addresses[entry], entry);
            head->extra_addresses[entry] = 0;
        }
        if (link_extra_address(head, 0, a, entry) == 0) return 0;
        head->extra_addresses[entry++] = a;
    }
    return 1;
}

// Counts from ch for the type's full channel count, so ch must be the first channel of the head or
// part.
int enable_head_output(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    set_output_flag(ch, s->personality->channel_count, false);
    refresh_extra_address_links(ch);
    slave_patch_refused();
    return 1;
}

// Replaceable means without output: channel_free and check_head_fits let another head take such
// channels.
void set_channels_replaceable(uint32_t start, uint32_t count, bool replaceable) {
    set_output_flag(start, count, replaceable);
}

void mark_universe_heads_replaceable(uint32_t universe) {
    const uint32_t first = (universe & 0x7f) * 512 + 1;
    // Leaves unless the universe lies wholly inside the table. universe counts from 0, so 1 covers
    // 513 to 1024 and needs a table of at least 1024 channels.
    if (first + 510 >= total()) return;
    for (uint32_t ch = first; ch < first + 512; ++ch) {
        // Acts once per head, at its base channel. A head that begins in an earlier universe is
        // left alone, and one that begins here is flagged over its full length even where it runs
        // on into the next.
        if (!slot(ch).personality || head_base_channel(ch) != ch) continue;
        set_output_flag(ch, head_channel_count(ch), true);
        refresh_extra_address_links(ch);
    }
    call_hook(SubsystemHook::mark_window_dirty, 3);
}

// Text starting with u, or exactly "0", switches the head's output off in place, and p switches it
// on. Other text, or none, goes through target_address to a new position. Returns 1 when done, 0
// when no target was found, or the result of the move.
int move_head_from_text(ChannelSlot* S, bool text_given) {
    if (!S || !S->personality) return 0;
    const uint32_t a = head_channel_count(S->channel);
    const uint32_t B = head_part_base_channel(S->channel);
    const char* T = command_line_text;
    if (text_given && (T[0] == 'u' || T[0] == 'U' || std::strcmp(T, "0") == 0)) {
        set_output_flag(B, a, true);
        refresh_extra_address_links(B);
        return 1;
    }
    if (text_given && (T[0] == 'p' || T[0] == 'P')) {
        set_output_flag(B, a, false);
        refresh_extra_address_links(B);
        slave_patch_refused();
        return 1;
    }
    const Personality* type = slot(B).personality;
    const uint32_t d = type->dmx_offset;
    uint32_t e = 0;
    if (!target_address(S, B, text_given, &e)) return 0;
    while (e > 0 && e < total() && !start_position_ok(e, S->personality)) ++e;
    if (e == 0 || e >= total()) return 1;

    char comment[80];
    // Built before the move, because S is a slot at the old address and may no longer describe
    // this head afterwards. Address 513 shows as 2-1.
    std::snprintf(comment, sizeof comment, "Moved head %u to DMX %u-%u", S->head_number, (e - 1) / 512 + 1, (e - 1) % 512 + 1);
    if (auto f = show_hooks().suspend_patch_test) f();
    patch_changed = 1;
    const int moved = move_head_to_address(B, e, false);
    // This early return has to resume the patch test as well, since it was suspended before the
    // move.
    if (moved == -2) {
        if (auto f = show_hooks().resume_patch_test) f();
        slave_patch_refused();
        return -2;
    }
    if (moved == 1) show_message(comment, false);
    if (!patch_address_state.relative) {
        // Without a typed step the next head follows after the channel count or the type's
        // dmx_offset, whichever is larger: 16 channels with offset 20, placed at 101, make the
        // next address 121.
        const uint32_t spacing = patch_address_state.step ? static_cast<uint32_t>(patch_address_state.step) : (a > d ? a : d);
        patch_address_state.next_address = e + spacing;
    }
    refresh_extra_address_links_of_head(moved == 1 ? e : B);
    if (auto f = show_hooks().resume_patch_test) f();
    slave_patch_refused();
    return moved;
}

// Sets, moves or removes extra address i of the head. Removal uses the same words as in
// move_head_from_text. Returns 0 on failure, 1 when done, or the answer to the question if it was
// not 1.
int set_extra_address_from_text(ChannelSlot* S, uint32_t i, bool text_given) {
    if (!S || !S->personality || i >= 5) return 0;
    const char* T = command_line_text;
    if (text_given && (T[0] == 'u' || T[0] == 'U' || std::strcmp(T, "0") == 0)) {
        if (S->extra_addresses[i]) {
            unlink_extra_address(S, S->extra_addresses[i], i);
            S->extra_addresses[i] = 0;
        }
        refresh_all_extra_address_links();
        slave_patch_refused();
        return 1;
    }
    if (text_given && T[0] == 0) return 0;
    uint32_t e = 0;
    if (!target_address(S, S->channel, text_given, &e)) return 0;
    // Address 0 links nothing; it only resets next_address to the step, or to 1 without a step.
    if (e == 0) {
        patch_address_state.next_address = patch_address_state.step ? static_cast<uint32_t>(patch_address_state.step) : 1;
        refresh_all_extra_address_links();
        slave_patch_refused();
        return 1;
    }
    if (e <= total()) {  // the last channel is a valid address
        const Personality* p = S->personality;
        // Matches the number of slots for_each_driven_slot marks, so types that drive a single
        // slot do not push away heads on the channels behind it.
        const uint32_t c = ((p->options & person_virtual_channels) || is_vl5(p)) ? 1 : head_channel_count(S->channel);
        for (uint32_t k = 0; k < c && e + k <= total(); ++k) {
            ChannelSlot& t = slot(e + k);
            if (t.personality) {
                // Only a head with output needs the user's consent; one without output is moved
                // aside unasked.
                if (!(t.patch_flags & patch_no_output)) {
                    char question[160];
                    std::snprintf(question, sizeof question,
                                  console_settings.heads_moved_aside_unpatched
                                      ? "Unpatch head(s) %s no %u at this address?  Are you sure?"
                                      : "Move aside head(s) %s no %u at this address?  Are you sure?",
                                  t.text, t.head_number);
                    const int answer = confirm_window_action(0, question);
                    if (answer != 1) return answer;
                }
                // The head may sit over its own extra address: it moves aside like any other.
                const bool itself = head_part_base_channel(e + k) == head_part_base_channel(S->channel);
                const int64_t offset = int64_t(e + k) - int64_t(S->channel);
                const uint32_t now = move_head_aside(e + k, e, e + S->personality->channel_count - 1);
                if (now == 0) {
                    error("Destination contains patched channels");
                    return 0;
                }
                // S must follow the head to its new place, or the address would be stored on an
                // old slot. now is taken as the channel where slot e + k landed: with S at 101,
                // slot 103 hit and now 203, the offset of 2 puts S at 201.
                if (itself) S = &slot(static_cast<uint32_t>(int64_t(now) - offset));
            } else if (!t.personality && (t.patch_flags & patch_extra_address)) {
                ChannelSlot* x = slot_of(t.extra_source);
                if (x && x->personality) {
                    // extra_source may name any channel of the other head, but the list is kept on
                    // its first one, so step back by head_offset before searching for the entry
                    // that begins here.
                    x = &slot(x->channel - x->head_offset);
                    for (uint32_t j = 0; j < 5; ++j)
                        if (x->extra_addresses[j] == e + k) {
                            unlink_extra_address(x, x->extra_addresses[j], j);
                            x->extra_addresses[j] = 0;
                        }
                }
            }
        }
        // Releases the slots of the old address before marking the new ones, so it must run while
        // the old value is still in the list.
        if (link_extra_address(S, S->extra_addresses[i], e, i) == 0) return 0;
        S->extra_addresses[i] = e;
        if (!patch_address_state.relative)
            patch_address_state.next_address = e + (patch_address_state.step ? static_cast<uint32_t>(patch_address_state.step) : 1);
    }
    refresh_all_extra_address_links();
    slave_patch_refused();
    return 1;
}

// Numbers the head from the text or continues from the stored state. In relative mode the step is
// a distance between numbers: head 5 with 20 typed stores 15, so head 6 becomes 21.
int set_head_number_from_text(ChannelSlot* S, bool text_given) {
    if (!S || !S->personality) return 0;
    PatchAddressState& st = patch_address_state;
    uint32_t n = 0;
    if (text_given) {
        if (command_line_text[0] == 0) return 0;
        uint32_t m = 0;
        int slash = 0, m_given = 0;
        parse_number_and_step_text(command_line_text, &n, &m, &slash, &m_given);
        st.relative = slash != 0;
        if (st.relative) st.step = static_cast<int32_t>(n) - static_cast<int32_t>(S->head_number);
        else st.step = m_given ? static_cast<int32_t>(m) : (head_parts_share_number(S->channel) ? 1 : static_cast<int32_t>(m));
    } else {
        n = st.next_address;
    }
    if (st.relative) n = static_cast<uint32_t>(static_cast<int64_t>(S->head_number) + st.step);
    // A negative relative result wraps to a huge unsigned value and is refused here: head 3 with
    // step -10 fails. Values merely above the highest head number are lowered to it instead.
    if (n == 0 || n > 0x7fffffffu) return 0;
    if (n > max_head_number) n = max_head_number;
    set_head_number(S->channel, n, st.step == 1);
    // The head's 3D items, one per part start, show the new numbers.
    const uint32_t first = head_part_base_channel(S->channel), count = head_channel_count(S->channel);
    for (uint32_t k = 0; k < count && first + k <= total(); ++k)
        if (slot(first + k).personality && slot(first + k).head_offset == 0) refresh_layout_item_head_numbers(first + k);
    // Without a step the next number skips those the parts of this head may use: number 10 on a
    // head of 4 parts continues at 14.
    st.next_address = st.step ? n + static_cast<uint32_t>(st.step) : n + head_part_count(S->channel);
    // Grid cells find the head again by its channels and take the new number.
    mark_grids_dirty();
    request_all_windows_redraw();
    slave_patch_refused();
    return 1;
}

// Reads "5@2-1+3-1": head 5 moves to 513 and gets extra address 1025. The old output flag and
// extra addresses are saved first and put back if the move fails.
int repatch_head_from_text() {
    const char* text = command_line_text;
    char* end = nullptr;
    const unsigned long number = std::strtoul(text, &end, 10);
    const uint32_t head = (end != text && number >= 1 && number <= max_head_number) ? find_head_channel_by_number(static_cast<uint32_t>(number)) : 0;
    if (!head || *end != '@') {
        error("Invalid head no");
        return 0;
    }
    const char* after = nullptr;
    const uint32_t address = parse_universe_address(end + 1, &after);
    if (address == 0 || address > total()) {
        error("Invalid DMX channel");
        return 0;
    }
    const char* extras = (*after == '+') ? after + 1 : nullptr;
    // extras points into command_line_text, so a copy keeps the addresses independent of what
    // happens to that buffer during the move.
    char extra_text[command_line_capacity];
    std::snprintf(extra_text, sizeof extra_text, "%s", extras ? extras : "");

    ChannelSlot* S = &slot(head);
    const uint32_t count = head_channel_count(head);
    const bool had_output = !(S->patch_flags & patch_no_output);
    uint32_t saved_extras[5];
    std::memcpy(saved_extras, S->extra_addresses, sizeof saved_extras);
    // Its own channels count as free while it moves.
    if (had_output) {
        set_output_flag(head, count, true);
        refresh_extra_address_links_of_head(head);
    }
    // Frees the slots the head's extra addresses drive, so that it can move onto them. The list
    // must be saved before this, as it is zeroed here.
    clear_extra_addresses(S);

    // In relative mode the move steps from the head's own address instead.
    patch_address_state.next_address = address;
    const int moved = move_head_from_text(S, false);
    patch_address_state.next_address = 0;
    // The head's first channel has changed, so it is looked up again by number; S still refers to
    // the old slot.
    const uint32_t landed = moved == 1 ? find_head_channel_by_number(static_cast<uint32_t>(number)) : 0;
    ChannelSlot* now = slot_of(moved == 1 ? landed : head);
    if (moved != 1 || !now || !now->personality || now->head_offset != 0) {
        // A failed repatch leaves the head as it was: output and extra addresses back.
        if (had_output) set_output_flag(head, count, false);
        std::memcpy(S->extra_addresses, saved_extras, sizeof saved_extras);
        refresh_all_extra_address_links();
        error("Repatch main DMX chan failed");
        return 0;
    }
    // The move carried the output flag along. Clearing it here gives the head output even if it
    // had none before.
    if (now->patch_flags & patch_no_output) set_output_flag(landed, count, false);
    clear_message();
    // With no extra addresses typed the head ends up without any, since the old ones were cleared
    // before the move.
    if (!extras) return 1;
    const int r = set_extra_addresses_from_text(landed, extra_text);
    refresh_all_extra_address_links();
    return r;
}

uint32_t find_head_by_type_and_number(const Personality* p, uint32_t n, uint16_t part) {
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (s->head_offset != 0 || s->personality != p || s->head_number != n || s->part_number != part) continue;
        // Where several heads share a number, virtual dimmer entries are passed over, and a type
        // selected last limits the match to heads of that type. The first head left in list order
        // wins.
        if (s->selection_flags & SEL_DUPLICATE_NUMBER) {
            if (s->selection_flags & SEL_VDIM_ENTRY) continue;
            if (selection_state.last_selected_type && selection_state.last_selected_type != p->id) continue;
        }
        return s->channel;
    }
    return 0;
}

// Only cues and the override lists of cue stacks count as use. Membership in a group does not stop
// an unpatch, although remove_channel_from_programming takes the channel out of groups and
// palettes too.
int channel_unused_in_programming(uint32_t ch) {
    for (uint32_t i = 1; i <= max_cue_number; ++i)
        if (cue_table[i] && cue_has_channel(cue_table[i], ch)) return 0;
    for (uint32_t i = 1; i <= max_cue_stack_number; ++i) {
        const OverrideList* list = cue_stack_table[i] ? cue_stack_table[i]->override_list : nullptr;
        for (uint32_t k = 0; list && k < list->count; ++k)
            if (list->entries[k].channel == ch) return 0;
    }
    return 1;
}

// The channel must still be patched when this runs, because the group step reads its slot.
// unpatch_head therefore calls it before clearing.
void remove_channel_from_programming(uint32_t ch) {
    for (uint32_t i = 1; i <= max_cue_number; ++i) {
        Cue* cue = cue_table[i];
        if (!cue) continue;
        for (int pass = 0; pass < 2; ++pass) {
            bool found = false;
            for (uint32_t k = 0; k < cue->entry_count; ++k)
                if (cue->entries[k].channel == ch) {
                    // Entries are marked first and squeezed out together afterwards, so that
                    // compact_cue_entries can shift the matching times along with them.
                    cue->entries[k].reference = cue_entry_removed;
                    found = true;
                }
            if (found) compact_cue_entries(cue);
        }
        // link points at the pointer that leads to the current effect, so the first effect and
        // later ones are unlinked in the same way.
        FxInstance** link = &cue->fx_list;
        while (*link) {
            FxInstance* f = *link;
            if (!(f->layout_flags & fx_on_groups)) {
                // Repeats until the channel is no longer found or the effect is empty. An effect
                // left without channels is unlinked before it is freed, and fx_count goes down
                // with it.
                while (remove_channel_from_fx(ch, f) && f->channel_count) {
                }
                if (f->channel_count == 0) {
                    *link = f->next;
                    if (cue->fx_count) --cue->fx_count;
                    free_fx_instance(f);
                    continue;
                }
            }
            link = &f->next;
        }
    }
    for (uint32_t i = 1; i <= max_cue_stack_number; ++i) {
        OverrideList* list = cue_stack_table[i] ? cue_stack_table[i]->override_list : nullptr;
        if (!list) continue;
        uint32_t w = 0;
        for (uint32_t k = 0; k < list->count; ++k)
            if (list->entries[k].channel != ch) list->entries[w++] = list->entries[k];
        list->count = w;
    }
    ChannelSlot* x = slot_of(ch);
    // Groups list heads by their first channel, so a later channel of a head has no member to
    // remove.
    if (x && x->personality && x->head_offset == 0) {
        for (uint32_t g = 1; g <= max_groups; ++g) {
            Group* group = group_table[g];
            if (!group) continue;
            uint32_t w = 0;
            for (uint32_t k = 0; k < group->member_count; ++k) {
                if (group->members[k] == ch) {
                    if ((x->selection_flags & SEL_VDIM_ENTRY) && group->vdim_entry_count) --group->vdim_entry_count;
                    continue;
                }
                group->members[w++] = group->members[k];
            }
            group->member_count = w;
        }
    }
    remove_channel_from_palettes(ch);
}

// Drops removed entries and those with channel 0 in place, keeping the order of the rest. Returns
// 0 when there is no cue or it has no entries.
int compact_cue_entries(Cue* cue) {
    if (!cue || cue->entry_count == 0) return 0;
    uint32_t w = 0;
    // The times run parallel to the entries only when both counts agree; otherwise they are left
    // untouched, as an index would not match its entry.
    const bool timed = cue->channel_times && cue->channel_time_count == cue->entry_count;
    for (uint32_t k = 0; k < cue->entry_count; ++k) {
        if (cue->entries[k].channel == 0 || cue->entries[k].reference == cue_entry_removed) continue;
        if (timed) cue->channel_times[w] = cue->channel_times[k];
        cue->entries[w++] = cue->entries[k];
    }
    cue->entry_count = w;
    if (timed) cue->channel_time_count = w;
    return 1;
}

// Leaves the patched list pointer and the extra address list alone. Unlink both first, as
// unpatch_head does, since nothing here can find the related slots once the personality is gone.
void clear_channel_slot(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s) return;
    s->personality = nullptr;
    s->head_offset = 0;
    s->head_start = 0;
    s->head_number = 0;
    s->patch_flags = 0;
    s->attribute = 0;
    s->pair_link = s->extra_source = s->fine_link = s->vdim_link = 0;
    s->element = 0;
    s->low_level = s->high_level = 0;
    s->curve = s->gel = 0;
    s->display_marks[0] = s->display_marks[1] = 0;
    s->selection_flags = 0;
    s->value = s->park_level = 0;
    s->programmer_half = 0;
    s->fade_time = s->second_fade_time = 0;
    s->part_number = 0;
    s->window_half[1] = s->window_half[2] = 0;
    s->window_word[0] = 0;
    s->text[0] = 0;
}

// Takes out the whole head that ch belongs to, with its parts. Without force a head used in cues
// or overrides is refused; with force it is removed from the programming too.
int unpatch_head(uint32_t ch, bool force) {
    ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    uint32_t first, count;
    if (s->patch_flags & patch_multipart) {
        first = head_part_base_channel(ch);
        ChannelSlot* b = slot_of(head_base_channel(ch));
        count = b && b->personality ? personality_channel_count(b->personality) : 0;
    } else {
        first = ch - s->head_offset;
        count = s->personality->channel_count;
    }
    // When the slots do not describe a complete head, only the given channel is taken out.
    if (!slot(first).personality || count == 0) {
        first = ch;
        count = 1;
    }
    if (first + count - 1 > total()) count = total() - first + 1;

    // Check first, then change: a refused unpatch leaves the head as it was.
    if (!force)
        for (uint32_t c = first; c < first + count; ++c)
            if (slot(c).personality && !channel_unused_in_programming(c)) {
                show_message("Head used in programming", true);
                return 0;
            }
    // The programmer takes a head out from its first channel over the whole head's count; from a
    // later part that count would run on into the next head.
    for (uint32_t c = first; c < first + count; ++c)
        if (slot(c).selection_flags & (SEL_SELECTED | SEL_IN_PROGRAMMER)) {
            if (count == 1 && slot(c).head_offset != 0) drop_channel_from_programmer(c, 0);
            else drop_head_from_programmer(first, 0);
            break;
        }
    for (uint32_t c = first; c < first + count; ++c) {
        if (slot(c).selection_flags & SEL_SELECTED) deselect_head(c);
        if (force) remove_channel_from_programming(c);
    }
    // Must come before the slots are cleared, as unlinking needs the personality to know which
    // slots were driven.
    clear_extra_addresses(&slot(first));
    if (vis_patch_mode == 4) send_capture_head_removed(first);
    remove_head_layout_items(first);

    // Each part of the range has its own head type and count.
    for (uint32_t c = first; c < first + count; ++c) {
        ChannelSlot& x = slot(c);
        // Lowers the count once per part start, the counterpart of the increase in
        // patch_personality_at. It has its own loop ahead of the clearing one, which wipes
        // personality and head_offset.
        if (x.personality && x.head_offset == 0 && x.personality->usage_count > 0)
            if (--x.personality->usage_count == 0) mark_loaded_head_files();
    }
    for (uint32_t c = first; c < first + count; ++c) {
        send_remove_channel(c);
        remove_channel_from_patched_list(c);
        clear_channel_slot(c);
    }
    // The indexes are rebuilt once, after the last slot is empty, so they no longer include the
    // removed channels.
    rebuild_patch_indexes();
    engine::engine_post_clear_channel_range(first, count);
    slave_patch_refused();
    request_all_windows_redraw();
    return 1;
}

// Splits at the last two underscores: "Generic_Bitmap_Std" gives manufacturer Generic, short name
// Bitmap and mode Std. Further underscores stay in the manufacturer. With one underscore the mode
// is empty; with none the whole name becomes the mode and the other two are "Head".
int set_personality_names_from_file(Personality* p, const char* name) {
    if (!p || !name || !name[0]) return 0;
    const char* last = std::strrchr(name, '_');
    char manufacturer[256] = "", short_name[256] = "", mode[256] = "";
    if (!last) {
        std::snprintf(manufacturer, sizeof manufacturer, "%s", "Head");
        std::snprintf(short_name, sizeof short_name, "%s", "Head");
        std::snprintf(mode, sizeof mode, "%s", name);
    } else {
        const char* second = nullptr;
        for (const char* c = last - 1; c >= name; --c)
            if (*c == '_') {
                second = c;
                break;
            }
        if (!second) {
            std::snprintf(manufacturer, sizeof manufacturer, "%.*s", static_cast<int>(last - name), name);
            std::snprintf(short_name, sizeof short_name, "%s", last + 1);
        } else {
            std::snprintf(manufacturer, sizeof manufacturer, "%.*s", static_cast<int>(second - name), name);
            std::snprintf(short_name, sizeof short_name, "%.*s", static_cast<int>(last - second - 1), second + 1);
            std::snprintf(mode, sizeof mode, "%s", last + 1);
        }
    }
    // A name made only of separators, such as "__", yields three empty parts and leaves p
    // unchanged.
    if (!manufacturer[0] && !short_name[0] && !mode[0]) return 0;
    // Longer parts are cut to 49, 15 and 49 characters.
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "%.49s", manufacturer);
    std::snprintf(p->short_name, sizeof p->short_name, "%.15s", short_name);
    std::snprintf(p->mode, sizeof p->mode, "%.49s", mode);
    return 1;
}
