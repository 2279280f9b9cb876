/*
 * Looks up, edits and applies palettes, and keeps cues, cue stacks and other palettes in step with
 * them. Entries stay sorted by channel; a lookup bisects them and then tries another element of
 * the same head. When an existing level changes, update_palette_references rewrites the dependent
 * copies and palette_changed tells the playback side. Applying writes levels and palette links
 * into the programmer. Edits can replace or free a palette's block, so functions take the table
 * slot, and pointers to entries must not be kept across an edit.
 */
#include "core/programmer/palettes.h"
#include "core/programmer/channel_times.h"
#include "core/programmer/undo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/programmer/level_fan.h"

#include "core/heads/attributes.h"
#include "core/engine/engine_builders.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/patch_handover.h"
#include "core/show/engine_post_seam.h"
#include "core/engine/fx_layout.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/programmer_services.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/selection_order.h"
#include "core/show/show_link_seam.h"
#include "core/show/subselection.h"

namespace {

// words[1] is the upper half, so attribute 32, its lowest bit, becomes bit 32.
uint64_t to_bits(const AttributeMask& m) { return uint64_t(m.words[1]) << 32 | m.words[0]; }

bool patched(const ChannelSlot* s) { return s && s->personality; }

}  // namespace

const PaletteEntry* find_palette_entry(const Palette* p, uint32_t channel) {
    // p must not be null, and its entries must be in channel order, or the bisection can miss an
    // entry that is there.
    const PaletteEntry* end = p->entries + p->entry_count;
    const PaletteEntry* e = std::lower_bound(static_cast<const PaletteEntry*>(p->entries), end, channel,
                                             [](const PaletteEntry& a, uint32_t ch) { return a.channel < ch; });
    return (e != end && e->channel == channel) ? e : nullptr;
}

