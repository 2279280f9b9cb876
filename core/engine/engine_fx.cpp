/*
 * Runs the effects of cues on channels. An effect instance takes a slot of its playback, the
 * playback's record for a member channel names that slot and its member row, and the playback set
 * as the channel's fx_owner is the one that drives the channel's layers. A step start goes from
 * start_step_fx through the slot and the records to take_instance, which points the channel at the
 * instance, and then to start_channel_fx, which derives speed, phase, size and fades from it. A
 * slot counts its records in users; when the last one leaves, the slot returns to the free list
 * and its cue may be released. A record must therefore leave its old slot before a new slot number
 * is written into it. When a playback lets go, hand_fx_to_next passes the channel to another
 * playback that still holds an effect on it.
 */
#include "core/engine/engine_fx.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_levels.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_queues.h"
#include "core/engine/pixel_map_fx.h"
#include "core/engine/cue_layout.h"
#include "core/engine/fx_layout.h"

namespace engine {

namespace {

constexpr uint32_t max_head_channels = 512;   // longest run of channels one head spans
constexpr uint8_t fx_role_dropping = 0x10;       // PlaybackChannel::owner: an earlier step's FX
constexpr uint8_t fx_role_unconfirmed = 0x80;    // PlaybackChannel::owner: not yet replayed by a jump

// Instance flag bits (flags A = options, flags B = layout_flags).
enum : uint16_t {
    fa_in_from_cue = 0x10,
    fa_out_from_cue = 0x20,
    fa_no_base = 0x80,
    fa_base_full = 0x100,
    // Both base bits together form a mode of their own, so this must be tested by comparing the
    // whole mask. One bit alone still means a fixed base of 0 or 256.
    fa_in_out_mode = 0x180,
    fb_extra_records = 0x300,
    fb_refade_each_step = 0x800,
    fb_restart_each_step = 0x1000,
};
// Definition (wave) flag bits.
enum : uint16_t {
    fd_own_attribute = 0x1,
    fd_blocks = 0x4,
    fd_member_values = 0x30,
    // A two-bit field: compute_fx_speed draws a random duty when both bits are set and not for one
    // of them.
    fd_random_offsets = 0x300,
    fd_phase_unit = 0x1000,
    fd_one_shot = 0x2000,
    fd_present_value = 0x4000,
    fd2_complement = 0x1,
    fd2_pixel_map = 0x2,
};
// Member flag bits.
enum : uint16_t {
    fm_running = 0x2,
    fm_no_amplitude = 0x4,
    fm_reversed = 0x8,
    fm_inverted = 0x10,
    // Covers the reversed and inverted bits, which an extra record replaces together.
    fm_direction = 0x18,
    fm_double_speed = 0x40,
};
constexpr uint32_t ch_fx_complemented = 0x2000;   // channel flag the definition's complement bit acts on

// Integer division would turn a long fade into a step of 0 that never ends, so a nonzero amount
// moves by at least 1 per tick. 0x10000 over 100 ticks gives 655; -100 over 400 ticks gives -1.
// Zero ticks count as one, which yields the whole amount at once.
int32_t per_tick(int32_t amount, uint32_t ticks) {
    int32_t s = amount / int32_t(std::max<uint32_t>(ticks, 1));
    if (s == 0) s = amount > 0 ? 1 : amount < 0 ? -1 : 0;
    return s;
}

// Null when the record's row lies outside the instance. Callers take null as having no member data
// and do not start the effect.
const FxChannelEntry* member_of(const FxInstance& fx, const PlaybackChannel& rec) {
    return rec.fx_row < fx.channel_count && fx.channels ? &fx.channels[rec.fx_row] : nullptr;
}

// The extra record of the channel's position, null when the instance has none for it.
const uint32_t* extra_record(const FxInstance& fx, const EngineChannel& c) {
    // Records are two words long, hence the doubled index. The second word holds the phase in its
    // low half and the flags in its high half.
    if (!(fx.layout_flags & fb_extra_records) || !fx.pairs || c.fx_member_index >= fx.pair_count) return nullptr;
    return &fx.pairs[size_t(c.fx_member_index) * 2];
}

uint16_t extra_phase(const uint32_t* x) { return uint16_t(x[1] & 0xffff); }
uint16_t extra_flags(const uint32_t* x) { return uint16_t(x[1] >> 16); }

// A playback without a stack reads as having no options and function code 0, so its faders leave
// effect speed and size alone.
uint32_t first_options_of(const EnginePlayback& p) { return p.stack ? first_options(p) : 0; }
uint16_t function_code_of(const EnginePlayback& p) { return p.stack ? p.stack->options.function_code : 0; }

bool fx_visible(const EngineChannel& c) { return c.fx_value != 0 || c.fx_layer[0].amplitude != 0; }

// Resets both layers. Fade level 0x10000 is full scale, so layer 0 is left ready to show an effect
// that starts without a fade.
void clear_channel_fx(EngineChannel& c) {
    c.flags2() &= uint16_t(~f2_xfade);
    c.fx_value = 0;
    c.xfade_increment = 0;
    c.xfade_pos = 0;
    c.fx_layer[0] = FxLayer{};
    c.fx_layer[0].fade_level = 0x10000;
    c.fx_layer[1] = FxLayer{};
}

// Rows past the end of the definition's table wrap round to its start. With 4 heads, 2 attributes
// and 8 steps there are 8 table rows, so member row 9 uses row 1, at offset 8. A definition
// without heads gives 0, which avoids a modulo by zero.
uint32_t table_offset(const FxInstance& fx, uint32_t row) {
    const FxWave& w = *fx.wave;
    const uint32_t rows = uint32_t(w.heads) * std::max<uint16_t>(w.attribs, 1);
    return rows ? uint32_t(w.steps) * (row % rows) : 0;
}

bool is_group_fx(const FxInstance& fx) { return fx.layout_flags & fx_on_groups; }

// Value and kind of step t for the channel, by the definition's value rules.
void step_value(const FxInstance& fx, const EngineChannel& c, uint32_t t, bool invert, uint8_t& value, uint8_t& kind) {
    const FxWave& w = *fx.wave;
    // Sizes and positions are worked out in 64 bits so that large offsets cannot wrap back into
    // range. A sample outside the table reads as 0.
    const uint64_t table_size = uint64_t(w.heads) * std::max<uint16_t>(w.attribs, 1) * w.steps;
    const uint64_t at = uint64_t(c.fx_table_offset) + t;
    const uint16_t word = (w.samples && at < table_size) ? w.samples[at] : 0;
    uint8_t v = uint8_t(word & 0xff);
    kind = uint8_t(word >> 8);
    if (w.flags & fd_member_values) {
        // Member values are stored step after step, one column per member: with 10 columns, step 2
        // of member 3 is entry 23. A member beyond the columns, or a step of kind 5, gets 0.
        const uint64_t i = uint64_t(t) * fx.area_columns + c.fx_member_index;
        const bool inside = fx.area && c.fx_member_index < fx.area_columns && i < uint64_t(fx.area_columns) * w.steps;
        v = (inside && kind != 5) ? fx.area[i] : 0;
    } else if (w.flags & fd_present_value) {
        // The table's top bit only chooses here: set, the step takes the high byte of the
        // channel's present value; clear, it is 0.
        v = (v & 0x80) ? uint8_t(present_value(c) >> 8) : 0;
    }
    // The two inversions are independent and cancel out: 40 becomes 215 and then 40 again. Kind 5
    // is exempt from the second one but not from this one.
    if (invert) v = uint8_t(255 - v);
    if ((w.flags2 & fd2_complement) && (c.flags() & ch_fx_complemented) && kind != 5) v = uint8_t(255 - v);
    value = v;
}

bool inverts(const FxInstance& fx, const EngineChannel& c, const FxChannelEntry* m) {
    // An extra record replaces the member row's flags instead of adding to them. With neither a
    // record nor a member the answer is false. Bit 0x20 of the record inverts attribute 4 alone.
    const uint32_t* x = extra_record(fx, c);
    const uint16_t f = x ? extra_flags(x) : (m ? m->options : 0);
    return (f & fm_inverted) || (x && (extra_flags(x) & 0x20) && c.attribute == 4);
}

// The channel's position among the instance's channels (group FX) or its member row.
uint32_t member_position(const FxInstance& fx, uint32_t row, uint32_t channel) {
    // A group row yields a varying number of channels, so the position has to be counted from row
    // 0. The count must agree with the walks in start_step_fx and for_each_member, because it
    // selects the extra record and the member value column.
    if (!is_group_fx(fx)) return row;
    uint32_t position = 0;
    for (uint32_t r = 0; r <= row && r < fx.channel_count; ++r) {
        uint32_t cursor = 0;
        while (uint32_t ch = fx_row_channel(fx, r, cursor)) {
            if (r == row && ch == channel) return position;
            ++position;
        }
    }
    return position;
}

void take_instance(EngineChannel& c, FxInstance& fx, uint32_t row, uint32_t position) {
    c.owner_fx = &fx;
    c.fx_table_offset = table_offset(fx, row);
    c.fx_member_index = position;
}

// Compares addresses and does not read through fx. The walk ends at the copy's count or at a null
// link, whichever comes first.
bool in_list(const Cue* copy, const void* fx) {
    if (!copy || !fx) return false;
    uint32_t k = 0;
    for (const FxInstance* f = copy->fx_list; f && k < copy->fx_count; f = f->next, ++k)
        if (f == fx) return true;
    return false;
}

// With rows in blocks, each run of a definition row's columns follows its first row: the channel
// of that row (for group members, of the same head), or 0 on a block's first row.
uint32_t block_leader(const FxInstance& fx, const PlaybackChannel& rec, const EngineChannel& c) {
    const uint32_t r = std::max<uint16_t>(fx.wave->attribs, 1);
    // Rounds the row down to the start of its block. With 3 columns, rows 3, 4 and 5 all give 3;
    // rows 4 and 5 follow the channel of row 3, and row 3 itself gets 0.
    const uint32_t first = rec.fx_row - rec.fx_row % r;
    if (first == rec.fx_row || first >= fx.channel_count) return 0;
    if (!is_group_fx(fx)) return fx.channels[first].channel;
    // The cursor stands after the head that gave the channel; the first row is read from that head.
    uint32_t after = 0, ch;
    do ch = fx_row_channel(fx, rec.fx_row, after);
    while (ch && ch != c.channel);
    if (!ch) return 0;
    // fx_row_channel leaves the cursor one past the head it used, so stepping back by one reads
    // the same head again. If that head has no channel for the first row, the search runs on to a
    // later head, the cursors differ, and no leader is given.
    uint32_t at = after - 1;
    const uint32_t leader = fx_row_channel(fx, first, at);
    return at == after ? leader : 0;
}

// Records are indexed by channel number starting at 1. The range check is needed because entry 0
// belongs to no channel.
PlaybackChannel* fx_record(EnginePlayback& p, const EngineChannel& c) {
    return (p.channels && c.channel >= 1 && c.channel <= es.channel_count) ? &p.channels[c.channel] : nullptr;
}

}  // namespace

// Once this passes, callers may read the wave without a check, and the member rows up to
// channel_count. An instance with no rows may have a null channels pointer.
bool fx_instance_valid(const FxInstance* fx) {
    return fx && fx->marker == fx_instance_marker && fx->wave && fx->channel_count <= max_fx_members &&
           (fx->channels || fx->channel_count == 0);
}

// ---- Slots ----

FxSlot* take_fx_slot(EnginePlayback& p, uint16_t cue, FxInstance* instance) {
    // Moves the head of the free list to the front of the active list. The slot starts with no
    // users, so the caller must add records to it or free it again; otherwise it stays active and
    // keeps naming its cue. Null means that no slot is free.
    FxSlot* s = p.fx_free;
    if (!s) return nullptr;
    p.fx_free = s->next;
    s->next = p.fx_active;
    p.fx_active = s;
    s->cue = cue;
    s->instance = instance;
    s->users = 0;
    return s;
}

void free_fx_slot(EnginePlayback& p, FxSlot* slot) {
    if (!slot) return;
    bool found = false;
    for (FxSlot** link = &p.fx_active; *link; link = &(*link)->next)
        if (*link == slot) {
            *link = slot->next;
            found = true;
            break;
        }
    // The number is saved because the slot's cue is cleared below, before the cue is offered for
    // release.
    const uint16_t cue = slot->cue;
    // A slot that is not on the active list is logged and left alone. Linking it into the free
    // list a second time would corrupt that list.
    if (!found) {
        log_engine_event(fx_event_slot_missing, slot->number, cue);
        return;
    }
    slot->cue = 0;
    slot->instance = nullptr;
    slot->users = 0;
    slot->next = p.fx_free;
    p.fx_free = slot;
    // By now the slot is off the active list, so fx_slots_run_cue no longer counts it for this
    // cue.
    release_cue_if_unused(p, cue);
}

void add_fx_source(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    // Reset only when the role is new. A record that already holds the role still counts as a user
    // of its slot and must go through leave_fx_slot to give it up.
    if (!(rec.owner & fx_source_role)) {
        rec.fx_slot = no_fx_slot;   // records start zeroed: slot 0 is not theirs
        rec.fx_row = 0;
    }
    add_channel_source(p, rec, c, fx_source_role);
    // The FX of the playback standing first on the active list drives the channel; off the
    // list only the preview programmer takes it.
    if (!c.fx_owner || c.fx_owner == &p || stands_before(p, c.fx_owner) || p.slot_index == slot_preview_programmer)
        set_channel_fx_owner(c, &p);
}

// Takes the record out of its slot's user count; the last one out frees the slot. The slot number
// is cleared in any case, so a second call does not count down twice. The FX role itself stays
// with the record.
void leave_fx_slot(EnginePlayback& p, PlaybackChannel& rec) {
    if ((rec.owner & fx_source_role) && rec.fx_slot < uint32_t(fx_slots_per_playback)) {
        FxSlot& s = p.fx_slots[rec.fx_slot];
        if (s.users && --s.users == 0) free_fx_slot(p, &s);
    }
    rec.fx_slot = no_fx_slot;
    rec.fx_row = 0;
}

bool fx_slots_run_cue(const EnginePlayback& p, uint16_t cue) {
    for (const FxSlot* s = p.fx_active; s; s = s->next)
        if (s->cue == cue) return true;
    return false;
}

// ---- Member channels ----

uint32_t fx_row_channel(const FxInstance& fx, uint32_t row, uint32_t& cursor) {
    // Start with cursor 0 and call until the result is 0, which no channel has as its number. A
    // plain row gives one channel; a group row gives at most one per head, with the cursor
    // standing after the last head read. Callers must not change the cursor between calls.
    if (row >= fx.channel_count || !fx.channels) return 0;
    const uint32_t number = fx.channels[row].channel;
    if (!is_group_fx(fx)) {
        if (cursor != 0) return 0;
        cursor = 1;
        return number;
    }
    if (number < 1 || number > engine_group_count || !fx.wave) return 0;
    const EngineGroupCopy* g = engine_group_copy(uint16_t(number));
    if (!g || !g->members) return 0;
    const FxWave& w = *fx.wave;
    const uint16_t columns = std::max<uint16_t>(w.attribs, 1);
    // The attribute sought on each head is the instance's own if the definition says so, otherwise
    // the one of the row's column.
    uint32_t a = fx.link_word;
    if (!(w.flags & fd_own_attribute)) a = w.attributes ? w.attributes[row % columns] : 0;
    while (cursor < g->member_count) {
        const uint32_t head = g->members[cursor++];
        const EngineChannel* first = channel_at(head);
        if (!first) continue;   // a head that has gone is skipped
        uint32_t partner = 0;
        for (uint32_t k = 0; k < max_head_channels; ++k) {
            const EngineChannel* ch = channel_at(head + k);
            // A head's channels have consecutive numbers and offsets that rise by one. With
            // offsets 0, 1, 2, 0 the walk stops at the fourth channel, where the next head begins.
            if (!ch || ch->head_offset != uint32_t(first->head_offset + k)) break;
            if (ch->flags() & ch_level_not_stored) continue;   // its level is another channel's to write
            if (ch->attribute == a) return head + k;
            // A fallback for attribute 0: the partner is remembered and used only after the rest
            // of the head has been searched, so a direct match wins over it.
            if (a == 0 && ch->attribute == 16 && ch->partner_channel && !partner) partner = ch->partner_channel;
        }
        if (partner && channel_at(partner)) return partner;
    }
    return 0;
}

// ---- Starting and stopping ----

void compute_fx_speed(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    // The member's period goes through double speed, the channel's rate scaler, the playback's
    // rate and last the fader or function level, and is then turned into a speed. The running flag
    // is written back into the member row, which the channels of a group row share.
    FxInstance* fx = channel_fx_instance(c);
    FxLayer& f = c.fx_layer[0];
    const FxChannelEntry* cm = fx_instance_valid(fx) ? member_of(*fx, rec) : nullptr;
    if (!cm) {
        f.speed = 0;
        return;
    }
    FxChannelEntry& m = fx->channels[rec.fx_row];
    uint64_t period = uint64_t(std::max<int32_t>(m.period_ms, 0));
    // The lower limit of 1 keeps halving from producing a period of 0.
    if (m.options & fm_double_speed) period = std::max<uint64_t>(period / 2, 1);
    const uint32_t so = first_options_of(p);
    const uint16_t code = function_code_of(p);
    const uint16_t s = c.fx_rate_scaler;
    // 256 is neutral and leaves both the period and the running flag untouched. Other values go
    // through the curve, and 0 or 1 stops the member.
    if (s != 256) {
        period = rate_curve(uint32_t(std::min<uint64_t>(period, 0xffffffffu)), s);
        if (s >= 2) m.options |= fm_running;
        else m.options &= uint16_t(~fm_running);
    }
    // The rate is a factor on the period with 256 as one: at 512 a period of 1000 becomes 2000, so
    // the effect runs at half speed.
    if (!(so & so_masters_leave_level) && p.fx_rate != 256) period = (uint64_t(p.fx_rate) * period) >> 8;
    // rate_curve takes 32 bits, so the product is limited before it is passed on.
    period = std::min<uint64_t>(period, 0xffffffffu);
    // Level 0 does more than stretch the period: it clears the running flag, which makes the speed
    // 0 below.
    auto by_level = [&](uint32_t level) {
        period = rate_curve(uint32_t(period), level);
        if (level) m.options |= fm_running;
        else m.options &= uint16_t(~fm_running);
    };
    if (so & so_fader_fx_speed) by_level(p.level_b);
    else if (code == 2 || code == 4) by_level(p.function_level);
    // Speed is inverse to the period: 1000 gives 1966. Periods of 30 or less reach the limit of
    // 65535. A period of 0 is handled apart to avoid dividing by zero.
    uint32_t speed = period == 0 ? 1966081u : uint32_t(1966081.966081966 / double(period));
    // A stopped or paused effect gets speed 0 here and keeps its phase, so it can go on from the
    // same place.
    if (!(m.options & fm_running) || (p.flags & pb_fx_paused)) speed = 0;
    f.speed = std::min<uint32_t>(speed, 0xffff);
    f.duty_choices = std::min<uint16_t>(m.xfade, 1000);
    // The random duty lies between 0 and duty_choices - 1. The test for a nonzero count guards the
    // modulo.
    if ((fx->wave->flags & fd_random_offsets) == fd_random_offsets && f.duty_choices)
        f.duty = uint16_t(engine_random() % f.duty_choices);
    else
        f.duty = f.duty_choices;
}

// A delta of 0 without a restart recalculates speed and size in place. Effects with the one-shot
// flag are the exception: advance_fx_phase puts them back to their starting phase.
void rederive_fx_speed(EngineChannel& c) {
    if (!c.fx_owner || !c.owner_fx) return;
    if (PlaybackChannel* r = fx_record(*c.fx_owner, c)) advance_fx_phase(*c.fx_owner, *r, c, 0, false);
}

void refresh_cue_fx_speeds(EnginePlayback& p) {
    const Cue* cue = p.cue_data;
    if (!cue) return;
    uint32_t k = 0;
    for (FxInstance* fx = cue->fx_list; fx && k < cue->fx_count; fx = fx->next, ++k) apply_cue_fx_speed(p, *fx);
}

// Stretches the period as the fader falls, with further terms added below 128, 64, 32, 16 and 8 so
// that the bottom of the travel slows steeply. A period of 1000 stays 1000 at 256, becomes 2000 at
// 128, 5000 at 64 and 112536 at 0.
uint32_t rate_curve(uint32_t period, uint32_t fader) {
    const int64_t p = period, f = std::min<uint32_t>(fader, 256);
    int64_t r = p + (((256 - f) * p) >> 7);
    if (f < 128) r += ((128 - f) * r) >> 6;
    if (f < 64) r += ((64 - f) * r) >> 5;
    if (f < 32) {
        // The lowest range works from at least 5000, so that short periods are slowed there as
        // well.
        const int64_t q = std::max<int64_t>(p, 5000);
        r += ((32 - f) * q) >> 4;
        if (f <= 15) r += ((16 - f) * q) >> 3;
        // Adds 8192 at fader 7, rising to 65536 at 0.
        if (f <= 7) r = r - f * 8192 + 65536;
    }
    return uint32_t(std::clamp<int64_t>(r, 0, 0xffffffffll));
}

// Copies the first 15 steps into the layer, inversions included, and zeroes the unused places.
// f.steps keeps the full count even where it is larger than 15. Returns 0 with the tables cleared
// when this playback does not drive the channel or the record has no valid member row.
int load_fx_step_values(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    FxLayer& f = c.fx_layer[0];
    const FxInstance* fx = channel_fx_instance(c);
    const FxChannelEntry* m = (c.fx_owner == &p && fx_instance_valid(fx)) ? member_of(*fx, rec) : nullptr;
    if (!m) {
        std::fill(std::begin(f.step_levels), std::end(f.step_levels), uint8_t(0));
        std::fill(std::begin(f.step_shapes), std::end(f.step_shapes), uint8_t(0));
        return 0;
    }
    const bool invert = inverts(*fx, c, m);
    f.steps = fx->wave->steps;
    const uint32_t n = std::min<uint32_t>(f.steps, 15);
    for (uint32_t t = 0; t < 15; ++t) {
        uint8_t v = 0, k = 0;
        if (t < n) step_value(*fx, c, t, invert, v, k);
        f.step_levels[t] = v;
        f.step_shapes[t] = k;
    }
    return 1;
}

// Reads two steps straight from the instance, so it also reaches steps beyond the 15 held in the
// layer. The member row is not at hand here; its inversion bit comes from the layer's direction,
// which start_channel_fx stored. Without a valid instance the result is zero.
FxStepPair fx_step_pair(const EngineChannel& c, uint32_t a, uint32_t b) {
    FxStepPair out{0, 0, 0};
    const FxInstance* fx = channel_fx_instance(c);
    if (!fx_instance_valid(fx)) return out;
    const bool invert = inverts(*fx, c, nullptr) || (c.fx_layer[0].direction & fm_inverted);
    uint8_t kind_a = 0;
    step_value(*fx, c, a, invert, out.value_a, kind_a);
    step_value(*fx, c, b, invert, out.value_b, out.kind_b);
    return out;
}

// Sets layer 0 up from the instance and member row that take_instance has assigned. With restart
// the step values and the phase are loaded anew; with_fade arms a fade-in. With both false the
// running effect keeps its phase and fade while speed, size, direction and base are recalculated.
void start_channel_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, bool restart, bool with_fade,
                      uint16_t fade_time) {
    FxInstance* fx = channel_fx_instance(c);
    if (!fx) {
        if (fx_visible(c)) stop_channel_fx(p, rec, c);
        return;
    }
    const FxChannelEntry* m = fx_instance_valid(fx) ? member_of(*fx, rec) : nullptr;
    if (!m) {
        log_engine_event(fx_event_bad_marker, c.channel, 1);
        return;
    }
    const FxWave& w = *fx->wave;
    const Cue* cue = p.cue_data;
    FxLayer& f = c.fx_layer[0];
    const uint32_t* x = extra_record(*fx, c);
    // The offset is in thousandths of a cycle and is capped at one full cycle.
    const uint32_t b = std::min<uint32_t>(x ? extra_phase(x) : m->offset, 1000);

    uint32_t fade = 0;
    if (with_fade) {
        fade = fade_time;
        // A time given by the caller wins. Zero falls back to the cue's or the instance's own
        // fade-in, and if that is zero too, the effect stands at full level at once.
        if (fade == 0) fade = (fx->options & fa_in_from_cue) ? (cue ? cue->fx_in_fade : 0) : fx->fade_in;
        if (fade == 0 || (p.flags & pb_first_chase_untimed)) {
            f.fade_level = 0x10000;
            f.fade_increment = 0;
        } else {
            FxLayer& prev = c.fx_layer[1];
            // The running effect moves to layer 1 and fades out while the new one fades in. The
            // copy has to be made here, before the speed, step values and phase below overwrite
            // layer 0. If nothing shows, or it has more than 13 steps, layer 1 is cleared instead.
            if (c.fx_value != 0 && f.steps <= 13) {
                prev = f;
                prev.fade_level = 0x10000;
                prev.fade_increment = per_tick(-0x10000, fade);
            } else {
                prev = FxLayer{};
            }
            f.fade_level = 0;
            f.fade_increment = per_tick(0x10000, fade);
        }
    }

    compute_fx_speed(p, rec, c);

    if (restart) {
        load_fx_step_values(p, rec, c);
        const uint64_t n = f.steps;
        if (n == 0) {
            f.phase = 0;
            f.current_step = f.next_step = 0;
        } else {
            const uint64_t cycle = n << 16;
            // The phase holds the step in its upper 16 bits, and the offset is counted back from
            // the end of the cycle. With 4 steps an offset of 250 gives 262144 - 65536 = 196608,
            // which is step 3 followed by step 0. Offset 0 would give the cycle length itself and
            // is limited to one less, the last moment of step 3; offset 1000 gives phase 0.
            const uint64_t back = uint64_t(b) * 65536 * n / 1000;
            const uint64_t phase = std::min<uint64_t>(cycle - std::min(back, cycle), cycle - 1);
            f.phase = uint32_t(phase);
            f.current_step = uint16_t(phase >> 16);
            f.next_step = uint16_t((f.current_step + 1) % n);
        }
    }

    // Size: the fader or function level may set it; cue FX fades move it there.
    const uint32_t so = first_options_of(p);
    const uint16_t code = function_code_of(p);
    c.fx_size_step = 0;
    uint32_t target = 256;
    bool by_level = true;
    if (so & so_fader_fx_size)
        target = p.level_b <= 25 ? 0 : std::min<uint32_t>((uint32_t(p.level_b) - 25) * 256 / 230, 256);
    else if (code == 3 || code == 4)
        target = std::min<uint32_t>(p.function_level, 256);
    else
        by_level = false;
    c.fx_size_target = uint16_t(target);
    const int32_t diff = int32_t(target) - int32_t(c.fx_size);
    // Growing uses the cue's in fade and shrinking its out fade. Without a level in control, or
    // without a cue, the size jumps to its target.
    const uint32_t size_fade = !by_level || !cue ? 0 : diff > 0 ? cue->fx_in_fade : cue->fx_out_fade;
    if (diff != 0 && size_fade != 0) c.fx_size_step = per_tick(diff, size_fade);
    else c.fx_size = uint16_t(target);

    // The full amplitude of the effect; a negative size counts as 0.
    f.count = (m->options & fm_no_amplitude) ? 0 : uint16_t(std::max<int16_t>(m->size, 0));
    uint16_t mode = m->options;
    // The extra record decides direction and inversion for its position, while the remaining bits
    // still come from the member row.
    if (x) mode = uint16_t((mode & ~fm_direction) | (extra_flags(x) & fm_direction));
    f.direction = uint8_t(mode);
    f.ratio = fx->xfade;
    f.link_word = fx->size;
    f.options = w.flags;
    // A one-shot effect that does not begin at phase 0 starts with no amplitude.
    f.amplitude = ((w.flags & fd_one_shot) && f.phase != 0) ? 0 : f.count;
    // For blocks the field carries the leading channel's number in place of the instance's size,
    // so this has to follow the assignment above.
    if (w.flags & fd_blocks) f.link_word = uint16_t(block_leader(*fx, rec, c));

    if ((fx->options & fa_in_out_mode) == fa_in_out_mode) {
        const bool running = c.flags2() & f2_xfade;
        c.flags2() |= f2_xfade;
        if (fade == 0) {
            c.xfade_pos = 0;
            c.xfade_increment = 0;
        } else if (running && c.xfade_increment >= 0) {
            c.xfade_increment = per_tick(-0x10000, fade);
        } else {
            c.xfade_pos = 0x10000;
            c.xfade_increment = per_tick(-0x10000, fade);
        }
        f.base = 0;
    } else {
        c.flags2() &= uint16_t(~f2_xfade);
        // The base is 0, 256 or the middle value 128. Complementing swaps 0 and 256 and leaves 128
        // as it is.
        f.base = (fx->options & fa_no_base) ? 0 : (fx->options & fa_base_full) ? 256 : 128;
        if ((w.flags2 & fd2_complement) && (c.flags() & ch_fx_complemented)) f.base = uint16_t(256 - f.base);
    }
    c.flags2() &= uint16_t(~(f2_one_shot_a | f2_one_shot_b));
}

