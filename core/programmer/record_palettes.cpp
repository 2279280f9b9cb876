/*
 * Records the programmer into palettes and carries palette values on to other heads and into cues.
 * A record picks the channels by attribute mask and by recordable(), builds a new palette beside
 * the old one, swaps it into the slot, and then refreshes the attribute mask, announces the change
 * and updates references, in that order. The spread copies values between heads of one
 * personality. The cue functions follow each entry's reference back to the palette for its level.
 * Slots, scratch indexes and the programmer's references are shared state, so pointers to a
 * palette hold good just until its slot is replaced.
 */
#include "core/programmer/record_palettes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <tuple>
#include <vector>

#include "core/input/base_task.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/programmer/auto_palettes.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/palettes.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "core/show/cue_table.h"
#include "core/show/head_moves.h"
#include "core/show/attribute_ranges.h"
#include "core/show/channel_slots.h"
#include "core/heads/gel_table.h"

PaletteOptions palette_options;
// Emptied by a remove that succeeds; a refused record leaves the previous text standing.
char palette_record_message[64];

namespace {

// Indexed by palette type less one: type 3 with number 1 gives "COL 1".
const char* const default_name_formats[] = {"INT %i", "POS %i", "COL %i", "BEAM %i"};

// Accepts null, so the result of slot_of can be passed straight in.
bool patched(const ChannelSlot* s) { return s && s->personality; }
bool selected(const ChannelSlot& s) { return (s.selection_flags & SEL_SELECTED) != 0; }

// With record_channel_option above 1 the selection alone decides, even for channels not in the
// programmer. Otherwise a channel must be in the programmer, and also selected unless the console
// option or the caller asks for all heads.
bool recordable(const ChannelSlot& s, bool all_heads) {
    if (record_channel_option > 1) return selected(s);
    if (!(s.selection_flags & prog_in_programmer)) return false;
    return palette_options.recording_to_palettes == 1 || all_heads || selected(s);
}

// The head's coarse and fine pan and tilt channels (0 when absent).
struct PanTilt {
    uint32_t pan = 0, tilt = 0, fine_pan = 0, fine_tilt = 0;
};
PanTilt pan_tilt_of(uint32_t start) {
    PanTilt pt;
    const uint32_t count = head_channel_count(start);
    for (uint32_t k = 0; k < count; ++k) {
        const ChannelSlot* c = slot_of(start + k);
        if (!patched(c)) continue;
        // The low six bits name the attribute and 64 or more marks its fine half: 68 is the fine
        // channel of attribute 4. The patch flag can mark a fine channel too, so both are tested.
        const uint32_t a = c->attribute & 63;
        const bool fine = (c->patch_flags & patch_fine) || c->attribute >= 64;
        if (a == 4) (fine ? pt.fine_pan : pt.pan) = c->channel;
        if (a == 5) (fine ? pt.fine_tilt : pt.tilt) = c->channel;
    }
    return pt;
}

// A position is never recorded half as a reference and half as a hard value.
void settle_pan_tilt_references(const std::vector<ChannelSlot*>& channels) {
    // Heads with just one of pan and tilt are left alone. When both coarse channels hold a
    // reference nothing changes; when either lacks one, the references of up to four channels are
    // cleared, so pan by reference with tilt at 0 records as two plain values.
    for (ChannelSlot* s : channels) {
        const uint32_t a = s->attribute & 63;
        if (a != 4 && a != 5) continue;
        const PanTilt pt = pan_tilt_of(s->head_start);
        if (!pt.pan || !pt.tilt) continue;
        if (slot_of(pt.pan)->programmer_half && slot_of(pt.tilt)->programmer_half) continue;
        for (uint32_t ch : {pt.pan, pt.tilt, pt.fine_pan, pt.fine_tilt})
            if (ch) slot_of(ch)->programmer_half = 0;
    }
}

void store_message(const char* text) { std::snprintf(palette_record_message, sizeof palette_record_message, "%s", text); }

// Setting 1 spreads colour and beam, types 3 and 4; position needs setting 2.
bool expands(int type) {
    return palette_options.expand_to_same_type == 2 ||
           (palette_options.expand_to_same_type == 1 && (type == 3 || type == 4));
}

}  // namespace

