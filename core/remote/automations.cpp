/*
 * Matches inputs against the automation list and runs the actions of those that fit.
 * check_automation_triggers polls DMX input, timecode and trackers, while the MIDI, OSC, remote,
 * scene setter and serial functions are handed one event or buffer at a time. All of them end in
 * run_automation, which picks a helper by action number. Edge detection keeps its state in the
 * runtime table by automation id, so an entry has to be reset when its id gets a new holder. DMX
 * is compared from a local copy that the polling pass sizes and requests and
 * store_automation_dmx_input fills.
 */
#include "core/remote/automations.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/engine/control_surface.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/files/small_show_records.h"
#include "core/input/core_startup.h"
#include "core/input/key_macros.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/item_sync.h"
#include "core/show/cue_table.h"
#include "core/programmer/level_commands.h"
#include "core/input/cue_timecode.h"
#include "core/programmer/page_changes.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/stack_tests.h"
#include "core/remote/osc_message.h"
#include "core/remote/position_tracker.h"
#include "core/show/channel_slots.h"
#include "core/show/keypad_parse.h"
#include "core/show/object_store.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"

using H = SubsystemHook;

namespace {

// Bit 0 of latch is set while a condition that has already fired still holds. last_value is the
// input last seen: a DMX value, a MIDI velocity or a remote state.
struct Runtime {
    uint32_t latch = 0;
    uint32_t last_value = 0;
};
Runtime runtime[automation_id_limit];
constexpr uint32_t next_page_key = 293;   // NEXT PAGE: upwards, to the next used page
std::vector<uint8_t> dmx_input_copy;   // index = channel, 0 unused

uint32_t mode_of(const Automation& a) { return a.trigger_mode; }
uint32_t parameter1(const Automation& a) { return a.trigger_param1; }
uint32_t parameter2(const Automation& a) { return a.trigger_param2; }

// The run-time words of an automation; null for an id past the table (such an automation has no
// edge-triggered state and never fires from one).
Runtime* runtime_of(const Automation& a) { return a.id < automation_id_limit ? &runtime[a.id] : nullptr; }

// Gives the index of the first step with this cue id, or -1 when the stack is null, has no steps
// or lacks the cue.
int find_step(const CueStack* s, float cue_id) {
    if (!s || !s->steps) return -1;
    for (uint16_t i = 0; i < s->step_count; ++i)
        if (cue_id_equal(s->steps[i].cue_id, cue_id)) return i;
    return -1;
}

// level is the value as received and l the same value capped at 256 for faders. The result is 0
// when the playback has no stack, is already in the wanted state or lacks the cue; the speed tap
// also returns 0 although it acts.
int playback_action(const Automation& a, uint32_t level, uint16_t l) {
    const uint32_t p32 = a.action_params[0];
    if (p32 >= playback_count || !playback_state.stack[p32]) return 0;
    const uint16_t p = uint16_t(p32);
    const CueStack* s = playback_state.stack[p];
    const bool active = playback_state.active[p] != 0;
    switch (a.action_type) {
        case 1:
            set_playback_fader_level(p, l);
            // active was read before the fader moved, so both tests use the state at entry: a
            // level above 0 starts an idle playback, and 0 releases a running one.
            if (level != 0 && !active) activate_playback(p, false, 0);
            if (level == 0 && active) release_playback(p, false, false);
            return 1;
        case 2: set_playback_fader_level(p, l); return 1;
        case 3:
            if (active) return 0;
            activate_playback(p, false, 0);
            return 1;
        case 4:
            if (!active) return 0;
            release_playback(p, false, false);
            return 1;
        case 5:
            if (active) return 0;
            set_playback_fader_level(p, 256);
            engine::move_fader(p, 256);
            activate_playback(p, false, 0);
            return 1;
        case 6:
            // A cue number of 0 means plain GO, which starts an idle playback instead; any other
            // number jumps to that cue.
            if (a.action_value != 0) {
                const int step = find_step(s, a.action_value);
                if (step < 0) return 0;
                jump_playback_step(p, uint16_t(step), false);
            } else {
                active ? go_playback(p) : activate_playback(p, false, 0);
            }
            return 1;
        case 7: pause_playback(p); return 1;
        case 8:
            // Guards the modulo below against division by zero. With 4 steps, current step 3 wraps
            // to (3 + 1) % 4 = 0.
            if (s->step_count == 0) return 0;
            set_playback_step(p, uint16_t((playback_state.current_step[p] + 1u) % s->step_count), true);
            return 1;
        case 10: {
            const int step = find_step(s, a.action_value);
            if (step < 0) return 0;
            set_playback_step(p, uint16_t(step), false);
            return 1;
        }
        case 11: tap_playback_speed(p); return 0;
        case 12: {
            // The level names the cue. Halving undoes the doubling in midi_note_automations:
            // velocity 10 arrives as 20 and selects cue 10. The uncapped level is used so that cue
            // numbers above 256 stay reachable.
            const uint32_t wanted = a.action_params[1] ? level / 2 : level;
            const int step = find_step(s, float(wanted));
            if (step < 0) return 0;
            jump_playback_step(p, uint16_t(step), false);
            return 1;
        }
        default: return 0;
    }
}

int stack_action(const Automation& a, uint16_t l) {
    const uint32_t n = a.action_params[0];
    if (n < 1 || n > max_cue_stack_number || !cue_stack_table[n]) return 0;
    switch (a.action_type) {
        case 20: test_cue_stack(n, 256, false); break;
        case 21: test_cue_stack(n, 0, false); break;
        case 22: test_cue_stack(n, l, false); break;
        case 23: test_cue_stack(n, get_stack_test_level(n) == 0 ? 256 : 0, false); break;
        case 24: {
            const uint32_t last = a.action_params[1];
            // The upper bound keeps the loop and the pick inside the table. A range that doesn't
            // end above n counts as handled but changes nothing.
            if (last < 1 || last > max_cue_stack_number || n >= last) return 1;
            for (uint32_t k = n; k <= last; ++k)
                if (cue_stack_table[k] && get_stack_test_level(k)) test_cue_stack(k, 0, false);
            // For stacks 5 to 8 the remainder of 4 gives 0 to 3, so the pick is 5 to 8. An empty
            // number may be drawn; then the range has been stopped and nothing starts.
            const uint32_t pick = n + engine::engine_random() % (last - n + 1);
            if (cue_stack_table[pick]) test_cue_stack(pick, 256, false);
            break;
        }
        default: return 0;
    }
    return 1;
}

int cue_action(const Automation& a, uint16_t l) {
    const uint32_t n = a.action_params[0];
    if (n < 1 || n > max_cue_number || !cue_table[n]) return 0;
    switch (a.action_type) {
        case 25: test_cue(n, 256, false); break;
        case 26: test_cue(n, 0, false); break;
        case 27: test_cue(n, l, false); break;
        case 28: test_cue(n, get_cue_test_level(n) == 0 ? 256 : 0, false); break;
        default: return 0;
    }
    return 1;
}

// The grid, its cell array, the index and the cell itself are all checked before a hook is called,
// so the hooks get only occupied cells.
int exec_action(const Automation& a, uint32_t level) {
    const uint32_t grid_number = a.action_params[0], index = a.action_params[1];
    const ExecGrid* grid = grid_number >= 1 && grid_number <= max_exec_grids ? exec_grid_table[grid_number] : nullptr;
    if (!grid || !grid->cells || index >= uint32_t(grid->rows) * grid->columns || !grid->cells[index]) return 0;
    switch (a.action_type) {
        case 50:
            call_hook(H::exec_item_press, 27, int(grid_number), int(index));
            call_hook(H::exec_item_flash_on, int(grid_number), int(index));
            return 1;
        case 51: call_hook(H::exec_item_release, int(grid_number), int(index)); return 1;
        case 52:
            call_hook(H::exec_item_press_with_level, int(grid_number), int(index), int(std::min(level, 255u)));
            return 1;
        case 53: call_hook(H::exec_item_flash_toggle, int(grid_number), int(index)); return 1;
        default: return 0;
    }
}

int page_action(const Automation& a) {
    // The release and start marks are set first; a page past the last leaves them for the next
    // page change.
    const uint32_t releasing = a.action_type == 41 ? 10 : a.action_type == 42 ? playback_count : 0;
    // Action 41 marks the first ten playbacks for release, 42 marks all of them and 40 none.
    for (uint32_t q = 0; q < releasing; ++q) playback_state.media_wait_flags[q] |= page_change_release_mark;
    // The playback to start counts from 1 here, so 0 means none.
    const uint32_t pb = a.action_params[1];
    if (pb >= 1 && pb <= playback_count) playback_state.media_wait_flags[pb - 1] |= page_change_activate_mark;
    const uint32_t page = a.action_params[0];
    if (page > 500) return 0;
    if (page == 0) step_page(0, next_page_key);
    else change_page(0, uint16_t(page));
    return 1;
}

// Fires once per entry: the latch stays set until cleared by the condition ending.
void fire_once(Automation* a, Runtime& r, uint32_t level) {
    if (r.latch & 1) return;
    r.latch |= 1;
    run_automation(a, level);
}

// Acts only when the channel's value differs from the last one seen, so a steady input neither
// fires nor clears the latch. last_value starts at 0, so a channel first read as 0 causes nothing.
void check_dmx_input(Automation* a) {
    Runtime* r = runtime_of(*a);
    const uint32_t ch = parameter1(*a);
    if (!r || ch < 1 || ch > patch_channel_count() || ch >= dmx_input_copy.size()) return;
    const uint32_t v = dmx_input_copy[ch], last = r->last_value, p2 = parameter2(*a);
    if (v == last) return;
    switch (mode_of(*a)) {
        case 0: run_automation(a, v); break;
        // With p2 = 100 the values 120, 130, 90, 110 fire at 120 and again at 110, because 90
        // cleared the latch.
        case 1: v > p2 ? fire_once(a, *r, v) : void(r->latch &= ~1u); break;
        // A climb fires once, at its first rise; only a fall re-arms it. Mode 3 is the mirror
        // image.
        case 2: v > last ? fire_once(a, *r, v) : void(r->latch &= ~1u); break;
        case 3: v < last ? fire_once(a, *r, v) : void(r->latch &= ~1u); break;
        // The window is 32 values wide: p2 = 64 covers 64 to 95. Mode 5 uses 16.
        case 4: (v >= p2 && v < p2 + 32) ? fire_once(a, *r, v) : void(r->latch &= ~1u); break;
        case 5: (v >= p2 && v < p2 + 16) ? fire_once(a, *r, v) : void(r->latch &= ~1u); break;
        default: break;
    }
    r->last_value = v;
}

void check_timecode(Automation* a) {
    Runtime* r = runtime_of(*a);
    if (!r) return;
    const uint32_t t = uint32_t(engine::timecode_value.load());
    // For this trigger trigger_mode holds the start time, not a mode, and parameter 1 the end,
    // which is excluded. Leaving the window in either direction re-arms the automation, so running
    // the timecode through it again fires again.
    if (mode_of(*a) <= t && t < parameter1(*a)) fire_once(a, *r, 0);
    else r->latch &= ~1u;
}

// The pattern may fill its 16 bytes without a terminator, hence strnlen. Trailing slashes are
// ignored: "/go" matches "/go//" but not "/go/1". An empty pattern matches nothing.
bool address_matches(const char* pattern, const char* address, size_t length) {
    const size_t n = strnlen(pattern, 16);
    if (n == 0 || length < n || std::memcmp(pattern, address, n) != 0) return false;
    for (size_t i = n; i < length; ++i)
        if (address[i] != '/') return false;
    return true;
}

}  // namespace