void start_channel_fx_if_idle(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, bool with_fade,
                              uint16_t fade_time) {
    FxInstance* fx = channel_fx_instance(c);
    if (!fx) {
        c.flags2() &= uint16_t(~f2_xfade);
        if (fx_visible(c)) stop_channel_fx(p, rec, c);
        return;
    }
    // An effect that is already fading out is not started again. If nothing of it shows any more,
    // the record is just marked as stopping, which lets settle_earlier_fx drop the role; otherwise
    // it is stopped here.
    if (!(rec.phase & fx_phase_fading_out)) {
        if (!fx_instance_valid(fx) || !member_of(*fx, rec)) {
            log_engine_event(fx_event_bad_marker, c.channel, 2);
            return;
        }
        start_channel_fx(p, rec, c, true, with_fade, fade_time);
    } else if (!fx_visible(c)) {
        rec.phase |= fx_phase_stopping;
    } else {
        stop_channel_fx(p, rec, c);
    }
}

// The record leaves its slot and is marked as stopping even when another playback drives the
// channel; in that case the channel itself is left alone.
void stop_channel_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    leave_fx_slot(p, rec);
    rec.phase |= fx_phase_stopping;
    if (c.fx_owner != &p) return;
    // Leaving the slot may have released the cue that holds the instance, so the channel lets go
    // of the pointer. A remaining fade runs on what the layer already holds.
    c.owner_fx = nullptr;
    const uint32_t fade = p.cue_data ? class_times(p, c, p.cue_data, true).fade : 0;
    if (c.fx_value != 0 && fade != 0 && !(p.flags & pb_first_chase_untimed)) {
        c.fx_layer[0].fade_increment = per_tick(-0x10000, fade);
        // The crossfade runs against the fade level: it climbs as the effect falls away.
        if (c.flags2() & f2_xfade) c.xfade_increment = per_tick(0x10000, fade);
    } else {
        clear_channel_fx(c);
    }
}

