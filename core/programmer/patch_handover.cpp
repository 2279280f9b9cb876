/*
 * Prepares the per-channel values that depend on the head type and the show's special cues, and
 * supplies the engine with patch records read from the channel slots. A refresh works in layers on
 * the locate, default, highlight and lowlight fields: head type values first, then pixmap grid
 * numbers, then the special cues, and last a fallback lowlight. Later layers overwrite or test
 * what earlier ones left, so the order matters. The engine takes the default value as its home
 * value, so a changed default reaches it only when the patch is sent again.
 */
#include "core/programmer/patch_handover.h"

#include <cstdio>
#include <cstring>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_state.h"
#include "core/show/channel_slots.h"
#include "core/show/engine_post_seam.h"
#include "core/show/grid_store.h"
#include "core/show/head_lookup.h"
#include "core/show/groups.h"
#include "core/show/programmer_seam.h"

namespace {

// Sits just above the 8-bit level and marks it as set, so 0x100 is a defined zero while plain 0
// means no value.
constexpr uint16_t defined = 0x100;
constexpr uint32_t pixmap_bits = 0x210000;
PatchSettingsSource settings_source = nullptr;

bool patched_start(const ChannelSlot* s) { return s && s->personality && s->head_offset == 0; }

// Goes back to the head's start and adds the index of attribute 0: channel 105 at offset 4 starts
// at 101, and index 2 gives 103. Returns 0 when the head has no such channel.
uint32_t intensity_channel_of(const ChannelSlot& s) {
    const Personality* p = s.personality;
    if (!p) return 0;
    const uint32_t start = s.channel - s.head_offset;
    const uint16_t k = p->coarse_channel_of[0];
    return k != no_channel_index && valid_channel(start + k) ? start + k : 0;
}

// Returns false for an unpatched channel and leaves the record untouched.
bool slot_patch_record(uint32_t ch, engine::ChannelPatchRecord* r) {
    const ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return false;
    r->channel = ch;
    r->flags = s->patch_flags;
    r->low_limit = s->low_level;
    r->high_limit = s->high_level;
    r->home = s->default_value;
    r->curve = s->curve;
    r->link_channel = s->extra_source;
    r->axis_channel = s->pair_link;
    r->fine_channel = s->fine_link;
    r->intensity_channel = intensity_channel_of(*s);
    r->attribute = static_cast<uint16_t>(s->attribute);
    r->head_offset = s->head_offset;
    return true;
}

uint32_t show_channel_count() { return patch_channel_count(); }

}  // namespace

void install_engine_patch_handover() {
    engine::EngineShowSource& src = engine::engine_show_source();
    // Only empty hooks are filled, so a source installed earlier stays and repeated calls change
    // nothing.
    if (!src.channel_patch_record) src.channel_patch_record = slot_patch_record;
    if (!src.channel_count) src.channel_count = show_channel_count;
}

void set_patch_settings_source(PatchSettingsSource source) { settings_source = source; }

void post_full_patch_to_engine() {
    engine::EngineSettingsValues values{};
    // Settings are posted ahead of the patch, and left out when no source is set or the source
    // returns false.
    if (settings_source && settings_source(&values)) engine::engine_post_settings(values);
    send_patch_to_engine();
}

// Expects the head's start channel. It acts only on an RGB mixing head without an intensity
// channel whose first colour channel has a virtual dimmer link. Its mixing channels then default
// to their locate value: a locate level of 255 becomes 0x1FF.
void seed_virtual_dimmer_defaults(uint32_t head) {
    const ChannelSlot* h = slot_of(head);
    if (!h || !h->personality) return;
    const Personality* p = h->personality;
    const uint16_t cyan = p->coarse_channel_of[16];
    if (p->coarse_channel_of[0] != no_channel_index || cyan == no_channel_index || !(p->options & person_rgb_mixing))
        return;
    const ChannelSlot* first = slot_of(head + cyan);
    if (!first || !first->vdim_link) return;
    const uint32_t count = head_channel_count(head);
    for (uint32_t k = 0; k < count; ++k) {
        ChannelSlot* c = slot_of(head + k);
        if (!c) continue;
        const uint32_t a = c->attribute;
        // The three basic colours count in every case; attributes 19, 27 and 60 count only when
        // the head type's options say they take part in the mix.
        const bool mixes = (a >= 16 && a <= 18) || (a == 19 && (p->options & person_white_mix)) ||
                           (a == 27 && (p->options & person_amber_mix)) || (a == 60 && (p->options2 & person2_uv_mix));
        if (mixes) c->default_value = static_cast<uint16_t>(c->locate_value | defined);
    }
}

