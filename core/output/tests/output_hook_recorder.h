#pragma once
// Recording functions for the protocols' up-calls (dialogs, select choices, the multi-console
// code), and the engine as the receivers' direct calls leave it, for the protocol tests.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/output/output_seams.h"

namespace output_test {

struct OutputHookRecord {
    std::vector<std::string> dialog_texts;
    std::vector<uint32_t> console_requests;   // sources
    int console_replies = 0;
    std::vector<std::pair<std::string, uint32_t>> choices;
};
extern OutputHookRecord output_hook_record;

// reset_output_seams, then recording functions and an empty record.
void record_output_hooks();

// After an engine test's set-up: the engine's first `universes` universes take output and input,
// hot takeover "Split unis" gives up a universe at once, and every peer counts as a known console.
void arm_engine_takeover(uint32_t universes);
// The addresses the engine asked about (hot takeover), oldest first.
const std::vector<uint32_t>& takeover_peers_asked();
// The universes whose output the engine stopped for a takeover.
std::vector<uint32_t> universes_taken_over();
// The universes whose input the engine handed to the programmer, oldest first.
const std::vector<uint32_t>& input_handed_to_programmer();

}  // namespace output_test