// Returns 0 when a fade-out has been armed and the record has to wait for it. Returns 1 when there
// is nothing to wait for: no instance, a bad one, no cue to take the time from, or a time of zero.
int fade_out_channel_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    const FxInstance* fx = channel_fx_instance(c);
    if (!fx) {
        if (fx_visible(c)) stop_channel_fx(p, rec, c);
        return 1;
    }
    if (!fx_instance_valid(fx)) {
        log_engine_event(fx_event_bad_marker, c.channel, 4);
        return 1;
    }
    if (p.flags & pb_first_chase_untimed) return 1;
    uint32_t time = fx->fade_out;
    if (fx->options & fa_out_from_cue) {
        if (!p.cue_data) return 1;
        time = p.cue_data->fx_out_fade;
    }
    if (time == 0) return 1;
    c.fx_layer[0].fade_increment = per_tick(-0x10000, time);
    if (c.flags2() & f2_xfade) c.xfade_increment = per_tick(0x10000, time);
    return 0;
}

void restart_channel_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    // The mark is used up even if another playback drives the channel. When both flags are set, a
    // full restart takes precedence over a new fade that keeps the phase.
    c.flags2() &= uint16_t(~f2_fx_restart);
    if (c.fx_owner != &p) return;
    const FxInstance* fx = channel_fx_instance(c);
    if (!fx) return;
    if (fx->layout_flags & fb_restart_each_step) start_channel_fx(p, rec, c, true, true, 0);
    else if (fx->layout_flags & fb_refade_each_step) start_channel_fx(p, rec, c, false, true, 0);
}