namespace {

constexpr uint32_t attr_cyan = 16, attr_magenta = 17, attr_yellow = 18;

// A channel of the head that palette recording would take for an attribute in mask.
bool head_records(uint32_t start, uint64_t mask) {
    const uint32_t count = head_channel_count(start);
    for (uint32_t k = 0; k < count; ++k)
        if (const ChannelSlot* s = slot_of(start + k); patched(s) && attribute_in(mask, s->attribute) && recordable(*s, false))
            return true;
    return false;
}

// The personality's table holds offsets from the head's first channel, so head must be that first
// slot: a head at 101 with offset 3 gives channel 104. Null means the head has no such attribute.
const ChannelSlot* attribute_slot(const ChannelSlot& head, uint32_t attribute) {
    const Personality* p = head.personality;
    if (!p || attribute >= 64 || p->coarse_channel_of[attribute] == no_channel_index) return nullptr;
    return slot_of(head.channel + p->coarse_channel_of[attribute]);
}

}  // namespace

uint32_t mixed_colour_icon_of_selection(uint64_t mask) {
    std::vector<uint32_t> colours;   // 0xRRGGBB
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        // Each head is judged once, at its first channel, and must have cyan as well as something
        // the record would take.
        if (!patched(s) || s->head_offset != 0 || !attribute_slot(*s, attr_cyan) || !head_records(s->channel, mask)) continue;
        const bool rgb = (s->personality->options & person_rgb_mixing) != 0;
        // Subtractive heads are turned round to red, green and blue: cyan 255 with magenta and
        // yellow 0 gives 0x00FFFF. Heads that mix in RGB use their values as they are. A missing
        // attribute counts as value 0 before the turn.
        auto component = [&](uint32_t attribute) -> uint32_t {
            const ChannelSlot* c = attribute_slot(*s, attribute);
            const uint32_t v = c ? c->value : 0;
            return rgb ? v : 255 - v;
        };
        const uint32_t colour = component(attr_cyan) << 16 | component(attr_magenta) << 8 | component(attr_yellow);
        if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
        // A third different colour rules out both a single and a split icon, so the search can
        // stop.
        if (colours.size() > 2) return 0;
    }
    if (colours.size() == 1) return nearest_colour_code(colours[0]);
    if (colours.size() == 2) return nearest_split_colour_code(colours[0], colours[1]);
    return 0;
}

uint32_t gobo_range_icon_of_selection(uint64_t mask) {
    const ChannelSlot* first = nullptr;
    // The first recordable channel in patch order decides which head is looked at; later heads
    // have no say.
    for (ChannelSlot* s = patched_head_list; s && !first; s = s->next_patched)
        if (patched(s) && attribute_in(mask, s->attribute) && recordable(*s, false)) first = s;
    const ChannelSlot* head = first ? slot_of(first->head_start) : nullptr;
    if (!patched(head)) return 0;
    // The wheels are tried in this order and the first one with a usable range wins. A wheel that
    // is not in the programmer is passed over, even when its value stands in a gobo range.
    for (const uint32_t attribute : {8u, 9u, 28u}) {
        const ChannelSlot* c = attribute_slot(*head, attribute);
        if (!c || !(c->selection_flags & prog_in_programmer)) continue;
        const AttributeRange* r = find_attribute_range(head->personality, c->head_offset, c->value);
        if (!r || r->value == 0) continue;
        // Compared as a signed word, the first test below accepts 0x8000 to 0x8fff; the second
        // accepts 0x2000 to 0x3fff.
        const uint16_t kind = range_type_word(*r);
        // Gobo ranges, and the rotating and shaking gobo kinds.
        if (int16_t(kind) < -0x7000 || (kind & 0xe000) == 0x2000) return uint32_t(r->value);
    }
    return 0;
}

