/*
 * Edits the cue stacks in cue_stack_table: copies them, puts them on playbacks, stores cues as
 * steps, and inserts, deletes, moves, times and numbers the steps. insert_cue_step and
 * delete_stack_step do the structural work; moving and copying a step are built on them and then
 * put back the values the step should keep. Steps refer to each other by index through next_step
 * and second_step, so a change of position has to shift these links as well. A step owns its four
 * texts, so code that copies a step either duplicates the texts or hands the pointers over.
 * Inserting, deleting and moving do not call mark_stack_changed. Typed step numbers come from
 * command_line_text, not from parameters.
 */
#include "core/programmer/cue_stack_edit.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "core/input/command_keys.h"
#include "core/engine/engine_tick.h"
#include "core/engine/time_conversions.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/input/cue_timecode.h"
#include "core/input/shell_state.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/free_numbers.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/step_timing.h"
#include "core/programmer/fx_lists.h"
#include "core/show/group_seam.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"

TypedStep last_typed_step{0, 0};
uint16_t last_edited_stack = 0;
uint32_t last_edited_step = 0;

namespace {

CueStack* stack_at(uint32_t n) { return n >= 1 && n <= max_cue_stack_number ? cue_stack_table[n] : nullptr; }
Cue* cue_at(uint32_t c) { return c >= 1 && c <= max_cue_number ? cue_table[c] : nullptr; }

// Bit by bit: multi where the single-cue and multi-cue defaults differ, else x.
uint32_t merge(uint32_t x, uint32_t single, uint32_t multi) {
    // Bits on which the two defaults agree keep what the user set. With x 1010, single 0011 and
    // multi 0101 the middle two bits differ, so they come from multi and the result is 1100.
    const uint32_t differ = single ^ multi;
    return (x & ~differ) | (multi & differ);
}

char** step_texts(CueStep& s, int k) {
    char** texts[4] = {&s.comment_text, &s.macro_text, &s.audio_text, &s.media_text};
    return texts[k];
}

// After a plain struct copy two steps point at the same texts. Giving this one its own lets either
// be freed without leaving the other with a dangling pointer.
void duplicate_texts(CueStep& s) {
    for (int k = 0; k < 4; ++k)
        if (char** t = step_texts(s, k); *t) *t = dup_show_text(*t);
}

void free_texts(CueStep& s) {
    for (int k = 0; k < 4; ++k) {
        free_show_text(*step_texts(s, k));
        *step_texts(s, k) = nullptr;
    }
}

void copy_cue_name(CueStep& step, uint32_t cue) {
    const Cue* c = cue_at(cue);
    // Without a cue one byte is copied, the NUL of the empty string, which empties the text.
    std::memcpy(step.text, c ? c->name : "", c ? sizeof step.text : 1);
    step.text[sizeof step.text - 1] = 0;
}

// Every step's successor takes that step as its previous link.
void relink_previous(CueStack* s) {
    // When several steps lead to the same successor, the highest index is written last and stays.
    // A step that no other leads to keeps its old link.
    for (uint32_t i = 0; i < s->step_count; ++i)
        if (s->steps[i].next_step < s->step_count) s->steps[s->steps[i].next_step].second_step = static_cast<uint16_t>(i);
}

void take_single_defaults(CueStack* s) {
    s->option_word_1 = stack_defaults.single.option_a;
    s->option_word_7 = stack_defaults.single.option_b;
    s->option_word_6 = stack_defaults.single.option_value;
    if (s->step_count == 1) s->steps[0].step_flags = stack_defaults.single.step_flags;
}

void mark_stack_changed(CueStack* s) {
    s->stack_flags |= stack_changed_flag;
    cue_stack_changed(s->number);
    refresh_playback_stacks();
}

// 0 stands for both a full cue table and a failed copy; it is not a valid cue number, so callers
// can test it directly.
uint32_t copy_cue_to_free_number(uint32_t cue, int mode) {
    const uint32_t to = find_free_cue_number(1);
    if (!to || !copy_cue(cue, to, mode)) return 0;
    return to;
}

// The stack itself is skipped, so a cue used by several of its own steps still counts as used by
// it alone.
bool stack_uses_only(const CueStack* s, uint16_t cue) {
    for (uint32_t n = 1; n <= max_cue_stack_number; ++n) {
        const CueStack* other = cue_stack_table[n];
        if (!other || other == s) continue;
        for (uint32_t i = 0; other->steps && i < other->step_count; ++i)
            if (other->steps[i].cue_number == cue) return false;
    }
    return true;
}

void discard_stack(CueStack* s) {
    if (!s) return;
    free_cue_steps(s->steps, s->step_count);
    free_override_list(s->override_list);
    free_cue_stack(s);
}

bool valid_page(uint32_t page) { return page >= 1 && page <= max_page_number; }

}  // namespace