uint32_t automation_trigger_type(const Automation& a) { return a.trigger & 0xf; }

// The common end of every trigger; it checks no trigger condition itself. Stack and cue actions
// get the level capped at 256, while playback and exec actions also need the raw value. Unknown
// action numbers return 0.
int run_automation(Automation* a, uint32_t level) {
    if (!a) return 0;
    const uint16_t l = uint16_t(level > 256 ? 256 : level);
    const uint32_t action = a->action_type;
    if (action >= 1 && action <= 12) return playback_action(*a, level, l);
    if (action >= 20 && action <= 24) return stack_action(*a, l);
    if (action >= 25 && action <= 28) return cue_action(*a, l);
    if (action >= 50 && action <= 53) return exec_action(*a, level);
    switch (action) {
        case 30: {
            const uint32_t n = a->action_params[0];
            // Macro number 0 stops all running macros instead of starting one.
            if (n == 0) {
                stop_all_key_macros();
                return 1;
            }
            if (n > 500 || !key_macro(n)) return 0;
            trigger_key_macro(uint16_t(n), true, -1);
            return 1;
        }
        case 31:
            if (a->action_params[0] < 1 || a->action_params[0] > 48) return 0;
            call_hook(H::recall_window_layout, int(a->action_params[0]));
            return 1;
        case 32: {
            char text[256];
            if (a->text && a->text[0]) std::snprintf(text, sizeof text, "!%s", a->text);
            else std::snprintf(text, sizeof text, "!Scheduled Event");
            call_hook_text(H::run_bang_command, text);
            return 1;
        }
        case 40:
        case 41:
        case 42: return page_action(*a);
        // The console's own orderly shutdown; nothing of the show reaches the command line.
        case 43:
        case 44: shutdown_console(action == 43 ? 2 : 3, 12); return 0;
        default: return 0;
    }
}

