#include "core/input/shell_state.h"

#include "core/input/key_macros.h"
#include "core/input/subsystem_hooks.h"

#include <map>

ConsoleSettings console_settings{};
bool developer_display_flag = false;
void toggle_developer_flag() { developer_display_flag = !developer_display_flag; }

namespace {
std::map<int, int>& lamps() {
    static std::map<int, int> states;
    return states;
}
}  // namespace

void set_key_lamp(int lamp, int state) {
    lamps()[lamp] = state;
    call_hook(SubsystemHook::set_key_lamp, lamp, state);
}

int key_lamp_state(int lamp) {
    auto it = lamps().find(lamp);
    return it == lamps().end() ? 0 : it->second;
}

KeyMacro* key_macro_table[max_key_macros + 1] = {};
char status_text_buffer[128] = {};

uint32_t copy_key_macro(uint32_t n) {
    const KeyMacro* m = n >= 1 && n <= max_key_macros ? key_macro_table[n] : nullptr;
    if (!m) return 0;
    uint32_t to = 0;
    for (uint32_t k = 40; k <= max_key_macros && !to; ++k)
        if (!key_macro_table[k]) to = k;
    for (uint32_t k = 1; k < 40 && !to; ++k)
        if (!key_macro_table[k]) to = k;
    if (!to) return 0;
    KeyMacro* copy = new_key_macro(m->step_count);
    if (!copy) return 0;
    KeyMacroStep* steps = copy->steps;
    *copy = *m;   // the whole record: name, trigger, timing, word
    copy->steps = steps;
    copy->number = static_cast<uint16_t>(to);
    copy->change_counter = 1;
    for (uint32_t i = 0; i < m->step_count; ++i) copy->steps[i] = m->steps[i];
    key_macro_table[to] = copy;
    key_macro_changed(copy);
    return to;
}