// The target slot must be empty, and the copy enters the table as the last step. A failure before
// that discards the copy and leaves the slot empty.
int copy_cue_stack(uint32_t n, uint32_t m, bool unlinked, int mode) {
    const CueStack* from = stack_at(n);
    if (!from || m < 1 || m > max_cue_stack_number || cue_stack_table[m]) return 0;
    CueStack* copy = new_cue_stack(static_cast<uint16_t>(m));
    if (!copy) return 0;
    const int32_t counter = copy->change_count;
    *copy = *from;
    copy->number = static_cast<uint16_t>(m);
    copy->change_count = counter;
    // The struct copy took over the source's pointers. They are cleared before anything can fail,
    // because discard_stack would otherwise free the steps and overrides of the source.
    copy->steps = nullptr;
    copy->step_count = 0;
    copy->override_list = nullptr;
    const bool own_cues = unlinked || mode == 3 || mode == 5;
    if (own_cues)
        for (uint16_t& k : copy->option_list)
            if (k) k = static_cast<uint16_t>(copy_key_macro(k));
    if (from->steps && from->step_count) {
        copy->steps = new_cue_steps(from->step_count);
        if (!copy->steps) {
            discard_stack(copy);
            return 0;
        }
        copy->step_count = from->step_count;
        for (uint32_t i = 0; i < from->step_count; ++i) {
            copy->steps[i] = from->steps[i];
            duplicate_texts(copy->steps[i]);
        }
    }
    // With unlinked alone, a cue that other stacks use too stays linked, and steps sharing a cue
    // share its copy: cues 7, 8, 7 with 8 also used elsewhere become 20, 8, 20 if 20 is free.
    // Modes 3 and 5 give each step with an existing cue a copy of its own.
    if (own_cues) {
        std::vector<bool> done(copy->step_count, false);
        std::vector<uint32_t> made;   // removed again when a later copy fails: no orphan cues
        for (uint32_t i = 0; i < copy->step_count; ++i) {
            const uint16_t c = copy->steps[i].cue_number;
            const Cue* cue = cue_at(c);
            if (!cue || done[i]) continue;
            const bool always = mode == 3 || mode == 5;
            if (!always && cue->reference_count > 1 && !stack_uses_only(from, c)) continue;
            const uint32_t to = copy_cue_to_free_number(c, mode);
            if (!to) {
                post_command_line_message("Copy non linked failed", true);
                discard_stack(copy);
                for (uint32_t m : made) remove_cue(m);
                return 0;
            }
            made.push_back(to);
            // Later steps of the same cue share the first copy.
            for (uint32_t j = i; j < copy->step_count; ++j)
                if (from->steps[j].cue_number == c && !done[j] && (always ? j == i : true)) {
                    copy->steps[j].cue_number = static_cast<uint16_t>(to);
                    done[j] = true;
                }
        }
    }
    if (from->override_list) {
        copy->override_list = new_override_list(from->override_list->count);
        if (!copy->override_list) {
            discard_stack(copy);
            return 0;
        }
        std::memcpy(copy->override_list->entries, from->override_list->entries, sizeof(CueEntry) * from->override_list->count);
    }
    // The slot is filled before the recount, so that the steps of the new stack are there to be
    // counted.
    cue_stack_table[m] = copy;
    cue_stack_changed(m);
    recount_cue_references();
    return 1;
}

// A stack already on a playback of some page, the target included, is not assigned twice: a copy
// under a free number goes there instead. The copy_unlinked state forces a copy too, and also
// decides whether that copy gets its own cues.
int assign_stack_to_playback(uint32_t page, uint32_t pb, uint32_t s) {
    if (pb >= playback_count || !valid_page(page) || !stack_at(s) || !recording_allowed()) return 0;
    bool used = false;
    for (uint32_t p = 1; p <= max_page_number && !used; ++p)
        for (uint32_t k = 0; k < playback_count && !used; ++k) used = page_stack_number(p, k) == s;
    uint32_t stack = s;
    if (used || command_state.copy_unlinked) {
        stack = find_free_cue_stack_number(1);
        if (!stack || !copy_cue_stack(s, stack, command_state.copy_unlinked, 0)) return 0;
        std::snprintf(status_text_buffer, sizeof status_text_buffer, "%s",
                      "Created copy of Cue Stack as already used on a Playback");
    } else {
        std::snprintf(status_text_buffer, sizeof status_text_buffer, "%s", "Assigned Cue Stack to Playback");
    }
    // When the playback is on this page, the stack is exchanged on the running playback. For
    // another page just the page's entry changes.
    if (playback_page(uint16_t(pb)) == page) {
        if (page_stack_number(page, pb)) unload_playback_stack(pb);
        else zero_playback_levels(page, pb);
        set_page_stack(page, pb, stack);
        reload_playback_stack(pb);
        select_playback(pb);
        mark_playbacks_dirty();
    } else {
        set_page_stack(page, pb, stack);
    }
    page_changed(page);
    return 1;
}

