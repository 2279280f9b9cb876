/*
 * Works out what a cue stack has built up at a step by walking back from it, the nearest step
 * winning for each channel, and packs the result into a new cue. Blocking and cue-only put that
 * cue in place of the step's own, while unblocking compares the step's cue with the state one step
 * earlier and drops what repeats it. Recording into steps uses cue-only to protect the following
 * step before the cue changes. A separate check looks for heads stored entirely empty and can
 * refill them from similar heads earlier in the cue.
 */
#include "core/programmer/cue_tracking.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/fx_lists.h"
#include "core/show/fx_table.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/record_palettes.h"
#include "core/show/channel_slots.h"
#include "core/show/object_store.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/free_numbers.h"

namespace {

// CueStep::step_flags bits read here.
constexpr uint32_t step_zero_old_fx = 0x200;
// Ends the taking of values from earlier steps. Like the two zero-old bits it is tested after the
// step's own cue is read, so that cue still counts.
constexpr uint32_t step_release_old = 0x400;
constexpr uint32_t step_zero_old_htp = 0x1000;
// The walk passes over such a step's cue when it comes from a later step, but still reads it when
// the step is the target.
constexpr uint32_t step_not_tracked = 0x80000;
constexpr uint32_t patch_htp = 0x1;
constexpr uint32_t patch_ltp = 0x2;
// Limit on the FX instances collected for one rebuilt cue. Those of the target come first, so the
// oldest ones are left out.
constexpr uint16_t max_tracked_fx = 15;
// CueStack::option_word_7 bit "Block FX from other playbacks"; Cue::cue_options bit: the cue blocks FX.
constexpr uint32_t stack_blocks_other_fx = 0x100;
constexpr uint32_t cue_blocks_fx = 0x1;

// Lets each early return of the walk release the work block.
struct FreeBacktrack {
    void operator()(BacktrackEntry* e) const { free_backtrack_data(e); }
};

// Points at an instance still owned by its cue, so it must be copied before that cue is freed.
// tracked is true when it came from a step before the target.
struct CollectedFx {
    const FxInstance* fx;
    bool tracked;
};

// Null covers a missing stack, an index past the last step, a step without a cue number and an
// empty table slot, so callers need just one test.
Cue* step_cue(const CueStack* s, uint32_t i) {
    if (!s || !s->steps || i >= s->step_count) return nullptr;
    const uint16_t n = s->steps[i].cue_number;
    return n >= 1 && n <= max_cue_number ? cue_table[n] : nullptr;
}

bool in_programmer(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    return s && (s->selection_flags & prog_in_programmer);
}

// Puts the new cue in the old one's table slot and tells the engine and the peers.
void replace_step_cue(Cue* fresh) {
    // The table is indexed by cue number, so every step that uses this number gets the new cue.
    // Pointers to the old one are dead from here on.
    const uint16_t n = fresh->number;
    free_cue(cue_table[n]);
    cue_table[n] = fresh;
    fresh->flags |= cue_flag_changed;
    playback_hooks().cue_changed(n);
    refresh_playback_stacks();
}

// Compares settings and the channel list in order, so the same channels in another order count as
// different. The handed-over bit is ignored because the tracked state sets it on its copies, which
// would otherwise never match the original.
bool same_instance(const FxInstance& a, const FxInstance& b) {
    if (a.wave != b.wave || a.channel_count != b.channel_count) return false;
    if ((a.options & ~fx_handed_over) != (b.options & ~fx_handed_over)) return false;
    if (a.size != b.size || a.period_ms != b.period_ms || a.spread != b.spread || a.init_offset != b.init_offset ||
        a.xfade != b.xfade || a.segments != b.segments || a.layout_flags != b.layout_flags)
        return false;
    if (std::memcmp(a.fx_palettes, b.fx_palettes, sizeof a.fx_palettes) != 0) return false;
    for (uint32_t k = 0; k < a.channel_count; ++k) {
        const FxChannelEntry &x = a.channels[k], &y = b.channels[k];
        if (x.channel != y.channel || x.period_ms != y.period_ms || x.xfade != y.xfade || x.size != y.size ||
            x.offset != y.offset || x.options != y.options)
            return false;
    }
    return true;
}

}  // namespace

