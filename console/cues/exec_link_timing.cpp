/*
 * Carries the speed, fade and parts of a link block to what its items have running: busking FX in
 * the programmer, and stacks and cues under test. apply_exec_link_timing gathers the block's
 * settings for one item, while exec_link_param_to_block spreads one changed setting over the
 * block. Both fill a LinkTiming and pass it to time_item, which finds the target by the item's
 * kind. The live record is changed first and then reported, and items with nothing running are
 * passed over.
 */
#include "console/cues/exec_link_timing.h"

#include "core/programmer/step_timing.h"

#include <strings.h>

#include "core/engine/cue_layout.h"
#include "core/engine/engine_stack_copy.h"
#include "core/engine/fx_layout.h"
#include "core/programmer/engine_fx_copy.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/level_format.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/stack_tests.h"
#include "core/show/channel_slots.h"
#include "core/show/cue_table.h"
#include "core/show/groups.h"
#include "core/show/show_link_seam.h"
#include "core/show/show_records.h"
#include "console/cues/exec_busking.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/execute_window.h"

namespace {

// A wave whose width the FX may change.
constexpr uint16_t wave_width_flag = 0x1000;
// Option word A bit that keeps a chase stack's speed from the block's tap.
constexpr uint32_t chase_keeps_speed = 0x400;

// What the block hands on; each part only where the block has its item.
struct LinkTiming {
    // Each has_ flag guards its values: speed_ms, snap, parts and width are read only while their
    // flag is set, so a setting the block lacks leaves the target's own value alone.
    bool has_speed = false, has_fade = false, has_parts = false;
    uint32_t speed_ms = 0;
    bool snap = false;
    uint16_t parts = 0, width = 250;
};

bool on(const ExecGridItem& i) { return (i.run_state & exec_run_on) != 0; }

// The programmer FX of a busking FX code 0-5 that covers the first head of the block's group.
FxInstance* busking_fx_of(uint32_t page, uint32_t cell, uint32_t code) {
    // The group's first head stands for the whole group: an FX that covers only later members is
    // not found. Group 0 means the block has no group.
    const uint32_t group = exec_linked_group(page, cell);
    if (!group || code > 5 || !programmer_cue) return nullptr;
    const Group* g = group_table[group];
    if (!g || !g->member_count) return nullptr;
    const uint32_t head = g->members[0];
    const char* name = exec_busking_wave_name(code);
    uint16_t n = 0;
    // The walk stops at the list's end or at the stored count, whichever comes first.
    for (FxInstance* fx = programmer_cue->fx_list; fx && n < programmer_cue->fx_count; fx = fx->next, ++n) {
        // The wave's name identifies the FX, whatever its case; FX laid out on groups are skipped.
        if (!fx->wave || strcasecmp(fx->wave->name, name) != 0 || (fx->layout_flags & fx_on_groups)) continue;
        for (uint32_t k = 0; k < fx->channel_count; ++k)
            if (const ChannelSlot* s = slot_of(fx->channels[k].channel); s && s->head_start == head) return fx;
    }
    return nullptr;
}

// A busking FX instance takes the block's timing; mask says which parts changed.
void time_fx(FxInstance* fx, const LinkTiming& t, uint32_t mask, bool width_always) {
    // Only the parts present in the timing are written. The step sizes are computed last, so that
    // they follow the new period, fade and width.
    if (t.has_speed) fx->period_ms = t.speed_ms;
    if (t.has_fade) fx->xfade = t.snap ? 0 : 1000;
    if (t.has_parts) {
        set_fx_parts_bits(&fx->options, float(t.parts));
        // Busking FX take the width with any wave; the FX of a cue take it only when their wave
        // allows a width.
        if (width_always || (fx->wave && (fx->wave->flags & wave_width_flag))) fx->width = t.width;
    }
    compute_fx_step_sizes(fx, mask, 0);
}

// The FX of a cue running on playback p take the block's timing and go to the engine.
void time_cue_fx(uint16_t p, Cue* cue, const LinkTiming& t, uint32_t mask) {
    if (!cue || !cue->fx_count) return;
    uint16_t n = 0;
    for (FxInstance* fx = cue->fx_list; fx && n < cue->fx_count; fx = fx->next, ++n) time_fx(fx, t, mask, false);
    // Posted once after the loop, so the engine receives the cue with all its FX already retimed.
    engine::engine_post_cue_fx(p, cue);
    playback_hooks().cue_changed(cue->number);
}

// A stack tested on playback p: its chase takes speed and Xfade, else its current cue's FX.
void time_test_stack(uint16_t p, LinkTiming t, uint32_t mask) {
    // The timing comes by value because speed is dropped or scaled for this stack alone; other
    // items of the block must still see the tapped value.
    CueStack* s = playback_state.stack[p];
    if (!s || !s->steps || !s->step_count) return;
    // A divisor of 0xffff makes the stack ignore speed, while fade and parts still apply.
    if (stack_rate_divisor(s) == 0xffff) t.has_speed = false;
    else if (t.has_speed) t.speed_ms = uint32_t(scale_tapped_period(t.speed_ms, s));
    // A current step past the end falls back to step 0, which exists because empty stacks have
    // already returned.
    const uint16_t cur = playback_state.current_step[p] < s->step_count ? playback_state.current_step[p] : 0;
    const CueStep* st = &s->steps[cur];
    if (!t.has_speed && !t.has_fade && !t.has_parts) return;
    // A chase that keeps its speed skips this branch, and its current cue's FX take the timing
    // instead.
    if (step_is_chase(st) && !stack_has_a(s, chase_keeps_speed)) {
        if (!t.has_speed && !t.has_fade) return;
        if (t.has_speed && t.speed_ms) s->chase_step_ms = t.speed_ms;
        // Crossfade runs to 256 on a chase but to 1000 on an FX, so the same fade setting is
        // written differently in the two places.
        if (t.has_fade) {
            s->chase_crossfade = t.snap ? 0 : 256;
            // Fades that followed their delays would keep their old length past the new crossfade.
            s->chase_flags &= ~chase_flags_derived_mask;
        }
        // The chase is recalculated before the engine gets the stack, so that both agree on the
        // new timing.
        playback_hooks().recalc_chase_timing(s);
        cue_stack_changed(s->number);
        engine::engine_post_stack_update(p, s, engine::engine_stack_options(*s), 0);
        return;
    }
    // Step numbers beyond the cue table turn into null, which time_cue_fx ignores.
    time_cue_fx(p, st->cue_number <= max_cue_number ? cue_table[st->cue_number] : nullptr, t, mask);
}

// One item of the block takes the timing: its busking FX, or its stack or cue under test.
void time_item(uint32_t page, uint32_t cell, const ExecGridItem& i, const LinkTiming& t, uint32_t mask) {
    // Items count stacks and cues from 0, while playback lookups and the cue table use numbers
    // from 1, hence each + 1. An item that is not under test finds no playback and is left
    // unchanged.
    int p = -1;
    if (i.kind == exec_busking_fx && i.reference <= 5) {
        if (FxInstance* fx = busking_fx_of(page, cell, i.reference)) {
            time_fx(fx, t, mask, true);
            mark_programmer_fx_changed(fx);
        }
    } else if (i.kind == exec_cue_stack && get_stack_test_playback(i.reference + 1, &p) && p >= 0) {
        time_test_stack(uint16_t(p), t, mask);
    } else if (i.kind == exec_cue && i.reference + 1 <= max_cue_number && get_cue_test_playback(i.reference + 1, &p) &&
               p >= 0) {
        // A copy takes the scaled speed, because the caller uses the same timing for the block's
        // next items.
        LinkTiming own = t;
        if (own.has_speed) own.speed_ms = uint32_t(scale_tapped_period(own.speed_ms, playback_state.stack[p]));
        time_cue_fx(uint16_t(p), cue_table[i.reference + 1], own, mask);
    }
}

// The width is one part's share of 1000: two parts give 500, three give 333 and four give 250,
// which is also the answer for any other count.
uint16_t parts_width(uint16_t parts) { return parts == 2 ? 500 : parts == 3 ? 333 : 250; }

}  // namespace

