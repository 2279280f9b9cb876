// Everything derived from the slots, rebuilt after every patch change.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/engine/engine_builders.h"
#include "core/show/control_heads.h"
#include "core/heads/personality_counts.h"
#include "core/show/channel_slots.h"
#include "core/show/engine_post_seam.h"
#include "core/show/groups.h"
#include "core/show/show_link_seam.h"

namespace {

// Sort record for one head: its start channel and its number. The number sits here so that modes 0
// and 7 can compare numbers without reading the slots again.
struct HeadPair {
    uint32_t channel;
    uint32_t number;
};

const ChannelSlot& slot(uint32_t ch) { return channel_slot_table[ch]; }

// A slot without a personality gets id 0, so the comparison below needs no null test of its own.
uint16_t person_id(uint32_t ch) { return slot(ch).personality ? slot(ch).personality->id : 0; }

// Comparison behind the head order, chosen by patch_sort_mode. std::sort needs a strict order, so
// a head compared with itself must give false; that is why modes 1, 3 and 5 test for the same
// channel first. Modes 1 and 3 leave heads with equal keys unordered, and std::sort does not keep
// such heads in list order.
bool pair_less(uint16_t mode, const HeadPair& a, const HeadPair& b) {
    auto by_number_channel = [&] { return a.number != b.number ? a.number < b.number : a.channel < b.channel; };
    switch (mode) {
    case 0: return by_number_channel();
    case 1:
        if (a.channel == b.channel) return false;
        return std::strncmp(slot(a.channel).text, slot(b.channel).text, sizeof slot(a.channel).text) < 0;
    case 2: return a.channel < b.channel;
    case 3:
        if (a.channel == b.channel) return false;
        return slot(a.channel).gel < slot(b.channel).gel;
    case 4:
        if (person_id(a.channel) != person_id(b.channel)) return person_id(a.channel) < person_id(b.channel);
        return a.channel < b.channel;
    case 5: {
        if (a.channel == b.channel) return false;
        // Two heads of personality 1 sort by text, then gel, then number; any other pair goes
        // straight to the number.
        if (person_id(a.channel) == 1 && person_id(b.channel) == 1) {
            const int t = std::strncmp(slot(a.channel).text, slot(b.channel).text, sizeof slot(a.channel).text);
            if (t != 0) return t < 0;
            if (slot(a.channel).gel != slot(b.channel).gel) return slot(a.channel).gel < slot(b.channel).gel;
        }
        return a.number < b.number;
    }
    case 7: {
        const bool ua = slot(a.channel).patch_flags & patch_no_output;
        const bool ub = slot(b.channel).patch_flags & patch_no_output;
        if (ua != ub) return ub;  // heads without DMX output go last
        return by_number_channel();
    }
    default:
        if (person_id(a.channel) != person_id(b.channel)) return person_id(a.channel) < person_id(b.channel);
        return a.number < b.number;
    }
}

// A null personality ends the loop before its first step and gives false. Attribute 0 does not
// count, so a head with nothing but attribute 0 gives false as well.
bool personality_has_attribute(const Personality* p) {
    for (uint32_t k = 0; p && k < p->channel_count; ++k)
        if (p->channels[k].attribute != 0) return true;
    return false;
}

bool personality_all_intensity(const Personality* p) { return p && p->channel_count > 0 && !personality_has_attribute(p); }

// Tally for one head number: how many head starts carry it, and the start channel of the last one
// walked that has an attribute other than 0. Channels count from 1, so owner 0 means no such head.
struct Census {
    uint32_t count;
    uint32_t owner;
};

// Links colour channels of heads without their own intensity to a one-number all-intensity head.
bool link_virtual_dimmers(const std::vector<Census>& census) {
    bool links = false;
    const uint32_t total = patch_channel_count();
    for (ChannelSlot* v = patched_head_list; v; v = v->next_patched) {
        if (!v->personality || v->head_offset != 0) continue;
        const Census& c = census[v->head_number];
        // A link needs exactly two heads on one number, one all intensity and one with other
        // attributes. With a dimmer at 1 and a colour head at 10 both numbered 5, count is 2,
        // owner is 10 and v is the head at 1.
        if (c.count != 2 || c.owner == 0 || !personality_all_intensity(v->personality)) continue;
        ChannelSlot& t = channel_slot_table[c.owner];
        const Personality* p = t.personality;
        const uint32_t n = p->channel_count;
        if (t.channel == v->channel) continue;
        uint32_t plain_intensity = 0;
        bool element_cyan = false;
        for (uint32_t k = 0; k < n && t.channel + k <= total; ++k) {
            const ChannelSlot& tk = slot(t.channel + k);
            if (!tk.personality || (tk.patch_flags & (patch_fine | patch_24bit))) continue;
            if (tk.attribute == 0) ++plain_intensity;
            if (tk.attribute == 16 && tk.element != 0) element_cyan = true;
        }
        // The head takes a virtual dimmer when it has no coarse channel for attribute 0 or no such
        // slot among its patched ones. A head with exactly one still takes it if its type
        // duplicates elements and has attribute 16 on an element other than 0.
        const bool takes = (p->coarse_channel_of[0] == no_channel_index && n > 0) || plain_intensity == 0 ||
                           (plain_intensity == 1 && (p->options & person_duplicate) && element_cyan);
        if (!takes) continue;
        const uint32_t vn = v->personality->channel_count;
        for (uint32_t k = 0; k < n && t.channel + k <= total; ++k) {
            ChannelSlot& tk = channel_slot_table[t.channel + k];
            if (tk.patch_flags & (patch_fine | patch_24bit)) continue;
            const uint32_t a = tk.attribute;
            // Attributes 16 to 18 are linked on each head that gets this far; 19, 27 and 60 need
            // the matching mix option of the personality.
            const bool colour = a == 16 || a == 17 || a == 18 || (a == 19 && (p->options & person_white_mix)) ||
                                (a == 27 && (p->options & person_amber_mix)) || (a == 60 && (p->options2 & person2_uv_mix));
            if (!colour) continue;
            uint32_t driver = 0;
            // A one-channel dimmer drives all the colour channels; a longer one drives those of
            // its own element. With three dimmer channels at 100 to 102 for elements 1 to 3, a
            // colour channel of element 3 gets driver 102. Without a matching element the driver
            // stays 0 and the channel is left unlinked.
            if (vn == 1 || v->element == tk.element) driver = v->channel;
            else
                for (uint32_t j = 1; j < vn && v->channel + j <= total; ++j)
                    if (slot(v->channel + j).element == tk.element) {
                        driver = v->channel + j;
                        break;
                    }
            if (!driver) continue;
            tk.vdim_link = driver;
            channel_slot_table[driver].selection_flags |= SEL_VDIM_ENTRY;
            links = true;
        }
        // Once the dimmer is linked, the shared number is intended, so the colour head loses its
        // duplicate mark. The dimmer keeps its own along with SEL_VDIM_ENTRY, and
        // rebuild_head_lookup_table then gives the number to the colour head.
        if (v->selection_flags & SEL_VDIM_ENTRY)
            for (uint32_t k = 0; k < n && t.channel + k <= total; ++k)
                channel_slot_table[t.channel + k].selection_flags &= ~SEL_DUPLICATE_NUMBER;
    }
    return links;
}

}  // namespace