void advance_fx_phase(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, uint32_t delta, bool restart) {
    if (c.fx_owner != &p) return;
    const FxInstance* fx = channel_fx_instance(c);
    if (!fx) {
        if (fx_visible(c)) stop_channel_fx(p, rec, c);
        return;
    }
    if (!fx_instance_valid(fx)) {
        log_engine_event(fx_event_bad_marker, c.channel, 3);
        return;
    }
    // A start here would calculate amplitude and size afresh in the middle of the fade-out.
    if (rec.phase & fx_phase_fading_out) return;
    FxLayer& f = c.fx_layer[0];
    // Without a restart delta is ignored and the effect is recalculated where it stands. One-shot
    // effects take the restart path below regardless.
    if (!restart && !(f.options & fd_one_shot)) {
        start_channel_fx(p, rec, c, false, false, 0);
        return;
    }
    start_channel_fx(p, rec, c, true, false, 0);
    if (f.steps == 0) return;
    const uint64_t cycle = uint64_t(f.steps) << 16;
    // The shift is added to the starting phase and wraps within the cycle: with 4 steps, 196608 +
    // 100000 gives 34464, in step 0.
    const uint64_t phase = (uint64_t(f.phase) + delta) % cycle;
    f.phase = uint32_t(phase);
    f.current_step = uint16_t(phase >> 16);
    f.next_step = uint16_t((f.current_step + 1) % f.steps);
}

