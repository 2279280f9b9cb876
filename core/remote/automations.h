#pragma once
// The automation executor and the trigger checks of the remote subsystem: each show automation
// ties one trigger (a DMX input level, a timecode range, a MIDI note, an OSC address, a remote
// contact, a Scene Setter button, a serial string, start-up, shutdown, power failure) to one
// console action. The automations are the show's records
// (core/files automation_list); their latch and last input value are kept here. GUI thread.
#include <cstddef>
#include <cstdint>

struct Automation;
struct OscMessage;

enum AutomationTrigger : uint32_t {
    trigger_none = 0, trigger_scheduled = 1, trigger_midi_note = 2, trigger_midi_sysex = 3, trigger_timecode = 4,
    trigger_remote = 5, trigger_dmx_input = 6, trigger_serial = 7, trigger_startup = 8, trigger_shutdown = 9,
    trigger_power_fail = 10, trigger_scene_setter = 11, trigger_osc = 12, trigger_tracker = 13,
};

constexpr uint32_t automation_id_limit = 199;   // ids 0-198
// The engine read request whose answer fills the DMX input copy of the DMX-input triggers.
constexpr uint32_t automation_dmx_request = 0x41540000;

uint32_t automation_trigger_type(const Automation& a);
// 1 when the action was carried out.
int run_automation(Automation* a, uint32_t level);
// Base-task stage "autom": DMX input and timecode triggers.
int check_automation_triggers();
// 1 when the show holds any MIDI-note automation (the MIDI map is then not consulted).
int midi_note_automations(uint32_t channel, const uint8_t* bytes, size_t length);
// The automations of an OSC address; 1 when any ran.
int osc_automations(OscMessage& message, const char* address, size_t address_length);
// The remote contact's new state: Remote automations whose last value differs run (mode 0 on a
// non-zero state, 1 on zero, 2 on both). 1 when any Remote automation exists.
int remote_input_automations(uint32_t state);
// A Scene Setter button (0-based) pressed or released. 1 when any Scene Setter automation exists:
// the button then does nothing else.
int scene_setter_automations(uint32_t button, bool pressed);
// The first Serial-port automation whose byte pattern (its text) matches the start of bytes runs,
// with the byte at its value position as the level; consumed gets the bytes it took. With no match
// consumed is the longest pattern's need when that many bytes are there, else 0. 1 on a match.
int serial_input_automations(const uint8_t* bytes, size_t n, size_t* consumed);
int run_automations_of_type(uint32_t type, uint32_t level);
bool automation_type_exists(uint32_t type);
// A new empty automation under the first free id, linked after the first `position` automations
// (at the end when the list is shorter) and reported to the item sync; null when no id or no
// memory is left.
Automation* insert_automation(uint32_t position);
// Unlinks it, reports the removal to the item sync and frees it. 1; 0 for null.
int remove_automation(Automation* a);

// The engine's answer to automation_dmx_request: DMX input levels from channel first (1-based).
void store_automation_dmx_input(uint32_t first, const uint8_t* bytes, uint32_t count);
// Latches, last values and the input copy back to nothing (a show was loaded; tests).
void reset_automation_runtime();
// The latch and last value of one id back to nothing: its automation was loaded or replaced.
void reset_automation_runtime_of(uint16_t id);