namespace {

// Overwrites all four values from the head type, which also removes what a special cue put there
// before. Sets the pixmap flag but never clears it, so one flag can gather the result over many
// heads.
void copy_head_type_values(ChannelSlot* start, bool* pixmap) {
    const Personality* p = start->personality;
    const uint32_t count = head_channel_count(start->channel);
    for (uint32_t k = 0; k < count; ++k) {
        ChannelSlot* c = slot_of(start->channel + k);
        if (!c || !c->personality || c->head_offset >= c->personality->channel_count) continue;
        const PersonalityChannel& pc = c->personality->channels[c->head_offset];
        c->locate_value = pc.locate;
        c->default_value = pc.default_level;
        c->high_light = pc.highlight;
        c->low_light = pc.lowlight;
        if (c->patch_flags & pixmap_bits) *pixmap = true;
    }
    (void)p;
    // Must follow the copy, since it reads the fresh locate values and replaces the defaults just
    // written.
    seed_virtual_dimmer_defaults(start->channel);
}

// The auto grid of the group with the most members among groups 1-99, 0 when there is none.
uint32_t largest_group_grid() {
    uint32_t best = 0, members = 0;
    // The strict comparison lets the lowest group win a tie and skips empty groups. Group 7 gives
    // grid 107.
    for (uint32_t g = 1; g <= 99; ++g)
        if (group_table[g] && group_table[g]->member_count > members) best = g, members = group_table[g]->member_count;
    return best ? 100 + best : 0;
}

// Each patched head start, or only `only` when one is given: refreshing one head never walks the
// whole rig, so patching a rig head by head stays linear.
template <class Fn> void for_each_head_start(ChannelSlot* only, Fn fn) {
    // A given slot must be a patched head start on the patched list; otherwise nothing is called.
    if (only) {
        if (patched_start(only) && (only->selection_flags & SEL_PATCHED_LIST)) fn(only);
        return;
    }
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (patched_start(s)) fn(s);
}

void set_pixmap_heads(ChannelSlot* only) {
    for_each_head_start(only, [](ChannelSlot* s) {
        if (!std::strstr(s->text, "PixMap")) return;
        const uint32_t count = head_channel_count(s->channel);
        ChannelSlot* pix = nullptr;
        for (uint32_t k = 0; k < count && !pix; ++k) {
            ChannelSlot* c = slot_of(s->channel + k);
            if (c && (c->patch_flags & pixmap_bits)) pix = c;
        }
        if (!pix) return;
        int g = 0, second = 1;
        // The grid number follows the six letters of the head's text, so "PixMap12" asks for grid
        // 12.
        if (std::strlen(s->text) > 6) std::sscanf(s->text + 6, "%i-%i", &g, &second);
        // A missing, out-of-range or unused grid number falls back to the grid of the largest
        // group.
        if (g < 1 || g > static_cast<int>(max_grid_number) || !grid_table[g]) g = static_cast<int>(largest_group_grid());
        if (g >= 1 && g <= 254) {
            // The grid number is stored as a level with the defined bit, so grid 12 becomes 0x10C
            // in all four values.
            const uint16_t v = static_cast<uint16_t>(g | defined);
            pix->locate_value = pix->default_value = pix->high_light = pix->low_light = v;
        }
    });
}

// Writes the cue's levels into the slot field passed as a member pointer, which lets one loop
// serve all four special cues. A number of 0, one out of range or an empty cue changes nothing.
void apply_special_cue(uint16_t number, uint16_t ChannelSlot::*field, ChannelSlot* only) {
    const Cue* c = number >= 1 && number <= max_cue_number ? cue_table[number] : nullptr;
    for (uint32_t i = 0; c && i < c->entry_count; ++i) {
        ChannelSlot* s = slot_of(c->entries[i].channel);
        if (!s || !s->personality) continue;
        // A cue may cover the whole rig, so entries of other heads are dropped by comparing head
        // starts.
        if (only && s->channel - s->head_offset != only->channel) continue;
        s->*field = static_cast<uint16_t>(c->entries[i].level | defined);
    }
}

void default_lowlight(ChannelSlot* start) {
    const Personality* p = start->personality;
    const uint16_t k[3] = {p->coarse_channel_of[16], p->coarse_channel_of[17], p->coarse_channel_of[18]};
    if (k[0] == no_channel_index || k[1] == no_channel_index || k[2] == no_channel_index) return;
    const uint32_t count = head_channel_count(start->channel);
    // One defined lowlight on any channel of the head, from its type or the cue, keeps the
    // fallback away from the whole head.
    for (uint32_t i = 0; i < count; ++i)
        if (const ChannelSlot* c = slot_of(start->channel + i); c && (c->low_light & defined)) return;
    const bool rgb = (p->options & person_rgb_mixing) != 0;
    // Blue in the head's own mixing system: 0, 0, 255 for RGB and 255, 255, 0 for subtractive
    // colours.
    const uint8_t blue[3] = {uint8_t(rgb ? 0 : 255), uint8_t(rgb ? 0 : 255), uint8_t(rgb ? 255 : 0)};
    for (int i = 0; i < 3; ++i)
        if (ChannelSlot* c = slot_of(start->channel + k[i])) c->low_light = static_cast<uint16_t>(blue[i] | defined);
}

}  // namespace

// Takes any channel of a head and refreshes that whole head; 0 refreshes the rig, and an unpatched
// channel does nothing.
void refresh_head_attribute_info(uint32_t ch) {
    ChannelSlot* only = nullptr;
    if (ch) {
        ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality) return;
        only = slot_of(s->channel - s->head_offset);
    }
    bool pixmap = false;
    for_each_head_start(only, [&pixmap](ChannelSlot* s) { copy_head_type_values(s, &pixmap); });
    if (pixmap) set_pixmap_heads(only);
    apply_special_cue(show_settings.locate_cue, &ChannelSlot::locate_value, only);
    apply_special_cue(show_settings.default_cue, &ChannelSlot::default_value, only);
    apply_special_cue(show_settings.highlight_cue, &ChannelSlot::high_light, only);
    apply_special_cue(show_settings.lowlight_cue, &ChannelSlot::low_light, only);
    for_each_head_start(only, [](ChannelSlot* s) { default_lowlight(s); });
}

void special_cue_changed(uint32_t n) {
    const ShowSettings& ss = show_settings;
    // Zero is rejected first because an unset special cue is also 0 and would match.
    if (n == 0 || (n != ss.locate_cue && n != ss.default_cue && n != ss.highlight_cue && n != ss.lowlight_cue)) return;
    // The full refresh starts again from the head type values, so channels removed from the cue
    // lose their old level.
    refresh_head_attribute_info(0);
    if (ss.default_cue) send_patch_to_engine();
}