// Goes up by one at the end of each completed rebuild, so a value kept from earlier shows whether
// the indexes have been rebuilt since.
uint32_t patch_index_generation = 0;

// Collects the head starts, sorts them, lays out their channels in that order, then derives
// duplicate marks and virtual dimmer links from the census. Returns 0 when there is no slot table.
// During a bulk operation the census part is skipped and head_number_index stays zeroed, so the
// operation must clear patch_batch_active and rebuild once more at its end, as patch_heads does.
int rebuild_patch_indexes() {
    if (!channel_slot_table) return 0;
    const uint32_t total = patch_channel_count();
    std::memset(head_number_index, 0, sizeof(uint32_t) * (max_head_number + 1));

    // One walk of the list collects the heads and, unless a bulk operation runs, the number census
    // and the old virtual-dimmer links: the slots are the bulk of the memory the rebuild touches.
    const bool census_wanted = !patch_batch_active;
    // Both vectors are static to reuse their storage from one rebuild to the next, so this
    // function must not run twice at the same time.
    static std::vector<Census> census(max_head_number + 1);
    if (census_wanted) std::fill(census.begin(), census.end(), Census{0, 0});
    static std::vector<HeadPair> pairs;
    pairs.clear();
    bool links_existed = false;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!s->personality) continue;
        if (census_wanted) {
            if (s->head_offset == 0 && s->head_number > max_head_number) set_head_number(s->channel, max_head_number, true);
            // The census has max_head_number + 1 entries, so a larger number would index past its
            // end. This also catches slots that are not a head start, which the line before leaves
            // alone.
            if (s->head_number > max_head_number) s->head_number = max_head_number;
            // Written only when they change: the rebuild's time is the slots' memory traffic.
            if (s->vdim_link || s->previous_vdim_link) {
                // The old link is kept before it is cleared, because the comparison after
                // relinking decides whether anything has to be posted.
                s->previous_vdim_link = s->vdim_link;
                if (s->vdim_link) links_existed = true;
                s->vdim_link = 0;
            }
        }
        // From here on each head counts once, through its first slot; the other slots needed just
        // the clamping and link reset above.
        if (s->head_offset != 0) continue;
        pairs.push_back({s->channel, s->head_number});
        if (census_wanted) {
            Census& c = census[s->head_number];
            ++c.count;
            if (personality_has_attribute(s->personality)) c.owner = s->channel;
        }
    }
    patched_head_count = static_cast<uint32_t>(pairs.size());

    const uint16_t mode = patch_sort_mode;
    std::sort(pairs.begin(), pairs.end(), [mode](const HeadPair& a, const HeadPair& b) { return pair_less(mode, a, b); });

    std::memset(universe_in_use, 0, sizeof universe_in_use);
    uint32_t heads = 0, channels = 0;
    for (const HeadPair& hp : pairs) {
        head_start_order[heads++] = hp.channel;
        const ChannelSlot& h = slot(hp.channel);
        // Channels count from 1, hence the subtraction: channel 512 falls in entry 0 and channel
        // 513 in entry 1.
        if (!(h.patch_flags & patch_no_output)) universe_in_use[(hp.channel - 1) / 512] = 1;
        const uint32_t n = h.personality->channel_count;
        for (uint32_t j = 0; j < n && hp.channel + j <= total; ++j) {
            ChannelSlot& c = channel_slot_table[hp.channel + j];
            // The second test caps the list at the number of patch channels, whatever lengths the
            // heads claim.
            if (!c.personality || channels >= total) continue;
            patched_channel_order[channels] = hp.channel + j;
            if (c.order_position != channels) c.order_position = channels;
            ++channels;
        }
    }
    patched_channel_count = channels;

    if (census_wanted) {
        bool duplicates = false;
        for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
            if (!s->personality) continue;
            const bool shared = census[s->head_number].count > 1;
            // Both marks are dropped and the duplicate mark is set afresh. SEL_VDIM_ENTRY comes
            // back in link_virtual_dimmers, which therefore has to run after this loop.
            const uint32_t flags = (s->selection_flags & ~(SEL_DUPLICATE_NUMBER | SEL_VDIM_ENTRY)) | (shared ? SEL_DUPLICATE_NUMBER : 0);
            if (flags != s->selection_flags) s->selection_flags = flags;
            // A shared number keeps entry 0 in head_number_index, since it does not name a single
            // head.
            if (shared) duplicates = true;
            else head_number_index[s->head_number] = s->channel;
        }
        // A link needs two heads on one number, so without duplicates the search is skipped.
        const bool links_now = duplicates && link_virtual_dimmers(census);
        // Earlier links count too: when the last one has just gone, nothing is linked now, but the
        // change must still be noticed.
        if (links_existed || links_now) {
            bool differ = false;
            for (ChannelSlot* s = patched_head_list; s && !differ; s = s->next_patched)
                differ = s->vdim_link != s->previous_vdim_link;
            if (differ) {
                // Reached when at least one link differs from before. The master intensity marks
                // depend on vdim_link, so they are renewed after the linking.
                engine_post_channel_pairs(0);
                mark_all_master_intensities();
            }
            recount_all_groups_vdim_entries();
        }
    }

    // These calls come after the sort and the census because the channel order reads
    // patched_channel_order, and the lookup table reads head_start_order and the duplicate and
    // virtual dimmer marks.
    rebuild_channel_order(true);
    rebuild_head_lookup_table();
    link_media_server_heads();
    find_lamp_control_head();
    rebuild_osc_heads();
    rebuild_midi_out_heads();
    for (uint32_t f = 0; f < 8; ++f) configure_fader(f);
    ++patch_index_generation;
    return 1;
}