// Remove mode rebuilds the palette from the entries that stay. The other modes merge: old entries
// are copied, recorded channels overwrite theirs or are appended, and the result is sorted by
// channel.
int record_palette_entry(uint16_t id, uint64_t mask, bool all_heads) {
    const int type = palette_type_of(id);
    Palette** slot = palette_slot(id);
    if (!palette_type_valid(type) || !slot) return 0;
    // The reference bit is dropped here, so a caller may pass an id with or without it; own is the
    // form that programmer channels and entries store.
    id &= 0x7fff;
    const uint16_t own = palette_reference(id);
    char default_name[16];
    std::snprintf(default_name, sizeof default_name, default_name_formats[type - 1], int(id & 0xfff));
    if (record_mode == 2 && !*slot) return 0;
    // The programmer filter replaces the caller's mask altogether, while the held attribute keys
    // further down can just narrow whichever mask is in force.
    if (programmer_filter_on) mask = uint64_t(programmer_attribute_filter.filter.words[1]) << 32 |
                                     programmer_attribute_filter.filter.words[0];
    // Attribute keys held at the command limit a palette as they limit a cue.
    if (command_state.record_attribute_restricted) mask &= command_state.record_attribute_mask;
    Palette* old = *slot;
    // A channel still at no_palette_entry counts as new when the palette is sized below, so old
    // marks must go before this palette's channels are indexed.
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) s->scratch_index = no_palette_entry;
    index_palette_channels(own);

    if (record_mode == 2) {
        // An entry stays when its channel is no longer patched, is not recordable or has an
        // attribute outside the mask. all_heads plays no part in a remove.
        auto keep = [&](const PaletteEntry& e) {
            const ChannelSlot* s = slot_of(e.channel);
            return !patched(s) || !recordable(*s, false) || !attribute_in(mask, s->attribute);
        };
        const uint32_t kept = uint32_t(std::count_if(old->entries, old->entries + old->entry_count, keep));
        // Allocated before the old palette is freed, so a failure leaves the slot as it was.
        Palette* p = new_palette(kept);
        if (!p) return 0;
        p->id = own;
        std::memcpy(p->name, old->name, sizeof p->name);
        p->icon_id = old->icon_id;
        p->change_count = old->change_count;
        std::copy_if(old->entries, old->entries + old->entry_count, p->entries, keep);
        free_palette(old);
        *slot = p;
        palette_record_message[0] = 0;
        update_palette_attribute_mask(p);
        palette_changed(id);
        update_palette_references(p, own);
        return 1;
    }

    // One list serves both the sizing and the storing; choosing the channels twice could make the
    // two disagree.
    std::vector<ChannelSlot*> channels;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (patched(s) && attribute_in(mask, s->attribute) && recordable(*s, all_heads)) channels.push_back(s);
    const uint32_t old_count = old ? old->entry_count : 0;
    uint32_t added = 0;
    for (ChannelSlot* s : channels)
        if (s->scratch_index == no_palette_entry) ++added;
    // Room for the old entries and the channels not yet held: 10 entries and 4 recorded channels,
    // one of them held already, make 13.
    Palette* p = new_palette(old_count + added);
    if (!p) return 0;
    char message[64];
    // A merge keeps the name, icon and flags. A new palette takes its name from the command line,
    // cut to 15 characters, and gets a suggested icon if it is colour or beam.
    if (old) {
        std::copy(old->entries, old->entries + old_count, p->entries);
        std::memcpy(p->name, old->name, sizeof p->name);
        p->icon_id = old->icon_id;
        p->change_count = old->change_count;
        p->flags = old->flags;
        free_palette(old);
        std::snprintf(message, sizeof message, "Updated Palette entry %s", default_name);
    } else {
        std::snprintf(p->name, sizeof p->name, "%.15s", command_line_text);
        if (type == 3) p->icon_id = mixed_colour_icon_of_selection(mask);
        else if (type == 4) p->icon_id = gobo_range_icon_of_selection(mask);
        std::snprintf(message, sizeof message, "Recorded Palette entry %s", default_name);
    }
    p->id = own;
    *slot = p;
    // Must run before the loop reads programmer_half, or a half-referenced position would go into
    // the entries.
    settle_pan_tilt_references(channels);
    uint32_t count = old_count;
    for (ChannelSlot* s : channels) {
        // A palette must not refer to itself, so a channel that already points here is stored as a
        // plain value.
        const uint16_t ref = s->programmer_half == own ? 0 : s->programmer_half;
        // The search covers just the old entries, which are in channel order. Appended ones lie
        // past end, unsorted until the sort below, and each recorded channel comes up once in the
        // list.
        PaletteEntry* end = p->entries + old_count;
        PaletteEntry* e = std::lower_bound(p->entries, end, s->channel,
                                           [](const PaletteEntry& a, uint32_t ch) { return a.channel < ch; });
        if (e != end && e->channel == s->channel) *e = {s->channel, s->value, 0, ref};
        else p->entries[count++] = {s->channel, s->value, 0, ref};
        s->programmer_half = own;
    }
    p->entry_count = count;
    sort_palette_entries(p);
    // The spread needs the final count and the sorted entries, as it looks channels up in the
    // palette.
    if (expands(type)) expand_palette_to_same_head_type(id, mask);
    // The spread adds entries through slot and may leave another palette there, so p is read
    // again.
    p = *slot;
    update_palette_attribute_mask(p);
    palette_changed(id);
    update_palette_references(p, own);
    store_message(message);
    return 1;
}