// Returns a new cue that the caller owns, or null when the target step has no cue or memory runs
// out. With defaults at 1, earlier steps give values just for channels in the programmer, and
// programmer channels without a value get a default. As a side effect it sets or clears
// prog_tracked on the channels it takes.
Cue* build_tracked_cue_state(const CueStack* stack, uint32_t target, int defaults) {
    const Cue* own = step_cue(stack, target);
    if (!own) return nullptr;
    const uint32_t channels = patch_channel_count();
    // Zeroed, one record per channel; the store reports a failed allocation.
    const std::unique_ptr<BacktrackEntry[], FreeBacktrack> work_block(new_backtrack_data());
    if (!work_block) return nullptr;
    BacktrackEntry* const work = work_block.get();
    std::vector<CollectedFx> collected;
    // Each switch goes off once and stays off for the rest of the walk.
    bool take_values = true, take_htp = true, take_fx = true;
    const bool stack_blocks_fx = (stack->option_word_7 & stack_blocks_other_fx) != 0;
    // Example: step 0 sets channel 1 to 100, step 1 sets it to 50 and step 2 sets channel 2 to 80.
    // From target 2 the walk takes 80, then 50, and ignores the 100 because channel 1 is already
    // set.
    for (uint32_t pos = target;;) {
        const CueStep& st = stack->steps[pos];
        const Cue* c = step_cue(stack, pos);
        const bool is_target = pos == target;
        if (c && (is_target || !(st.step_flags & step_not_tracked))) {
            for (uint32_t i = 0; i < c->entry_count; ++i) {
                const CueEntry& e = c->entries[i];
                ChannelSlot* s = slot_of(e.channel);
                if (!s || (work[e.channel].flags & backtrack_value_set) || !take_values) continue;
                if (!(s->patch_flags & patch_ltp) && !take_htp) continue;   // HTP: without the LTP bit
                if (defaults == 1 && !is_target && !in_programmer(e.channel)) continue;
                BacktrackEntry& w = work[e.channel];
                w.flags |= backtrack_value_set;
                w.value = e.level;
                w.reference = e.reference;
                w.source_step = pos;
                // channel_times runs parallel to entries, so the same index serves both. It may be
                // absent.
                if (c->channel_times && i < c->channel_time_count && (c->channel_times[i].flags & 1)) {
                    w.time = c->channel_times[i];
                    w.flags |= backtrack_own_times;
                }
                if (is_target) s->selection_flags &= ~prog_tracked;
                else s->selection_flags |= prog_tracked;
            }
            uint16_t seen = 0;
            for (const FxInstance* f = take_fx ? c->fx_list : nullptr; f && seen < c->fx_count; f = f->next, ++seen) {
                if (collected.size() >= max_tracked_fx) break;
                // An instance on groups has no channel claims to settle, so it is taken from the
                // target step and never tracked from earlier ones.
                if (f->layout_flags & fx_on_groups) {
                    if (is_target) collected.push_back({f, false});
                    continue;
                }
                bool marked = false;
                for (uint32_t k = 0; k < f->channel_count; ++k) {
                    const uint32_t ch = f->channels[k].channel;
                    // A channel belongs to the first instance that claims it: one from a later
                    // step, or one earlier in the same cue's list.
                    if (ch < 1 || ch > channels || work[ch].fx) continue;
                    if (defaults == 1 && !is_target) {
                        const ChannelSlot* s = slot_of(ch);
                        if (!s || !(s->selection_flags & prog_fx_driven)) continue;
                    }
                    // When the channel's value also came from this step, its FX comes along even
                    // if the cue or the stack blocks FX. Otherwise an earlier step's FX gets
                    // through only when neither blocks.
                    const bool own_value = (work[ch].flags & backtrack_value_set) && work[ch].source_step == pos;
                    if (is_target || own_value || (!(c->cue_options & cue_blocks_fx) && !stack_blocks_fx)) {
                        work[ch].fx = f;
                        marked = true;
                    }
                }
                if (marked) collected.push_back({f, !is_target});
            }
        }
        if (st.step_flags & step_zero_old_htp) take_htp = false;
        if (st.step_flags & step_zero_old_fx) take_fx = false;
        if (st.step_flags & step_release_old) take_values = false;
        if (pos == 0) break;
        // A second_step link is followed only if it points backwards, so pos always falls and the
        // loop ends. At step 6 a link to 3 skips 5 and 4, while a link to 9 is ignored and the
        // walk goes to 5.
        pos = st.second_step < pos ? st.second_step : pos - 1;
    }
    if (defaults == 1)
        for (ChannelSlot* s = programmer_list_first(); s; s = s->next_in_programmer) {
            BacktrackEntry& w = work[s->channel];
            if (w.flags & backtrack_value_set) continue;
            w.flags |= backtrack_value_set;
            // Bit 0x100 says the default is usable and the low byte holds it: 0x17F gives 127,
            // 0x7F gives 0. Intensity-like channels always start from 0.
            w.value = (s->patch_flags & attr_intensity_like) ? 0 : (s->default_value & 0x100) ? uint8_t(s->default_value) : 0;
            w.reference = 0;
        }
    // The arrays are sized once, so the channels are counted first, over the same list that fills
    // them below. A value whose channel is not on that list is dropped.
    uint32_t count = 0;
    bool timed = false;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (work[s->channel].flags & backtrack_value_set) {
            ++count;
            timed = timed || (work[s->channel].flags & backtrack_own_times);
        }
    // One channel with its own times is enough to give every entry a time record; the others stay
    // zero, so the indexes keep matching.
    Cue* cue = new_cue(own->number, count, timed ? count : 0);
    if (!cue) return nullptr;
    // Copies fourteen adjacent 16-bit fields starting at int_in_delay, so this depends on the
    // field order in Cue.
    std::memcpy(&cue->int_in_delay, &own->int_in_delay, sizeof(uint16_t) * 14);
    cue->cue_options = own->cue_options;
    std::memcpy(cue->name, own->name, sizeof cue->name);
    cue->icon_id = own->icon_id;
    cue->change_count = own->change_count;
    uint32_t w = 0;
    for (ChannelSlot* s = patched_head_list; s && w < count; s = s->next_patched) {
        const BacktrackEntry& t = work[s->channel];
        if (!(t.flags & backtrack_value_set)) continue;
        cue->entries[w] = {s->channel, t.value, 0, t.reference};
        if (cue->channel_times) cue->channel_times[w] = (t.flags & backtrack_own_times) ? t.time : CueTimeEntry{};
        ++w;
    }
    cue->entry_count = w;
    cue->channel_time_count = cue->channel_times ? w : 0;
    FxInstance** tail = &cue->fx_list;
    for (const CollectedFx& c : collected) {
        FxInstance* f = copy_fx_instance(c.fx);
        // A failed copy ends the list here, and the cue keeps the instances copied so far.
        if (!f) break;
        if (!(f->layout_flags & fx_on_groups)) {
            uint32_t k = 0;
            // Keeps the channels this instance won, compacting in place. If a later step claimed
            // channel 4 out of 3, 4 and 5, then 3 and 5 remain. The claims hold the source
            // pointer, so the test uses c.fx and not the copy.
            for (uint32_t i = 0; i < f->channel_count; ++i) {
                const uint32_t ch = f->channels[i].channel;
                if (ch >= 1 && ch <= channels && work[ch].fx == c.fx) f->channels[k++] = f->channels[i];
            }
            f->channel_count = k;
        }
        // Marks the copies that came from earlier steps and clears the mark on the target's own,
        // whatever the source had.
        if (c.tracked) f->options |= fx_handed_over;
        else f->options &= uint16_t(~fx_handed_over);
        *tail = f;
        tail = &f->next;
        ++cue->fx_count;
    }
    recalc_cue_max_times(cue);
    return cue;
}