// A playback without a stack gets a new one under the first free number; otherwise the cue goes
// into the stack already there. In both cases the typed step number decides the position, inside
// store_cue_in_stack.
int record_cue_to_playback(uint32_t page, uint32_t pb, uint32_t c, bool replace) {
    if (pb >= playback_count || !valid_page(page) || !cue_at(c) || !recording_allowed()) return 0;
    uint32_t stack = page_stack_number(page, pb);
    if (stack) {
        if (!store_cue_in_stack(stack, c, replace)) return 0;
    } else {
        stack = find_free_cue_stack_number(1);
        if (!stack || !store_cue_in_stack(stack, c, false)) return 0;
        set_page_stack(page, pb, stack);
        unload_playback_stack(pb);
        reload_playback_stack(pb);
        cue_stack_changed(stack);
        page_changed(page);
    }
    CueStack* s = stack_at(stack);
    const bool current = playback_page(uint16_t(pb)) == page;
    // A page the playback is not on leaves it alone, except when the playback is inactive and
    // playback_keeps_page_one_stack holds; it is then reloaded before the refresh.
    if (current || (!playback_state.active[pb] && playback_keeps_page_one_stack(pb))) {
        if (!current) {
            unload_playback_stack(pb);
            reload_playback_stack(pb);
        }
        if (s) s->stack_flags |= stack_changed_flag;
        refresh_playback_stacks();
        select_playback(pb);
        mark_playbacks_dirty();
    }
    request_window_redraw(17);
    request_window_redraw(15);
    return 1;
}

int store_cue_in_stack(uint32_t n, uint32_t c, bool replace) {
    if (n < 1 || n > max_cue_stack_number) return 0;
    if (!cue_stack_table[n]) {
        CueStack* s = new_cue_stack(static_cast<uint16_t>(n));
        if (!s) return 0;
        take_single_defaults(s);
        s->option_word_9 = stack_defaults.single.attribute_word;   // the release attributes of new stacks
        recalc_stack_chase_timing(s);   // a chase made of its steps later crossfades as its "Xfade" says
        if (const Cue* cue = cue_at(c)) std::memcpy(s->name, cue->name, sizeof s->name);
        cue_stack_table[n] = s;
    }
    CueStack* s = cue_stack_table[n];
    uint32_t index = 0;
    float id = 0;
    // Index and id are filled in on both results. On a match the index names the existing step;
    // otherwise it is the place to insert at, and an id of 0 lets insert_cue_step choose one.
    if (parse_step_number_text(n, &index, &id)) {
        if (!replace) {
            post_command_line_message("Cue id already exists", true);
            return 0;
        }
        // Replacing exchanges the cue number alone; the step keeps its flags, wait, texts and
        // displayed name.
        s->steps[index].cue_number = static_cast<uint16_t>(c);
        recount_cue_references();
        last_record_position = {static_cast<uint16_t>(n), static_cast<uint16_t>(index)};
        return 1;
    }
    if (!insert_cue_step(s, c, index, id, false)) return 0;
    last_record_position = {static_cast<uint16_t>(n), static_cast<uint16_t>(index)};
    last_edited_stack = static_cast<uint16_t>(n);
    last_edited_step = index;
    return 1;
}