namespace {

// The palette's entry for a channel (its own or its element twin's); null when none.
const PaletteEntry* entry_for_channel(const Palette* p, uint32_t channel) {
    // An index equal to the entry count means none was found, so it is tested before use.
    const uint32_t i = palette_entry_index_for_channel(channel, p);
    return i < p->entry_count ? &p->entries[i] : nullptr;
}

// Rewrites the entries that refer to ref from the palette (hard values when it is gone); whether
// any changed.
bool refresh_entries(CueEntry* entries, uint32_t count, const Palette* palette, uint16_t ref) {
    bool changed = false;
    // A matching reference has three outcomes. A found entry copies its level; a palette without
    // the channel leaves level and link as they are; a null palette cuts the link and keeps the
    // last level as a hard value. All three count as changed.
    for (uint32_t i = 0; i < count; ++i) {
        CueEntry& e = entries[i];
        if (e.reference != ref) continue;
        changed = true;
        const PaletteEntry* pe = palette ? entry_for_channel(palette, e.channel) : nullptr;
        if (pe) e.level = pe->level;
        else if (!palette) e.reference = 0;
    }
    return changed;
}

// An FX whose steps take their values from the palette: its wave works on the palette's type and
// a step names the palette, itself or through one of the instance's ten palette slots.
bool fx_steps_name_palette(const FxInstance& fx, uint16_t ref) {
    const FxWave* w = fx.wave;
    // Indexed by palette type. Type 1 has no wave class, so the test below returns false for it.
    static constexpr uint16_t class_of_type[] = {0, 0, 0x10, 0x20, 0x30};
    const int type = palette_type_of(ref);
    if (!w || !w->samples || !palette_type_valid(type) || (w->flags & wave_palette_class) != class_of_type[type] ||
        class_of_type[type] == 0)
        return false;
    const uint32_t number = ref & 0xfff;
    const size_t samples = size_t(w->heads) * w->attribs * w->steps;
    for (size_t i = 0; i < samples; ++i) {
        uint32_t v = w->samples[i] & 0xff;
        if (w->flags & wave_palette) {
            // With wave_palette set, the sample is an index into the ten fx_palettes slots, and a
            // value above 9 would read past them: sample 2 with fx_palettes[2] = 17 names palette
            // 17. Without the flag the sample is the number itself.
            if (v > 9) continue;
            v = fx.fx_palettes[v] & 0xfff;
        }
        if (v == number) return true;
    }
    return false;
}

bool cue_fx_name_palette(const Cue& cue, uint16_t ref) {
    const FxInstance* fx = cue.fx_list;
    // The walk ends at the end of the list or at fx_count, whichever comes first.
    for (uint32_t n = 0; fx && n < cue.fx_count; ++n, fx = fx->next)
        if (fx_steps_name_palette(*fx, ref)) return true;
    return false;
}

void refresh_cues_and_stacks(const Palette* palette, uint16_t ref) {
    bool special_changed = false;
    for (uint16_t n = 1; n <= max_cue_number; ++n) {
        Cue* cue = cue_table[n];
        if (!cue) continue;
        // Evaluated both ways: the entries are refreshed even when an FX already marks the cue.
        const bool entries = refresh_entries(cue->entries, cue->entry_count, palette, ref);
        // A cue whose entries do not refer to the palette still goes on when one of its FX does:
        // it is marked and announced although its entries stay as they were.
        if (!entries && !cue_fx_name_palette(*cue, ref)) continue;
        cue->flags |= cue_flag_changed | cue_flag_sync_pending;
        playback_hooks().cue_changed(n);
        // Only noted here, so that the refresh of the head information runs once after the loop
        // and sees all cues up to date.
        if (entries && (n == show_settings.default_cue || n == show_settings.locate_cue)) special_changed = true;
    }
    // The heads' default and locate values come from those cues.
    if (special_changed) {
        refresh_head_attribute_info(0);
        if (show_settings.default_cue) send_patch_to_engine();
    }
    for (uint16_t n = 1; n <= max_cue_stack_number; ++n) {
        CueStack* stack = cue_stack_table[n];
        OverrideList* l = stack ? stack->override_list : nullptr;
        if (!l || !refresh_entries(l->entries, l->count, palette, ref)) continue;
        stack->stack_flags |= stack_channel_list_changed;
        cue_stack_changed(n);
    }
}

// A copy of p with room for n entries: the same header, the entries not copied.
Palette* regrown(const Palette* p, uint32_t n) {
    // The caller owns the result and must fill n entries or lower the entry count; p is neither
    // changed nor freed.
    Palette* q = new_palette(n);
    if (!q) return nullptr;
    // The header copy below overwrites this pointer with the one into p's block, so it is saved
    // here and put back afterwards.
    PaletteEntry* entries = q->entries;
    *q = *p;
    q->entries = entries;
    q->capacity = q->entry_count = n;
    return q;
}

}  // namespace

uint64_t palette_type_attributes(int type) {
    if (!palette_type_valid(type)) return 0;
    // Types count from 1 and the mask bits from 0: type 3 asks for 1 << 2 = 4.
    return to_bits(*attribute_type_mask(uint16_t(1u << (type - 1))));
}

Palette** find_palette_by_name(const char* name, uint32_t icon, int type) {
    if (!palette_type_valid(type) || !name) return nullptr;
    // Binding to the table element makes &p the address of the slot itself. The lowest matching
    // number wins, the name is compared without regard to case, and an icon of 0 accepts each
    // icon.
    for (Palette*& p : palette_tables[type - 1])
        if (p && strcasecmp(p->name, name) == 0 && (!icon || p->icon_id == icon)) return &p;
    return nullptr;
}

Palette** find_free_palette_slot(uint16_t& id) {
    const int type = palette_type_of(id);
    if (!palette_type_valid(type)) return nullptr;
    Palette** table = palette_tables[type - 1];
    int chosen = -1;
    // With only palettes 1 and 3 stored, use_first_free gives 2 and the other way gives 4, one
    // past the highest. When the last number is taken, the other way searches downwards and takes
    // the highest gap.
    if (show_settings.use_first_free) {
        for (int i = 0; i < palette_last_number && chosen < 0; ++i)
            if (!table[i]) chosen = i;
    } else {
        int highest = -1;
        for (int i = 0; i < palette_last_number; ++i)
            if (table[i]) highest = i;
        if (highest + 1 < palette_last_number) chosen = highest + 1;
        else
            for (int i = highest - 1; i >= 0 && chosen < 0; --i)
                if (!table[i]) chosen = i;
    }
    if (chosen < 0) return nullptr;
    // The upper four bits of id stay and the table index becomes a number again. When no slot is
    // free, id is left unchanged.
    id = uint16_t((id & 0xf000) | (chosen + 1));
    return &table[chosen];
}

