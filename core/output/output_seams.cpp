#include "core/output/output_seams.h"

OutputEngineState output_engine;
OutputHooks output_hooks;

void list_unconnected_output_hooks(std::vector<std::string>& out) {
    const OutputHooks neutral{};
#define CORVANE_OUTPUT_HOOK_UNCONNECTED(name) \
    if (output_hooks.name == neutral.name) out.emplace_back(#name);
    CORVANE_OUTPUT_HOOK_NAMES(CORVANE_OUTPUT_HOOK_UNCONNECTED)
#undef CORVANE_OUTPUT_HOOK_UNCONNECTED
}

void reset_output_seams() {
    output_engine = OutputEngineState{};
    output_hooks = OutputHooks{};
}
