/*
 * Builds FX from a wave and the current selection, hangs them on the programmer cue and later
 * changes their entries. add_programmer_fx walks the selection twice, first to count the entries
 * and then to fill them, and both walks must accept the same heads. An FxInstance holds values for
 * the whole FX and one entry per channel, laid out head by head in the order of the wave's
 * attributes. compute_fx_step_sizes relies on that layout to spread values, directions and phase
 * offsets. Driven channel slots point back to their FX, so slots and instance must change
 * together.
 */
#include "core/programmer/fx_apply.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/engine/time_conversions.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/programmer/fx_lists.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
#include "core/show/selection_order.h"
#include "core/show/subselection.h"

bool programmer_fx_list_changed = false;

namespace {

// FxInstance::options bits (the instance's run and zero-size bits copy to its entries).
constexpr uint16_t fx_option_run = 0x2;
constexpr uint16_t fx_option_zero_size = 0x4;
constexpr uint16_t fx_option_reverse = 0x8;
// FxInstance::layout_flags (mode) bits.
constexpr uint16_t fx_mode_direction = 0xF;
constexpr uint16_t fx_mode_double = 0x80;
// Cleared by compute_fx_step_sizes as soon as it applies a direction change.
constexpr uint16_t fx_mode_direction_pending = 0x400;
// Holds the phase offsets still when only the direction changes. A change that asks for the
// offsets themselves lifts it.
constexpr uint16_t fx_mode_offsets_frozen = 0x8000;
// FxWave::flags bits read here.
constexpr uint16_t wave_from_zero = 0x8;       // values rise from 0 instead of round the centre
constexpr uint16_t wave_full_base = 0x40;
// Selection flags that leave a channel out; patch flags that keep it out of FX.
constexpr uint32_t skip_selection = SEL_EXCLUDED | SEL_VDIM_ENTRY;
constexpr uint32_t no_fx_patch = patch_fine | patch_24bit;

// These two walk the heads from the edges to the middle and back, or from the middle out and back,
// so mirrored heads share a phase.
enum : uint16_t { dir_centre_in = 12, dir_centre_out = 13 };

// Palette waves may drive a head that has only some of their attributes, so their blocks of
// entries differ in length. Much of the code below branches on this.
bool palette_wave(const FxWave& w) { return (w.flags & wave_palette) != 0; }

// A wave without an attribute table counts as having none, so loops bounded by this do not touch
// the null pointer.
uint16_t attribute_count(const FxWave& w) { return w.attributes ? w.attribs : 0; }

// The head's channel carrying the attribute, 0 when the head has none.
uint32_t attribute_channel(const ChannelSlot& start, uint32_t attribute) {
    // `start` must be the head's first channel, because the personality stores offsets from it: a
    // head at 101 with offset 4 gives channel 105. The attribute is checked against 64 before it
    // indexes the table.
    const Personality* p = start.personality;
    if (!p || attribute >= 64 || p->coarse_channel_of[attribute] == no_channel_index) return 0;
    const uint32_t ch = start.channel + p->coarse_channel_of[attribute];
    const ChannelSlot* s = slot_of(ch);
    return s && !(s->patch_flags & no_fx_patch) ? ch : 0;
}

// A colour-only head takes an intensity wave on the virtual intensity its colour channel links to.
uint32_t virtual_intensity_channel(const ChannelSlot& start) {
    // Attribute 16 is the colour channel and attribute 0 the intensity. The linked slot counts
    // only when its own personality has an intensity.
    const uint32_t colour = attribute_channel(start, 16);
    const ChannelSlot* c = colour ? slot_of(colour) : nullptr;
    const ChannelSlot* link = c && c->vdim_link ? slot_of(c->vdim_link) : nullptr;
    if (!link || !link->personality || link->personality->coarse_channel_of[0] == no_channel_index) return 0;
    return link->channel;
}

bool wave_has_attribute(const FxWave& w, uint32_t attribute) {
    for (uint16_t j = 0; j < attribute_count(w); ++j)
        if (w.attributes[j] == attribute) return true;
    return false;
}

// How many entries a head takes (0 when it does not qualify); sets `virtual_intensity` when the
// head takes the wave on its linked intensity.
uint32_t head_entries(const ChannelSlot& start, const FxWave& w, bool& virtual_intensity) {
    // A wave of two attributes gives 2 on a head with both and 0 on a head with one, except that a
    // palette wave takes the one it finds. The virtual intensity is tried last, and only for a
    // wave whose single attribute is intensity.
    virtual_intensity = false;
    const uint16_t a = attribute_count(w);
    uint32_t present = 0;
    for (uint16_t j = 0; j < a; ++j)
        if (attribute_channel(start, w.attributes[j])) ++present;
    if (present == a || (present > 0 && palette_wave(w))) return present;
    if (a == 1 && w.attributes[0] == 0 && virtual_intensity_channel(start)) {
        virtual_intensity = true;
        return 1;
    }
    return 0;
}

// Heads whose elements (cells, segments) each take the wave.
bool element_head(const ChannelSlot& start) { return start.personality && (start.personality->options & person_duplicate); }

// Size of the per-element count table; channels with a higher element number are left out so that
// they cannot index past it.
constexpr uint32_t max_elements = 512;

// Per element of the head, how many of the wave's attributes it carries (an intensity wave counts
// a colour cell's virtual intensity); `highest` the highest element seen. Element 0 (the head's
// own channels) gives way to the cells when both count.
std::vector<uint16_t> element_counts(const ChannelSlot& start, const FxWave& w, int element_mode, uint32_t& highest) {
    // `highest` is only raised here, not reset, so a caller can carry one variable over all the
    // heads of a selection.
    std::vector<uint16_t> counts(max_elements, 0);
    // Every answer to "Use FX on head sub elements?" takes the cells; other modes leave them out.
    const bool sub_elements = element_mode == fx_elements_segments || element_mode == fx_elements_none ||
                              element_mode == fx_elements_parts;
    const uint32_t n = head_channel_count(start.channel);
    for (uint32_t k = 0; k < n; ++k) {
        const ChannelSlot* c = slot_of(start.channel + k);
        if (!c || (c->patch_flags & no_fx_patch) || c->element >= max_elements || !channel_in_element_selection_fx(c, sub_elements))
            continue;
        for (uint16_t j = 0; j < attribute_count(w); ++j) {
            if (c->attribute == w.attributes[j]) {
                ++counts[c->element];
                highest = std::max<uint32_t>(highest, c->element);
            } else if (c->attribute == 16 && w.attributes[j] == 0 && c->vdim_link) {
                // A colour cell adds to the element of its linked intensity, which need not be the
                // cell's own element.
                const ChannelSlot* link = slot_of(c->vdim_link);
                const uint32_t e = link ? link->element : max_elements;
                if (e < max_elements) {
                    ++counts[e];
                    highest = std::max(highest, e);
                }
            }
        }
    }
    if (counts[0] && counts[1]) counts[0] = 0;
    return counts;
}

// An element with two channels of the same attribute counts both, so the count can exceed the
// wave's attributes. That is why the test is "at least" and why add_programmer_fx caps the entries
// at the attribute count.
bool element_takes_wave(uint16_t count, const FxWave& w) {
    return count >= attribute_count(w) || (count && palette_wave(w));
}

// The element's channel for a wave attribute: its first channel with the attribute, or for
// intensity the virtual intensity of its colour cell.
uint32_t element_channel(const ChannelSlot& start, uint32_t element, uint32_t attribute) {
    const uint32_t n = head_channel_count(start.channel);
    for (uint32_t k = 0; k < n; ++k) {
        const ChannelSlot* c = slot_of(start.channel + k);
        if (c && !(c->patch_flags & no_fx_patch) && c->element == element && c->attribute == attribute) return c->channel;
    }
    // Only intensity has a substitute. This second search runs over the whole head, so the last
    // matching link is the one returned.
    if (attribute != 0) return 0;
    uint32_t link = 0;
    for (uint32_t k = 0; k < n; ++k) {
        const ChannelSlot* c = slot_of(start.channel + k);
        const ChannelSlot* l = c && c->attribute == 16 && c->vdim_link ? slot_of(c->vdim_link) : nullptr;
        if (l && l->element == element) link = l->channel;
    }
    return link;
}

// Multi-channel heads are handled once, through their first channel; excluded heads and virtual
// intensity entries are not starts.
bool is_head_start(const ChannelSlot& s) {
    return s.personality && s.head_offset == 0 && !(s.selection_flags & skip_selection);
}

// Frees the instance, so it may be used only while no channel slot and no list points at it. It
// returns 0 for the caller to pass on.
int fail(FxInstance* fx, const char* message) {
    free_fx_instance(fx);
    post_command_line_message(message, true);
    return 0;
}

void mark_driven(uint32_t ch, FxInstance* fx) {
    if (ChannelSlot* s = slot_of(ch)) {
        s->selection_flags |= prog_fx_driven;
        s->programmer_fx = fx;
    }
}

// The run / double-speed choice of a typed character; false for a character that changes nothing.
bool speed_choice(char typed, bool& run, bool& dbl) {
    switch (typed) {
    case 'R': case 'r': case 'Y': case 'y': case '0': run = true, dbl = false; return true;
    case 'N': case 'n': case 'H': case 'h': case '1': run = false, dbl = false; return true;
    case '2': case 'D': run = true, dbl = true; return true;
    default: return false;
    }
}

// `on` takes a masked word directly, since any non-zero value converts to true. The casts bring
// the result back from int, to which the operators widen a 16-bit word.
template <typename T>
void set_bit(T& word, T bit, bool on) {
    word = on ? T(word | bit) : T(word & ~bit);
}

}  // namespace