// Position p runs from 0 to step_count, the latter meaning append, and an x of 0 asks for an id
// that fits there. With no_derive the stack options and existing flags stay untouched and the new
// step keeps blank flags, which suits a caller that fills them in itself, as move_stack_step does.
int insert_cue_step(CueStack* s, uint32_t c, uint32_t p, float x, bool no_derive) {
    Cue* cue = cue_at(c);
    if (!cue || !s || p > s->step_count) return 0;
    const uint32_t n = s->step_count;
    if (n == 0 || !s->steps) {
        CueStep* steps = new_cue_steps(1);
        if (!steps) return 0;
        CueStep& step = steps[0];
        step.cue_number = static_cast<uint16_t>(c);
        step.step_flags = stack_defaults.single.step_flags;
        step.cue_id = x == 0 ? 1.0f : x;
        copy_cue_name(step, c);
        free_cue_steps(s->steps, 0);
        s->steps = steps;
        s->step_count = 1;
        last_typed_step = {step.cue_id, 0};
        recalc_cue_max_times(cue);
        p = 0;
    } else {
        // The larger array is built beside the old one, and the allocation comes before any change
        // to the stack. A failure therefore leaves the stack exactly as it was, which
        // move_stack_step needs for its way back.
        CueStep* steps = new_cue_steps(static_cast<uint16_t>(n + 1));
        if (!steps) return 0;
        // Going from one step to two turns a single-cue stack into a multi-cue one. Only the bits
        // where the defaults differ switch over, and option_word_7 goes through a second pair of
        // defaults.
        if (!no_derive && n == 1) {
            const StackDefaults& d = stack_defaults;
            s->option_word_1 = merge(s->option_word_1, d.single.option_a, d.multi.option_a);
            s->option_word_7 = merge(merge(s->option_word_7, d.single.option_b, d.multi.option_b), d.second_single_b, d.second_multi_b);
            s->steps[0].step_flags = merge(s->steps[0].step_flags, d.single.step_flags, d.multi.step_flags);
            if (d.single.option_value != d.multi.option_value) s->option_word_6 = d.multi.option_value;
        }
        // Steps from p on move up by one, and so do the links that point at them. With three steps
        // and p 1, the old steps 1 and 2 land on 2 and 3, and a next_step of 1 becomes 2. Links
        // past the new last index fall back to the first step or the last.
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t j = i < p ? i : i + 1;
            CueStep& t = steps[j];
            t = s->steps[i];
            if (t.next_step >= p) ++t.next_step;
            if (t.second_step >= p) ++t.second_step;
            t.index = static_cast<int32_t>(j);
            if (t.next_step > n) t.next_step = 0;
            if (t.second_step > n) t.second_step = static_cast<uint16_t>(n);
        }
        CueStep& step = steps[p];
        step = CueStep{};
        // The list is a ring. Appending to three steps gives the new step 3 a next_step of 0 and a
        // second_step of 2, while step 2 leads to 3 and step 0 points back to 3.
        step.next_step = static_cast<uint16_t>(p < n ? p + 1 : 0);
        if (p > 0) {
            step.second_step = static_cast<uint16_t>(p - 1);
            steps[p - 1].next_step = static_cast<uint16_t>(p);
        } else {
            // A placeholder: the last step is made to lead to 0 just below, and relink_previous
            // then sets this link to the last index.
            step.second_step = 0;
            steps[n].next_step = 0;
        }
        if (p < n) steps[p + 1].second_step = static_cast<uint16_t>(p);
        else steps[0].second_step = static_cast<uint16_t>(p);
        step.cue_number = static_cast<uint16_t>(c);
        if (!no_derive) {
            // From the third step on, a new step can inherit flags and wait from the one before
            // it, or from the old first step when it goes to the front. A predecessor carrying
            // step_no_derive_source passes nothing on, and the multi-cue defaults remain.
            const bool derive = n >= 2 && stack_defaults.derive_from_previous;
            step.step_flags = stack_defaults.multi.step_flags;
            if (p == 0 && derive) {
                step.step_flags = steps[1].step_flags;
                step.wait = steps[1].wait;
            } else if (p > 0 && derive && !(steps[p - 1].step_flags & step_no_derive_source)) {
                step.step_flags = steps[p - 1].step_flags;
                step.wait = steps[p - 1].wait;
                // An inherited timecode step needs a time of its own: the running timecode if the
                // stack asks for it, else 100 past the previous step, so 2000 gives 2100.
                if (step.step_flags & step_timecode)
                    step.trigger_time = (s->option_word_1 & stack_timecode_from_clock) ? engine::engine_current_timecode()
                                                                                  : steps[p - 1].trigger_time + 100;
            }
        }
        // relink_previous works on a stack, so a shallow copy carries the new array to it while
        // the real stack still holds the old one.
        CueStack temp = *s;
        temp.steps = steps;
        temp.step_count = static_cast<uint16_t>(n + 1);
        relink_previous(&temp);
        // Appending after 4.5 gives 5. Between 2 and 5 the next whole number 3 is free; between 2
        // and 3 it is not, so 2.1 is used; between 2 and 2.1 there is no room for a tenth, and the
        // id is 2.01.
        if (x == 0) {
            if (p == n) {
                x = std::floor(steps[p - 1].cue_id) + 1;
            } else {
                const float g = p > 0 ? steps[p - 1].cue_id : 0.0f;
                x = std::floor(g) + 1;
                const float following = steps[p + 1].cue_id;
                if (following <= x) x = round_cue_id(following > g + 0.101f ? g + 0.1f : g + 0.01f);
            }
        }
        step.cue_id = x;
        copy_cue_name(step, c);
        step.index = static_cast<int32_t>(p);
        last_typed_step = {x, p};
        std::free(s->steps);  // its texts now belong to the new array
        s->steps = steps;
        s->step_count = static_cast<uint16_t>(n + 1);
    }
    last_edited_stack = s->number;
    last_edited_step = p;
    recalc_stack_step_times(s);
    fix_step_ids(s);
    recount_cue_references();
    return 1;
}