const char* palette_name(uint16_t id) {
    Palette** slot = palette_slot(id);
    return slot && *slot ? (*slot)->name : nullptr;
}

void format_palette_attribute_letters(char* out, const Palette* p) {
    if (!out) return;
    out[0] = 0;
    if (!p) return;
    auto holds = [p](int type) { return (p->attribute_mask & palette_type_attributes(type)) != 0; };
    // Five letters and the end mark make 6, so out must hold at least 6 bytes. A palette with
    // intensity and colour values and a link to another palette gives ICL.
    std::snprintf(out, 6, "%s%s%s%s%s", holds(1) ? "I" : "", holds(2) ? "P" : "", holds(3) ? "C" : "",
                  holds(4) ? "B" : "", (p->flags & 1) ? "L" : "");
}

int index_palette_channels(uint16_t id) {
    Palette** slot = palette_slot(id);
    const Palette* p = slot ? *slot : nullptr;
    // Channels outside this palette keep whatever scratch_index held before, so the index alone
    // does not prove that a channel is in the palette.
    for (uint32_t i = 0; p && i < p->entry_count; ++i)
        if (ChannelSlot* s = slot_of(p->entries[i].channel)) s->scratch_index = i;
    return 1;
}

namespace {

// A channel that carries a whole byte of its own: neither a fine nor a third byte.
bool whole_byte(const ChannelSlot* s) { return !(s->patch_flags & (patch_fine | patch_24bit)); }

// The head's own channel for the attribute of an element's channel (element 0), or 0.
uint32_t head_channel_of_same_attribute(const ChannelSlot* s) {
    const uint32_t start = s->head_start;
    const uint32_t count = head_channel_count(start);
    for (uint32_t k = 0; k < count; ++k) {
        const ChannelSlot* o = slot_of(start + k);
        // The first match in channel order wins. The result 0 can mean none because
        // set_palette_entry accepts no channel 0.
        if (patched(o) && o != s && o->attribute == s->attribute && o->element == 0 && whole_byte(o)) return o->channel;
    }
    return 0;
}

}  // namespace

uint32_t find_same_attribute_element_channel(uint32_t channel) {
    const ChannelSlot* s = slot_of(channel);
    if (!patched(s)) return 0;
    const uint32_t start = s->head_start;
    const uint32_t count = head_channel_count(start);
    for (uint32_t k = 0; k < count; ++k) {
        const ChannelSlot* o = slot_of(start + k);
        // Excluding s itself means that a channel of element 1 is not returned as its own twin.
        if (patched(o) && o != s && o->attribute == s->attribute && o->element == 1 && whole_byte(o)) return o->channel;
    }
    return 0;
}

uint32_t palette_entry_index_for_channel(uint32_t channel, const Palette* p) {
    // The 0 for a null palette is not a usable index, so callers make sure of the palette first.
    if (!p) return 0;
    if (const PaletteEntry* e = find_palette_entry(p, channel)) return uint32_t(e - p->entries);
    const ChannelSlot* s = slot_of(channel);
    // Only channels of elements above 0 borrow a value. For element 3 the order is its own entry,
    // then the head's element 0, then element 1; an element 0 channel without an entry has no
    // value.
    if (!patched(s) || s->element == 0) return p->entry_count;
    // A palette recorded on one element of a head serves its other elements.
    for (const uint32_t other : {head_channel_of_same_attribute(s), find_same_attribute_element_channel(channel)})
        if (other)
            if (const PaletteEntry* e = find_palette_entry(p, other)) return uint32_t(e - p->entries);
    return p->entry_count;
}

int set_channel_from_palette(uint16_t id, uint32_t channel) {
    Palette** slot = palette_slot(id);
    ChannelSlot* s = slot_of(channel);
    if (!slot || !*slot || !s) return 0;
    const PaletteEntry* e = entry_for_channel(*slot, channel);
    if (!e) return 0;
    // Only the value and the link are written. Activating the channel and marking it for
    // recalculation are left to the caller.
    s->value = e->level;
    s->programmer_half = palette_reference(id);
    return 1;
}