// Writes the tracked state into the step's cue, so it no longer depends on earlier steps. Step 0
// is refused because nothing comes before it.
int block_cue(CueStack* stack, uint32_t step) {
    if (!stack || step == 0) return 0;
    Cue* fresh = build_tracked_cue_state(stack, step, 0);
    if (!fresh) return 0;
    replace_step_cue(fresh);
    post_command_line_message("Cue Blocked", false);
    return 1;
}

// Removes from the step's cue what the previous step's state already provides. It fails without
// changes when the previous step has no cue, since then there is no state to compare with.
int unblock_cue(CueStack* stack, uint32_t step) {
    if (!stack || step == 0) return 0;
    Cue* r = step_cue(stack, step);
    if (!r) return 0;
    Cue* p = build_tracked_cue_state(stack, step - 1, 0);
    if (!p) return 0;
    const uint32_t flags = stack->steps[step].step_flags;
    // The cursor only moves forward, which relies on both entry lists being in ascending channel
    // order. An entry out of order would not find its match and would be kept.
    uint32_t kept = 0, cursor = 0;
    for (uint32_t i = 0; i < r->entry_count; ++i) {
        const CueEntry& e = r->entries[i];
        while (cursor < p->entry_count && p->entries[cursor].channel < e.channel) ++cursor;
        const bool repeats = cursor < p->entry_count && p->entries[cursor].channel == e.channel &&
                             p->entries[cursor].level == e.level;
        const ChannelSlot* s = slot_of(e.channel);
        const bool htp = s && (s->patch_flags & patch_htp), ltp = s && (s->patch_flags & patch_ltp);
        // A repeat may go only if the earlier value still reaches this step. With
        // step_zero_old_htp set, an HTP channel at 100 before and 100 here must keep its entry, or
        // it would fall to zero. Entries with neither patch bit stay.
        const bool drop = repeats && ((htp && !(flags & step_zero_old_htp)) || (ltp && !(flags & step_release_old)));
        if (drop) continue;
        // kept never passes i, so both arrays compact in place. The time moves first because the
        // next line advances kept.
        if (r->channel_times && i < r->channel_time_count) r->channel_times[kept] = r->channel_times[i];
        r->entries[kept++] = e;
    }
    r->entry_count = kept;
    if (r->channel_times) r->channel_time_count = kept;
    // When the step stops older FX, none can be tracked into it, so its own instances all stay.
    if (!(flags & step_zero_old_fx)) {
        for (FxInstance* f = r->fx_list; f;) {
            // Taken before f can leave the list.
            FxInstance* next = f->next;
            bool tracked = false;
            for (const FxInstance* q = p->fx_list; q && !tracked; q = q->next) tracked = same_instance(*f, *q);
            if (tracked) remove_fx_from_list(r, f);
            f = next;
        }
        if (!r->fx_list) r->fx_count = 0;
    }
    free_cue(p);
    recalc_cue_max_times(r);
    r->flags |= cue_flag_changed;
    refresh_playback_stacks();
    playback_hooks().cue_changed(r->number);
    post_command_line_message("Cue unblocked", false);
    return 1;
}