int delete_stack_step(CueStack* s, uint32_t b) {
    if (!s || b >= s->step_count) return 0;
    const uint32_t n = s->step_count;
    // Removing the sole step frees the array and leaves a null pointer with a count of 0, the
    // state insert_cue_step recognises as a first insert.
    if (n == 1) {
        free_cue_steps(s->steps, 1);
        s->steps = nullptr;
        s->step_count = 0;
        recount_cue_references();
        return 1;
    }
    // The texts of the removed step go first, because the shift below overwrites their pointers.
    free_texts(s->steps[b]);
    for (uint32_t i = b; i + 1 < n; ++i) {
        s->steps[i] = s->steps[i + 1];
        s->steps[i].index = static_cast<int32_t>(i);
    }
    // After the shift the last slot still holds the same text pointers as the one before it.
    // Blanking it leaves each text with one owner.
    s->steps[n - 1] = CueStep{};
    s->step_count = static_cast<uint16_t>(n - 1);
    for (uint32_t i = 0; i + 1 < n; ++i) {
        CueStep& t = s->steps[i];
        // When the last step goes, links to it wrap: next to the first step, previous to the new
        // last one. In other cases a link equal to b stays, since the following step has moved
        // into that place.
        if (b == n - 1) {
            if (t.next_step == b) t.next_step = 0;
            if (t.second_step == b) t.second_step = static_cast<uint16_t>(n - 2);
        }
        // A link back to the removed first step must lead to the new last one. With four steps it
        // is set to 3 here and the decrement below makes it 2.
        if (b == 0 && t.second_step == 0) t.second_step = static_cast<uint16_t>(n - 1);
        if (t.next_step > b) --t.next_step;
        if (t.second_step > b) --t.second_step;
    }
    relink_previous(s);
    // Down to one step the single-cue defaults are written whole, unlike the bitwise merge used
    // when the second step arrives.
    if (s->step_count == 1) take_single_defaults(s);
    recalc_stack_step_times(s);
    recount_cue_references();
    return 1;
}

// Target t counts positions before the removal, and the step lands in front of the one that stood
// there; t equal to step_count means the end. An x of 0 gives the step a new id for its place.
int move_stack_step(CueStack* s, uint32_t a, uint32_t t, float x, bool no_derive) {
    if (!s || s->step_count < 2 || a == t || a >= s->step_count || t > s->step_count) return 0;
    // The step is taken out before it goes back in: a cue the insert would refuse keeps it in place.
    if (!cue_at(s->steps[a].cue_number)) return 0;
    // Deleting works in place, so a failed insert (the heap ran out) puts the steps back as they were.
    const uint16_t n = s->step_count;
    // This snapshot is taken before the text pointers are cleared, so it still holds them. The old
    // array keeps its full size through the delete, and the restore can copy straight back into
    // it.
    const std::vector<CueStep> before(s->steps, s->steps + n);
    const auto option_a = s->option_word_1;
    const auto option_b = s->option_word_7;
    const auto option_value = s->option_word_6;
    CueStep saved = s->steps[a];
    for (int k = 0; k < 4; ++k) *step_texts(s->steps[a], k) = nullptr;   // its texts travel with it
    delete_stack_step(s, a);
    // Removing a step ahead of the target shifts the target down. In A B C D, moving 0 to 3 leaves
    // B C D with target 2, which gives B C A D.
    if (a < t) --t;
    if (!insert_cue_step(s, saved.cue_number, t, x, no_derive)) {
        std::copy(before.begin(), before.end(), s->steps);
        s->step_count = n;
        s->option_word_1 = option_a, s->option_word_7 = option_b, s->option_word_6 = option_value;
        recalc_stack_step_times(s);
        recount_cue_references();
        return 0;
    }
    // The insert filled this step with defaults or inherited values, so the saved ones replace
    // them. The links are left as inserted, and the step follows its new neighbours.
    CueStep& step = s->steps[t];
    step.step_flags = saved.step_flags;
    step.wait = saved.wait;
    step.trigger_time = saved.trigger_time;
    std::memcpy(step.text, saved.text, sizeof step.text);
    free_texts(step);
    for (int k = 0; k < 4; ++k) *step_texts(step, k) = *step_texts(saved, k);
    // The insert worked out the times from its own flags and wait, so they are calculated again
    // with the restored ones.
    recalc_stack_step_times(s);
    return 1;
}

// For use after the id of step n was changed: the step goes in front of the first other step whose
// id is equal or higher.
int resort_stack_step(CueStack* s, uint32_t n) {
    if (!s || s->step_count < 2 || n >= s->step_count) return 0;
    const float x = s->steps[n].cue_id;
    uint32_t target = s->step_count;
    for (uint32_t i = 0; i < s->step_count; ++i)
        if (i != n && x <= s->steps[i].cue_id) {
            target = i;
            break;
        }
    // No other step has an equal or higher id, so the place is at the end. If step n is already
    // the last, the comparison is with its own id and nothing moves.
    if (target == s->step_count) {
        if (x > s->steps[s->step_count - 1].cue_id) move_stack_step(s, n, s->step_count, x, true);
        return 1;
    }
    // The moved step keeps the id it was given and the one it meets gives way: an existing 3
    // becomes 3.01 when another step is set to 3.
    if (cue_id_equal(s->steps[target].cue_id, x)) s->steps[target].cue_id = round_cue_id(s->steps[target].cue_id + 0.01f);
    if (target != n) move_stack_step(s, n, target, x, true);
    fix_step_ids(s);
    return 1;
}