void hand_fx_to_next(EnginePlayback& p, EngineChannel& c, uint16_t ticks) {
    FxLayer& f = c.fx_layer[0];
    // Folds size and fade into the amplitude so that the outgoing effect keeps its present
    // strength: 200 at size 128 and fade level 0x8000 becomes 50. Both factors then return to
    // full, otherwise they would be applied twice. When the next effect fades in, this layer is
    // what it copies to layer 1 to fade out.
    const int64_t strength = (int64_t(f.count) * c.fx_size * f.fade_level) >> 24;
    f.count = uint16_t(std::clamp<int64_t>(strength, 0, 0xffff));
    f.amplitude = f.count;
    c.fx_size = c.fx_size_target = 256;
    c.fx_size_step = 0;
    f.fade_level = 0x10000;
    f.fade_increment = 0;

    bool listed = false;
    for (EnginePlayback* q = es.active_playbacks; q; q = q->next)
        if (q == &p) listed = true;
    EnginePlayback* next = nullptr;
    // A playback still on the active list hands over to those behind it; one that has already left
    // the list looks from the front.
    for (EnginePlayback* q = listed ? p.next : es.active_playbacks; q && !next; q = q->next) {
        if (q == &p) continue;
        PlaybackChannel* r = fx_record(*q, c);
        if (r && (r->owner & fx_source_role)) next = q;
    }
    if (!next) {
        clear_channel_fx(c);
        c.owner_fx = nullptr;
        set_channel_fx_owner(c, nullptr);
        return;
    }
    set_channel_fx_owner(c, next);
    PlaybackChannel& r = *fx_record(*next, c);
    FxInstance* fx = r.fx_slot < uint32_t(fx_slots_per_playback) ? next->fx_slots[r.fx_slot].instance : nullptr;
    // Without a valid instance the channel is given none, and the start below then stops whatever
    // still shows.
    if (fx_instance_valid(fx)) take_instance(c, *fx, r.fx_row, member_position(*fx, r.fx_row, c.channel));
    else c.owner_fx = nullptr;
    // Zero ticks normally still allow the next effect its own fade-in; the setting for no fades
    // suppresses that.
    const bool with_fade = ticks != 0 || es.settings.go_reasserts != go_reasserts_all_no_fade;
    start_channel_fx_if_idle(*next, r, c, with_fade, ticks);
}

void fade_channel_fx_release(EnginePlayback& p, EngineChannel& c, uint16_t ticks) {
    if (ticks == 0 || c.fx_owner != &p) return;
    // On an LTP channel a playback further down the list that holds an effect takes over now,
    // crossfading over the given ticks. On other channels, or with nobody behind, the effect just
    // fades out and the owner stays.
    if (c.flags() & ch_ltp) {
        bool after = false;
        for (EnginePlayback* q = es.active_playbacks; q; q = q->next) {
            if (q == &p) {
                after = true;
                continue;
            }
            const PlaybackChannel* r = after ? fx_record(*q, c) : nullptr;
            if (r && (r->owner & fx_source_role)) return hand_fx_to_next(p, c, ticks);
        }
    }
    c.fx_layer[0].fade_increment = per_tick(-0x10000, ticks);
    if (c.flags2() & f2_xfade) c.xfade_increment = per_tick(0x10000, ticks);
}

// The record must already hold the FX role: an untouched record is all zeros and would point at
// slot 0. The restart argument also decides whether the effect fades in.
void reassert_channel_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, bool restart) {
    FxInstance* fx = rec.fx_slot < uint32_t(fx_slots_per_playback) ? p.fx_slots[rec.fx_slot].instance : nullptr;
    set_channel_fx_owner(c, &p);
    if (fx_instance_valid(fx)) take_instance(c, *fx, rec.fx_row, member_position(*fx, rec.fx_row, c.channel));
    else c.owner_fx = nullptr;
    start_channel_fx(p, rec, c, restart, restart, 0);
}

void release_channel_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    leave_fx_slot(p, rec);
    if (c.fx_owner == &p) hand_fx_to_next(p, c, 0);
}

// ---- Step start ----

namespace {

// The same FX again on the next step: it runs on without a restart.
bool same_fx(const FxInstance& a, const FxInstance& b) {
    // Differences in these option bits do not call for a restart; two of them only say whether
    // fade times come from the cue.
    constexpr uint16_t ignored = 0x1 | 0x2 | 0x10 | 0x20 | 0x40;
    if (a.wave->id != b.wave->id || a.channel_count != b.channel_count) return false;
    if ((a.options & ~ignored) != (b.options & ~ignored) || a.xfade != b.xfade) return false;
    if (std::memcmp(a.fx_palettes, b.fx_palettes, sizeof a.fx_palettes) != 0) return false;
    // The channel counts were found equal above, which keeps the index within both arrays. Both
    // instances must have been validated, as their waves and rows are read unchecked.
    for (uint32_t m = 0; m < a.channel_count; ++m) {
        const FxChannelEntry &x = a.channels[m], &y = b.channels[m];
        if (x.channel != y.channel || x.period_ms != y.period_ms || x.xfade != y.xfade || x.size != y.size ||
            x.offset != y.offset)
            return false;
    }
    return true;
}

// The instance this playback already runs on the new instance's first member channel, when
// the new one only repeats it. A step that starts again on its own cue copy (a one-step stack
// going round) runs the very same instance on.
FxInstance* continued_fx(EnginePlayback& p, FxInstance& fx) {
    // Looks at the first channel alone. start_step_fx therefore checks again, channel by channel,
    // that the old instance really runs there.
    uint32_t cursor = 0;
    EngineChannel* c = channel_at(fx_row_channel(fx, 0, cursor));
    if (!c || c->fx_owner != &p) return nullptr;
    const PlaybackChannel& rec = p.channels[c->channel];
    FxInstance* old = channel_fx_instance(*c);
    if (!(rec.owner & fx_source_role) || (rec.phase & fx_phase_fading_out)) return nullptr;
    return fx_instance_valid(old) && (old == &fx || same_fx(*old, fx)) ? old : nullptr;
}

}  // namespace