int add_programmer_fx(FxWave* wave, int zero_size, const uint32_t* values, int element_mode, bool groups,
                      uint16_t mix_code, uint32_t user_value) {
    if (!wave || !programmer_cue) return 0;
    const uint16_t a = attribute_count(*wave);
    if (a < 1 || a > 64) return 0;
    if (!selected_head_list.first) {
        post_command_line_message("No heads selected", true);
        return 0;
    }
    // First pass: counts heads and entries so that the instance can be allocated in one go. In
    // group mode each selected group counts as one head with an entry per attribute.
    uint32_t heads = 0, entries = 0, highest_element = 0;
    bool element_heads = false;
    if (groups) {
        heads = count_selected_groups();
        entries = heads * a;
    } else {
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
            if (s->selection_flags & skip_selection) continue;
            // Runs before the head-start test, so that it sees each listed channel. An older FX on
            // one of the wave's attributes lets go of the channel before the new one takes it.
            if ((s->selection_flags & prog_fx_driven) && wave_has_attribute(*wave, s->attribute))
                release_channel_fx(s->channel);
            if (!is_head_start(*s)) continue;
            if (element_head(*s)) {
                element_heads = true;
                // Each element that takes the wave counts as a head of its own and later gets its
                // own phase.
                for (uint16_t count : element_counts(*s, *wave, element_mode, highest_element))
                    if (element_takes_wave(count, *wave)) {
                        ++heads;
                        entries += std::min<uint32_t>(a, count);
                    }
                continue;
            }
            bool vi = false;
            if (const uint32_t n = head_entries(*s, *wave, vi)) {
                ++heads;
                entries += n;
            }
        }
    }
    if (heads == 0) {
        post_command_line_message("No heads with required attributes", true);
        return 0;
    }
    // Tested before the allocation, because append_programmer_fx does not check the limit itself.
    if (programmer_cue->fx_count >= max_programmer_fx) {
        post_command_line_message("Too many fx for one cue", true);
        return 0;
    }
    FxInstance* fx = new_fx_instance(entries, 0, 0, 0);
    if (!fx) return 0;
    fx->next = nullptr;
    fx->fade_in = fx_defaults.fx_in_time;
    fx->fade_out = fx_defaults.fx_out_time;
    fx->period_ms = engine_ticks_to_ms(wave->default_period);
    fx->xfade = (wave->flags & wave_no_crossfade) ? 0 : 1000;
    fx->spread = fixed_to_thousandths(wave->default_spread, 0);
    fx->size = wave->default_size;
    fx->width = wave->default_width;
    fx->init_offset = 0;
    fx->wave = wave;
    fx->extra_words[fx_word_mix_code] = mix_code;
    fx->extra_words[fx_word_user_value] = uint16_t(user_value);
    // Both values contain the run bit 0x2, and 0x36 adds the zero-size bit 0x4, so the instance
    // starts out in agreement with the entry flags set below.
    uint16_t options = zero_size ? 0x36 : 0x32;
    if (wave->flags & wave_from_zero) options |= 0x80;
    if (wave->flags & wave_full_base) options |= 0x100;
    fx->options = options;
    const uint16_t flags = zero_size ? (fx_entry_run | fx_entry_zero_size) : fx_entry_run;
    if (wave->flags & wave_single_attribute) {
        if (wave->flags2 & wave_pixel_map) wave->attributes[0] = mix_code < 32 ? 16 : uint32_t(mix_code - 32);
        fx->link_word = wave->attributes[0];
    }
    if (values) std::memcpy(fx->fx_palettes, values, sizeof fx->fx_palettes);

    const int32_t speed = int32_t(fx->period_ms);
    const int16_t size = int16_t(wave->default_size);
    // Spreads the heads evenly over the phase: spread 1000 over 4 heads gives 0, 250, 500 and 750.
    // The product is taken in 64 bits so that it cannot overflow before the division.
    auto offset_of = [&](uint32_t p) { return uint16_t(uint64_t(p) * fx->spread / heads); };
    uint32_t n = 0;
    if (groups) {
        fx->layout_flags |= fx_on_groups;
        for (uint32_t k = 0; k < heads; ++k) {
            // For a group FX the channel field holds the group number, which is how
            // select_fx_heads finds the groups again. No channel slot is marked as driven.
            const uint32_t group = nth_selected_group(k);
            const uint16_t offset = uint16_t(float(k * fx->spread) / float(heads));
            for (uint16_t j = 0; j < a; ++j) fx->channels[n++] = {group, speed, fx->xfade, size, offset, flags};
        }
    } else {
        fx->layout_flags &= uint16_t(~fx_on_groups);
        uint32_t p = 0;
        // Second pass: fills the entries with the same tests as the count. `p` is the position
        // among accepted heads and elements, so skipped ones leave no gap in the phase spread.
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
            if (!is_head_start(*s)) continue;
            if (element_head(*s)) {
                uint32_t ignored = 0;
                const std::vector<uint16_t> counts = element_counts(*s, *wave, element_mode, ignored);
                for (uint32_t e = 0; e < max_elements; ++e) {
                    if (!element_takes_wave(counts[e], *wave)) continue;
                    bool first = true;
                    for (uint16_t j = 0; j < a; ++j) {
                        const uint32_t ch = element_channel(*s, e, wave->attributes[j]);
                        // A palette wave passes over an attribute that is missing; for other waves
                        // the element was accepted as complete, so a gap ends the whole attempt.
                        if (!ch) {
                            if (palette_wave(*wave)) continue;
                            char text[48];
                            std::snprintf(text, sizeof text, "Head does not have fx attrib %i", j + 1);
                            return fail(fx, text);
                        }
                        // Keeps the fill inside the allocated entries should the two passes ever
                        // disagree.
                        if (n >= entries) return fail(fx, "Incorrect number of channel elements in fx");
                        // Set on the first entry really written, not on attribute 0, so that
                        // blocks of a palette wave with missing attributes can still be told
                        // apart.
                        const uint16_t f = uint16_t(flags | (first ? fx_entry_head_start : 0));
                        fx->channels[n++] = {ch, speed, fx->xfade, size, offset_of(p), f};
                        first = false;
                    }
                    ++p;
                }
                continue;
            }
            bool vi = false;
            if (!head_entries(*s, *wave, vi)) continue;
            bool first = true;
            for (uint16_t j = 0; j < a; ++j) {
                const uint32_t ch = vi ? virtual_intensity_channel(*s) : attribute_channel(*s, wave->attributes[j]);
                if (!ch) {
                    if (palette_wave(*wave)) continue;
                    char text[48];
                    std::snprintf(text, sizeof text, "Head does not have fx attrib %i", j + 1);
                    return fail(fx, text);
                }
                if (n >= entries) return fail(fx, "Incorrect number of channels in fx");
                const uint16_t f = uint16_t(flags | (first ? fx_entry_head_start : 0));
                fx->channels[n++] = {ch, speed, fx->xfade, size, offset_of(p), f};
                first = false;
            }
            ++p;
        }
        // Done only after the last possible failure, so fail() never frees an instance that a slot
        // already points at.
        for (uint32_t i = 0; i < n; ++i) mark_driven(fx->channels[i].channel, fx);
    }
    // Can be lower than the allocated number, because an element's repeated attribute was counted
    // more than once but gets one entry.
    fx->channel_count = n;
    append_programmer_fx(fx);
    // Element heads spread the wave over their elements as parts or segments.
    if (element_heads && highest_element > 1 &&
        (element_mode == fx_elements_parts || element_mode == fx_elements_segments)) {
        // Bits 9 to 15 of the options hold the number of parts less one, and 0x1FF keeps the nine
        // flag bits under them. With highest element 4 this stores 3 << 9 = 0x600, which
        // compute_fx_step_sizes reads back as 3 and uses as four parts.
        if (element_mode == fx_elements_parts)
            fx->options = uint16_t((fx->options & 0x1FF) | ((highest_element - 1) & 0x7F) << 9);
        else
            fx->segments = uint16_t(highest_element - 1);
        // The entries were filled with a plain spread over all heads, before the parts or segments
        // were known. The top digit F addresses all attributes of the wave.
        compute_fx_step_sizes(fx, 0xF008, 0);
    }
    return 1;
}

