/*
 * Keeps the program's one table of upward calls, created on first use, and wraps two of them so
 * that an empty hook gives false or 0 instead of a call through null.
 */
#include "core/heads/heads_hooks.h"

HeadsHooks& heads_hooks() {
    static HeadsHooks hooks;
    return hooks;
}

void list_unconnected_heads_hooks(std::vector<std::string>& out) {
    const HeadsHooks& h = heads_hooks();
// Expands the same list that declares the members, so a hook added there is checked here too.
#define CORVANE_HEADS_HOOK_LIST(name, result, params, owner) \
    if (!h.name) out.push_back(#name);
    CORVANE_HEADS_HOOKS(CORVANE_HEADS_HOOK_LIST)
#undef CORVANE_HEADS_HOOK_LIST
}

bool read_head_summary(const char* path, HeadIndexEntry* entry) {
    auto f = heads_hooks().read_head_summary;
    return f ? f(path, entry) : false;
}

int send_remove_personality(uint32_t id) {
    auto f = heads_hooks().send_remove_personality;
    return f ? f(id) : 0;
}
