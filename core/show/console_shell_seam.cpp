/*
 * Keeps the shared console settings and held keys, and the last state set per lamp number, reading
 * 0 for a lamp never set.
 */
#include "core/show/console_shell_seam.h"

#include <cstdio>
#include <map>

ConsoleSettings console_settings{};
HeldKeys held_keys{};

namespace {
std::map<int, int>& lamps() {
    static std::map<int, int> states;
    return states;
}
}  // namespace

void set_key_lamp(int lamp, int state) { lamps()[lamp] = state; }

int key_lamp_state(int lamp) {
    auto it = lamps().find(lamp);
    return it == lamps().end() ? 0 : it->second;
}
