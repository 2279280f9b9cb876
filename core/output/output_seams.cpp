#include "core/output/output_seams.h"

OutputEngineState output_engine;
OutputHooks output_hooks;

void take_console_settings(uint16_t console_role, uint32_t sacn_priority, uint32_t timecode_decode,
                           uint32_t message_window) {
    output_engine.console_role = console_role;
    output_engine.sacn_transmit_priority = uint16_t(sacn_priority);
    output_engine.timecode_decode = timecode_decode;
    output_engine.message_window = message_window;
}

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
