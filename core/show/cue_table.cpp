/*
 * Creates and frees cues, stacks, steps, override lists and their texts, and owns the tables that
 * hold cues and stacks by number. The creating functions return zeroed memory, or null after
 * posting a message, and do not enter anything into the tables; that is left to the caller.
 * clear_cue_tables takes everything down again through the matching free functions.
 */
#include "core/show/cue_table.h"

#include "core/input/command_line_messages.h"
#include "core/show/fx_table.h"
#include "core/show/page_table.h"
#include "core/services/record_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

Cue* cue_table[max_cue_number + 1];
CueStack* cue_stack_table[max_cue_stack_number + 1];
GlobalStackDefaults global_stack_defaults;

namespace {

void* zeroed(size_t count, size_t size, const char* what) {
    void* p = alloc_record_block(count, size);
    // A request for zero items may give null without being a failure, so no message is posted for
    // it.
    if (count && !p) post_command_line_message(what, true);
    return p;
}

}  // namespace

Cue* new_cue(uint16_t number, uint32_t n, uint32_t m) {
    // One block: the header, the n entries, then room for the m channel times.
    const size_t size = sizeof(Cue) + size_t(n) * sizeof(CueEntry) + size_t(m) * sizeof(CueTimeEntry);
    Cue* cue = static_cast<Cue*>(zeroed(1, size, "Out of space for scene data"));
    if (!cue) return nullptr;
    char* base = reinterpret_cast<char*>(cue);
    if (n) {
        // The entries lie inside the cue's own block and must never be freed or reallocated
        // separately.
        cue->entries = reinterpret_cast<CueEntry*>(base + sizeof(Cue));
        if (m) cue->channel_times = reinterpret_cast<CueTimeEntry*>(base + sizeof(Cue) + size_t(n) * sizeof(CueEntry));
    }
    cue->number = number;
    cue->entry_count = n;
    cue->channel_time_count = m;
    cue->change_count = 1;
    return cue;
}

void free_cue(Cue* cue) {
    if (!cue) return;
    FxInstance* fx = cue->fx_list;
    for (uint32_t i = 0; fx && i < cue->fx_count; ++i) {
        // The next pointer is read before the instance holding it is freed.
        FxInstance* next = fx->next;
        free_fx_instance(fx);
        fx = next;
    }
    // Releases the header, entries and channel times in one go.
    std::free(cue);
}

CueStack* new_cue_stack(uint16_t number) {
    CueStack* s = static_cast<CueStack*>(zeroed(1, sizeof(CueStack), "Out of space for stack data"));
    if (!s) return nullptr;
    s->number = number;
    s->chase_step_ms = global_stack_defaults.chase_step_ms;
    // The order of the default times is fixed by these assignments: 0 to 3 intensity, 4 and 5
    // position, 6 and 7 colour, 8 and 9 beam.
    const uint16_t* t = global_stack_defaults.times;
    s->int_in_delay = t[0], s->int_in_fade = t[1], s->int_out_delay = t[2], s->int_out_fade = t[3];
    s->pos_delay = t[4], s->pos_fade = t[5], s->colour_delay = t[6], s->colour_fade = t[7];
    s->beam_delay = t[8], s->beam_fade = t[9];
    const uint16_t* words = global_stack_defaults.default_words;
    s->chase_crossfade = words[0];
    // Word 0 went to the crossfade, so the chase words start at word 1.
    std::memcpy(s->chase_words, words + 1, sizeof s->chase_words);
    s->default_dword = global_stack_defaults.default_dword;
    s->scale_1 = s->scale_2 = 256;
    s->level_word = 256;
    s->change_count = 1;
    return s;
}

void free_cue_stack(CueStack* stack) { std::free(stack); }

CueStep* new_cue_steps(uint16_t n) {
    return static_cast<CueStep*>(zeroed(n, sizeof(CueStep), "Out of space for stack step data"));
}

// n must be the count the array was made with; a smaller one would leak the texts of the remaining
// steps.
void free_cue_steps(CueStep* steps, uint16_t n) {
    if (!steps) return;
    for (uint16_t i = 0; i < n; ++i) {
        free_show_text(steps[i].macro_text);
        free_show_text(steps[i].comment_text);
        free_show_text(steps[i].audio_text);
        free_show_text(steps[i].media_text);
    }
    std::free(steps);
}

OverrideList* new_override_list(uint32_t n) {
    // One block: the header, then the n entries.
    OverrideList* list = static_cast<OverrideList*>(
        zeroed(1, sizeof(OverrideList) + size_t(n) * sizeof(CueEntry), "Out of space for override data"));
    if (!list) return nullptr;
    list->entries = reinterpret_cast<CueEntry*>(list + 1);
    list->count = n;
    return list;
}

void free_override_list(OverrideList* list) { std::free(list); }

char* dup_show_text(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    // A true take_show_allocation_failure is handled just like malloc running out. Null text also
    // returns null, but without a message.
    char* copy = static_cast<char*>(take_show_allocation_failure() ? nullptr : std::malloc(n + 1));
    if (!copy) {
        post_command_line_message("Out of space for text", true);
        return nullptr;
    }
    std::memcpy(copy, text, n + 1);
    return copy;
}

void free_show_text(char* text) { std::free(text); }

void clear_cue_tables() {
    for (auto& cue : cue_table) {
        free_cue(cue);
        cue = nullptr;
    }
    for (auto& stack : cue_stack_table) {
        if (!stack) continue;
        // Steps and overrides go first, because free_cue_stack frees only the stack itself and
        // their pointers would be lost with it.
        free_cue_steps(stack->steps, stack->step_count);
        free_override_list(stack->override_list);
        free_cue_stack(stack);
        stack = nullptr;
    }
}
