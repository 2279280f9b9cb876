#pragma once
// The production test: a factory tester walked through every check of one product inside the
// BOARD TEST window, one step per test code, each prompted, set up, optionally checked on every
// base-task pass, and recorded in a results file under "systest".
#include <cstdint>
#include <cstdio>

struct ProductionTest {
    bool running = false;
    int16_t step_index = 0;
    uint16_t test_code = 0;
    uint16_t product = 0;
    uint16_t sub_state = 0;
    uint16_t passed = 0, run = 0;
    std::FILE* results = nullptr;
    char serial[50] = {};
    char tester[16] = {};
    char results_path[200] = {};
    uint16_t one_test = 0;   // the test "Select one test" chose
    bool universes_saved = false;
    // The first two external monitors' screen-table flags, as the monitor step found them.
    uint16_t saved_monitor_flags[2] = {};
    bool monitor_flags_saved = false;
    // The MIDI in and out types as the MIDI step found them.
    uint32_t saved_midi_in_type = 0, saved_midi_out_type = 0;
    bool midi_types_saved = false;
};
ProductionTest& production_test();

struct ProductEntry {
    uint16_t code;
    const char* name;
};
// The "Select product" list, in its order.
const ProductEntry* production_products(int* count);
const char* production_product_name(uint16_t code);

void start_production_test(uint16_t product, bool use_product);
void advance_production_test(int window, bool back);
void end_production_test();
// The pass of the current step; status receives "%i/%i" for the input checks.
bool production_step_result(char* status, size_t size);
void record_test_result(const char* name, bool pass, const char* status);
// The base-task stage: the automatic check of the current step.
int poll_production_test();
// The step's title line for the BOARD TEST window.
void production_title(char* out, size_t size);
// The items the running step tests ("range filter"); true when item is in range or no filter.
bool production_item_in_range(uint32_t item);
// What the pass rule counts over for the current step: [first, last].
void production_check_span(uint32_t* first, uint32_t* last);
void reset_production_test();
// Any MIDI message heard: during the MIDI step it is the loopback's answer, and the step passes.
void midi_loopback_received();
// Remote trigger input heard in board test mode: during the remote input step the step passes; 1
// when it did.
int remote_input_received();

// The GROUP window full size on monitor 1 or 2 and shown, or back on screen 0 and hidden (0);
// then the BOARD TEST window is opened again in front.
void move_test_window_to_monitor(int monitor);
// The GROUP window back on screen 0 and hidden, BOARD TEST left as it is (a run that ends).
void put_back_test_window();
// The first two external monitors enabled for the monitor steps, their flags kept once a run;
// restored from that copy at the test's end.
void enable_test_monitors();
void restore_test_monitors();

// A prompt whose only answer is "Close", over the BOARD TEST window.
void production_close_prompt(const char* text);

// The DMX loopback: the engine's copy of the received frame, one input universe (512 channels) a
// request, taken by this check alongside the other readers of the engine's answers.
void connect_production_dmx_input();
// All 512 bytes of that input in the last copy are 0 (kind 24), 255 (kind 40) or value (kind 8).
bool dmx_input_all_equal(int kind, int value, int input);
// One pass: the universe's number on every channel moves its pattern to full, full to zeroes.
void poll_dmx_loopback(int universe, int expected, int input);
// The universe a step's loopback drives and the input it is seen on; 0 universe: no loopback.
int dmx_loopback_universe(uint16_t code);
int dmx_loopback_input(uint16_t code);
// The step's universes as it needs them (the table and Polvane mode kept first), and afterwards
// its test pattern off; the run's end brings back what it kept.
void set_up_test_universes(uint16_t code);
void clear_test_pattern(uint16_t code);
void restore_test_universes();

// A USB port: the marker stick out of every port, then in the port p, as "usbtest" followed by p
// in the USB drive folder.
void poll_usb_port_test(int port);
bool usb_test_file_exists(const char* name);
