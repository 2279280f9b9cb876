/*
 * Puts lambdas into the output and engine hook tables that note the calls the protocol code makes,
 * so that a test can feed input and then read what was asked for. The lambdas capture nothing and
 * write to variables at namespace scope, which outlive a single test. Each of the two set-up
 * functions therefore clears its own notes, and has to run before the input under test.
 */
#include "core/output/tests/output_hook_recorder.h"

#include "core/engine/engine_hooks.h"
#include "core/engine/engine_state.h"

namespace output_test {

OutputHookRecord output_hook_record;

namespace {

std::vector<uint32_t> peers_asked;
std::vector<uint32_t> handed_to_programmer;
uint32_t armed_universes = 0;

constexpr uint32_t output_and_input = 0x80000000u | 0x20000000u;

}  // namespace

void record_output_hooks() {
    reset_output_seams();
    output_hook_record = OutputHookRecord{};
    output_hooks.handle_console_request = [](uint32_t source, const uint32_t (&)[5]) {
        output_hook_record.console_requests.push_back(source);
    };
    output_hooks.record_console_reply = [](uint32_t, const uint8_t*, int) { ++output_hook_record.console_replies; };
    output_hooks.open_message_dialog = [](const char* text, int, int, uint32_t) {
        output_hook_record.dialog_texts.emplace_back(text);
        return 1;
    };
    output_hooks.begin_select_choices = [] { output_hook_record.choices.clear(); };
    output_hooks.add_select_choice = [](const char* text, uint32_t value, bool) {
        output_hook_record.choices.emplace_back(text, value);
    };
}

void arm_engine_takeover(uint32_t universes) {
    using namespace engine;
    // Held to the engine's own count, so that the loops here and in universes_taken_over stay
    // within the universes in use: 64 asked for with 16 present arms 16.
    armed_universes = universes < es.universe_count ? universes : es.universe_count;
    for (uint32_t u = 0; u < armed_universes; ++u) es.universe_flags[u] = output_and_input;
    es.settings.takeover_mode = 0;
    peers_asked.clear();
    handed_to_programmer.clear();
    engine_hooks().takeover_peer_known = [](uint32_t address) {
        peers_asked.push_back(address);
        return true;
    };
    engine_hooks().programmer_input_copy = [](uint32_t u, const uint8_t*) { handed_to_programmer.push_back(u); };
}

const std::vector<uint32_t>& takeover_peers_asked() { return peers_asked; }

std::vector<uint32_t> universes_taken_over() {
    std::vector<uint32_t> taken;
    // A universe counts as taken when the top bit set by arm_engine_takeover has been cleared
    // since. Before any arming the count is 0 and the list stays empty.
    for (uint32_t u = 0; u < armed_universes; ++u)
        if (!(engine::es.universe_flags[u] & 0x80000000u)) taken.push_back(u);
    return taken;
}

const std::vector<uint32_t>& input_handed_to_programmer() { return handed_to_programmer; }

}  // namespace output_test
