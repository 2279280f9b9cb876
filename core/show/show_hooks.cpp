#include "core/show/show_hooks.h"

ShowHooks& show_hooks() {
    static ShowHooks hooks;
    return hooks;
}

void reset_show_hooks() { show_hooks() = ShowHooks{}; }

void list_unconnected_show_hooks(std::vector<std::string>& out) {
    const ShowHooks& h = show_hooks();
#define CORVANE_SHOW_HOOK_LIST(name, result, params, owner) \
    if (!h.name) out.push_back(#name);
    CORVANE_SHOW_HOOKS(CORVANE_SHOW_HOOK_LIST)
#undef CORVANE_SHOW_HOOK_LIST
}
