/*
 * Copies cue stacks, cues and groups into blocks of their own and posts those copies to the
 * engine. A copy function sizes the record and its arrays first, takes them in one zeroed
 * allocation, then redirects the copied pointers into that block so that nothing still refers to
 * the source arrays. The posting functions build a copy, hand it over, and free it themselves when
 * the post is refused. After a successful post the caller must not touch the copy, while the
 * source record remains the caller's.
 */
#include "core/engine/engine_stack_copy.h"

#include <cstdlib>
#include <cstring>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_copy_frees.h"
#include "core/engine/time_conversions.h"

namespace engine {

namespace {

// Rounds a size up to a multiple of eight, so the array placed after it in the block starts
// aligned: 13 gives 16, and 16 stays 16.
constexpr size_t align8(size_t n) { return (n + 7) & ~size_t(7); }

}  // namespace

// Reads the options out of the record's option words and its steps. function_code and repeats are
// not set here and keep their defaults, so a caller that needs them fills them in before the copy
// is made.
EngineStackOptions engine_stack_options(const CueStack& stack) {
    EngineStackOptions o;
    o.option_a = stack.option_word_1;
    o.option_b = stack.option_word_7;
    o.release_time = stack.option_word_6;
    // The mask keeps four attribute bits and drops the rest of the word: 0x1234 becomes 0x200.
    o.release_attributes = uint16_t(stack.option_word_9 & 0xf00);
    // "Audio channel", "Audio level", "Audio parameter 1" and "Audio parameter 2".
    o.audio_channel = uint16_t(stack.option_words_2_5[0]);
    o.audio_level = uint16_t(stack.option_words_2_5[1]);
    o.audio_parameter_1 = uint16_t(stack.option_words_2_5[2]);
    o.audio_parameter_2 = uint16_t(stack.option_words_2_5[3]);
    o.xfade_share = stack.chase_crossfade;
    o.repeat_type = uint8_t(stack.chase_words[0]);
    o.direction = uint8_t(stack.chase_words[2]);
    // The summary gathers bits over the whole stack, so one step with a trigger is enough to set
    // its bit. A null step array counts as no steps, whatever step_count says.
    for (uint32_t i = 0; stack.steps && i < stack.step_count; ++i) {
        const uint32_t f = stack.steps[i].step_flags;
        if (f & st_schedule) o.summary |= 0x20;
        if (f & st_remote) o.summary |= 0x40;
        if (f & st_timecode) o.summary |= 0x80;
    }
    return o;
}

// Block layout: the EngineStack, the steps, the OverrideList record, then its entries. An absent
// part takes no room, so the offsets below must be built from the same sizes as the allocation.
EngineStack* copy_stack_for_engine(const CueStack& src, const EngineStackOptions& options) {
    const uint32_t steps = src.steps ? src.step_count : 0;
    const uint32_t list = src.override_list && src.override_list->entries ? src.override_list->count : 0;
    const size_t head = align8(sizeof(EngineStack));
    const size_t step_bytes = align8(sizeof(CueStep) * steps);
    // A list that exists but is empty still gets its record, so the copy keeps the difference
    // between an empty list and no list.
    const size_t list_bytes = src.override_list ? align8(sizeof(OverrideList)) + sizeof(CueEntry) * list : 0;
    auto* block = static_cast<uint8_t*>(std::calloc(1, head + step_bytes + list_bytes));
    if (!block) return nullptr;
    auto* e = reinterpret_cast<EngineStack*>(block);
    // The assignment also copies the source's pointers, which is why steps and override_list are
    // cleared at once and set again only to places inside this block.
    e->stack = src;
    e->stack.step_count = uint16_t(steps);
    e->stack.steps = nullptr;
    e->stack.override_list = nullptr;
    if (steps) {
        e->stack.steps = reinterpret_cast<CueStep*>(block + head);
        for (uint32_t i = 0; i < steps; ++i) {
            CueStep& s = e->stack.steps[i];
            s = src.steps[i];
            // These pointers came over with the step and would still lead to text owned by the
            // source record.
            s.macro_text = s.comment_text = s.audio_text = s.media_text = nullptr;
            s.start_tick = 0;
        }
    }
    if (src.override_list) {
        auto* l = reinterpret_cast<OverrideList*>(block + head + step_bytes);
        l->count = list;
        l->entries = list ? reinterpret_cast<CueEntry*>(reinterpret_cast<uint8_t*>(l) + align8(sizeof(OverrideList))) : nullptr;
        if (list) std::memcpy(l->entries, src.override_list->entries, sizeof(CueEntry) * list);
        e->stack.override_list = l;
    }
    e->options = options;
    // The five delays and fades share one index order: intensity in, intensity out, colour, beam,
    // position.
    ChaseTiming& c = e->chase;
    c.speed_ms = src.chase_step_ms;
    c.delays[0] = src.int_in_delay;
    c.delays[1] = src.int_out_delay;
    c.delays[2] = src.colour_delay;
    c.delays[3] = src.beam_delay;
    c.delays[4] = src.pos_delay;
    c.fades[0] = src.int_in_fade;
    c.fades[1] = src.int_out_fade;
    c.fades[2] = src.colour_fade;
    c.fades[3] = src.beam_fade;
    c.fades[4] = src.pos_fade;
    c.xfade_share = options.xfade_share;
    uint64_t step_ticks = engine_ms_to_sixteenth_ticks(src.chase_step_ms) / 16;
    // The share is a fraction of 256: a step of 30 ticks with share 128 gives 30 * 128 >> 8 = 15
    // ticks. The result is then capped at 65535 to fit its 16-bit field.
    uint64_t x = (step_ticks * options.xfade_share) >> 8;
    c.xfade_ticks = uint16_t(x > 0xffff ? 0xffff : x);
    c.repeat_type = options.repeat_type;
    c.direction = options.direction;
    c.repeats = options.repeats;
    c.running = 1;
    return e;
}

Cue* copy_cue_for_engine(const Cue& src) {
    const uint32_t n = src.entries ? src.entry_count : 0;
    // Channel times run parallel to the entries, so n of them are copied and the source array must
    // hold at least that many.
    const uint32_t m = (src.channel_times && src.channel_time_count) ? n : 0;
    const size_t head = align8(sizeof(Cue));
    const size_t entry_bytes = align8(sizeof(CueEntry) * n);
    auto* block = static_cast<uint8_t*>(std::calloc(1, head + entry_bytes + sizeof(CueTimeEntry) * m));
    if (!block) return nullptr;
    auto* c = reinterpret_cast<Cue*>(block);
    *c = src;
    c->entry_count = n;
    c->entries = n ? reinterpret_cast<CueEntry*>(block + head) : nullptr;
    if (n) std::memcpy(c->entries, src.entries, sizeof(CueEntry) * n);
    c->channel_time_count = m;
    c->channel_times = m ? reinterpret_cast<CueTimeEntry*>(block + head + entry_bytes) : nullptr;
    if (m) std::memcpy(c->channel_times, src.channel_times, sizeof(CueTimeEntry) * m);
    // The record assignment brought the source's FX pointer along; clearing it keeps the copy from
    // sharing that list.
    c->fx_count = 0;
    c->fx_list = nullptr;
    c->change_count = 1;
    return c;
}

// A null member array makes an empty group that still carries its number, with members left null.
EngineGroupCopy* copy_group_for_engine(uint16_t number, const uint32_t* members, uint32_t member_count) {
    const uint32_t n = members ? member_count : 0;
    const size_t head = align8(sizeof(EngineGroupCopy));
    auto* block = static_cast<uint8_t*>(std::calloc(1, head + sizeof(uint32_t) * n));
    if (!block) return nullptr;
    auto* g = reinterpret_cast<EngineGroupCopy*>(block);
    g->number = number;
    g->member_count = n;
    g->members = n ? reinterpret_cast<uint32_t*>(block + head) : nullptr;
    if (n) std::memcpy(g->members, members, sizeof(uint32_t) * n);
    return g;
}

int engine_post_load_stack(uint16_t slot, const CueStack* stack, const EngineStackOptions& options,
                           uint16_t priority, uint16_t start_step) {
    if (!stack) return 0;
    EngineStack* copy = copy_stack_for_engine(*stack, options);
    if (!copy) return 0;
    // The flag is taken from the options passed in, not from the stack: with it set, a requested
    // start step of 5 is posted as 0.
    if (options.option_a & so_release_resets) start_step = 0;
    // A refused post leaves the copy with this function, so it has to be freed here or it would
    // leak.
    if (!engine_post_load_playback(slot, copy, priority, start_step)) {
        free_stack_copy(copy);
        return 0;
    }
    return 1;
}

// Takes the same path as a load, but passes update options in place of a priority and start step.
int engine_post_stack_update(uint16_t slot, const CueStack* stack, const EngineStackOptions& options,
                             uint16_t update_options) {
    if (!stack) return 0;
    EngineStack* copy = copy_stack_for_engine(*stack, options);
    if (!copy) return 0;
    if (!engine_post_cue_stack(slot, copy, update_options)) {
        free_stack_copy(copy);
        return 0;
    }
    return 1;
}

int engine_post_cue_copy(uint16_t slot, const Cue* cue, uint16_t options) {
    if (!cue) return 0;
    Cue* copy = copy_cue_for_engine(*cue);
    if (!copy) return 0;
    // The number sent with the command is read from the caller's cue, so it does not depend on the
    // copy, which may already belong to the engine.
    if (!engine_post_cue(slot, cue->number, options, copy)) {
        free_cue_copy(copy);
        return 0;
    }
    return 1;
}

int engine_post_group_copy(uint16_t number, const uint32_t* members, uint32_t member_count) {
    // Numbers outside 1 to 5000 are turned away before anything is allocated.
    if (number < 1 || number > 5000) return 0;
    EngineGroupCopy* copy = copy_group_for_engine(number, members, member_count);
    if (!copy) return 0;
    if (!engine_post_group(0, copy)) {
        // The members lie in the same block as the record, so one free releases both.
        std::free(copy);
        return 0;
    }
    return 1;
}

}  // namespace engine