// Gives the step explicit values for the channels in the programmer, as they stand before a
// recording changes the step ahead of it. Callers pass the step after the one being recorded.
int make_step_cue_only(CueStack* stack, uint32_t step) {
    if (!programmer_options.programmer_tracking) {
        post_command_line_message("Must be in tracking mode for Cue Only", true);
        return 0;
    }
    if (!stack || step == 0 || step >= stack->step_count) return 0;
    Cue* fresh = build_tracked_cue_state(stack, step, 1);
    if (!fresh) return 0;
    replace_step_cue(fresh);
    return 1;
}

int record_into_step(CueStack* stack, uint32_t step) {
    if (!stack || !stack->steps || step >= stack->step_count) return 0;
    // Must come before the recording, because it reads the old values. If channel 1 is 50 in step
    // 2 and tracks into step 3, recording 80 in step 2 first writes 50 into step 3. The last step
    // has no follower to protect.
    if (programmer_options.programmer_tracking && record_cue_only && step + 1 < stack->step_count)
        make_step_cue_only(stack, step + 1);
    const int result = record_into_cue(stack->steps[step].cue_number, 0);
    if (result && record_mode == 0) last_record_position = {stack->number, uint16_t(step)};
    return result;
}

// Tries a typed list, then one typed step, then every step when nothing was typed. When several
// steps are recorded, the result is that of the last one.
int record_into_stack_steps(CueStack* stack) {
    if (!stack) {
        post_command_line_message("No Cue Stack to merge / remove with", true);
        return 0;
    }
    const uint16_t n = stack->step_count;
    const int listed = mark_typed_steps(stack);
    // The error is already on the command line, so nothing is added here.
    if (listed < 0) return 0;
    if (listed) {
        int result = 1;
        for (uint16_t i = 0; i < n; ++i)
            if ((stack->steps[i].runtime_flags & step_listed) && !(stack->steps[i].step_flags & step_mark))
                result = record_into_step(stack, i);
        return result;
    }
    uint32_t index = 0;
    float id = 0;
    // The index is checked against the step count as well, since a typed id can also name a place
    // to insert.
    if (command_line_text[0] && parse_step_number_text(stack->number, &index, &id) && index < n) {
        // A mark step takes no recording, so it goes to the step before it; the first step has
        // none before it.
        if (stack->steps[index].step_flags & step_mark) {
            if (index == 0) {
                post_command_line_message("Can not record into Mark Cue", true);
                return 0;
            }
            --index;
        }
        CueStep& st = stack->steps[index];
        // Only an empty step in record mode 1 needs a new cue. Its number goes into the step
        // before recording, and the mode is set to 0 for the recording itself.
        if (st.cue_number || record_mode != 1) return record_into_step(stack, index);
        const uint32_t cue = find_free_cue_number(1);
        if (!cue) return 0;
        last_recorded_cue = uint16_t(cue);
        st.cue_number = uint16_t(cue);
        record_mode = 0;
        return record_into_cue(cue, 0);
    }
    if (!command_line_text[0]) {
        if (n == 0) return 1;
        int result = 1;
        // Mark steps are passed over unless the stack has just that one step.
        for (uint16_t i = 0; i < n; ++i)
            if (n == 1 || !(stack->steps[i].step_flags & step_mark)) result = record_into_step(stack, i);
        return result;
    }
    post_command_line_message("Cue id not found", true);
    return 0;
}