// Narrower than the search it uses: an item of code 5 answers null here, although time_item does
// retime its FX.
FxInstance* find_busking_fx(uint32_t page, uint32_t cell) {
    const ExecGridItem* i = exec_cell_item(exec_grid(page), cell);
    if (!i || i->kind != exec_busking_fx || i->reference > 4) return nullptr;
    return busking_fx_of(page, cell, i->reference);
}

uint32_t busking_fx_channel(uint32_t page, uint32_t cell, uint32_t code) {
    const FxInstance* fx = busking_fx_of(page, cell, code);
    const Group* g = fx ? group_table[exec_linked_group(page, cell)] : nullptr;
    if (!g) return 0;
    // Gives the first channel, in the FX's order, that belongs to the group's first head; 0 means
    // no such FX or channel.
    for (uint32_t k = 0; k < fx->channel_count; ++k)
        if (const ChannelSlot* s = slot_of(fx->channels[k].channel); s && s->head_start == g->members[0])
            return s->channel;
    return 0;
}

// A speed item counts whether or not it is on, unlike fade and parts items. The output is written
// only when 1 is returned.
int exec_linked_speed(uint32_t page, uint32_t cell, uint32_t* period_ms) {
    int found = 0;
    for_each_linked(page, cell, [&](const ExecGridItem& i) {
        if (i.kind != exec_fx_param || i.reference != 0) return false;
        *period_ms = i.parameter;
        found = 1;
        return true;
    }, true);
    return found;
}