// Tells whether the wave could run on more than one element of a selected head. Elements 0 and 1
// do not count, since a head with nothing beyond them has nothing to spread over.
int fx_has_sub_element_heads(const FxWave* wave) {
    if (!wave || attribute_count(*wave) < 1 || attribute_count(*wave) > 64) return 0;
    for (const ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        if (!is_head_start(*s) || !element_head(*s)) continue;
        const uint32_t n = head_channel_count(s->channel);
        for (uint32_t k = 0; k < n; ++k) {
            const ChannelSlot* c = slot_of(s->channel + k);
            if (!c) continue;
            if (c->element > 1 && wave_has_attribute(*wave, c->attribute)) return 1;
            // A colour cell also answers for an intensity wave, through the element of its linked
            // virtual intensity.
            const ChannelSlot* link = c->attribute == 16 && c->vdim_link ? slot_of(c->vdim_link) : nullptr;
            if (link && link->element > 1 && wave_has_attribute(*wave, 0)) return 1;
        }
    }
    return 0;
}

// The programmer cue takes over the instance. It must exist, and the caller has to keep to
// max_programmer_fx.
void append_programmer_fx(FxInstance* fx) {
    // Walks the links rather than the records, so an empty list needs no case of its own.
    FxInstance** tail = &programmer_cue->fx_list;
    while (*tail) tail = &(*tail)->next;
    *tail = fx;
    fx->next = nullptr;
    ++programmer_cue->fx_count;
    mark_programmer_fx_changed(fx);
    programmer_fx_list_changed = true;
}