// Two heads share values when personality, attribute and fine flag agree. If the palette holds
// channel 3 at 200 and channel 23 is the same channel of another such head, 23 is added at 200
// with the same reference.
int expand_palette_to_same_head_type(uint16_t id, uint64_t mask) {
    Palette** slot = palette_slot(id);
    if (!slot || !*slot) return 0;
    // The first channel of each (head type, attribute, fine) the palette holds gives the value.
    using Key = std::tuple<const Personality*, uint32_t, bool>;
    std::map<Key, PaletteEntry> first;
    for (uint32_t i = 0; i < (*slot)->entry_count; ++i) {
        const PaletteEntry& e = (*slot)->entries[i];
        const ChannelSlot* s = slot_of(e.channel);
        // emplace keeps the first entry of each key, so with entries in channel order the lowest
        // channel is the source.
        if (patched(s)) first.emplace(Key{s->personality, s->attribute, (s->patch_flags & patch_fine) != 0}, e);
    }
    std::vector<PaletteEntry> extra;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!patched(s) || !attribute_in(mask, s->attribute)) continue;
        auto it = first.find(Key{s->personality, s->attribute, (s->patch_flags & patch_fine) != 0});
        if (it == first.end() || it->second.channel == s->channel) continue;
        // A channel the palette holds already keeps its own value.
        const Palette* p = *slot;
        const uint32_t i = palette_entry_index_for_channel(s->channel, p);
        if (i < p->entry_count && p->entries[i].channel == s->channel) continue;
        extra.push_back({s->channel, it->second.level, 0, it->second.reference});
    }
    // Added after the walk, so the palette being searched does not change under it.
    for (const PaletteEntry& e : extra) set_palette_entry(e.channel, e.level, e.reference, slot);
    return 1;
}

void expand_all_palettes_to_same_head_type(uint64_t mask) {
    for (int type = 2; type <= palette_type_count; ++type) {
        // Intensity is left out by starting at type 2, and position spreads just at setting 2.
        if (type == 2 && palette_options.expand_to_same_type != 2) continue;
        for (uint16_t n = 1; n <= palette_last_number; ++n)
            if (palette_tables[type - 1][n - 1]) expand_palette_to_same_head_type(palette_id(type, n), mask);
    }
}

void expand_palettes_after_patch() {
    if (palette_options.expand_to_same_type) expand_all_palettes_to_same_head_type(~uint64_t(0));
}

int create_auto_palettes_for_head(uint32_t channel, uint32_t flags) {
    if (!flags) return 0;
    const ChannelSlot* s = slot_of(channel);
    if (!patched(s)) return 1;
    if (!(s->patch_flags & patch_multipart)) {
        create_auto_palettes(channel, flags);
        return 1;
    }
    const uint32_t start = head_base_channel(channel);
    const uint32_t count = head_channel_count(start);
    // Each channel with offset 0 begins a part, and each part gets its own automatic palettes.
    for (uint32_t k = 0; k < count; ++k)
        if (const ChannelSlot* c = slot_of(start + k); patched(c) && c->head_offset == 0) create_auto_palettes(c->channel, flags);
    return 1;
}

namespace {

// The cue's entries that refer to a palette take its values; false at a reference to an empty
// slot (the entries from there on are left as they were).
bool take_palette_values(Cue* cue) {
    for (uint32_t i = 0; i < cue->entry_count; ++i) {
        CueEntry& e = cue->entries[i];
        if (!e.reference) continue;
        Palette** slot = palette_slot(e.reference);
        if (!slot || !*slot) return false;
        const Palette* p = *slot;
        // A channel the palette holds takes its level and stays linked. One it does not hold loses
        // the reference and keeps the level it had as a plain value.
        const uint32_t at = palette_entry_index_for_channel(e.channel, p);
        if (at < p->entry_count) e.level = p->entries[at].level;
        else e.reference = 0;
    }
    return true;
}

}  // namespace