// Code 1 is the fade and code 2 the snap; the item has to be on. The result says whether one was
// found, and snap says which.
int exec_linked_fade(uint32_t page, uint32_t cell, int* snap) {
    int found = 0;
    for_each_linked(page, cell, [&](const ExecGridItem& i) {
        if (i.kind != exec_fx_param || (i.reference != 1 && i.reference != 2) || !on(i)) return false;
        *snap = i.reference == 2;
        found = 1;
        return true;
    }, true);
    return found;
}

// Codes 3, 4 and 5 mean 2, 3 and 4 parts, so code 4 gives 3 parts with width 333.
int exec_linked_parts(uint32_t page, uint32_t cell, uint16_t* width, uint16_t* parts) {
    int found = 0;
    for_each_linked(page, cell, [&](const ExecGridItem& i) {
        if (i.kind != exec_fx_param || i.reference < 3 || i.reference > 5 || !on(i)) return false;
        *parts = uint16_t(i.reference - 1);
        *width = parts_width(*parts);
        found = 1;
        return true;
    }, true);
    return found;
}

// Returns 0 only for an empty cell or one without a link; 1 does not promise that anything
// changed.
int apply_exec_link_timing(uint32_t page, uint32_t cell) {
    const ExecGridItem* i = exec_cell_item(exec_grid(page), cell);
    if (!i || !i->link) return 0;
    LinkTiming t;
    int snap = 0;
    // A speed of 0 ms counts as no speed, so it cannot become an FX period.
    t.has_speed = exec_linked_speed(page, cell, &t.speed_ms) && t.speed_ms;
    t.has_fade = exec_linked_fade(page, cell, &snap);
    t.snap = snap != 0;
    t.has_parts = exec_linked_parts(page, cell, &t.width, &t.parts);
    if (!t.has_speed && !t.has_fade && !t.has_parts) return 1;
    time_item(page, cell, *i, t, 0xf00b);
    return 1;
}

// The meaning of value depends on what: milliseconds for 0, snap when zero or fade otherwise for
// 1, and the number of parts for anything else.
void exec_link_param_to_block(uint32_t page, uint32_t cell, int what, uint32_t value) {
    LinkTiming t;
    uint32_t mask = 0xf003;
    if (what == 0) {
        t.has_speed = true;
        t.speed_ms = value;
    } else if (what == 1) {
        t.has_fade = true;
        t.snap = value == 0;
    } else {
        t.has_parts = true;
        t.parts = uint16_t(value);
        t.width = parts_width(t.parts);
        mask = 0xf008;
    }
    ExecGrid* g = exec_grid(page);
    const ExecGridItem* self = exec_cell_item(g, cell);
    if (!self) return;
    for (uint32_t c = 0; c < exec_grid_cells(g); ++c) {
        const ExecGridItem* i = g->cells[c];
        if (!i || i->link != self->link) continue;
        // Parts leave chases alone: a chase stack's steps are its parts.
        if (what == 2 && i->kind == exec_cue_stack) {
            // Only a stack standing on a chase step is passed over; on an ordinary step its cue's
            // FX still take the parts.
            int p = -1;
            const CueStack* s = get_stack_test_playback(i->reference + 1, &p) && p >= 0 ? playback_state.stack[p] : nullptr;
            if (s && s->steps && s->step_count) {
                const uint16_t cur = playback_state.current_step[p] < s->step_count ? playback_state.current_step[p] : 0;
                if (step_is_chase(&s->steps[cur])) continue;
            }
        }
        time_item(page, c, *i, t, mask);
    }
}