// Returns a copy bound to the given wave that keeps only channels still patched. The copy is not
// put on any list here, yet the slots already point at it, so the caller must keep it alive. A
// group FX is copied whole, as its entries name groups instead of channels.
FxInstance* copy_fx_onto_patched_heads(const FxInstance* fx, FxWave* wave) {
    FxInstance* copy = copy_fx_instance(fx);
    if (!copy) return nullptr;
    copy->wave = wave;
    if (copy->layout_flags & fx_on_groups) return copy;
    uint32_t k = 0;
    // Closes the gaps in place; k never passes i, so no entry is overwritten before it has been
    // read.
    for (uint32_t i = 0; i < copy->channel_count; ++i) {
        ChannelSlot* s = slot_of(copy->channels[i].channel);
        if (!s || !s->personality) continue;   // unpatched since
        s->selection_flags |= prog_fx_driven;
        s->programmer_fx = copy;
        copy->channels[k++] = copy->channels[i];
    }
    copy->channel_count = k;
    return copy;
}

// The low bits of w say what changes and its top digit which attribute slot, with F for all. An
// absolute change copies from the first head's entries to the others; a relative one adds d to
// each number and toggles each flag. A null instance gives 0, and one without wave or entries
// gives 1 unchanged.
int compute_fx_step_sizes(FxInstance* fx, uint32_t w, int32_t d) {
    if (!fx) return 0;
    if (!fx->wave || !fx->channels) return 1;
    const FxWave& wave = *fx->wave;
    const uint32_t a = std::max<uint32_t>(attribute_count(wave), 1);
    const uint32_t n = fx->channel_count;
    FxChannelEntry* e = fx->channels;
    const bool palette = palette_wave(wave) && !(fx->layout_flags & fx_on_groups);
    uint32_t heads = std::max<uint32_t>(n / a, 1);   // fewer entries than attributes: one head
    // Blocks of a palette wave can be shorter than the attribute count, so dividing would give too
    // few heads; the head-start marks are counted instead.
    if (palette) {
        uint32_t starts = 0;
        for (uint32_t k = 0; k < n; ++k)
            if (e[k].options & fx_entry_head_start) ++starts;
        if (starts) heads = starts;
    }
    const uint32_t parts = fx->options >> 9;
    const uint32_t segs = fx->segments;
    const uint16_t dir = fx->layout_flags & fx_mode_direction;
    const double spread = fx->spread;
    const double init = fx->init_offset;

    // Comes before the direction step on purpose: only a direct request for offsets lifts the
    // freeze, while the offsets bit that a direction change adds below leaves frozen offsets
    // alone.
    if (w & fx_change_offsets) fx->layout_flags &= uint16_t(~fx_mode_offsets_frozen);
    if ((w & fx_change_xfade) && !(w & fx_change_relative) && (dir == 5 || dir == 11)) w |= fx_change_direction;
    if (w & fx_change_direction) {
        w |= fx_change_offsets;
        fx->layout_flags &= uint16_t(~fx_mode_direction_pending);
    }
    const uint32_t nibble = (w >> 12) & 0xF;
    const bool relative = (w & fx_change_relative) != 0;
    // For all attributes at once, the instance's own values are written into the first block, from
    // which the main loop copies them. For a single attribute the first head's entry must already
    // hold the new value.
    if (nibble == 0xF && !relative) {
        for (uint32_t k = 0; k < std::min(a, n); ++k) {
            if (w & fx_change_size) e[k].size = int16_t(fx->size);
            if (w & fx_change_speed) e[k].period_ms = int32_t(fx->period_ms);
            if (w & fx_change_xfade) e[k].xfade = fx->xfade;
            if (w & fx_change_run) set_bit<uint16_t>(e[k].options, fx_entry_run, fx->options & fx_option_run);
            if (w & fx_change_zero_size)
                set_bit<uint16_t>(e[k].options, fx_entry_zero_size, fx->options & fx_option_zero_size);
            if (w & fx_change_direction) {
                e[k].options &= uint16_t(~(fx_entry_reverse | fx_entry_invert));
                set_bit<uint16_t>(e[k].options, fx_entry_reverse, fx->options & fx_option_reverse);
            }
            if (w & fx_change_double) set_bit<uint16_t>(e[k].options, fx_entry_double, fx->layout_flags & fx_mode_double);
        }
    }
    uint32_t odd = 0, pos = 0;
    // The centre modes use half the positions, rounded up. Five heads inwards take positions 0, 1,
    // 2, 1, 0 and outwards 2, 1, 0, 1, 2; `odd` keeps the middle head from being repeated. Six
    // heads inwards take 0, 1, 2, 2, 1, 0.
    if ((dir == dir_centre_in || dir == dir_centre_out) && heads > 2) {
        odd = heads % 2;
        heads = (heads + 1) / 2;
        pos = dir == dir_centre_out ? heads - 1 : 0;
    }
    const uint32_t half = heads / 2;
    bool mirror = false;
    uint32_t slot = 0;
    for (uint32_t k = 0; k < n; ++k) {
        FxChannelEntry& x = e[k];
        uint32_t s = slot;
        // With attributes missing, counting entries would give the wrong slot, so it is read from
        // the channel's attribute: a head that lacks the second of three attributes has its second
        // entry in slot 2, not 1.
        if (palette_wave(wave)) {
            const ChannelSlot* cs = slot_of(x.channel);
            for (uint32_t j = 0; cs && j < attribute_count(wave); ++j)
                if (wave.attributes[j] == cs->attribute) {
                    s = j;
                    break;
                }
        }
        double phase;
        // Parts repeat the spread: with spread 1000 and parts = 3, positions 0 to 4 get 0, 250,
        // 500, 750 and 0 again.
        if (heads < 2 || segs == 0) {
            phase = parts == 0 ? pos * spread / heads : double(pos % (parts + 1)) * spread / (parts + 1);
        } else {
            // Segments give neighbouring heads one phase: with segs = 1 and 8 heads, q runs 0, 0,
            // 1, 1 up to 3, 3. The divisor is 7 / 2 + 1 = 4, so at spread 1000 the pairs stand at
            // 0, 250, 500 and 750.
            const uint32_t q = pos / (segs + 1);
            phase = parts == 0 ? q * spread / double((heads - 1) / (segs + 1) + 1)
                               : double(q % (parts + 1)) * spread / (parts + 1);
        }
        if (nibble == 0xF || nibble == s) {
            if (relative) {
                // The size field is signed but is used here as 0 to 65535: 40000 is stored as
                // -25536 and read back as 40000 before d is added. The 64-bit sums are clamped, so
                // a large step stops at the limit instead of wrapping.
                if (w & fx_change_size) x.size = int16_t(std::clamp<int64_t>(int64_t(uint16_t(x.size)) + d, 0, 65535));
                if (w & fx_change_speed) x.period_ms = int32_t(std::clamp<int64_t>(int64_t(x.period_ms) + d, 0, INT32_MAX));
                if (w & fx_change_xfade) x.xfade = uint16_t(std::clamp<int64_t>(int64_t(x.xfade) + d, 0, 65535));
                if (w & fx_change_run) x.options ^= fx_entry_run;
                if (w & fx_change_zero_size) x.options ^= fx_entry_zero_size;
                if (w & fx_change_direction) x.options ^= fx_entry_reverse;
                if (w & fx_change_double) x.options ^= fx_entry_double;
            } else {
                // The entry in the same slot of the first block. When the loop is inside that
                // block an entry is its own source, so the sources stay unchanged while the rest
                // are copied.
                const FxChannelEntry& src = e[s < n ? s : 0];
                if (w & fx_change_size) x.size = src.size;
                if (w & fx_change_speed) x.period_ms = src.period_ms;
                if (w & fx_change_xfade) x.xfade = src.xfade;
                if (w & fx_change_run) set_bit<uint16_t>(x.options, fx_entry_run, src.options & fx_entry_run);
                if (w & fx_change_zero_size)
                    set_bit<uint16_t>(x.options, fx_entry_zero_size, src.options & fx_entry_zero_size);
                if (w & fx_change_double) set_bit<uint16_t>(x.options, fx_entry_double, src.options & fx_entry_double);
                if (w & fx_change_direction) {
                    x.options &= uint16_t(~(fx_entry_reverse | fx_entry_invert));
                    // Positions count from 0, so the odd ones are the second, fourth and so on.
                    const bool odd_pos = pos % 2 == 1;
                    const bool segment_odd = segs > 0 && (pos / (segs + 1)) % 2 == 1;
                    bool reverse = false, invert = false;
                    // Directions 1 to 5 reverse by pattern: odd positions, even ones, second half,
                    // first half, odd segments. Directions 7 to 11 use the same patterns in the
                    // same order but invert only the wave's first attribute, and 6 inverts it on
                    // all heads. With 5 heads half is 2, so direction 3 reverses positions 2 to 4.
                    switch (dir) {
                    case 0: reverse = fx->options & fx_option_reverse; break;
                    case 1: reverse = odd_pos; break;
                    case 2: reverse = !odd_pos; break;
                    case 3: reverse = pos >= half; break;
                    case 4: reverse = pos < half; break;
                    case 5: reverse = segment_odd; break;
                    case 6: invert = s == 0; break;
                    case 7: invert = s == 0 && odd_pos; break;
                    case 8: invert = s == 0 && !odd_pos; break;
                    case 9: invert = s == 0 && pos >= half; break;
                    case 10: invert = s == 0 && pos < half; break;
                    case 11: invert = s == 0 && segment_odd; break;
                    case 12:
                    // In the centre modes the inversion covers the heads after the turn, and only
                    // when the wave's first attribute is 4.
                    case 13: invert = s == 0 && attribute_count(wave) && wave.attributes[0] == 4 && mirror; break;
                    default: break;
                    }
                    if (reverse) x.options |= fx_entry_reverse;
                    if (invert) x.options |= fx_entry_invert;
                }
            }
            // Offsets are kept below 1000: a start offset of 300 and a phase of 750 give 50.
            if (!(fx->layout_flags & fx_mode_offsets_frozen) && (w & fx_change_offsets))
                x.offset = uint16_t(int64_t(init + phase) % 1000);
        }
        ++slot;
        // A block ends after the wave's full set of attributes or, for a palette wave, just before
        // the next head start. All entries of a block therefore share one position.
        const bool block_end =
            slot >= a || (palette_wave(wave) && k + 1 < n && (e[k + 1].options & fx_entry_head_start));
        if (!block_end) continue;
        slot = 0;
        if (dir == dir_centre_in && !mirror) {
            if (++pos >= heads) {
                mirror = true;
                pos = odd ? heads - 2 : heads - 1;
            }
        } else if (dir == dir_centre_in) {
            if (pos) --pos;
        } else if (dir == dir_centre_out && !mirror) {
            if (pos < 1) {
                mirror = true;
                pos = odd;
            } else {
                --pos;
            }
        } else {
            ++pos;
        }
    }
    return 1;
}

