// The production test's loopback checks: a DMX output seen again on an input, first as its
// universe's number on every channel, then as full; and a USB port that sees a marked stick.
// The universe table and Polvane mode the steps change are kept once a run and restored after.
#include "core/engine/engine_builders.h"
#include "core/engine/engine_events.h"
#include "core/files/settings_record.h"

#include "console/setup/production_test.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "console/setup/file_manager.h"
#include "console/windows/select_dialog.h"
#include "core/input/panel_devices.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr uint32_t dmx_input_request = 0x50524449;   // this check's own answers
constexpr uint32_t universe_channels = 512;
constexpr uint32_t pattern_bits = 0x78;
constexpr uint32_t pattern_universe = 0x08, pattern_zeroes = 0x18, pattern_fulls = 0x28;

// The received frame's copy of one input universe, as the engine last delivered it.
struct InputCopy {
    bool valid = false;
    uint32_t first = 0;
    uint8_t bytes[universe_channels] = {};
};
InputCopy input_copy;

void (*other_input_read)(uint32_t, uint32_t, const uint8_t*, uint32_t) = nullptr;

void take_input_copy(uint32_t request, uint32_t first, const uint8_t* bytes, uint32_t count) {
    if (request != dmx_input_request) {
        if (other_input_read) other_input_read(request, first, bytes, count);
        return;
    }
    input_copy.valid = count == universe_channels;
    input_copy.first = first + 1;
    if (input_copy.valid) std::memcpy(input_copy.bytes, bytes, universe_channels);
}

UniverseTable saved_universes;
uint32_t saved_polvane_mode = 0;

void post_settings() { call_hook(SubsystemHook::engine_post_settings); }

uint32_t& flags(int universe) { return settings_record_state.universes.flags[universe - 1]; }
uint32_t& mapping(int universe) { return settings_record_state.universes.second[universe - 1]; }

void set_pattern(int universe, uint32_t pattern) { mapping(universe) = (mapping(universe) & ~pattern_bits) | pattern; }

std::string usb_file(const char* name) {
    return std::string(usb_drive_root[0] ? usb_drive_root : ".") + "/" + name;
}

}  // namespace

void connect_production_dmx_input() {
    engine::EngineEventHandlers& h = engine::engine_event_handlers();
    if (h.dmx_input_read == &take_input_copy) return;
    other_input_read = h.dmx_input_read;
    h.dmx_input_read = &take_input_copy;
}

bool dmx_input_all_equal(int kind, int value, int input) {
    const uint32_t first = uint32_t(input) * universe_channels + 1;
    if (!input_copy.valid || input_copy.first != first) return false;
    int want = 0;
    if (kind == 24) want = 0;
    else if (kind == 40) want = 255;
    else if (kind == 8) want = value;
    else return false;
    for (uint8_t b : input_copy.bytes)
        if (b != want) return false;
    return true;
}

void poll_dmx_loopback(int universe, int expected, int input) {
    ProductionTest& t = production_test();
    // The copy asked for last pass is tested; this pass asks for the next.
    if (t.sub_state == 0 && dmx_input_all_equal(8, expected, input)) {
        set_pattern(universe, pattern_fulls);
        post_settings();
        input_copy.valid = false;   // a frame from before the change proves nothing
        t.sub_state = 1;
    } else if (t.sub_state == 1 && dmx_input_all_equal(40, 0, input)) {
        set_pattern(universe, pattern_zeroes);
        post_settings();
        input_copy.valid = false;
        t.sub_state = 2;
    }
    engine::engine_post_read_dmx_input(uint32_t(input) * universe_channels, universe_channels, dmx_input_request);
}

void keep_test_universes() {
    ProductionTest& t = production_test();
    if (t.universes_saved) return;
    saved_universes = settings_record_state.universes;
    saved_polvane_mode = setup_value(opt_polvane_mode);
    t.universes_saved = true;
}

void restore_test_universes() {
    ProductionTest& t = production_test();
    if (!t.universes_saved) return;
    settings_record_state.universes = saved_universes;
    set_setup_value(opt_polvane_mode, saved_polvane_mode);
    t.universes_saved = false;
    input_copy.valid = false;
    post_settings();
}