// A tracked performer (tracker parameter 1 of the table) and a zone (the layout item parameter
// 2): Inside runs with the zone level while it is not 0, Outside with 255 minus it, on every pass
// while that holds and only while the tracker was updated within the last second. Enter and Exit
// can be chosen but do nothing.
static void check_tracker(Automation* a) {
    const uint32_t index = parameter1(*a);
    if (index >= uint32_t(tracker_count)) return;
    const TrackerPosition t = tracker_position(int(index));
    const uint32_t now = engine::engine_tick.load();
    // Tick 0 is taken as no position yet. The unsigned difference stays correct when the tick
    // counter wraps.
    if (t.tick == 0 || double(now - t.tick) >= 33.3333) return;
    const uint8_t z = zone_proximity_level(parameter2(*a), t.x, t.y, t.z);
    const uint32_t mode = mode_of(*a);
    // At a zone level of 200, Inside runs with 200 and Outside with 55, so between 1 and 254 both
    // apply. Outside is silent only at 255.
    if (mode == 0 && z != 0) run_automation(a, z);
    else if (mode == 1 && z <= 254) run_automation(a, 255u - z);
}

int check_automation_triggers() {
    bool dmx = false;
    for (Automation* a = automation_list; a; a = a->next) {
        const uint32_t type = automation_trigger_type(*a);
        if (type == trigger_dmx_input) {
            dmx = true;
            check_dmx_input(a);
        } else if (type == trigger_timecode) {
            check_timecode(a);
        } else if (type == trigger_tracker) {
            check_tracker(a);
        }
    }
    const uint32_t channels = patch_channel_count();
    if (dmx && channels) {
        // One extra element lets channel numbers index the copy directly. A changed channel count
        // resizes it and zeroes the values.
        if (dmx_input_copy.size() != channels + 1) dmx_input_copy.assign(channels + 1, 0);
        engine::engine_post_read_dmx_input(0, channels, automation_dmx_request);
    }
    return 0;
}