// With a selection, the selected channels come first in selection order and the rest follow in
// patch order: patched 1, 2, 3, 4 with 3 and 1 selected gives 3, 1, 2, 4. Without a selection the
// patch order is copied if copy is set; otherwise the list stays as it is.
void rebuild_channel_order(bool copy) {
    if (!channel_order_list) return;
    if (selected_head_list.first) {
        uint32_t n = 0;
        const uint32_t total = patch_channel_count();
        for (ChannelSlot* s = selected_head_list.first; s && n < total; s = s->next_selected) channel_order_list[n++] = s->channel;
        for (uint32_t i = 0; i < patched_channel_count && n < total; ++i)
            if (!(slot(patched_channel_order[i]).selection_flags & SEL_SELECTED)) channel_order_list[n++] = patched_channel_order[i];
        // A different total means the selection and the patch do not match, for instance when a
        // selected slot is not in the patched order. The plain patch order then replaces the mixed
        // list.
        if (n != patched_channel_count)
            std::memcpy(channel_order_list, patched_channel_order, sizeof(uint32_t) * patched_channel_count);
    } else if (copy) {
        std::memcpy(channel_order_list, patched_channel_order, sizeof(uint32_t) * patched_channel_count);
    }
    channel_order_changed = true;
}

int rebuild_head_lookup_table() {
    std::memset(head_lookup_table, 0, sizeof head_lookup_table);
    // Head starts in the order of patched_channel_order, which lists the heads in this order.
    for (uint32_t i = 0; i < patched_head_count; ++i) {
        const ChannelSlot& s = slot(head_start_order[i]);
        if (s.head_offset != 0 || s.head_number >= head_lookup_size) continue;
        // Among heads sharing a number, the first in head order that is not a virtual dimmer wins.
        // If heads at 20 and 40 share number 7 in that order, entry 7 holds 20.
        if (s.selection_flags & SEL_DUPLICATE_NUMBER) {
            if (head_lookup_table[s.head_number] == 0 && !(s.selection_flags & SEL_VDIM_ENTRY))
                head_lookup_table[s.head_number] = s.channel;
        } else {
            head_lookup_table[s.head_number] = s.channel;
        }
    }
    return 1;
}