int new_single_entry_palette(uint32_t channel, uint8_t value, const char* name, uint16_t id, Palette** slot,
                             uint32_t icon) {
    // The slot has to be empty, because its pointer is overwritten below without being freed.
    Palette* p = new_palette(1);
    if (!p) return 0;
    p->entries[0] = {channel, value, 0, 0};
    p->id = palette_reference(id);
    std::snprintf(p->name, sizeof p->name, "%s", name ? name : "");
    p->icon_id = icon;
    update_palette_attribute_mask(p);
    *slot = p;
    palette_changed(id);
    return 1;
}

int set_palette_entry(uint32_t channel, uint8_t value, uint16_t reference, Palette** slot) {
    if (!slot || !*slot || channel == 0) return 0;
    Palette* p = *slot;
    // Gives the channel's entry, or the place where it must go to keep the order.
    PaletteEntry* at = std::lower_bound(p->entries, p->entries + p->entry_count, channel,
                                        [](const PaletteEntry& a, uint32_t ch) { return a.channel < ch; });
    const uint32_t index = uint32_t(at - p->entries);
    // Every change is announced, so peer consoles and the show's changed mark follow it.
    const uint16_t own = uint16_t(p->id & 0x7fff);
    if (index < p->entry_count && at->channel == channel) {
        const bool changed = at->level != value;
        const bool relinked = at->reference != reference;
        at->level = value;
        at->reference = reference;
        // Only a new level is passed on, since that is what referring entries copy; a new link
        // alone is just announced.
        if (changed) update_palette_references(p, p->id);
        if (changed || relinked) palette_changed(own);
        return 1;
    }
    // An append needs no shifting: the index at the end means that the channel lies above all the
    // others, so the order holds.
    if (index == p->entry_count && p->entry_count < p->capacity) {
        p->entries[p->entry_count++] = {channel, value, 0, reference};
        palette_changed(own);
        return 1;
    }
    // One more entry plus one percent to spare: 250 entries get room for 250 + 1 + 2 = 253. The
    // spare room serves later appends; an insertion before the end takes this path each time.
    Palette* q = regrown(p, p->entry_count + 1 + p->entry_count / 100);
    // On failure the old palette is still whole and still in its slot.
    if (!q) return 0;
    // regrown sets the count to the full capacity, so it is cut back to the entries filled below.
    q->entry_count = p->entry_count + 1;
    std::copy(p->entries, p->entries + index, q->entries);
    q->entries[index] = {channel, value, 0, reference};
    std::copy(p->entries + index, p->entries + p->entry_count, q->entries + index + 1);
    // Freed only after both halves are copied. From here on p, at and other pointers into the old
    // block are dead.
    free_palette(p);
    *slot = q;
    palette_changed(own);
    return 1;
}

int remove_channel_from_palette(uint32_t channel, Palette** slot) {
    if (!slot || !*slot) return 0;
    Palette* p = *slot;
    PaletteEntry* end = p->entries + p->entry_count;
    // remove_if keeps the remaining entries in their order, which the bisection depends on. A
    // palette that loses its last entry here stays in its slot with a count of 0.
    PaletteEntry* kept = std::remove_if(p->entries, end, [&](const PaletteEntry& e) { return e.channel == channel; });
    if (kept == end) return 0;
    p->entry_count = uint32_t(kept - p->entries);
    palette_changed(p->id);
    return 1;
}

int select_heads_in_palette(uint16_t id) {
    Palette** slot = palette_slot(id);
    if (!slot || !*slot) return 0;
    // Comes after the slot check, so that an invalid id or an empty slot leaves the present
    // selection alone.
    deselect_all_heads();
    const Palette* p = *slot;
    for (uint32_t i = 0; i < p->entry_count; ++i)
        if (patched(slot_of(p->entries[i].channel))) select_head(p->entries[i].channel);
    return 1;
}