// Returns 1 as soon as any MIDI note automation exists, whether or not this message matched one.
int midi_note_automations(uint32_t channel, const uint8_t* bytes, size_t length) {
    int any = 0;
    for (Automation* a = automation_list; a; a = a->next) {
        if (automation_trigger_type(*a) != trigger_midi_note) continue;
        any = 1;
        // A note needs its status, note and velocity bytes.
        if (length < 3) continue;
        // A channel parameter of 0 accepts every MIDI channel.
        if (parameter1(*a) != bytes[1] || (parameter2(*a) != 0 && parameter2(*a) != channel)) continue;
        const uint8_t s = bytes[0] >> 4;
        // Doubling stretches velocity to the 0 to 255 range, 64 becoming 128; 127 is set to 255
        // because doubling would stop at 254.
        const uint32_t level = bytes[2] == 127 ? 255 : bytes[2] * 2u;
        const uint32_t mode = mode_of(*a);
        // The high status nibble is 9 for note on and 8 for note off. Mode 2 follows both and
        // sends 0 on release. A note on with velocity 0 still counts as note on, at level 0.
        if (mode == 0 && s == 0x9) run_automation(a, level);
        if (mode == 1 && s == 0x8) run_automation(a, level);
        if (mode == 2 && s == 0x8) run_automation(a, 0);
        if (mode == 2 && s == 0x9) run_automation(a, level);
        if (Runtime* r = runtime_of(*a)) r->last_value = bytes[2];
    }
    return any;
}