namespace {
// Source and destination may be the same stack. Position t follows the rules of insert_cue_step,
// which also picks the new id.
int copy_step(CueStack* src, CueStack* dst, uint32_t a, uint32_t t) {
    if (!src || !dst || !src->steps || a >= src->step_count || t > dst->step_count) return 0;
    uint32_t new_cue = 0;
    // A new cue is made when copy_unlinked is set: from the tracked state at step a with
    // copy_state on, or as a plain copy of the cue. Without copy_unlinked both steps share one
    // cue.
    if (record_options.copy_state) {
        if (command_state.copy_unlinked) {
            new_cue = find_free_cue_number(1);
            if (!new_cue || !store_tracked_cue_state(src, a, new_cue)) return 0;
            request_window_redraw(16);
        }
    } else if (command_state.copy_unlinked) {
        new_cue = copy_cue_to_free_number(src->steps[a].cue_number, 0);
        if (!new_cue) {
            post_command_line_message("Copy non linked failed", true);
            return 0;
        }
    }
    // Taken by value before the insert: within one stack the insert replaces the array, and the
    // source step may shift to another index. The duplicated texts belong to this copy until the
    // new step takes them over, so a failed insert has to free them.
    CueStep saved = src->steps[a];
    duplicate_texts(saved);
    if (!insert_cue_step(dst, new_cue ? new_cue : saved.cue_number, t, 0, false)) {
        free_texts(saved);
        return 0;
    }
    CueStep& step = dst->steps[t];
    step.step_flags = saved.step_flags;
    step.wait = saved.wait;
    std::memcpy(step.text, saved.text, sizeof step.text);
    free_texts(step);
    for (int k = 0; k < 4; ++k) *step_texts(step, k) = *step_texts(saved, k);
    // The time the insert derived is replaced for timecode steps, which are triggered by it; other
    // steps keep what the insert left.
    if (step.step_flags & step_timecode) step.trigger_time = saved.trigger_time;
    if (new_cue) recount_cue_references();
    return 1;
}
}  // namespace

int copy_step_within_stack(CueStack* s, uint32_t a, uint32_t t) { return copy_step(s, s, a, t); }

int make_step_unlinked(CueStack* s, uint32_t i) {
    // The test below relies on reference_count, so the counts are brought up to date first.
    recount_cue_references();
    if (!s || i >= s->step_count) return 0;
    const Cue* cue = cue_at(s->steps[i].cue_number);
    if (cue && cue->reference_count <= 1) {
        post_command_line_message("Cue is not linked", true);
        return 0;
    }
    const uint32_t to = copy_cue_to_free_number(s->steps[i].cue_number, 0);
    if (!to) {
        post_command_line_message("Create unlinked failed", true);
        return 0;
    }
    s->steps[i].cue_number = static_cast<uint16_t>(to);
    recount_cue_references();
    mark_stack_changed(s);
    return 1;
}

// start_tick counts from the last step that waits for Go, timecode or a trigger, where the sum
// restarts at 0. Following steps add the duration of the step before, others their own wait. With
// cue lengths 50, 80 and 30, a Go step, a follow step and one with wait 20 start at 0, 50 and 70.
void recalc_stack_step_times(CueStack* s) {
    if (!s || !s->steps) return;
    int32_t sum = 0, duration = 0;
    for (uint32_t i = 0; i < s->step_count; ++i) {
        CueStep& step = s->steps[i];
        if (step.step_flags & (step_wait_for_go | step_timecode | step_trigger_b | step_trigger_c)) sum = 0;
        else if (step.step_flags & (step_follows_chase | step_follows_previous)) sum += duration;
        else sum += step.wait;
        // The duration is set after the sum, so it takes effect at the next step. A chase step
        // lasts the chase time whatever its cue's length, and a negative conversion counts as 0.
        if (step.step_flags & step_follows_chase) {
            const int32_t ticks = engine_ms_to_ticks(s->chase_step_ms);
            duration = ticks < 0 ? 0 : ticks;
        } else {
            const Cue* cue = cue_at(step.cue_number);
            duration = cue ? static_cast<int32_t>(cue->longest_total) : 0;
        }
        step.start_tick = sum;
    }
}

void recalc_stack_flags(CueStack* s) {
    if (!s) return;
    // 0xE0 covers exactly the three bits set below. They are rebuilt from nothing, so a trigger
    // kind that no step uses any more drops out.
    s->stack_flags &= ~0xE0u;
    for (uint32_t i = 0; s->steps && i < s->step_count; ++i) {
        const uint32_t f = s->steps[i].step_flags;
        if (f & step_trigger_c) s->stack_flags |= 0x40;
        if (f & step_timecode) s->stack_flags |= 0x80;
        if (f & step_trigger_b) s->stack_flags |= 0x20;
    }
}

void fix_step_ids(CueStack* s) {
    if (!s || !s->steps || s->step_count < 2) return;
    // The first step is the fixed reference and is not changed; ids 2 and 2 become 2 and 2.01.
    for (uint32_t i = 1; i < s->step_count; ++i) {
        const float before = s->steps[i - 1].cue_id;
        float& id = s->steps[i].cue_id;
        if (id < before || cue_id_equal(id, before)) id = round_cue_id(id + 0.01f);
    }
}

void renumber_step_ids(CueStack* s) {
    for (uint32_t i = 0; s && s->steps && i < s->step_count; ++i) s->steps[i].cue_id = static_cast<float>(i + 1);
}