int remove_attributes_from_palette(uint16_t id, uint64_t mask) {
    Palette** slot = palette_slot(id);
    if (!slot || !*slot) return 0;
    Palette* p = *slot;
    PaletteEntry* end = p->entries + p->entry_count;
    PaletteEntry* kept = std::remove_if(p->entries, end, [&](const PaletteEntry& e) {
        const ChannelSlot* s = slot_of(e.channel);
        return s && attribute_in(mask, s->attribute);
    });
    p->entry_count = uint32_t(kept - p->entries);
    const uint16_t ref = palette_reference(id);
    if (p->entry_count) {
        // The mask is made anew before the change is announced, so that receivers find it matching
        // the entries.
        update_palette_attribute_mask(p);
        update_palette_references(p, ref);
        palette_changed(id);
        return 1;
    }
    // An emptied palette gives up its slot. Passing null then turns the entries that refer to it
    // into hard values, and needs only ref, not the freed block.
    free_palette(p);
    *slot = nullptr;
    update_palette_references(nullptr, ref);
    palette_changed(id);
    return 1;
}

namespace {
// A timed apply keeps untimed applies off while its fade runs, for this many engine ticks.
constexpr float timed_apply_guard_ticks = 8.333325f;
uint32_t last_timed_apply_tick = 0;
}  // namespace

int apply_palette_to_selected_heads(uint16_t id, uint64_t mask, bool nested, const Palette* object) {
    const Palette* p = object;
    // A palette handed in as object is used directly, and id is then not looked up.
    if (!p) {
        Palette** slot = palette_slot(id);
        if (!slot || !*slot) return 0;
        p = *slot;
    }
    // The typed times are used up by the apply.
    LevelTimes t = read_level_times();
    clear_command_line();
    const bool timed = t.fade_given || t.delay_given || t.fan_time;
    // The programmer's fade end is kept in engine ticks; the guard reads the same clock.
    const uint32_t now = engine::engine_tick.load();
    if (timed) {
        // Keeping the later end stops a short fade from cutting off a longer one: with an end at
        // 500, a fade of 100 begun at tick 300 leaves 500.
        programmer_fade_end_tick = std::max(programmer_fade_end_tick, now + t.delay + t.fade);
        programmer_fade_pending = true;
        last_timed_apply_tick = now;
    } else if (now < programmer_fade_end_tick && float(now - last_timed_apply_tick) < timed_apply_guard_ticks) {
        // The ignored apply still reports 1. After a timed apply at tick 100 with its end at 200,
        // an untimed one at 108 is dropped, as 8 is below 8.333325, and one at 109 goes through.
        return 1;
    }
    // The fan needs the number of positions before the first value is written, so the targets are
    // picked out in advance with the tests the main loop makes.
    auto takes_value = [&](ChannelSlot* s) {
        return patched(s) && !(s->selection_flags & prog_out_of_step) && channel_in_element_selection(s->channel) &&
               attribute_in(mask, s->attribute) && palette_entry_index_for_channel(s->channel, p) < p->entry_count;
    };
    // The heads in the fan's order, walked once: a shuffled order is drawn once per apply.
    std::vector<ChannelSlot*> visited, targets;
    for (ChannelSlot* s = begin_ordered_selection(t.order); s; s = next_ordered_selection()) visited.push_back(s);
    for (ChannelSlot* s : visited)
        if (takes_value(s)) targets.push_back(s);
    // One palette applied is one step for UNDO, whatever came before it; one that changes nothing
    // is none (an UNDO after it would undo nothing).
    bool edit_begun = false;
    auto begin_edit = [&edit_begun] {
        if (!edit_begun) begin_own_programmer_edit();
        edit_begun = true;
    };
    const bool fanned = t.fan && timed;
    LevelFan fan(t, fanned ? count_positions(targets) : 0);
    for (ChannelSlot* s : visited) {
        if (!patched(s) || (s->selection_flags & prog_out_of_step)) continue;
        if (!channel_in_element_selection(s->channel)) {
            // A programmer channel outside the element selection is taken out of the programmer,
            // unless an element subselection is active; then it is left as it is.
            if (!selection_state.element_subselection_active && (s->selection_flags & prog_in_programmer)) {
                begin_edit();
                remove_channel_from_programmer(s->channel, 0);
            }
            continue;
        }
        // The entry count stands for no value, whether the mask leaves the attribute out or the
        // palette lacks the channel.
        const uint32_t i = attribute_in(mask, s->attribute) ? palette_entry_index_for_channel(s->channel, p)
                                                            : p->entry_count;
        if (i >= p->entry_count) {
            // Only a channel outside the mask is activated here; one inside the mask that the
            // palette lacks stays untouched.
            if (!attribute_in(mask, s->attribute) && programmer_options.activate_chans_head == 1) {
                begin_edit();
                activate_programmer_channel(s->channel);
                s->selection_flags &= ~(prog_timed | prog_recorded);
            }
            continue;
        }
        const PaletteEntry& e = p->entries[i];
        begin_edit();
        activate_programmer_channel(s->channel);
        s->value = e.level;
        mark_channel_for_recalc(s->channel);
        // Decides what the channel stays linked to: nothing for an object handed in, the entry's
        // own palette link, if it has one, for a nested apply, and otherwise this palette.
        if (object) s->programmer_half = 0;
        else if (nested) s->programmer_half = (e.reference & palette_reference_bit) ? e.reference : 0;
        else s->programmer_half = palette_reference(id);
        uint16_t fade = t.fade, delay = t.delay;
        // Called once per target and in the order they were counted, which keeps the fan's
        // positions in line with the heads.
        if (fanned) fan.next(*s, false, fade, delay);
        // Fade and delay are stored separately, so a typed fade alone leaves the channel's delay
        // as it was.
        if (t.fade_given) s->fade_time = fade, s->selection_flags |= prog_own_times;
        if (t.delay_given) s->second_fade_time = delay, s->selection_flags |= prog_own_times;
        s->selection_flags = timed ? (s->selection_flags | prog_timed) : (s->selection_flags & ~prog_timed);
        s->selection_flags &= ~prog_recorded;
    }
    // Closed only when opened, so that begin and end stay paired.
    if (edit_begun) end_programmer_edit();
    request_programmer_update(0);
    programmer_sync_flags.values_changed = programmer_sync_flags.display_changed = true;
    return 1;
}