// Moves the channels and their periods to other places in the entry list, while phase offset, size
// and flags stay with the place. A head thus takes over the phase of its new position. The copy is
// the source throughout, because the entries of fx are overwritten on the way.
int reorder_fx_heads(FxInstance* fx, int mode) {
    if (!fx || (fx->layout_flags & fx_on_groups) || !selected_head_list.first) return 0;
    FxInstance* copy = copy_fx_instance(fx);
    if (!copy) return 0;
    if (mode == random_fx_order && fx->wave && personality_is_multi_element(selected_head_list.first->personality)) {
        // An element head's blocks (one entry per wave attribute) change places whole.
        const uint32_t a = std::max<uint32_t>(attribute_count(*fx->wave), 1);
        // Sorting by random key shuffles the blocks, and the block number settles equal keys.
        // Entries left over after the last full block stay where they are.
        std::vector<std::pair<uint32_t, uint32_t>> keys;   // (random key, block)
        for (uint32_t b = 0; b < copy->channel_count / a; ++b) keys.emplace_back(next_shuffle_key(), b);
        std::sort(keys.begin(), keys.end());
        for (uint32_t pos = 0; pos < keys.size(); ++pos)
            for (uint32_t k = 0; k < a; ++k) {
                const FxChannelEntry& from = copy->channels[keys[pos].second * a + k];
                fx->channels[pos * a + k].channel = from.channel;
                fx->channels[pos * a + k].period_ms = from.period_ms;
            }
        free_fx_instance(copy);
        return 0;
    }
    // Marks entries already placed, so that none is used twice and the second loop can find the
    // rest.
    std::vector<bool> used(copy->channel_count, false);
    uint32_t w = 0;
    int changed = 0;
    auto take = [&](uint32_t i) {
        if (fx->channels[w].channel != copy->channels[i].channel) changed = 1;
        fx->channels[w].channel = copy->channels[i].channel;
        fx->channels[w].period_ms = copy->channels[i].period_ms;
        used[i] = true;
        ++w;
    };
    // Channels in the selection come first, in selection order, and the others follow in their old
    // order: entries 1, 2, 3, 4 with 3 and then 1 selected become 3, 1, 2, 4.
    for (const ChannelSlot* s = selected_head_list.first; s && w < copy->channel_count; s = s->next_selected)
        for (uint32_t i = 0; i < copy->channel_count; ++i)
            if (!used[i] && copy->channels[i].channel == s->channel) {
                take(i);
                break;
            }
    for (uint32_t i = 0; i < copy->channel_count && w < copy->channel_count; ++i)
        if (!used[i]) take(i);
    free_fx_instance(copy);
    return changed;
}