namespace {

// Universe 5 as each node step wants it: the sub net or universe the node's switches pick in
// the mapping's top nibble, the output port in the flags' low four bits.
void set_up_node_universe(uint16_t code) {
    switch (code) {
    case 24: flags(5) &= ~0xfu, mapping(5) = (mapping(5) & 0xf0ffffff) | 0x7000008; break;
    case 25: mapping(5) = (mapping(5) & 0xf0ffffff) | 0x08, flags(5) = (flags(5) & ~0xfu) | 9; break;
    case 26: flags(5) &= ~0xfu, mapping(5) = (mapping(5) & 0xf0ffffff) | 0x08; break;
    case 61: mapping(5) = (mapping(5) & 0xf0ffff87) | 0x08, flags(5) = (flags(5) & ~0xfu) | 1; break;
    case 62:
        flags(5) &= ~0xfu;
        set_setup_value(opt_polvane_mode, 2);
        mapping(5) = (mapping(5) & 0xf0ffffff) | 0x08;
        break;
    case 63: flags(5) &= ~0xfu, mapping(5) = (mapping(5) & 0xf0ffffff) | 0x8000008; break;
    case 64: mapping(5) = (mapping(5) & 0xf0ffffff) | 0x08, flags(5) = (flags(5) & ~0xfu) | 0xa; break;
    default: break;
    }
}

}  // namespace

void set_up_test_universes(uint16_t code) {
    const bool dmx_port = code == 9 || code == 10 || code == 14 || code == 15;
    const bool output = code >= 16 && code <= 23;
    const bool poe = code >= 68 && code <= 70;
    const bool input = code >= 71 && code <= 78;
    // The node's own steps: universe 5 sent through the node's switches, or looped to its input.
    const bool node = (code >= 24 && code <= 26) || (code >= 61 && code <= 64);
    if (!dmx_port && !output && !poe && !input && !node) return;
    keep_test_universes();
    input_copy.valid = false;
    if (dmx_port) {
        flags(1) = 0x80100000;
        set_pattern(dmx_loopback_universe(code), pattern_universe);
    } else if (output) {
        mapping(2) &= 0x0fffffff;
        flags(1) &= 0x76678f0f;
        set_setup_value(opt_polvane_mode, 2);
        mapping(5) = (mapping(5) & 0xf0ffff87) | 0x08;
        flags(5) = (flags(5) & ~0xfu) | 0x80000000 | uint32_t(code - 16);
        flags(2) = (flags(2) & 0xf6678f0f) | 0x80100040;
    } else if (poe) {
        flags(5) &= ~0xfu;
        mapping(5) = (mapping(5) & 0xf0ffffff) | 0x08;
    } else if (node) {
        set_up_node_universe(code);
    } else {
        const int n = code - 70;
        set_setup_value(opt_polvane_mode, 1);
        set_pattern(1, pattern_universe);
        mapping(n) &= 0x0fffffff;
        flags(1) &= 0x76678f0f;
        flags(n) = uint32_t(n - 1) * 16 | (flags(n) & 0xf6678f0f) | 0x80100000;
        if (n > 1) flags(n - 1) &= ~0x80000000u;
    }
    post_settings();
}

void clear_test_pattern(uint16_t code) {
    const int u = dmx_loopback_universe(code);
    if (!u) return;
    // The input steps clear universe 5's pattern, as the output steps do; universe 1's waits for
    // the run's end, when the whole table comes back.
    set_pattern(code >= 71 ? 5 : u, 0);
    post_settings();
}

int dmx_loopback_universe(uint16_t code) {
    switch (code) {
    case 9: return 1;
    case 10: return 2;
    case 14: return 3;
    case 15: return 4;
    default: break;
    }
    if ((code >= 16 && code <= 26) || (code >= 61 && code <= 64)) return 5;
    if (code >= 71 && code <= 78) return 1;
    return 0;
}

int dmx_loopback_input(uint16_t code) {
    if (code == 61) return 1;
    return code >= 71 && code <= 78 ? code - 71 : 0;
}

bool usb_test_file_exists(const char* name) { return std::filesystem::exists(usb_file(name)); }

void poll_usb_port_test(int port) {
    static const char* const prompts[8] = {
        "Connect USB stick to front USB port",      "Connect USB stick to rear lower USB port",
        "Connect USB stick to rear upper left USB port", "Connect USB stick to rear upper right USB port",
        "Connect wing test to rear panel wing 1",   "Connect wing test to rear panel wing 2",
        "Connect USB tester to Module connector",   "Connect USB tester to Module 2 connector",
    };
    static const char* const type_5_prompts[4] = {
        "Connect USB stick to rear top left port", "Connect USB stick to rear bottom left port 1",
        "Connect USB stick to rear top right port", "Connect USB stick to rear bottom right port",
    };
    if (port < 1 || port > 8) return;
    ProductionTest& t = production_test();
    if (t.sub_state == 0) {
        if (usb_test_file_exists("usbtest")) return;
        close_select_dialog();
        const bool type_5 = panel_hardware.front.kind == 5 && port <= 4;
        production_close_prompt(type_5 ? type_5_prompts[port - 1] : prompts[port - 1]);
        t.sub_state = 1;
    } else if (t.sub_state == 1) {
        const std::string name = "usbtest" + std::to_string(port);
        if (usb_test_file_exists(name.c_str())) t.sub_state = 2;
    }
}