// Sets the first-part and main-part marks again from the options of each personality and the
// position of its parts, and fills in other_part where it is empty.
void restore_multipart_marks() {
    const uint32_t total = patch_channel_count();
    uint32_t last_cleared = 0;
    for (ChannelSlot* h = patched_head_list; h; h = h->next_patched) {
        // Each copy of a repeating head is a head start of its own. Without the last_cleared test,
        // the walk would take the second copy for a new first one and mark it again.
        if (!h->personality || h->head_offset != 0 || h->channel <= last_cleared) continue;
        Personality* p = h->personality;
        const uint32_t a = p->channel_count;
        const uint32_t start = h->channel;
        if (p->options & (person_elements_before | person_elements_after)) {
            for (uint32_t k = 0; k < a && start + k <= total; ++k) {
                channel_slot_table[start + k].patch_flags |= patch_main_part;
                if (p->options & person_elements_after) channel_slot_table[start + k].patch_flags |= patch_first_part;
            }
            // The elements follow the main part directly, so the slot after its last channel shows
            // the element type.
            if ((p->options & person_elements_after) && !p->other_part && start + a <= total)
                p->other_part = channel_slot_table[start + a].personality;
            if (p->options & person_elements_before) {
                const uint32_t per = personality_channels_per_element(p);
                const uint32_t c = p->element_count * per;
                // The elements lie in front of the main part: a main part at 101 with 4 elements
                // of 3 channels has its first element at 101 - 12 = 89. The test keeps the
                // unsigned subtraction from wrapping and the result at 1 or above.
                if (c < start) {
                    const uint32_t s = start - c;
                    const ChannelSlot& ss = slot(s);
                    if (ss.personality && ss.head_offset == 0 && (ss.patch_flags & patch_multipart) &&
                        !(s + a <= total && (slot(s + a).patch_flags & patch_first_part))) {
                        for (uint32_t k = 0; k < per && s + k <= total; ++k) channel_slot_table[s + k].patch_flags |= patch_first_part;
                        if (!p->other_part) p->other_part = ss.personality;
                    }
                }
            }
        } else if (p->options & person_repeat) {
            for (uint32_t k = 0; k < a && start + k <= total; ++k)
                channel_slot_table[start + k].patch_flags |= patch_first_part | patch_main_part;
            // The first copy keeps the marks and the others lose them: from start 1 with 3
            // channels and 4 elements, end is 13 and slots 4 to 12 are cleared.
            const uint32_t end = start + a * p->element_count;
            for (uint32_t c = start + a; c < end && c <= total; ++c) {
                ChannelSlot& cs = channel_slot_table[c];
                if (!cs.personality) continue;
                cs.patch_flags &= ~(patch_first_part | patch_main_part);
                last_cleared = c;
            }
        }
    }
}