int select_fx_heads(FxInstance* fx) {
    if (!fx) return 0;
    deselect_all_heads();
    if (fx->layout_flags & fx_on_groups) {
        const uint32_t a = fx->wave ? std::max<uint32_t>(attribute_count(*fx->wave), 1) : 1;
        // A group fills one entry per wave attribute with the same number, so stepping by the
        // attribute count adds it once.
        for (uint32_t i = 0; i < fx->channel_count; i += a) add_group_to_selection(fx->channels[i].channel, true, false);
        return 1;
    }
    for (uint32_t i = 0; i < fx->channel_count; ++i) {
        // A virtual dimmer's entry stands for its colour head: it selects by head number.
        const ChannelSlot* s = slot_of(fx->channels[i].channel);
        // A head with several entries is already selected after its first one and is passed over
        // from then on.
        if (s && !(s->selection_flags & SEL_SELECTED)) select_head_or_number(s->channel);
    }
    return 1;
}

namespace {

// Run and double speed from the command line's first character; an empty one toggles run.
int typed_speed_type(bool& run, bool& dbl) {
    // Toggling run leaves the double choice alone, so an FX that was stopped at double speed comes
    // back at double speed.
    if (!command_line_text[0]) {
        run = !run;
        return 32;
    }
    // A character that speed_choice does not know leaves both choices as they were, but the result
    // is still 544.
    speed_choice(command_line_text[0], run, dbl);
    return 544;
}

}  // namespace