int refresh_cue_palette_values(uint16_t n) {
    Cue* cue = n >= 1 && n <= max_cue_number ? cue_table[n] : nullptr;
    if (!cue) return 0;
    if (!take_palette_values(cue)) return 0;
    cue->flags |= cue_flag_changed;
    // The playbacks are refreshed before the hook announces the cue.
    refresh_playback_stacks();
    playback_hooks().cue_changed(n);
    return 0;
}

int refresh_all_cue_palette_values() {
    // A show just loaded is not edited: the cues are not announced as changed.
    bool any = false;
    for (uint32_t n = 1; n <= max_cue_number; ++n) {
        Cue* cue = cue_table[n];
        if (!cue) continue;
        take_palette_values(cue);
        cue->flags |= cue_flag_changed;
        any = true;
    }
    // One refresh after the loop serves all the changed cues.
    if (any) refresh_playback_stacks();
    return 1;
}

namespace {
// A channel without a slot or head start counts as a head of its own, so it can still match
// itself.
uint32_t head_of(uint32_t channel) {
    const ChannelSlot* s = slot_of(channel);
    return s && s->head_start ? s->head_start : channel;
}
}  // namespace

int expand_palette_into_cue(uint16_t n, uint16_t reference) {
    Cue* cue = n >= 1 && n <= max_cue_number ? cue_table[n] : nullptr;
    Palette** slot = palette_slot(reference);
    if (!cue || !slot || !*slot) return 0;
    const Palette* palette = *slot;
    std::map<uint32_t, uint32_t> in_cue;       // channel -> entry index
    std::map<uint32_t, uint32_t> head_marks;   // head -> its channel that refers to the palette
    for (uint32_t i = 0; i < cue->entry_count; ++i) {
        const CueEntry& e = cue->entries[i];
        in_cue[e.channel] = i;
        // The first channel of a head that refers to the palette stands for the head; later ones
        // do not replace it.
        if (e.reference == reference) head_marks.emplace(head_of(e.channel), e.channel);
    }
    std::vector<std::pair<uint32_t, uint32_t>> missing;   // (referring channel, channel to add)
    for (uint32_t i = 0; i < palette->entry_count; ++i) {
        const uint32_t ch = palette->entries[i].channel;
        const auto mark = head_marks.find(head_of(ch));
        // Heads that do not refer to this palette in the cue are left alone, even if the palette
        // holds them.
        if (mark == head_marks.end()) continue;
        const auto at = in_cue.find(ch);
        // A channel with a reference to another palette keeps it; just plain values are taken
        // over.
        if (at == in_cue.end()) missing.emplace_back(mark->second, ch);
        else if (cue->entries[at->second].reference == 0) cue->entries[at->second].reference = reference;
    }
    // Adding a channel may reallocate the cue; the marks are channel numbers and stay right.
    for (const auto& [from, to] : missing) copy_channel_in_cue(from, to, n);
    // Added channels come from the referring one, so they need this to get their own values: with
    // pan referring and tilt missing, tilt is added from pan and then takes the palette's tilt
    // level.
    refresh_cue_palette_values(n);
    return 0;
}

int expand_palette_into_all_cues(uint16_t reference) {
    // Stays in force during the walk and goes back to 0 after it; a return in between would leave
    // it set.
    set_activity_holdoff(300);
    for (uint32_t n = 1; n <= max_cue_number; ++n)
        if (cue_table[n]) expand_palette_into_cue(uint16_t(n), reference);
    set_activity_holdoff(0);
    return 1;
}

int expand_all_palettes() {
    show_message("Expanding palettes.  May take some time", false);
    static const char* const progress[palette_type_count] = {"Expand Intensity palette %i...", "Expand Pos palettes %i...",
                                                             "Expand Col palette %i...", "Expand Beam palette %i..."};
    for (int type = 1; type <= palette_type_count; ++type)
        for (int index = 0; index < palette_slots; ++index) {
            if (!palette_tables[type - 1][index]) continue;
            // Table index 0 is palette number 1, hence the added one here and in the message.
            expand_palette_into_all_cues(palette_reference(palette_id(type, uint16_t(index + 1))));
            char text[48];
            std::snprintf(text, sizeof text, progress[type - 1], index + 1);
            post_command_line_message(text, false);
        }
    return 1;
}