// Sorts the timecode steps by trigger time, working from the end and moving one step at a time;
// steps without timecode are passed over in the comparisons. Moved steps get new ids. Times 100,
// 300, 200: the last step finds 300 ahead of it, moves to index 1, and the order is 100, 200, 300.
int order_timecode_steps(CueStack* s) {
    if (!s || !s->steps) return 1;
    auto timecode = [s](uint32_t i) { return (s->steps[i].step_flags & step_timecode) != 0; };
    // Signed 64-bit indices let the loop run down past 0 and let -1 mean that no move is needed.
    for (int64_t n = int64_t(s->step_count) - 1; n >= 0; --n) {
        if (!timecode(uint32_t(n))) continue;
        const uint32_t t = s->steps[n].trigger_time;
        int64_t target = -1;
        for (int64_t i = n - 1; i >= 0; --i) {
            if (!timecode(uint32_t(i))) continue;
            // A step at the same time stays where it is: moving past it would swap the two for ever.
            if (s->steps[i].trigger_time > t) {
                target = i;
                continue;
            }
            // The nearest earlier timecode step is in order, so the search turns forward for later
            // steps with a smaller time. The target is one past the last of these, in the
            // before-removal positions move_stack_step expects.
            for (int64_t j = i + 1; j < s->step_count; ++j) {
                if (j == n || !timecode(uint32_t(j))) continue;
                if (s->steps[j].trigger_time >= t) break;
                target = j + 1;
            }
            break;
        }
        if (target < 0) continue;
        // After a move to the front another step has slid into place n. Raising n cancels the
        // decrement of the loop, so that step is checked as well.
        if (move_stack_step(s, uint32_t(n), uint32_t(target), 0, true) == 1 && target < n) ++n;   // look at n again
    }
    return 1;
}

namespace {
void mark_trigger_windows(CueStack* s) {
    mark_stack_changed(s);
    request_window_redraw(14);
    request_window_redraw(26);
}
}  // namespace

// With mode and a positive w the steps run on that wait, so the flags that would override it are
// cleared. With mode and no w they wait for Go, though steps with step_no_derive_source merely
// lose the chase flag. Without mode they follow the chase.
int set_step_triggers(CueStack* s, bool mode, int32_t w) {
    if (!s) return 0;
    if (!s->steps || s->step_count == 0) return 1;
    for (uint32_t i = 0; i < s->step_count; ++i) {
        CueStep& step = s->steps[i];
        if (mode && w > 0) {
            step.step_flags &= ~(step_follows_chase | step_wait_for_go | step_follows_previous);
            step.wait = w;
        } else if (mode) {
            step.step_flags &= ~step_follows_chase;
            if (!(step.step_flags & step_no_derive_source)) step.step_flags |= step_wait_for_go;
        } else {
            step.step_flags &= ~step_wait_for_go;
            step.step_flags |= step_follows_chase;
        }
    }
    mark_trigger_windows(s);
    return 1;
}

int set_step_hold_bits(CueStack* s, bool clear) {
    if (!s) return 0;
    if (!s->steps || s->step_count == 0) return 1;
    for (uint32_t i = 0; i < s->step_count; ++i) {
        if (clear) s->steps[i].step_flags &= ~step_hold_bits;
        else s->steps[i].step_flags |= step_hold_bits;
    }
    mark_trigger_windows(s);
    return 1;
}

void renumber_stack_in_key_macros(const CueStack* s, uint16_t old_number, uint16_t new_number) {
    if (!s) return;
    for (uint16_t m : s->option_list) {
        KeyMacro* macro = m && m <= max_key_macros ? key_macro_table[m] : nullptr;
        for (uint32_t i = 0; macro && i < macro->step_count; ++i) {
            KeyMacroStep& k = macro->steps[i];
            // Steps of this kind carry a stack number in the upper 16 bits, and the lower half is
            // kept. Going from 3 to 7 turns 0x00030002 into 0x00070002.
            if (k.kind == 257 && (k.value >> 16) == old_number) k.value = (uint32_t(new_number) << 16) | (k.value & 0xFFFF);
        }
    }
}

namespace {
// A typed decimal of digits and points, read to the given number of decimals; 0 for other text.
bool read_typed_number(const char* text, int decimals, float* out) {
    *out = 0;
    const size_t len = std::strlen(text);
    if (len == 0 || len > 999 || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
    for (size_t i = 0; i < len; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])) && text[i] != '.') return false;
    // Digits past the wanted decimals are cut, not rounded: 12.3456 read to three gives 12.345. A
    // second point ends the number, so 1.2.3 reads as 1.2, and the whole part is capped at 1e9.
    double whole = 0, fraction = 0, scale = 1;
    bool point = false;
    int seen = 0;
    for (size_t i = 0; i < len; ++i) {
        if (text[i] == '.') {
            if (point) break;
            point = true;
            continue;
        }
        const int d = text[i] - '0';
        if (!point) whole = std::fmin(whole * 10 + d, 1e9);
        else if (seen < decimals) {
            scale /= 10;
            fraction += d * scale;
            ++seen;
        }
    }
    *out = static_cast<float>(whole + fraction);
    return true;
}
}  // namespace

