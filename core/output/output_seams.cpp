#include "core/output/output_seams.h"

#include <cstring>

OutputEngineState output_engine;
OutputHookRecord output_hook_record;

namespace {

uint8_t last_sent[max_universes][dmx_slots];
bool last_sent_valid[max_universes];
uint32_t changed_tick[max_universes];
bool changed_tick_valid[max_universes];

// Every protocol asks within the same tick: a change stays a change for the whole tick, so the
// second protocol to ask does not see the copy the first one just updated.
int default_output_changed(int universe, const uint8_t* frame) {
    if (universe < 0 || universe >= max_universes) return 0;
    const uint32_t tick = output_engine.engine_tick;
    if (!last_sent_valid[universe] || std::memcmp(last_sent[universe], frame, dmx_slots) != 0) {
        std::memcpy(last_sent[universe], frame, dmx_slots);
        last_sent_valid[universe] = true;
        changed_tick[universe] = tick;
        changed_tick_valid[universe] = true;
    }
    return changed_tick_valid[universe] && changed_tick[universe] == tick ? 1 : 0;
}

int default_report_input(int universe, uint32_t source) {
    output_hook_record.reported_inputs.emplace_back(universe, source);
    return 1;
}

int default_takeover_return(int universe, const uint8_t*) {
    output_hook_record.takeover_checks.push_back(universe);
    return 0;
}

void default_camera_write(const uint8_t*, int universe, int camera) {
    output_hook_record.camera_writes.emplace_back(universe, camera);
}

int no_linked_consoles(uint32_t) { return 0; }

void default_console_request(uint32_t source, const uint32_t (&)[5]) {
    output_hook_record.console_requests.push_back(source);
}

void default_console_reply(const uint8_t*, int) { ++output_hook_record.console_replies; }

int default_message_dialog(const char* text, int, int, uint32_t) {
    output_hook_record.dialog_texts.emplace_back(text);
    return 1;
}

void default_begin_choices() { output_hook_record.choices.clear(); }

void default_add_choice(const char* text, uint32_t value, bool) {
    output_hook_record.choices.emplace_back(text, value);
}

constexpr OutputHooks default_hooks{
    &default_output_changed, &default_report_input,  &default_takeover_return, &default_camera_write,
    &no_linked_consoles,     &default_console_request, &default_console_reply, &default_message_dialog,
    &default_begin_choices,  &default_add_choice,
};

}  // namespace

OutputHooks output_hooks = default_hooks;

void reset_output_seams() {
    output_engine = OutputEngineState{};
    output_hooks = default_hooks;
    output_hook_record = OutputHookRecord{};
    std::memset(last_sent_valid, 0, sizeof last_sent_valid);
    std::memset(changed_tick_valid, 0, sizeof changed_tick_valid);
}