void start_step_fx(EnginePlayback& p, const Cue& cue) {
    start_pixel_map_step_fx(p, cue);
    if (!p.channels) return;
    uint32_t k = 0;
    for (FxInstance* fx = cue.fx_list; fx && k < cue.fx_count; fx = fx->next, ++k) {
        if (!fx_instance_valid(fx)) {
            log_engine_event(fx_event_bad_marker, 0, 1);
            continue;
        }
        if (fx->wave->flags2 & fd2_pixel_map) continue;   // started above, each on a slot of this playback
        // The new slot is taken while the old step still holds its own; those fall free one by one
        // as their last records move over.
        FxSlot* slot = take_fx_slot(p, cue.number, fx);
        if (!slot) return;   // all 256 slots run: the rest are not run
        const bool restart_mark = fx->layout_flags & (fb_refade_each_step | fb_restart_each_step);
        // Asked before the member loop, which overwrites the owner_fx pointers that the answer
        // depends on.
        FxInstance* old = continued_fx(p, *fx);
        uint32_t cursor0 = 0;
        const EngineChannel* first = channel_at(fx_row_channel(*fx, 0, cursor0));
        const uint32_t first_phase = first ? first->fx_layer[0].phase : 0;
        uint32_t position = 0;
        for (uint32_t row = 0; row < fx->channel_count; ++row) {
            uint32_t cursor = 0;
            while (uint32_t ch = fx_row_channel(*fx, row, cursor)) {
                // Counted before the checks below, so a skipped channel does not shift the member
                // index of the ones after it.
                const uint32_t here = position++;
                EngineChannel* c = channel_at(ch);
                if (!c) continue;   // a channel beyond the patch is skipped
                if ((c->flags() & ch_ltp) && (p.flags & pb_held)) continue;
                PlaybackChannel& rec = p.channels[ch];
                // Must come before fx_slot is overwritten, otherwise the old slot's user count
                // would never reach zero.
                leave_fx_slot(p, rec);
                add_fx_source(p, rec, *c);
                rec.owner &= uint8_t(~fx_role_dropping);   // this step's FX now
                rec.fx_slot = slot->number;
                rec.fx_row = row;
                ++slot->users;
                rec.phase = uint8_t((rec.phase | fx_phase_in_cue_fx) & ~(fx_phase_fading_out | fx_phase_stopping));
                if (!c->fx_owner || c->fx_owner == &p || stands_before(p, c->fx_owner)) set_channel_fx_owner(*c, &p);
                // The record stays a user of the slot although another playback drives the
                // channel, so hand_fx_to_next can find the effect later.
                if (c->fx_owner != &p) continue;
                // Read before take_instance replaces owner_fx. A continuing channel only changes
                // to the new instance and keeps its phase and fade.
                const bool continues = old && c->owner_fx == old;
                take_instance(*c, *fx, row, here);
                if (!continues) start_channel_fx(p, rec, *c, true, true, 0);
                else if ((old->options ^ fx->options) & 0x2) advance_fx_phase(p, rec, *c, first_phase, false);
                if (restart_mark) c->flags2() |= f2_fx_restart;
            }
        }
        // If no channel joined, no record will ever leave this slot, so it has to be returned
        // here.
        if (slot->users == 0) free_fx_slot(p, slot);
    }
}

namespace {

// The channel follows P's FX when nobody drives it yet or P stands before its driver.
void claim_fx_owner(EnginePlayback& p, EngineChannel& c) {
    if (!c.fx_owner || c.fx_owner == &p || stands_before(p, c.fx_owner)) set_channel_fx_owner(c, &p);
}

// The members' own data (their step values) unchanged: an edit of those values restarts the FX.
bool same_member_data(const FxInstance& a, const FxInstance& b) {
    if (a.area_columns != b.area_columns || a.area_width != b.area_width) return false;
    const size_t bytes = size_t(a.area_columns) * a.area_width;
    // With no values to compare, the two match when both have an area or neither does.
    if (!a.area || !b.area || bytes == 0) return (a.area == nullptr) == (b.area == nullptr);
    return std::memcmp(a.area, b.area, bytes) == 0;
}

// The slot of P whose instance an updated instance only repeats: every member channel runs it.
FxSlot* repeated_slot(EnginePlayback& p, const FxInstance& fx) {
    // Rows of a group effect name groups, and equal group numbers do not show that the members are
    // still the same.
    if (is_group_fx(fx) || fx.channel_count == 0) return nullptr;
    uint32_t cursor = 0;
    const uint32_t first = fx_row_channel(fx, 0, cursor);
    if (!channel_at(first)) return nullptr;
    const PlaybackChannel& rec = p.channels[first];
    if (!(rec.owner & fx_source_role) || rec.fx_slot >= uint32_t(fx_slots_per_playback)) return nullptr;
    FxSlot& slot = p.fx_slots[rec.fx_slot];
    if (!fx_instance_valid(slot.instance) || slot.instance == &fx || !same_fx(*slot.instance, fx) ||
        !same_member_data(*slot.instance, fx))
        return nullptr;
    for (uint32_t row = 0; row < fx.channel_count; ++row) {
        uint32_t k = 0;
        const uint32_t ch = fx_row_channel(fx, row, k);
        // One channel running a different slot is enough to refuse, because the caller changes the
        // whole slot over to the new instance.
        if (!channel_at(ch) || p.channels[ch].fx_slot != rec.fx_slot) return nullptr;
    }
    return &slot;
}

// The record runs `slot` for member row `row`; when P drives the channel its FX starts afresh.
bool join_fx_slot(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, FxSlot& slot, FxInstance& fx,
                  uint32_t row, uint32_t position) {
    // The record must have left its previous slot already, since its number is overwritten without
    // counting down. False means that another playback drives the channel; the record is counted
    // as a user all the same.
    rec.fx_slot = slot.number;
    rec.fx_row = row;
    ++slot.users;
    claim_fx_owner(p, c);
    if (c.fx_owner != &p) return false;
    take_instance(c, fx, row, position);
    start_channel_fx(p, rec, c, true, true, 0);
    return true;
}

// Each channel of each member row, with its row and its place counted over the instance; the
// walk stops when `f` returns false (and so does the result).
template <typename F>
bool for_each_member(EnginePlayback& p, const FxInstance& fx, F f) {
    uint32_t position = 0;
    for (uint32_t row = 0; row < fx.channel_count; ++row) {
        uint32_t cursor = 0;
        while (uint32_t ch = fx_row_channel(fx, row, cursor)) {
            const uint32_t here = position++;
            EngineChannel* c = channel_at(ch);
            if (c && !f(p.channels[ch], *c, row, here)) return false;
        }
    }
    return true;
}

// A member channel taken for a new slot: its old slot left, or it becomes an FX source of P.
void take_fx_member(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    rec.owner &= uint8_t(~fx_role_dropping);
    if (rec.owner & fx_source_role) {
        leave_fx_slot(p, rec);
        rec.phase &= uint8_t(~(fx_phase_fading_out | fx_phase_stopping));
    } else {
        add_fx_source(p, rec, c);
    }
}

void set_restart_mark(EngineChannel& c, const FxInstance& fx) {
    if (fx.layout_flags & (fb_refade_each_step | fb_restart_each_step)) c.flags2() |= f2_fx_restart;
    else c.flags2() &= uint16_t(~f2_fx_restart);
}

}  // namespace

bool fx_slot_runs_cue(const EnginePlayback& p, const PlaybackChannel& rec, const Cue* copy) {
    return rec.fx_slot < uint32_t(fx_slots_per_playback) && in_list(copy, p.fx_slots[rec.fx_slot].instance);
}