// Returns 1 when no empty head was found or the cue has no entries. It returns 0 when one was
// found, even if repair then filled it completely, and the callers count on that.
int check_cue_channels(Cue* cue, bool repair) {
    if (!cue) return 0;
    if (cue->entry_count == 0) return 1;
    std::vector<uint8_t> marked(cue->entry_count, 0);
    bool needs_repair = false;
    const ChannelSlot* head = nullptr;
    uint32_t run = 0, empty = 0;
    auto broken_message = [&](const ChannelSlot* s) {
        log_printf("Q%i %s, error Hd nr %i %s not found matching attrib", int(cue->number), cue->name,
                   s ? int(s->head_number) : 0, s ? s->text : "");
    };
    for (uint32_t i = 0; i < cue->entry_count; ++i) {
        const CueEntry& e = cue->entries[i];
        const ChannelSlot* s = e.channel ? slot_of(e.channel) : nullptr;
        if (!s || !s->personality) continue;
        // Channel minus offset gives the head's first channel: channel 12 at offset 2 belongs to
        // the head starting at 10.
        const bool same_head = head && s->channel - s->head_offset == head->channel;
        if (!same_head && head) {
            const uint32_t n = head->personality->channel_count;
            // A head is broken when all its channels are present in sequence and just as many are
            // empty. Four channels at level 0 without references give run 4 and empty 4; a single
            // level above 0 leaves empty at 3 and the head passes.
            if (std::min(run, empty) >= n && n > 0) {
                if (!repair) {
                    broken_message(slot_of(cue->entries[i - 1].channel));
                    return 0;
                }
                // The broken head, then as many like empty heads before it.
                for (uint32_t k = 0; k < n && k < i; ++k) marked[i - 1 - k] = 1;
                // Steps back from the entry before the broken head, expecting the last offset
                // first. With n at 4 and i at 12, entries 11 to 8 are marked above, then 7 to 4
                // must have offsets 3, 2, 1, 0. The first misfit stops it.
                int64_t j = int64_t(i) - 1 - n;
                for (uint32_t back = 0; back < n && j >= 0; ++back, --j) {
                    const ChannelSlot* b = slot_of(cue->entries[j].channel);
                    const bool like = b && b->personality == head->personality && b->head_offset == n - 1 - back &&
                                      cue->entries[j].level == 0 && cue->entries[j].reference == 0;
                    if (!like) break;
                    marked[j] = 1;
                }
                needs_repair = true;
            }
        }
        if (s->head_offset == 0) {
            head = slot_of(s->channel);
            run = 1;
            empty = 0;
        } else if (same_head) {
            // Offsets must follow without gaps: 0, 1, 3 takes run from 1 to 2 and then to 0, where
            // it stays until the next head starts.
            run = s->head_offset == run ? run + 1 : 0;
        }
        if (e.level == 0 && e.reference == 0) ++empty;
    }
    if (!repair || !needs_repair) return 1;
    uint32_t unmatched = 0;
    for (uint32_t i = 0; i < cue->entry_count; ++i) {
        if (!marked[i]) continue;
        const ChannelSlot* s = slot_of(cue->entries[i].channel);
        bool found = false;
        for (int64_t j = int64_t(i) - 1; j >= 0 && s && !found; --j) {
            if (marked[j]) continue;
            const ChannelSlot* b = slot_of(cue->entries[j].channel);
            // Takes the nearest earlier unmarked entry with the same personality and attribute
            // whose patch flags agree in the masked bits; other flag differences do not matter.
            if (b && b->personality == s->personality && b->attribute == s->attribute &&
                ((b->patch_flags ^ s->patch_flags) & 0xC002800Fu) == 0) {
                cue->entries[i].level = cue->entries[j].level;
                cue->entries[i].reference = cue->entries[j].reference;
                // Unmarking lets the filled entry serve as a source for later ones.
                marked[i] = 0;
                found = true;
            }
        }
        if (!found) {
            char text[64];
            std::snprintf(text, sizeof text, "Not matched Cue %i, Chan %u", int(cue->number), cue->entries[i].channel);
            post_command_line_message(text, false);
            // Each unmatched channel is posted, but the first one alone is kept for the log line.
            if (!unmatched) unmatched = cue->entries[i].channel;
        }
    }
    // The copied references may be new to these entries, so the cue's palette values are refreshed
    // after the copying.
    refresh_cue_palette_values(cue->number);
    if (unmatched) broken_message(slot_of(unmatched));
    else log_printf("Q%i %s fixed", int(cue->number), cue->name);
    return 0;
}

namespace {

// failed_format must take two integers, the cues that returned 0 and the cues present. Empty table
// slots are not counted.
int check_every_cue(bool repair, const char* failed_format) {
    int failures = 0, cues = 0;
    for (uint16_t n = 1; n <= max_cue_number; ++n) {
        if (!cue_table[n]) continue;
        ++cues;
        if (!check_cue_channels(cue_table[n], repair)) ++failures;
    }
    if (failures) {
        char text[64];
        std::snprintf(text, sizeof text, failed_format, failures, cues);
        post_command_line_message(text, true);
        return 0;
    }
    post_command_line_message("All Cues ok", false);
    return 1;
}

}  // namespace

int check_all_cues() { return check_every_cue(false, "Errors found in %i/%i cues"); }

// With repair on, a cue that needed work still returns 0, so the count here is of cues worked on,
// including those with channels left unmatched. A result of 1 means nothing needed fixing.
int fix_all_cues() { return check_every_cue(true, "Fixed %i/%i cues"); }