int osc_automations(OscMessage& message, const char* address, size_t address_length) {
    for (Automation* a = automation_list; a; a = a->next) {
        if (automation_trigger_type(*a) != trigger_osc || !address_matches(a->name, address, address_length)) continue;
        const uint32_t t = a->action_type;
        uint32_t value;
        // These actions set a level, so the argument is read as a percentage and scaled: 50 gives
        // 127. Other actions take the plain integer, which action 12 uses as a cue number.
        // Negative values become 0.
        if (t == 1 || t == 2 || t == 22 || t == 27) {
            const int level = osc_arg_level100(message);
            value = level < 0 ? 0 : uint32_t(level) * 255 / 100;
        } else {
            const int32_t v = osc_arg_int(message);
            value = v < 0 ? 0 : uint32_t(v);
        }
        // Only the first automation in list order that matches the address runs.
        run_automation(a, value);
        return 1;
    }
    return 0;
}

int remote_input_automations(uint32_t state) {
    int any = 0;
    for (Automation* a = automation_list; a; a = a->next) {
        if (automation_trigger_type(*a) != trigger_remote) continue;
        any = 1;
        Runtime* r = runtime_of(*a);
        // Repeated reports of the same state are ignored. The state is stored below even when the
        // mode doesn't fire, so the next opposite edge is still noticed.
        if (!r || r->last_value == state) continue;
        const uint32_t mode = mode_of(*a);
        if ((mode == 0 && state != 0) || (mode == 1 && state == 0) || mode == 2) run_automation(a, 0);
        r->last_value = state;
    }
    return any;
}

// No earlier state is kept, so each matching report runs the automation again. As with MIDI, the
// result tells whether such automations exist, not whether one ran.
int scene_setter_automations(uint32_t button, bool pressed) {
    int any = 0;
    for (Automation* a = automation_list; a; a = a->next) {
        if (automation_trigger_type(*a) != trigger_scene_setter) continue;
        any = 1;
        if (parameter1(*a) != button) continue;
        const uint32_t mode = mode_of(*a);
        if ((mode == 0 && pressed) || (mode == 1 && !pressed) || mode == 2) run_automation(a, 0);
    }
    return any;
}