// Moves a running playback to an edited cue copy. Effects the edit left alone have their slot and
// channels pointed at the new instance and run on; the others take a new slot and start afresh
// with a fade-in.
void update_cue_fx(EnginePlayback& p, const Cue& cue) {
    update_pixel_map_cue_fx(p, cue);
    if (!p.channels) return;
    uint32_t k = 0;
    for (FxInstance* fx = cue.fx_list; fx && k < cue.fx_count; fx = fx->next, ++k) {
        if (!fx_instance_valid(fx)) {
            log_engine_event(fx_event_bad_marker, 0, 5);
            continue;
        }
        if (fx->wave->flags2 & fd2_pixel_map) continue;
        if (FxSlot* same = repeated_slot(p, *fx)) {
            // The edit left this FX as it was: it runs on with its phase, now from the new copy.
            FxInstance* was = same->instance;
            same->instance = fx;
            same->cue = cue.number;
            for (uint32_t row = 0; row < fx->channel_count; ++row) {
                uint32_t cursor = 0;
                EngineChannel* c = channel_at(fx_row_channel(*fx, row, cursor));
                if (!c) continue;
                // A channel driven by another playback, or by a different instance, keeps its
                // pointer.
                if (c->fx_owner == &p && c->owner_fx == was) c->owner_fx = fx;
                p.channels[c->channel].phase |= fx_phase_in_cue_fx;
            }
            continue;
        }
        // Checked first, so the slot taken on the next line is not null when the walk uses it.
        if (!p.fx_free) return;
        FxSlot* slot = take_fx_slot(p, cue.number, fx);
        for_each_member(p, *fx, [&](PlaybackChannel& rec, EngineChannel& c, uint32_t row, uint32_t here) {
            take_fx_member(p, rec, c);
            rec.phase |= fx_phase_in_cue_fx;
            if (join_fx_slot(p, rec, c, *slot, *fx, row, here)) set_restart_mark(c, *fx);
            return true;
        });
        if (slot->users == 0) free_fx_slot(p, slot);
    }
}

// Returns 1 if at least one channel took an effect from this cue, otherwise 0.
int apply_tracked_fx(EnginePlayback& p, const Cue& cue) {
    if (!p.channels) return 0;
    int taken = 0;
    uint32_t k = 0;
    for (FxInstance* fx = cue.fx_list; fx && k < cue.fx_count; fx = fx->next, ++k) {
        if (!fx_instance_valid(fx) || fx->channel_count == 0 || (fx->wave->flags2 & fd2_pixel_map)) continue;
        if (!p.fx_free) break;
        // Taken only when a first channel needs it, so an instance whose channels are held by
        // later steps uses up no slot.
        FxSlot* slot = nullptr;
        const bool all = for_each_member(p, *fx, [&](PlaybackChannel& rec, EngineChannel& c, uint32_t row, uint32_t here) {
            // A later step's FX stays; only one the jump left unconfirmed is taken back.
            constexpr uint8_t stale = fx_role_unconfirmed | fx_role_dropping;
            // Both bits must be set before the effect may be replaced. A record that carries just
            // the dropping bit is left alone.
            if ((rec.owner & fx_source_role) && (rec.owner & stale) != stale) return true;
            take_fx_member(p, rec, c);
            if (!slot) slot = take_fx_slot(p, cue.number, fx);
            if (!slot) return false;
            rec.owner &= uint8_t(~fx_role_unconfirmed);
            join_fx_slot(p, rec, c, *slot, *fx, row, here);
            return true;
        });
        if (slot) taken = 1;
        if (!all) return taken;
    }
    return taken;
}

void settle_fx_restart_mark(const PlaybackChannel& rec, EngineChannel& c) {
    if (!(c.flags2() & f2_fx_restart)) return;
    if (fade_phase(rec) == fade_idle) c.fx_layer[0].amplitude = 0;   // held dark until the delay ends
    else c.flags2() &= uint16_t(~f2_fx_restart);
}

namespace {

// The record keeps its FX role without a slot, and it no longer counts as a leftover of an earlier
// step.
void keep_fx_stopped(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c) {
    stop_channel_fx(p, rec, c);
    rec.owner &= uint8_t(~fx_role_dropping);
    rec.phase |= fx_phase_in_cue_fx;
}

}  // namespace

// Meant to be called repeatedly. The first call may arm a fade-out and mark the record as fading;
// calls during the fade change nothing more; once the record is marked as stopping, the role is
// dropped, or kept in a stopped state where the rules block it.
bool settle_earlier_fx(EnginePlayback& p, PlaybackChannel& rec, EngineChannel& c, const EarlierFxRules& rules) {
    rec.owner |= fx_role_dropping;
    if (rec.phase & fx_phase_stopping) {
        rec.phase &= uint8_t(~(fx_phase_fading_out | fx_phase_stopping));
        if (rules.blocked && (rules.in_cue || (rec.owner & 0x05))) {
            keep_fx_stopped(p, rec, c);
            return true;
        }
        return drop_fx_role(p, rec, c) == 0;
    }
    if ((rec.phase & fx_phase_fading_out) || !rules.zero_old_fx) return true;
    // fade_out_channel_fx returns 0 when it has armed a fade, and then the role must last until
    // that fade is over.
    if (c.fx_owner == &p && fade_out_channel_fx(p, rec, c) == 0) {
        rec.phase |= fx_phase_fading_out;
        return true;
    }
    if (rules.zero_keeps_blocked && rules.blocked && (rules.in_cue || (rec.owner & 0x01))) {
        keep_fx_stopped(p, rec, c);
        return true;
    }
    return drop_fx_role(p, rec, c) == 0;
}

void release_fx_instance_list(void* list) {
    if (!list) return;
    // A grid control block of a returned list leaves the renderer first; it goes back with its
    // instance, which the console frees.
    for (FxInstance* f = static_cast<FxInstance*>(list); f; f = f->next)
        if (f->pixel_map) {
            log_engine_event(33, f->pixel_map->key, 0);
            remove_pixmap_instance(f->pixel_map);
        }
    // Posted after the walk, because the receiver frees the list and its links must not be read
    // afterwards.
    post_engine_block_event(ev_free_fx_list, list);
}

// ---- Fader-driven speed and size ----

namespace {

template <typename F>
void for_each_instance_channel(FxInstance& fx, F f) {
    for (uint32_t row = 0; row < fx.channel_count; ++row) {
        uint32_t cursor = 0;
        while (uint32_t ch = fx_row_channel(fx, row, cursor)) {
            EngineChannel* c = channel_at(ch);
            // Passes over channels that have since moved to another instance or have no driver.
            if (c && c->owner_fx == &fx && c->fx_owner) f(*c);
        }
    }
}

}  // namespace

void apply_cue_fx_speed(EnginePlayback& p, FxInstance& fx) {
    for_each_instance_channel(fx, [](EngineChannel& c) {
        // Each channel is recalculated for the playback that drives it, which need not be the one
        // passed in. That one is used for the instance's own cycle and size.
        if (PlaybackChannel* r = fx_record(*c.fx_owner, c)) advance_fx_phase(*c.fx_owner, *r, c, 0, false);
    });
    // The instance's own cycle time and size follow the fader in the same tick.
    const EngineChannel* control = fx.pixel_map && fx.pixel_map->control ? channel_at(fx.pixel_map->control) : nullptr;
    update_fx_instance_cycle(p, fx.pixel_map_run, control);
    start_fx_instance_size_fade(p, fx.pixel_map_run);
}

// Uses the same size rule as start_channel_fx. The direction and pace of the fade are worked out
// per channel, since their present sizes may differ.
void apply_cue_fx_size(EnginePlayback& p, FxInstance& fx) {
    const uint32_t so = first_options_of(p);
    const uint16_t code = function_code_of(p);
    uint32_t s = 256;
    if (so & so_fader_fx_size) s = p.level_b <= 25 ? 0 : std::min<uint32_t>((uint32_t(p.level_b) - 25) * 256 / 230, 256);
    else if (code == 3 || code == 4) s = std::min<uint32_t>(p.function_level, 256);
    const Cue* cue = p.cue_data;
    for_each_instance_channel(fx, [&](EngineChannel& c) {
        c.fx_size_target = uint16_t(s);
        const int32_t diff = int32_t(s) - int32_t(c.fx_size);
        const uint32_t t = cue ? (diff > 0 ? cue->fx_in_fade : cue->fx_out_fade) : 0;
        if (t != 0 && diff != 0) {
            c.fx_size_step = per_tick(diff, t);
        } else {
            c.fx_size = uint16_t(s);
            c.fx_size_step = 0;
        }
    });
    start_fx_instance_size_fade(p, fx.pixel_map_run);
}

