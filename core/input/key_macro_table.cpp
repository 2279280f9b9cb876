// Operations on the table of key macros and on the steps of one macro: free numbers, sorting and
// ordering step times, renumbering, moving and deleting steps.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "core/input/key_macros.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/shell_state.h"
#include "core/input/show_heap.h"

// Manages the slots of key_macro_table and edits the steps of single macros. A macro's number is
// its index in the table, so a free number is an empty slot and renumbering moves the pointer and
// the number together. The record and its steps share one block, made by new_key_macro and
// released by free_key_macro. Sorting, raising times and moving steps work in place and leave it
// to the caller to report the change.
uint32_t first_free_key_macro(uint32_t hint) {
    if (hint >= 1 && hint <= max_key_macros) {
        for (uint32_t n = hint; n <= max_key_macros; ++n)
            if (!key_macro_table[n]) return n;
        for (uint32_t n = 1; n < hint; ++n)
            if (!key_macro_table[n]) return n;
        return 0;
    }
    for (uint32_t n = 1; n <= max_key_macros; ++n)
        if (!key_macro_table[n]) return n;
    return 0;
}

// The sort is stable so that steps with equal times, such as a quick press and release, keep their
// order.
int sort_key_macro_steps(uint16_t number) {
    KeyMacro* m = key_macro(number);
    if (!m || !m->step_count) return 0;
    std::stable_sort(m->steps, m->steps + m->step_count,
                     [](const KeyMacroStep& a, const KeyMacroStep& b) { return a.time < b.time; });
    return 1;
}

int key_macro_changed(KeyMacro* m) {
    if (!m) return 0;
    // Without the session's item sync the change is counted here.
    if (!call_hook(SubsystemHook::key_macro_changed, m->number)) ++m->change_counter;
    return 1;
}

// Keeps the order and changes the times, the opposite of sorting: 100, 50, 60 becomes 100, 101,
// 102. Equal times stay equal.
int make_key_macro_times_rising(uint16_t number) {
    KeyMacro* m = key_macro(number);
    if (!m || !m->step_count) return 0;
    for (uint32_t i = 1; i < m->step_count; ++i)
        if (m->steps[i].time < m->steps[i - 1].time) m->steps[i].time = m->steps[i - 1].time + 1;
    return 1;
}

int renumber_key_macro(uint16_t number, uint16_t to) {
    KeyMacro* m = key_macro(number);
    // A running macro is refused because replay looks it up by number after each step.
    if (!m || (m->run_flags & macro_running) || to < 1 || to > max_key_macros || key_macro_table[to]) return 0;
    call_hook(SubsystemHook::send_remove_key_macro, number);
    key_macro_table[to] = m;
    key_macro_table[number] = nullptr;
    m->number = to;
    key_macro_changed(m);
    // The cue stacks' track slots and the automations that name the macro follow it.
    call_hook(SubsystemHook::renumber_key_macro_links, number, to);
    return 1;
}

int move_key_macro_steps(uint16_t number, uint32_t from, uint32_t to, uint32_t count) {
    KeyMacro* m = key_macro(number);
    if (!m || from + count > m->step_count || to + count > m->step_count || from == to) return 0;
    KeyMacroStep* s = m->steps;
    // Here to is where the first moved step ends up: moving 2 steps from 0 to 2 turns A B C D E
    // into C D A B E.
    if (from < to) std::rotate(s + from, s + from + count, s + to + count);
    else std::rotate(s + to, s + from, s + from + count);
    return 1;
}

int delete_key_macro_step(uint16_t number, uint32_t index) {
    KeyMacro* m = key_macro(number);
    if (!m) return 0;
    remove_key_macro_steps(m, index, 1);
    key_macro_changed(m);
    return 1;
}

KeyMacro* new_key_macro(uint16_t n) {
    KeyMacro* k = show_record<KeyMacro>(n * sizeof(KeyMacroStep), "key macro");
    if (!k) return nullptr;
    k->step_count = n;
    // The steps start right behind the record in the same block, so they must not be freed on
    // their own.
    k->steps = block_after<KeyMacroStep>(k, sizeof(KeyMacro));
    k->change_counter = 1;
    return k;
}

void free_key_macro(KeyMacro* macro) { std::free(macro); }