// Returns 1 with the index of the step that has the typed id, or 0 with the index where such a
// step belongs. With ids 1, 2, 3 a typed 2.5 gives 0 and index 2. Text that is empty or not a
// number gives id 0 and an index past the last step, which appends.
int parse_step_number_text(uint32_t n, uint32_t* index, float* id) {
    const CueStack* s = stack_at(n);
    *index = s ? s->step_count : 0;
    *id = 0;
    const char* text = command_line_text;
    // A typed 0 means the current step, or the first one if the current index is out of range. It
    // counts as a match, so storing there needs replace.
    if (s && s->steps && s->step_count && strcasecmp(text, "0") == 0) {
        *index = s->current_step < s->step_count ? s->current_step : 0;
        *id = s->steps[*index].cue_id;
        return 1;
    }
    float typed = 0;
    if (read_typed_number(text, 3, &typed)) typed = round_cue_id(typed);
    *id = typed;
    if (typed == 0) return 0;
    int result = 0;
    if (s) {
        for (uint32_t i = 0; s->steps && i < s->step_count; ++i)
            if (s->steps[i].cue_id >= typed - 0.005f) {
                *index = i;
                result = cue_id_equal(s->steps[i].cue_id, typed);
                break;
            }
    }
    last_typed_step = {typed, *index};
    return result;
}

namespace {
bool step_list_char(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == ' ' || c == '+' || c == '-' || c == '>';
}

}  // namespace

// A sign holds until the next one, and ">" spans from the last step found to the next. "1>5-3"
// with ids 1 to 5 marks 1, 2, 4 and 5. The result is 0 for empty text or an unknown id, and 1 for
// a list that was read but also after an invalid character.
int select_steps_from_text(uint32_t n) {
    CueStack* s = stack_at(n);
    if (!s) return 0;
    for (uint32_t i = 0; s->steps && i < s->step_count; ++i) s->steps[i].runtime_flags &= ~step_listed;
    const std::string text = command_line_text;
    if (text.empty()) return 0;
    for (char c : text)
        if (!step_list_char(c)) {
            char message[32];
            std::snprintf(message, sizeof message, "Invalid char %c", c);
            show_message(message, true);
            return 1;
        }
    char mode = '+';
    bool range = false, any = false;
    uint32_t range_start = 1;
    auto mark = [&](uint32_t i, bool on) {
        if (on) s->steps[i].runtime_flags |= step_listed;
        else s->steps[i].runtime_flags &= ~step_listed;
    };
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
            continue;
        }
        if (c == '+' || c == '-') {
            mode = c;
            range = false;
            ++i;
            continue;
        }
        if (c == '>') {
            range = true;
            ++i;
            continue;
        }
        // The character check leaves only digits and points at this place, so the token has at
        // least one character and the loop moves on.
        size_t j = i;
        while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) ++j;
        float value = 0;
        read_typed_number(text.substr(i, j - i).c_str(), 3, &value);
        i = j;
        uint32_t found = s->step_count;
        // Ids are matched by value but ranges run over indices, so a range takes in the decimal
        // ids between its ends.
        for (uint32_t k = 0; s->steps && k < s->step_count; ++k)
            if (cue_id_equal(s->steps[k].cue_id, round_cue_id(value))) {
                found = k;
                break;
            }
        if (found == s->step_count) return 0;
        any = true;
        if (range) {
            for (uint32_t k = range_start; k <= found && k < s->step_count; ++k) mark(k, mode != '-');
            range = false;
        } else {
            mark(found, mode != '-');
        }
        range_start = found;
    }
    // An open end such as "3>" marks from step 3 to the last one, provided some id was found
    // before it.
    if (range && any)
        for (uint32_t k = range_start; k < s->step_count; ++k) mark(k, mode != '-');
    return any ? 1 : 0;
}

// Gives 0 when the text is not a list, 1 when the steps are marked, and -1 after an error whose
// message is already shown. On 0 and -1 no step is left marked.
int mark_typed_steps(CueStack* s) {
    if (!s) return 0;
    auto clear_marks = [s] {
        for (uint32_t i = 0; s->steps && i < s->step_count; ++i) s->steps[i].runtime_flags &= ~step_listed;
    };
    clear_marks();
    // One typed step (or none) is the caller's to read; only "+", "-" or ">" make a list.
    if (!std::strpbrk(command_line_text, "+->")) return 0;
    // select_steps_from_text returns 1 for an invalid character too, so the text is checked here
    // to tell that case from a list that was read.
    bool valid = true;
    for (const char* c = command_line_text; *c; ++c) valid = valid && step_list_char(*c);
    const int read = select_steps_from_text(s->number);
    if (valid && read) return 1;
    // An unknown id stops the reading halfway, with the steps before it already marked; these
    // marks are taken off again.
    clear_marks();
    if (valid) show_message("Cue id not found", true);   // else "Invalid char" is shown
    return -1;
}