void apply_playback_fx_levels(EnginePlayback& p) {
    const uint32_t so = first_options_of(p);
    const uint16_t code = function_code_of(p);
    if (!(so & (so_fader_fx_size | so_fader_fx_speed)) && !(code >= 2 && code <= 4)) return;
    const Cue* cue = p.cue_data;
    if (!cue) return;
    uint32_t k = 0;
    for (FxInstance* fx = cue->fx_list; fx && k < cue->fx_count; fx = fx->next, ++k) {
        if (!fx_instance_valid(fx)) continue;
        // The speed path also covers size: it goes through start_channel_fx, which recalculates
        // both. Code 4 and a fader set to both therefore need no second call.
        if ((so & so_fader_fx_speed) || code == 2 || code == 4) apply_cue_fx_speed(p, *fx);
        else apply_cue_fx_size(p, *fx);
    }
}

// ---- Pause at a step boundary ----

namespace {

enum { window_start, window_end, window_channel, window_forward };

// Distance to the next boundary in the running direction. At phase 0x14000 with unit 0x10000 it is
// 0xC000 forwards and 0x4000 backwards. Exactly on a boundary it is a whole unit forwards and 0
// backwards.
uint32_t boundary_distance(const FxLayer& f, uint64_t unit, bool forward) {
    const uint64_t into = f.phase % unit;
    return uint32_t(forward ? unit - into : into);
}

// One cycle is added before subtracting so that the unsigned result does not wrap below zero.
uint32_t moved(uint32_t phase, uint32_t d, bool forward, uint64_t cycle) {
    const uint64_t ph = phase % cycle;
    return uint32_t(forward ? (ph + d) % cycle : (ph + cycle - (d % cycle)) % cycle);
}

}  // namespace

// The first channel of the cue's first effect sets the measure. With a duty of 500 or more the
// effects run on until that channel reaches its boundary, watched by fx_pause_reached; otherwise,
// or if a wait is already pending, the channels jump by that distance and stand still at once.
void fx_pause_at_boundary(EnginePlayback& p) {
    std::fill(std::begin(p.fx_pause_window), std::end(p.fx_pause_window), 0u);
    // Set first, so the early returns below leave the playback paused even when there is no effect
    // to measure.
    p.flags |= pb_fx_paused;
    const Cue* cue = p.cue_data;
    FxInstance* fx = cue && cue->fx_count ? cue->fx_list : nullptr;
    if (!fx_instance_valid(fx) || fx->channel_count == 0) return;
    uint32_t cursor = 0;
    const uint32_t m = fx_row_channel(*fx, 0, cursor);
    EngineChannel* mc = channel_at(m);
    if (!mc || mc->fx_layer[0].steps == 0) return;
    const FxLayer& f = mc->fx_layer[0];
    const uint64_t n = f.steps, cycle = n << 16;
    uint64_t unit = 0x10000;
    // The boundary spacing can be a share of the cycle: 4 steps at ratio 250 give 65536, at ratio
    // 100 they give 26214. The minimum of 1 guards the modulo in boundary_distance.
    if ((f.options & fd_phase_unit) && f.ratio != 500) unit = std::max<uint64_t>(n * f.ratio * 0x10000 / 1000, 1);
    const bool forward = !(f.direction & fm_reversed);
    const uint32_t d = boundary_distance(f, unit, forward);
    if (!(p.flags & pb_fx_pause_pending) && f.duty >= 500) {
        p.fx_pause_window[window_start] = f.phase;
        p.fx_pause_window[window_end] = moved(f.phase, d, forward, cycle);
        p.fx_pause_window[window_channel] = m;
        p.fx_pause_window[window_forward] = forward;
        // The pause is lifted again so that the effects can move up to the boundary.
        p.flags &= ~uint32_t(pb_fx_paused);
        p.flags |= pb_fx_pause_pending;
        return;
    }
    const ActiveList& list = es.live_active;
    for (uint32_t i = 0; i < list.count && es.live_channels; ++i) {
        EngineChannel& c = es.live_channels[list.channels[i]];
        FxLayer& l = c.fx_layer[0];
        if (c.fx_owner != &p || l.count == 0 || l.steps == 0) continue;
        // The distance is the same for all channels moved here, but each goes in its own direction
        // and wraps in its own cycle.
        l.phase = moved(l.phase, d, !(l.direction & fm_reversed), uint64_t(l.steps) << 16);
        l.current_step = uint16_t(l.phase >> 16);
        l.next_step = uint16_t((l.current_step + 1) % l.steps);
    }
    p.flags &= ~uint32_t(pb_fx_pause_pending);
}

// Returns 0 while the watched channel is still on its way, and 1 once it has passed the boundary
// or there is nothing to watch. It clears the pending state but does not set pb_fx_paused itself.
int fx_pause_reached(EnginePlayback& p) {
    if ((p.flags & pb_fx_pause_pending) && p.fx_pause_window[window_channel]) {
        if (const EngineChannel* c = channel_at(p.fx_pause_window[window_channel])) {
            const uint32_t ph = c->fx_layer[0].phase, a = p.fx_pause_window[window_start],
                           b = p.fx_pause_window[window_end];
            bool inside;
            // The start belongs to the window and the end does not. A window across the end of the
            // cycle, such as 0x30000 to 0 with 4 steps, has its start above its end and needs the
            // test with "or".
            if (p.fx_pause_window[window_forward]) inside = a <= b ? (ph >= a && ph < b) : (ph >= a || ph < b);
            else inside = b <= a ? (ph <= a && ph > b) : (ph <= a || ph > b);
            if (inside) return 0;
        }
    }
    std::fill(std::begin(p.fx_pause_window), std::end(p.fx_pause_window), 0u);
    p.flags &= ~uint32_t(pb_fx_pause_pending);
    return 1;
}

// ---- Cue copies going away ----

void detach_cue_copy_fx(const Cue* copy) {
    // The channels of both arrays let go of the copy's instances first, with their layers cleared
    // at once and no fade; after that the slots are taken off the playbacks.
    if (!copy || !copy->fx_list) return;
    for (EngineChannel* array : {es.live_channels, es.preview_channels}) {
        for (uint32_t n = 1; n <= es.channel_count && array; ++n) {
            EngineChannel& c = array[n];
            if (c.owner_fx && in_list(copy, c.owner_fx)) {
                c.owner_fx = nullptr;
                clear_channel_fx(c);
            }
        }
    }
    for (int s = 0; s < playback_slot_count && es.engine_playback_slots; ++s) {
        EnginePlayback& p = es.engine_playback_slots[s];
        // The link is not moved on after a removal, because it already points at the following
        // slot.
        for (FxSlot** link = &p.fx_active; *link;) {
            FxSlot* slot = *link;
            // A pixel-map FX still playing keeps its slot; the copy is held for it.
            if (!in_list(copy, slot->instance) || pixel_map_fx_plays(slot->instance)) {
                link = &slot->next;
                continue;
            }
            *link = slot->next;
            log_engine_event(fx_event_slot_released, uint32_t(s), slot->number);
            // The records must forget the number, or a later leave_fx_slot would count down
            // whichever effect takes this slot next.
            for (PlaybackChannel* r = p.active_channels; r; r = r->next)
                if (r->fx_slot == slot->number) r->fx_slot = no_fx_slot;
            // The slot is returned by hand: free_fx_slot would also offer the cue for release.
            slot->cue = 0;
            slot->instance = nullptr;
            slot->users = 0;
            slot->next = p.fx_free;
            p.fx_free = slot;
        }
    }
}

}  // namespace engine