void update_palette_references(const Palette* palette, uint16_t id) {
    const uint16_t ref = palette_reference(id);
    // Direct references in cues and stacks come first, then the palettes that refer to this one,
    // and the playback stacks last, once the copied levels are in place.
    refresh_cues_and_stacks(palette, ref);
    for (auto& table : palette_tables)
        for (Palette* other : table) {
            if (!other || other == palette) continue;
            bool touched = false;
            for (uint32_t i = 0; i < other->entry_count; ++i) {
                PaletteEntry& e = other->entries[i];
                if (e.reference != ref) continue;
                touched = true;
                const PaletteEntry* pe = palette ? entry_for_channel(palette, e.channel) : nullptr;
                // Unlike in cues and stacks, the link is cut even when the palette still exists
                // but no longer holds the channel.
                if (pe) e.level = pe->level;
                else e.reference = 0;
            }
            // One level deep: what refers to the palette just changed follows too.
            if (touched) refresh_cues_and_stacks(other, palette_reference(other->id));
        }
    refresh_playback_stacks();
}

void clear_references_in_palette(uint16_t id) {
    Palette** slot = palette_slot(id);
    if (!slot || !*slot) return;
    // The levels stay and become hard values. Nothing is announced here; that is left to the
    // caller.
    for (uint32_t i = 0; i < (*slot)->entry_count; ++i) (*slot)->entries[i].reference = 0;
    (*slot)->flags &= uint16_t(~1u);
}

// The top bit is masked off, so an id and a reference word announce the same palette.
int palette_changed(uint16_t id) { return playback_hooks().palette_changed(uint16_t(id & 0x7fff)); }

int post_palette_list_to_engine() {
    constexpr uint16_t used_by_fx = 0x2;
    // A flat list of id and flags by turns: two palettes make four elements and a count of 2.
    std::vector<uint16_t> pairs;
    if (setup_value(opt_remote_tracker_protocol) != 0)
        for (auto& table : palette_tables)
            for (const Palette* p : table)
                if (p && (p->flags & used_by_fx)) pairs.insert(pairs.end(), {p->id, p->flags});
    // The call is made even without pairs, so that the engine then receives an empty list.
    return engine::engine_post_palette_list(pairs.empty() ? nullptr : pairs.data(), uint32_t(pairs.size() / 2));
}