int serial_input_automations(const uint8_t* bytes, size_t n, size_t* consumed) {
    *consumed = 0;
    size_t largest_need = 0;
    for (Automation* a = automation_list; a; a = a->next) {
        if (automation_trigger_type(*a) != trigger_serial) continue;
        char text[sizeof a->name + 1] = {};
        // The name can fill its field without a terminator; the zeroed extra byte ends the string
        // for the parser.
        std::memcpy(text, a->name, sizeof a->name);
        uint8_t pattern[sizeof a->name];
        const size_t m = parse_byte_list(text, pattern, sizeof pattern);
        // The value position and the minimum length come from the show: bounded by what any
        // message of the buffer could hold.
        const uint32_t position = parameter1(*a), minimum = mode_of(*a);
        // The bytes must cover both the pattern and the value position: 3 pattern bytes with
        // position 5 need 5.
        const size_t need = std::max<size_t>(m, std::min<uint32_t>(position, 1000));
        largest_need = std::max(largest_need, need);
        if (m == 0 || n < need || (minimum != 0 && n < minimum)) continue;
        bool match = true;
        // position counts from 1, and the byte there carries the level, so it is left out of the
        // comparison.
        for (size_t i = 0; i < m && match; ++i)
            if (position == 0 || i + 1 != position) match = bytes[i] == pattern[i];
        if (!match) continue;
        const uint32_t level = position != 0 && position <= n ? bytes[position - 1] : 0;
        run_automation(a, level);
        *consumed = need;
        return 1;
    }
    // Without a match the bytes are kept until the longest need is covered, then that many are
    // reported consumed so that unmatched input can't hold up the buffer. The minimum lengths
    // don't count towards this.
    if (largest_need && n >= largest_need) *consumed = largest_need;
    return 0;
}

// Runs every automation of the type directly, without looking at mode, parameters or latch.
int run_automations_of_type(uint32_t type, uint32_t level) {
    for (Automation* a = automation_list; a; a = a->next)
        if (automation_trigger_type(*a) == type) run_automation(a, level);
    return 0;
}

bool automation_type_exists(uint32_t type) {
    for (const Automation* a = automation_list; a; a = a->next)
        if (automation_trigger_type(*a) == type) return true;
    return false;
}

Automation* insert_automation(uint32_t position) {
    const int id = first_free_automation_id();
    if (id < 0) return nullptr;
    Automation* a = new_automation();
    if (!a) return nullptr;
    a->id = uint16_t(id);
    // A new automation starts outside every trigger, whatever its id's last holder saw.
    runtime[id] = Runtime{};
    // Walking the links rather than the records lets the head be handled like any other place.
    // Position 2 in A, B, C gives A, B, new, C; a position past the end appends.
    Automation** link = &automation_list;
    for (uint32_t i = 0; *link && i < position; ++i) link = &(*link)->next;
    a->next = *link;
    *link = a;
    automation_changed(a->id);
    return a;
}

int remove_automation(Automation* a) {
    if (!a) return 0;
    // The removal is sent first, while the record still exists to supply its id.
    send_remove_automation(a->id);
    remove_automation_record(a);
    return 1;
}

void store_automation_dmx_input(uint32_t first, const uint8_t* bytes, uint32_t count) {
    // An empty copy also fails this test, so data arriving before the first DMX pass or after a
    // reset is dropped.
    if (first < 1 || first >= dmx_input_copy.size() || !bytes) return;
    // With 512 channels the copy has 513 elements, so 100 bytes from channel 500 are cut to 13,
    // channels 500 to 512.
    if (count > dmx_input_copy.size() - first) count = uint32_t(dmx_input_copy.size() - first);
    std::memcpy(dmx_input_copy.data() + first, bytes, count);
}

void reset_automation_runtime() {
    for (Runtime& r : runtime) r = Runtime{};
    // With the copy empty, check_dmx_input skips every channel until a polling pass sizes it
    // again.
    dmx_input_copy.clear();
}

// A latch left set would keep the id's next holder from firing on its first entry.
void reset_automation_runtime_of(uint16_t id) {
    if (id < automation_id_limit) runtime[id] = Runtime{};
}