// Changes only the instance; its entries keep their own flags until compute_fx_step_sizes passes
// the change on. The double bit sits in layout_flags here, whereas an entry has it in its options.
int set_fx_speed_type(FxInstance* fx) {
    if (!fx) return 0;
    bool run = fx->options & fx_option_run, dbl = fx->layout_flags & fx_mode_double;
    const int result = typed_speed_type(run, dbl);
    set_bit<uint16_t>(fx->options, fx_option_run, run);
    set_bit<uint16_t>(fx->layout_flags, fx_mode_double, dbl);
    return result;
}

int set_entry_speed_type(FxChannelEntry* entry) {
    if (!entry) return 0;
    bool run = entry->options & fx_entry_run, dbl = entry->options & fx_entry_double;
    const int result = typed_speed_type(run, dbl);
    set_bit<uint16_t>(entry->options, fx_entry_run, run);
    set_bit<uint16_t>(entry->options, fx_entry_double, dbl);
    return result;
}

namespace {

// Stop wins over double, so a stopped FX does not show the speed it would resume with.
const char* speed_type_name(bool run, bool dbl) { return !run ? "Stop" : dbl ? "Dble" : "Run"; }

}  // namespace

// A null instance counts as not running and shows "Stop".
void format_fx_speed_type(char* out, size_t size, const FxInstance* fx) {
    std::snprintf(out, size, "%s",
                  speed_type_name(fx && (fx->options & fx_option_run), fx && (fx->layout_flags & fx_mode_double)));
}

void format_entry_speed_type(char* out, size_t size, const FxChannelEntry* entry) {
    std::snprintf(out, size, "%s",
                  speed_type_name(entry && (entry->options & fx_entry_run), entry && (entry->options & fx_entry_double)));
}

int apply_fx_to_selected_heads(FxWave* wave, int zero_size, const uint32_t* values, int element_mode, bool groups,
                               uint16_t mix_code, uint32_t user_value) {
    const int result = add_programmer_fx(wave, zero_size, values, element_mode, groups, mix_code, user_value);
    // Asked for even when nothing was added, because the attempt may already have released
    // channels from older FX.
    request_programmer_update(0);
    return result;
}