// Accepts any channel of the head, as head_offset leads back to its start. Returns 1 when the type
// duplicates elements and has a channel of attribute 0 on element 0, even if the mark ends up
// cleared, so the result does not tell whether the mark is set.
int mark_master_intensity(uint32_t ch) {
    ChannelSlot* h = slot_of(ch);
    if (!h || !h->personality) return 0;
    const Personality* p = h->personality;
    if (!p->channels || p->channel_count == 0 || !(p->options & person_duplicate)) return 0;
    const uint32_t start = ch - h->head_offset;
    const uint32_t total = patch_channel_count();
    bool per_element = false, driven = false;
    uint32_t master = 0;
    for (uint32_t k = 0; k < p->channel_count && start + k <= total; ++k) {
        ChannelSlot& s = channel_slot_table[start + k];
        // Cleared on each slot before the decision, so a mark from an earlier state of the links
        // does not survive.
        s.patch_flags &= ~patch_master_intensity;
        const PersonalityChannel& pc = p->channels[k];
        if (pc.type & (channel_fine | channel_24bit_high)) continue;
        if (pc.attribute == 0 && pc.element == 1 && !(pc.type & channel_not_selectable)) per_element = true;
        if (pc.attribute == 0 && pc.element == 0) master = start + k;
        if (pc.attribute == 16 && s.vdim_link) driven = true;
    }
    if (!master) return 0;
    // The channel counts as master when the head also has a selectable intensity on element 1, or
    // when a virtual dimmer drives one of its attribute 16 channels.
    if (per_element || driven) channel_slot_table[master].patch_flags |= patch_master_intensity;
    return 1;
}

void mark_all_master_intensities() {
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->personality && s->head_offset == 0 && mark_master_intensity(s->channel) == 1)
            engine::engine_post_channel_range(s->channel, s->personality->channel_count);
}
