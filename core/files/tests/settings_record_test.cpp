/*
 * Writes the settings record to memory as text, loads it back and checks which values survive. A
 * test fills the global settings, calls the fixture's write, resets or disturbs those globals,
 * sometimes edits the text, and then calls load with a group mask, a source and a file version.
 * The mask selects the groups of settings that may be applied, while the source decides whether
 * the record counts as the console's own status file or as a show. Nearly all the state is global
 * and shared between tests, so the fixture resets it around each one. A value must be disturbed
 * between writing and loading, or a load that did nothing would pass as well.
 */
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/settings_record.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/input/setup_options.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_queues.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/output/keldnet.h"
#include "core/input/key_sources.h"
#include "core/input/monitor_table.h"
#include "core/input/touch_input.h"
#include "core/input/shell_state.h"
#include "core/input/status_line.h"
#include "core/show/password_hash.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// What the settings record asked of the shell and the multi-console link.
struct SettingsCalls {
    // Counts calls instead of setting a flag, so a test can require that a load without the wing
    // group made none.
    uint32_t wing_settings_applied = 0;
    uint32_t ms_state = 0;
} settings_calls;

// The hooks are lambdas without captures, which is why their results go to a namespace-scope
// object. Clearing that object first keeps counts of an earlier test out of this one.
void install_settings_recorders() {
    settings_calls = {};
    settings_record_hooks.apply_wing_settings = [] { ++settings_calls.wing_settings_applied; };
    settings_record_hooks.set_ms_state = [](uint32_t state) { settings_calls.ms_state = state; };
}

// The command types waiting for the engine, oldest first; the queue is left empty.
std::vector<uint16_t> take_engine_command_types() {
    std::vector<uint16_t> types;
    // Taking from an empty queue is recognised by a command of type 0, which ends the loop and is
    // not added to the list.
    for (;;) {
        engine::EngineCommand c;
        engine::take_engine_command(c);
        if (c.type == 0) break;
        // A universe configuration command carries a heap block as its pointer argument, and
        // whoever takes the command owns that block. Dropping the command without this free would
        // leak it.
        if (c.type == engine::cmd_universe_config) std::free(engine::get_pointer<uint32_t>(c, 1));
        types.push_back(c.type);
    }
    return types;
}

uint32_t count_of(const std::vector<uint16_t>& types, uint16_t type) {
    return uint32_t(std::count(types.begin(), types.end(), type));
}

// Looks an option up by its label, with 0 meaning that no such option exists. A mistyped label
// therefore fails the test by name; the failure is not fatal, so the caller carries on with id 0.
uint32_t id_of(const char* name) {
    if (uint32_t id = setup_option_id(name)) return id;
    ADD_FAILURE() << "no option " << name;
    return 0;
}
uint32_t value(const char* name) { return setup_value(id_of(name)); }
void clear_keldnet_table() {
    for (KeldnetDevice& d : keldnet_device_table) d = KeldnetDevice{};
}
// Counts entries by their in-use flag and not by position, so the result does not depend on where
// a load puts a node.
int keldnet_devices_in_use() {
    int n = 0;
    for (const KeldnetDevice& d : keldnet_device_table) n += (d.flags & keldnet_in_use) != 0;
    return n;
}
void set(const char* name, uint32_t v) { set_setup_value(id_of(name), v); }

// Gives each test reset settings and the two helpers write and load, which pass the record through
// memory and not through a file. Tests that need a different file version or a broken record edit
// the text in between.
class SettingsRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_setup_values();
        reset_settings_record_state();
        clear_keldnet_table();
        install_settings_recorders();
        // Commands left over from an earlier test would otherwise be counted by the tests that
        // look at what a load posted.
        drain_engine_queue();
        reset_file_hook_recorder();
        console_universe_count = 4;
    }
    // Clears what the tests leave behind, including the hooks, so that later code no longer
    // reaches the recorders. The lamp, console and lock settings are put back here because SetUp
    // does not touch them.
    void TearDown() override {
        settings_record_hooks = {};
        drain_engine_queue();
        clear_keldnet_table();
        panel_lamps = PanelLampSettings{};
        console_settings = ConsoleSettings{};
        desk_locked = false;
    }

    // Returns the settings as one record's text. The buffer is static, so each call overwrites the
    // last one, but the result is a copy and earlier texts stay valid. An overflow count of 0
    // shows that the whole record fitted in the 200000 bytes.
    std::string write(SettingsSource source, const char* show = "show/a.shw") {
        static char buffer[200000];
        auto w = std::make_unique<RecordWriter>();
        show_record_writer_to_memory(*w, buffer, sizeof buffer);
        write_settings_record(*w, show, source);
        EXPECT_EQ(w->overflow_count, 0u);
        return std::string(buffer, show_record_bytes_written(*w));
    }

    // Reads text as one T record of a file of the given version; returns the show path.
    std::string load(const std::string& text, uint16_t mask, SettingsSource source, uint16_t version = 0x55,
                     bool clean = true) {
        // The reader is given the version as if it came from the file's header, which lets the
        // same text be read as an older file.
        auto r = std::make_unique<RecordReader>();
        show_record_reader_from_memory(*r, text.data(), text.size(), version, 0);
        char letters[record_field_capacity];
        // The line's letter has to be consumed first: load_settings_record continues with the
        // fields that follow the T, from where this call leaves the reader.
        EXPECT_EQ(show_record_read_line(*r, letters), 1);
        EXPECT_STREQ(letters, "T");
        char show[160];
        const int loaded = load_settings_record(*r, show, mask, source, true, false);
        // Tests that hand over a cut record or an older version pass false here, because they look
        // only at the values that were loaded and not at whether the whole record was read without
        // error.
        if (clean) {
            EXPECT_EQ(loaded, 1);
            EXPECT_FALSE(r->record_failed) << r->last_error;
        }
        return show;
    }

    // Fills every group with values that differ from what a reset leaves, so a field that a load
    // skipped can be told from one it restored. It works on top of the current state and does not
    // reset anything first.
    void set_distinct_values() {
        set("IP address", 0x7f000001);
        set("Subnet mask", 0xff000000);
        set("Web server", 1);
        set("Web server port", 8181);
        set("Serial baud rate", 5);
        set("Timecode generation", 1);
        set("sACN transmit priority", 150);
        set("Icon size", 2);
        // Text and float options have setters of their own; the set helper only handles whole
        // numbers.
        set_setup_text_value(id_of("Reserved"), "media two");
        set_setup_text_value(opt_wireless_key, "secret-key");
        set_setup_float_value(id_of("Latitude"), 51.5f);
        SettingsRecordState& s = settings_record_state;
        s.universes.flags[0] = universe_output_enabled | universe_artnet_output;
        s.universes.second[2] = 0x12000000;
        std::strcpy(s.universe_names[3], "Stage left");
        universe_unicast_table[3] = {0x0a01a8c0, 0x0b01a8c0};   // 192.168.1.10 and .11
        universe_unicast_table[2].second = 0x0100007f;
        std::strcpy(s.media_text, "media one");
        std::strcpy(s.media_servers[1].name, "Server");
        s.media_servers[1].address = 0x7f000002;
        std::strcpy(s.wings[2].name, "Wing 3");
        // A node the console manages, online now, and a stand-alone node it only saw.
        KeldnetDevice& managed = keldnet_device_table[0];
        managed.id = 3;
        std::strcpy(managed.name, "Node");
        managed.flags = keldnet_in_use | keldnet_mode | keldnet_managed | keldnet_online;
        managed.product = keldnet_product_five_port;
        managed.mapping = keldnet_map_acn_out;
        managed.address = 0x0a01a8c0;
        managed.mask = 0x00ffffff;
        const uint8_t mac[6] = {0x00, 0x50, 0xc2, 0x12, 0x34, 0xab};
        std::memcpy(managed.mac, mac, 6);
        // Two ports are in use but only the second is filled in, so the first one travels with its
        // default values and the order of the ports matters.
        managed.port_count = 2;
        managed.ports[1] = KeldnetPort{9, 1, 33, 3, 0x1234, {176, 56, 12, 510}, {7, 8}, "Truss", 3};
        managed.mode_word = 0xabcdef;
        KeldnetDevice& seen = keldnet_device_table[1];
        seen.id = 1;
        // This node lacks the managed flag, which is what keeps it out of the written record.
        seen.flags = keldnet_in_use | keldnet_online;
        seen.product = 0x4B04;
        seen.port_count = 4;
        // The negative x checks that the window's place is kept as a signed number, as a window on
        // a screen to the left needs.
        s.vis_window = {-20, 35, 820, 610};
    }
};

TEST_F(SettingsRecordTest, StatusRecordRoundTripsEveryField) {
    set_distinct_values();
    const std::string first = write(SettingsSource::status_file);
    // Addresses are written as eight lower case hex digits. Finding this one proves that the text
    // holds real values before anything is compared after the load.
    ASSERT_NE(first.find("0a01a8c0,"), std::string::npos);

    reset_setup_values();
    reset_settings_record_state();
    // The show path is the one write put into the record, so it comes back through the text as
    // well.
    EXPECT_EQ(load(first, settings_mask_all, SettingsSource::status_file), "show/a.shw");
    EXPECT_EQ(value("Web server port"), 8181u);
    EXPECT_EQ(value("sACN transmit priority"), 150u);
    EXPECT_FLOAT_EQ(setup_float_value(id_of("Latitude")), 51.5f);
    // The managed node comes back offline until it announces; the stand-alone one is not kept.
    EXPECT_EQ(keldnet_devices_in_use(), 1);
    const KeldnetDevice& node = keldnet_device_table[0];
    EXPECT_EQ(node.id, 3);
    EXPECT_STREQ(node.name, "Node");
    // Compared for the exact set of flags, so an online flag that survived the load would fail
    // here.
    EXPECT_EQ(node.flags, keldnet_in_use | keldnet_mode | keldnet_managed);
    EXPECT_EQ(node.product, keldnet_product_five_port);
    EXPECT_EQ(node.mapping, keldnet_map_acn_out);
    EXPECT_EQ(node.address, 0x0a01a8c0u);
    EXPECT_EQ(node.mask, 0x00ffffffu);
    EXPECT_EQ(node.mac[5], 0xab);
    EXPECT_EQ(node.mode_word, 0xabcdefu);
    ASSERT_EQ(node.port_count, 2);
    const KeldnetPort& port = node.ports[1];
    EXPECT_EQ(port.number, 9);
    EXPECT_EQ(port.direction, 1);
    EXPECT_EQ(port.protocol, 3);
    EXPECT_EQ(port.universe, 0x1234);
    EXPECT_EQ(port.node_value, 33);
    EXPECT_EQ(port.values[3], 510);
    EXPECT_STREQ(port.name, "Truss");
    EXPECT_EQ(port.capability, 3u);
    EXPECT_STREQ(settings_record_state.universe_names[3], "Stage left");
    EXPECT_EQ(universe_unicast_table[3].first, 0x0a01a8c0u);
    EXPECT_EQ(universe_unicast_table[3].second, 0x0b01a8c0u);
    EXPECT_EQ(universe_unicast_table[2].second, 0x0100007fu);
    // The entry after the last filled one stays 0, which shows that the addresses were not shifted
    // by a slot.
    EXPECT_EQ(universe_unicast_table[4].first, 0u);
    EXPECT_EQ(settings_record_state.vis_window.x, -20);
    EXPECT_EQ(settings_record_state.vis_window.y, 35);
    EXPECT_EQ(settings_record_state.vis_window.width, 820);
    EXPECT_EQ(settings_record_state.vis_window.height, 610);
    // The colour scheme stays the console's own through any load that carries the mode group:
    // a file written with another scheme changes nothing on screen.
    set("Colour scheme", 4);
    // This text carries scheme 4 while the console is then switched to 5, so the load that follows
    // would show it if the file won.
    std::string again = write(SettingsSource::status_file);
    set("Colour scheme", 5);
    EXPECT_EQ(load(again, settings_mask_all, SettingsSource::status_file), "show/a.shw");
    EXPECT_EQ(value("Colour scheme"), 5u);
    // Writing, loading and writing again must give the same text. This catches fields that the
    // checks above do not name, as long as they are written.
    again = write(SettingsSource::status_file);
    load(again, settings_mask_all, SettingsSource::status_file);
    EXPECT_EQ(write(SettingsSource::status_file), again);
    // Each load with the network group handed the settings to the engine.
    const std::vector<uint16_t> posted = take_engine_command_types();
    EXPECT_GE(count_of(posted, engine::cmd_settings_a), 1u);
    // The engine gets its settings in two parts, a and b, so an uneven count would mean that a
    // load posted one part without the other.
    EXPECT_EQ(count_of(posted, engine::cmd_settings_a), count_of(posted, engine::cmd_settings_b));
}

// List options whose values are bit sets or pass the list's length keep the chosen value itself
// through the status file.
TEST_F(SettingsRecordTest, ListValuesThatAreBitSetsComeBackFromTheStatusFile) {
    struct Case {
        const char* option;
        uint32_t value;
    };
    // These values are not positions in a list: 39 is 32 + 4 + 2 + 1 and 276 is 256 + 16 + 4.
    // Storing an index, or capping at the length of the list, would lose them.
    const Case cases[] = {
        {"Ethernet remote protocol", 32771}, {"Playback sync type", 39}, {"Serial remote protocol", 256},
        {"Net session mode", 2},            {"Timecode decode", 6},     {"Show file format", 8},
        {"Reduced rate output", 276},        {"Audio input", 5},         {"Country", 8},
    };
    for (const Case& c : cases) set(c.option, c.value);
    const std::string text = write(SettingsSource::status_file);
    reset_setup_values();
    load(text, settings_mask_all, SettingsSource::status_file);
    // The option's name is added to the message because the loop would not otherwise say which
    // case failed.
    for (const Case& c : cases) EXPECT_EQ(value(c.option), c.value) << c.option;
}

// Loads a complete status record under the mask used for loading a show. The media server fields
// arrive, and one value from each of several other groups shows that those groups stayed as they
// were.
TEST_F(SettingsRecordTest, MediaServerMaskChangesOnlyMediaServerFields) {
    set_distinct_values();
    const std::string text = write(SettingsSource::status_file);
    reset_setup_values();
    reset_settings_record_state();
    set("Serial baud rate", 2);
    // The node table is not part of the two resets above, so without this the nodes set up for
    // writing would still be counted at the end.
    clear_keldnet_table();
    load(text, settings_mask_show_load, SettingsSource::status_file);
    EXPECT_STREQ(settings_record_state.media_text, "media one");
    EXPECT_STREQ(setup_text_value(id_of("Reserved")), "media two");
    EXPECT_STREQ(settings_record_state.media_servers[1].name, "Server");
    // The record holds 5 and the console was set to 2 after its reset, so 2 rules out both a load
    // of the field and a return to its default.
    EXPECT_EQ(value("Serial baud rate"), 2u);
    EXPECT_EQ(value("IP address"), 0u);
    EXPECT_EQ(value("Timecode generation"), 0u);
    EXPECT_EQ(settings_record_state.universes.flags[0], 0u);
    EXPECT_STREQ(settings_record_state.wings[2].name, "");
    EXPECT_EQ(keldnet_devices_in_use(), 0);
    EXPECT_EQ(settings_calls.wing_settings_applied, 0u);
    // Without the network group nothing goes to the engine.
    EXPECT_TRUE(take_engine_command_types().empty());
}

// Loads the same text once for each mask bit and looks at one value from each of five groups. Each
// bit must bring in its own group and leave the other four alone.
TEST_F(SettingsRecordTest, GroupsFollowTheirMaskBits) {
    set_distinct_values();
    const std::string text = write(SettingsSource::status_file);
    struct Case {
        uint16_t mask;
        bool universes, wings, midi, ports, keldnet;
    };
    for (const Case& c : {Case{0x1, true, false, false, false, false}, Case{0x2, false, true, false, false, false},
                          Case{0x40, false, false, true, false, false}, Case{0x80, false, false, false, true, false},
                          Case{0x400, false, false, false, false, true}}) {
        // Everything is reset on each pass, because a group loaded under an earlier bit would
        // otherwise still be there and look as if the current bit had let it in.
        reset_setup_values();
        reset_settings_record_state();
        clear_keldnet_table();
        load(text, c.mask, SettingsSource::status_file);
        // Comparing two truth values checks both directions with one line: the group was loaded
        // when its bit is set, and was not loaded when it is clear. The mask in the message names
        // the failing case.
        EXPECT_EQ(settings_record_state.universes.flags[0] != 0, c.universes) << c.mask;
        EXPECT_EQ(std::strcmp(settings_record_state.wings[2].name, "Wing 3") == 0, c.wings) << c.mask;
        EXPECT_EQ(value("Timecode generation") == 1, c.midi) << c.mask;
        EXPECT_EQ(value("Serial baud rate") == 5, c.ports) << c.mask;
        EXPECT_EQ(keldnet_devices_in_use() == 1, c.keldnet) << c.mask;
    }
}

// Covers both sides of the rule. The writer leaves the key out of a show, and the loader ignores
// network fields in anything read as a show, whatever the mask allows.
TEST_F(SettingsRecordTest, ShowFileCannotOpenPortsOrChangeAddresses) {
    set_distinct_values();
    const std::string show_text = write(SettingsSource::show_file);
    EXPECT_EQ(show_text.find("secret-key"), std::string::npos);
    // A status record carries the network fields that a show leaves out. Loading it below with the
    // show source therefore tests the loader's own check and not the writer's.
    const std::string status_text = write(SettingsSource::status_file);
    reset_setup_values();
    reset_settings_record_state();
    // Even with every group allowed, a show only brings its non-network settings.
    load(status_text, settings_mask_all, SettingsSource::show_file);
    EXPECT_EQ(value("Web server"), 0u);
    EXPECT_EQ(value("Web server port"), 0u);
    EXPECT_EQ(value("IP address"), 0u);
    EXPECT_EQ(value("Subnet mask"), 0u);
    EXPECT_STREQ(setup_text_value(opt_wireless_key), "");
    EXPECT_EQ(settings_record_state.media_servers[1].address, 0x7f000002u);   // a device in the show
    // The serial speed and the sACN priority do arrive, so the zeros above come from a choice made
    // for those fields and not from a load that failed.
    EXPECT_EQ(value("Serial baud rate"), 5u);
    EXPECT_EQ(value("sACN transmit priority"), 150u);
}

// The web server password and the wireless key reach the status file only as salted hashes, even
// when a pass has not yet replaced what was typed; a show file carries neither. The wireless key
// is compared without regard to case: its hash takes the key in any case.
TEST_F(SettingsRecordTest, RemotePasswordsAreStoredOnlyAsTheirHashes) {
    set_setup_text_value(opt_web_server_password, "stage-door");
    set_setup_text_value(opt_wireless_key, "Wand-Key-7");
    const std::string status_text = write(SettingsSource::status_file);
    const std::string show_text = write(SettingsSource::show_file);
    // Both texts are searched for the typed words, so clear text in any field of the record would
    // be found, not only in the password fields.
    for (const std::string* text : {&status_text, &show_text}) {
        EXPECT_EQ(text->find("stage-door"), std::string::npos);
        EXPECT_EQ(text->find("Wand-Key-7"), std::string::npos);
    }
    reset_setup_values();
    reset_settings_record_state();
    // The show is loaded first, onto empty options, to see that it brings no password. The status
    // record then has to supply both.
    load(show_text, settings_mask_all, SettingsSource::show_file);
    EXPECT_STREQ(setup_text_value(opt_web_server_password), "");
    load(status_text, settings_mask_all, SettingsSource::status_file);
    // The wireless key was typed as Wand-Key-7 and is checked here in lower case, while the web
    // server password is checked exactly as it was typed.
    for (const auto& [option, typed] : {std::pair{opt_web_server_password, "stage-door"}, std::pair{opt_wireless_key, "wand-key-7"}}) {
        const std::string stored = setup_text_value(option);
        EXPECT_TRUE(is_password_hash(stored.c_str())) << stored;
        EXPECT_TRUE(password_matches(stored, typed));
        // A wrong word must fail against the same hash; otherwise a comparison that accepts
        // everything would pass the line above.
        EXPECT_FALSE(password_matches(stored, "wrong"));
    }
    // A hash is written as it stands, not hashed again.
    EXPECT_EQ(write(SettingsSource::status_file), write(SettingsSource::status_file));
}

// Whom the console obeys stays with the console: the status file keeps the allow list across a
// restart, a show file neither carries it nor changes it.
TEST_F(SettingsRecordTest, TheAllowListIsKeptByTheStatusFileOnly) {
    const uint32_t allow_list = setup_option_id("Remote allow list");
    set_setup_text_value(allow_list, "127.10.0.1 127.10.0.2");
    const std::string status_text = write(SettingsSource::status_file);
    const std::string show_text = write(SettingsSource::show_file);
    EXPECT_EQ(show_text.find("127.10.0.2"), std::string::npos);
    reset_setup_values();
    reset_settings_record_state();
    // This address is in neither text, so after the show load it proves that the list was neither
    // replaced nor emptied.
    set_setup_text_value(allow_list, "127.10.0.9");
    load(show_text, settings_mask_all, SettingsSource::show_file);
    EXPECT_STREQ(setup_text_value(allow_list), "127.10.0.9");
    load(status_text, settings_mask_all, SettingsSource::status_file);
    EXPECT_STREQ(setup_text_value(allow_list), "127.10.0.1 127.10.0.2");
}

// Values outside their range are corrected while loading, not while writing, so the text itself
// holds the bad numbers. Depending on the field, the result is a default or the nearest limit.
TEST_F(SettingsRecordTest, OutOfRangeValuesLoadAsDefaults) {
    set_distinct_values();
    set("Web server port", 0);
    set("Icon size", 0);
    settings_record_state.universes.flags[1] = universe_output_enabled | universe_hot_takeover;
    settings_record_state.calibration_level = 200;
    // Priority 0 counts as not set and loads as 100, while 250 is above the limit and is held at
    // 200.
    for (uint32_t stored : {0u, 250u}) {
        set("sACN transmit priority", stored);
        const std::string text = write(SettingsSource::status_file);
        load(text, settings_mask_all, SettingsSource::status_file);
        EXPECT_EQ(value("sACN transmit priority"), stored ? 200u : 100u);
    }
    EXPECT_EQ(value("Web server port"), 8080u);
    EXPECT_EQ(value("Icon size"), 1u);
    // Hot takeover and enabled output do not stay together: the enabled flag is dropped and hot
    // takeover remains. Enabled output by itself is kept, as the test with 200 universes shows.
    EXPECT_EQ(settings_record_state.universes.flags[1], universe_hot_takeover);
    EXPECT_EQ(settings_record_state.calibration_level, 70u);
}

TEST_F(SettingsRecordTest, TheVisualiserWindowStartsAtItsDefaultPlaceAndAPlaceOffRangeIsHeldAtTheEdge) {
    EXPECT_EQ(settings_record_state.vis_window.x, 1);
    EXPECT_EQ(settings_record_state.vis_window.y, 1);
    EXPECT_EQ(settings_record_state.vis_window.width, 600);
    EXPECT_EQ(settings_record_state.vis_window.height, 400);
    // The sizes are given in hex to match the text searched for next: 0x320 is 800 and 0x258 is
    // 600.
    settings_record_state.vis_window = {-7, 9, 0x320, 0x258};
    std::string text = write(SettingsSource::status_file);
    // The place is written as signed decimal numbers and the size as four hex digits, so the two
    // halves of this line are read in different ways.
    const std::string line = "-7,9,0320,0258,0000,";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    // Both coordinates lie outside sixteen bits. They must stop at -32768 and 32767; plain
    // truncation would turn -70000 into -4464 and put the window somewhere unrelated.
    text.replace(at, line.size(), "-70000,99999,0320,0258,0000,");
    reset_settings_record_state();
    load(text, settings_mask_all, SettingsSource::status_file);
    EXPECT_EQ(settings_record_state.vis_window.x, -32768);
    EXPECT_EQ(settings_record_state.vis_window.y, 32767);
    EXPECT_EQ(settings_record_state.vis_window.width, 800);
    EXPECT_EQ(settings_record_state.vis_window.height, 600);
}

TEST_F(SettingsRecordTest, VersionWithoutHotTakeoverLineReadsTheNextLine) {
    set("Playback sync type", 0x11);
    set("Hot takeover fade type", 0x12);
    set("Hot takeover detect time", 0x1234);
    set("Hot takeover fade time", 0x14);
    set("Hot takeover mode", 7);
    // The five options were given values that make their line easy to find in the text; the mode
    // is stored on the line after it.
    std::string text = write(SettingsSource::status_file);
    size_t line = text.find("\n0011,0012,1234,0014,\n");
    ASSERT_NE(line, std::string::npos);
    // Removes the line's leading break and its four fields but leaves the closing break, so the
    // lines before and after it stay separate.
    text.erase(line, std::strlen("\n0011,0012,1234,0014,"));
    reset_setup_values();
    // Only the lines up to 37 matter here: the later lines of a real version-36 file differ too.
    load(text, settings_mask_all, SettingsSource::status_file, 36, false);
    // The mode arrives only if the reader, told that the file is version 36, does not expect the
    // missing line. Otherwise it would take the next line's fields for the fade settings.
    EXPECT_EQ(value("Hot takeover mode"), 7u);
    // Nothing in the edited text gives a detect time, so it keeps the value left by the reset.
    EXPECT_EQ(value("Hot takeover detect time"), 0u);
}

TEST_F(SettingsRecordTest, HostileCountsAreCappedByTheirTables) {
    // 200 universes, 20 wings: reads past the wing table are dropped.
    auto text_with = [](const char* universes, int count) {
        // Builds a short record by hand so that the stated universe count and the number of flags
        // that follow can be chosen separately. The count is text in hex: 00c8 is 200, 012c is 300
        // and ffff is 65535.
        std::string text = std::string("T,\"\",0,0,0,0,\"\",\n46,") + universes + ",";
        for (int u = 0; u < count; ++u) text += "80000000,";
        text += "7f000001,0,ff000000,\"\",0,\n0,0014,";
        for (int i = 0; i < 20; ++i) text += "1,2,3,4,5,6,7,\"w\",";
        return text + ";";
    };
    // Reads without the fixture's load because some of these records have to fail, and that helper
    // expects success by default. It also passes no buffer for the show path.
    auto load_text = [](const std::string& text) {
        auto r = std::make_unique<RecordReader>();
        show_record_reader_from_memory(*r, text.data(), text.size(), 0x55, 0);
        char letters[record_field_capacity];
        EXPECT_EQ(show_record_read_line(*r, letters), 1);
        return load_settings_record(*r, nullptr, settings_mask_all, SettingsSource::status_file, false, false);
    };
    EXPECT_EQ(load_text(text_with("00c8", 200)), 1);
    EXPECT_EQ(settings_record_state.universes.flags[199], universe_output_enabled);
    // The wing entries are read in order, so this one is filled correctly even though the record
    // goes on past the end of the table.
    EXPECT_EQ(settings_record_state.wings[7].words[0], 1u);

    // More universes than a console has (300, or ffff of a damaged file) would take the address
    // fields that follow as flags: the record fails there and nothing after the count applies.
    for (const char* count : {"012c", "ffff"}) {
        SCOPED_TRACE(count);
        reset_settings_record_state();
        reset_setup_values();
        // With 012c the record really holds 300 flags, and with ffff it holds far fewer than it
        // claims. Both must be refused, so the count itself is checked and not only the end of the
        // data.
        EXPECT_EQ(load_text(text_with(count, 300)), 0);
        EXPECT_EQ(settings_record_state.universes.flags[0], 0u);
        // Each wing in the record starts with 1. The 8 is the value from the reset, which shows
        // that the wing line was never applied.
        EXPECT_EQ(settings_record_state.wings[0].words[0], 8u);
        EXPECT_EQ(value("IP address"), 0u);
    }
}

}  // namespace

namespace {

// Reads the start of a current record as a version 21 file. Such a file has no later lines, so the
// loader has to supply the values that they would have carried.
TEST_F(SettingsRecordTest, OldFilesGetTheirUniverseAndSyncDefaults) {
    settings_record_state.multi_console_words[1] = 1;
    settings_record_state.universes.second[0] = 0x00000005;
    settings_record_state.network_word = 0x3;
    std::string text = write(SettingsSource::status_file);
    reset_settings_record_state();
    // Cut the record after line 35 so that a version-21 file's lines are what is read.
    const size_t line35_end = text.find("0000,0001,\n");
    ASSERT_NE(line35_end, std::string::npos);
    text = text.substr(0, line35_end + std::strlen("0000,0001,")) + ";";
    load(text, settings_mask_all, SettingsSource::status_file, 21, false);
    EXPECT_EQ(value("Show data sync type"), 4u);
    // The stored 5 is kept in the low bits and only the top byte is filled in, so upgrading an old
    // file does not discard what it held.
    EXPECT_EQ(settings_record_state.universes.second[0], 0x33000005u);
    // The sum is 0x1100011, a value that the loader makes for this universe, since the test itself
    // never sets it.
    EXPECT_EQ(settings_record_state.universes.flags[33], 0x1100000u + 1 * 17);
    EXPECT_EQ(settings_record_state.universes.second[33], 0x22000000u);
}

}  // namespace

namespace {

// A desk set to values no default has.
void set_distinct_desk() {
    // Each level gets a number of its own, and the wing contrasts run from 40 to 47, so two fields
    // swapped between writing and reading would not go unnoticed.
    desk_locked = true;
    PanelLampSettings& p = panel_lamps;
    p.backlights_off = 1;
    p.desk_lamp_mode = 2;
    p.led_brightness = 11;
    p.display_brightness = 22;
    p.wing_lcd_brightness = 33;
    for (int i = 0; i < 8; ++i) p.wing_lcd_contrast[i] = uint16_t(40 + i);
    p.desk_lamp_level = 55;
    console_settings.desk_lcd_contrast = 66;
    console_settings.desk_volume = 77;
    console_settings.desk_muted = 1;
}

// Counterpart of set_distinct_desk: a field added there needs its check here as well, or its loss
// would pass unseen.
void expect_distinct_desk() {
    const PanelLampSettings& p = panel_lamps;
    EXPECT_TRUE(desk_locked);
    EXPECT_EQ(p.backlights_off, 1);
    EXPECT_EQ(p.desk_lamp_mode, 2);
    EXPECT_EQ(p.led_brightness, 11);
    EXPECT_EQ(p.display_brightness, 22);
    EXPECT_EQ(p.wing_lcd_brightness, 33);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p.wing_lcd_contrast[i], 40 + i) << i;
    EXPECT_EQ(p.desk_lamp_level, 55);
    EXPECT_EQ(console_settings.desk_lcd_contrast, 66);
    EXPECT_EQ(console_settings.desk_volume, 77);
    EXPECT_EQ(console_settings.desk_muted, 1);
}

}  // namespace

TEST_F(SettingsRecordTest, TheDeskControlsComeBackFromShowAndStatusFiles) {
    struct Case {
        SettingsSource source;
        // The show case uses the narrower mask for loading a show, so the desk controls must come
        // through without the other groups being allowed.
        uint16_t mask;
    } cases[] = {{SettingsSource::status_file, settings_mask_all}, {SettingsSource::show_file, settings_mask_show_load}};
    for (const Case& c : cases) {
        set_distinct_desk();
        const std::string text = write(c.source);
        // The three desk globals are put back to their defaults between writing and loading, since
        // SetUp does not reset them and the values just written would otherwise still be in place.
        panel_lamps = PanelLampSettings{};
        console_settings = ConsoleSettings{};
        desk_locked = false;
        load(text, c.mask, c.source);
        expect_distinct_desk();
    }
}

TEST_F(SettingsRecordTest, ARecordWithoutTheDeskKeepsTheDeskAndOffRangeValuesAreHeldInRange) {
    set_distinct_desk();
    std::string text = write(SettingsSource::status_file);
    // The desk line begins with the lock, the backlights, the lamp mode and the LED brightness,
    // where 000b is 11. Searching from the end finds the last such line in the record.
    const size_t desk = text.rfind("\n0001,0001,0002,000b,");
    ASSERT_NE(desk, std::string::npos) << text;
    // Half the desk line survives: what is there loads, the rest stays.
    std::string cut = text.substr(0, desk) + "\n0000,0000,;\n";
    load(cut, settings_mask_all, SettingsSource::status_file);
    EXPECT_FALSE(desk_locked);
    EXPECT_EQ(panel_lamps.backlights_off, 0);
    EXPECT_EQ(panel_lamps.desk_lamp_mode, 2);
    EXPECT_EQ(console_settings.desk_volume, 77);
    // An older record ends before the desk line.
    set_distinct_desk();
    load(text.substr(0, desk) + ";\n", settings_mask_all, SettingsSource::status_file);
    expect_distinct_desk();
    // Levels past 127, screens at 0 and an unknown lamp mode.
    std::string wild = text.substr(0, desk) + "\n0005,0003,0009,00ff,0000,0000,0200,";
    // 0080 is 128, one more than the highest contrast, so this checks the limit right at its edge.
    for (int i = 0; i < 8; ++i) wild += "0080,";
    wild += "0100,ffff,0002,;\n";
    load(wild, settings_mask_all, SettingsSource::status_file);
    const PanelLampSettings& p = panel_lamps;
    EXPECT_TRUE(desk_locked);
    EXPECT_EQ(p.backlights_off, 1);
    EXPECT_EQ(p.desk_lamp_mode, 0);
    EXPECT_EQ(p.led_brightness, 127);
    EXPECT_EQ(p.display_brightness, 1);
    EXPECT_EQ(p.wing_lcd_brightness, 1);
    EXPECT_EQ(console_settings.desk_lcd_contrast, 127);
    EXPECT_EQ(p.wing_lcd_contrast[7], 127);
    EXPECT_EQ(p.desk_lamp_level, 127);
    EXPECT_EQ(console_settings.desk_volume, 127);
    EXPECT_EQ(console_settings.desk_muted, 1);
}

// The panel mode to come back to travels in every record but is taken from the status file only:
// a show does not change how this console's screen is laid out.
TEST_F(SettingsRecordTest, TheRememberedPanelModeComesBackFromTheStatusFileOnly) {
    console_settings.remembered_panel_mode = 8;
    const std::string text = write(SettingsSource::status_file);
    const struct {
        SettingsSource source;
        uint16_t mask, before, after;
    } cases[] = {{SettingsSource::status_file, settings_mask_all, 0, 8},
                 {SettingsSource::show_file, settings_mask_show_load, 2, 2}};
    // The status case starts from 0 and must end at 8. The show case starts from 2 and must still
    // hold 2, although its text also carries the 8.
    for (const auto& c : cases) {
        console_settings.remembered_panel_mode = c.before;
        load(text, c.mask, c.source);
        EXPECT_EQ(console_settings.remembered_panel_mode, c.after);
    }
    // A mode number no panel has is not taken.
    std::string wild = text;
    // Searches from the end because the same four digits may also stand in earlier fields of the
    // record.
    const size_t at = wild.rfind("0008,");
    ASSERT_NE(at, std::string::npos);
    // The replacement is as long as the field, so everything after it stays in place. 0030 is hex
    // for 48, and the console must keep its own 12 instead.
    wild.replace(at, 5, "0030,");
    console_settings.remembered_panel_mode = 12;
    load(wild, settings_mask_all, SettingsSource::status_file);
    EXPECT_EQ(console_settings.remembered_panel_mode, 12);
}

namespace {
// The log mirror is a plain function pointer and gets no context argument, so the lines it
// receives have to be collected in a global.
std::vector<std::string> logged_lines;
// Expands the message at once, because the argument list is only valid during the call. Lines
// longer than 299 characters are cut, which is well above the lengths compared here.
void keep_log_line(bool, const char* format, va_list args) {
    char line[300];
    std::vsnprintf(line, sizeof line, format, args);
    logged_lines.push_back(line);
}
}  // namespace

// The execute password reaches the status file as its hash only and comes back from it; a show
// file neither carries nor changes it; a field that is missing or holds no hash leaves no password,
// said in the log.
// The Hippotizer login is the console's own: its status file keeps the pair, a show carries none
// of it, and a record of an older console leaves the default user and no password.
TEST_F(SettingsRecordTest, TheHippotizerLoginIsKeptByTheStatusFileOnly) {
    // A reference to the global state and not a copy, so the checks after each load and after the
    // final reset see the current values.
    SettingsRecordState& s = settings_record_state;
    EXPECT_STREQ(s.hippo_user, "hippo");
    EXPECT_STREQ(s.hippo_password, "");
    std::snprintf(s.hippo_user, sizeof s.hippo_user, "operator");
    std::snprintf(s.hippo_password, sizeof s.hippo_password, "pa55 word");
    const std::string status_text = write(SettingsSource::status_file);
    const std::string show_text = write(SettingsSource::show_file);
    // The login is written as typed, user and password side by side, unlike the remote passwords,
    // which are stored as hashes.
    EXPECT_NE(status_text.find("\"operator\",\"pa55 word\","), std::string::npos);
    EXPECT_EQ(show_text.find("pa55 word"), std::string::npos);
    EXPECT_EQ(show_text.find("operator"), std::string::npos);
    const size_t field = status_text.rfind("\"operator\",");
    ASSERT_NE(field, std::string::npos);
    // Ends the record just before the user name, as a file without these two fields would.
    const std::string older = status_text.substr(0, field) + ";\n";
    const struct {
        const char* name;
        const std::string& text;
        SettingsSource source;
        const char* user;
        const char* password;
    } cases[] = {
        {"status file", status_text, SettingsSource::status_file, "operator", "pa55 word"},
        {"show file", show_text, SettingsSource::show_file, "kept", "kept too"},
        {"status record read as a show's", status_text, SettingsSource::show_file, "kept", "kept too"},
        {"older status file", older, SettingsSource::status_file, "kept", "kept too"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh markers go in before each load. An unchanged pair then means that the load left
        // the login alone, not that it restored the same text.
        std::snprintf(s.hippo_user, sizeof s.hippo_user, "kept");
        std::snprintf(s.hippo_password, sizeof s.hippo_password, "kept too");
        load(c.text, settings_mask_all, c.source);
        EXPECT_STREQ(s.hippo_user, c.user);
        EXPECT_STREQ(s.hippo_password, c.password);
    }
    // An older record leaves the login in memory untouched, so the default user with no password
    // comes from this reset and not from the load.
    reset_settings_record_state();
    EXPECT_STREQ(s.hippo_user, "hippo");
    EXPECT_STREQ(s.hippo_password, "");
}

TEST_F(SettingsRecordTest, TheExecutePasswordIsKeptAsItsHashByTheStatusFileOnly) {
    // A reference to the whole array keeps its size of 160 known, so the sizeof in the copies
    // below measures the buffer and not a pointer.
    char (&stored)[160] = settings_record_state.exec_password;
    // One hash goes into the file and the other into memory before each load. The result then
    // tells three outcomes apart: taken from the file, left alone, or emptied.
    const std::string hash = hash_password("secret"), other = hash_password("other");
    std::snprintf(stored, sizeof stored, "%s", hash.c_str());
    const std::string status_text = write(SettingsSource::status_file);
    const std::string show_text = write(SettingsSource::show_file);
    ASSERT_NE(status_text.find(hash), std::string::npos);
    EXPECT_EQ(show_text.find(hash), std::string::npos);
    // As older consoles wrote it: the record ends after the panel mode.
    const size_t field = status_text.rfind("\"" + hash + "\",");
    ASSERT_NE(field, std::string::npos);
    std::string older = status_text.substr(0, field) + ";\n", clear = status_text;
    // Swaps the hash for a plain word but leaves the quotes, so the record still reads correctly
    // and only the content of the field is wrong.
    clear.replace(field + 1, hash.size(), "secret");
    const struct {
        const char* name;
        const std::string& text;
        SettingsSource source;
        uint16_t mask;
        std::string after;
        // A null pointer means that the load must log nothing at all. Otherwise this exact line
        // has to be among those logged, though other lines may stand beside it.
        const char* logged;
    } cases[] = {
        {"status file", status_text, SettingsSource::status_file, settings_mask_all, hash, nullptr},
        {"show file", show_text, SettingsSource::show_file, settings_mask_all, other, nullptr},
        {"status record read as a show's", status_text, SettingsSource::show_file, settings_mask_all, other, nullptr},
        {"status file without the mode group", status_text, SettingsSource::status_file, settings_mask_show_load, other, nullptr},
        {"older status file", older, SettingsSource::status_file, settings_mask_all, "",
         "The status file keeps no execute password: none is set"},
        {"clear text in the field", clear, SettingsSource::status_file, settings_mask_all, "",
         "The status file's execute password is damaged: none is set"},
    };
    set_console_log_mirror(&keep_log_line);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines from the previous case, or logged while the texts were being written, must not
        // count for this one.
        logged_lines.clear();
        std::snprintf(stored, sizeof stored, "%s", other.c_str());
        load(c.text, c.mask, c.source);
        EXPECT_EQ(std::string(stored), c.after);
        if (c.logged)
            EXPECT_NE(std::find(logged_lines.begin(), logged_lines.end(), c.logged), logged_lines.end());
        else
            EXPECT_TRUE(logged_lines.empty()) << logged_lines.front();
    }
    // The mirror is global too, so it is taken out again; otherwise later tests would go on adding
    // to the list.
    set_console_log_mirror(nullptr);
    // Whatever the memory holds, only a hash is ever written.
    std::snprintf(stored, sizeof stored, "%s", "secret");
    EXPECT_EQ(write(SettingsSource::status_file).find("secret"), std::string::npos);
}

namespace {

// Two screens have negative coordinates, as monitors to the left of or above the main one do, so
// the signs are tested too. The fourth entry stays empty, and touch slots 1 and 3 are not set
// here.
void set_distinct_monitors() {
    screen_table[0] = ScreenEntry{0, 0, 1920, 1080, 0x05};
    screen_table[1] = ScreenEntry{-1280, 40, 1280, 1024, 0x25};
    screen_table[2] = ScreenEntry{1920, -200, 1024, 768, 0x04};
    screen_table[3] = ScreenEntry{};
    monitor_resolution_codes[0] = 15;
    monitor_resolution_codes[1] = 11;
    touch_state.monitor_table[0] = 4;   // the main screen
    touch_state.monitor_flags[0] = 0;
    touch_state.monitor_table[2] = 2;
    touch_state.monitor_flags[2] = 40960;
}

// "x,y,w,h,flags|..." of the table, the codes and "source/type" of the touch slots.
std::string monitors_text() {
    // Putting the whole state into one string lets a single comparison cover every field, and a
    // failure prints both versions in full.
    std::string t;
    for (const ScreenEntry& e : screen_table)
        t += std::to_string(e.x) + "," + std::to_string(e.y) + "," + std::to_string(e.width) + "," +
             std::to_string(e.height) + "," + std::to_string(e.flags) + "|";
    t += std::to_string(monitor_resolution_codes[0]) + "," + std::to_string(monitor_resolution_codes[1]) + "|";
    for (int s = 0; s < 4; ++s)
        t += std::to_string(touch_state.monitor_table[s]) + "/" + std::to_string(touch_state.monitor_flags[s]) + " ";
    return t;
}

// Fills the table with values that are neither zero nor those being tested, so a load that wrongly
// blanks the table is noticed just like one that wrongly restores it.
void clear_monitors() {
    for (ScreenEntry& e : screen_table) e = ScreenEntry{7, 7, 7, 7, 0};
    monitor_resolution_codes[0] = monitor_resolution_codes[1] = 3;
    reset_touch_state();
}

}  // namespace

// The monitors SETUP edits and the touch controllers serving them are this console's: they come
// back from its status file, not from a show, and a record of an older console (or one cut short
// among them) leaves the table as the desktop gave it.
TEST_F(SettingsRecordTest, TheMonitorTableAndTouchAssignmentsComeBackFromTheStatusFileOnly) {
    set_distinct_monitors();
    const std::string kept = monitors_text();
    const std::string text = write(SettingsSource::status_file);
    clear_monitors();
    const std::string cleared = monitors_text();
    // If the two states gave the same text, the cases below could not tell a restored table from
    // an untouched one.
    ASSERT_NE(kept, cleared);
    // The line before the touch calibrations' holds the monitors.
    const size_t line = text.rfind('\n', text.rfind('\n', text.size() - 4) - 1);
    ASSERT_NE(line, std::string::npos);
    // Confirms that the right line was found: 0780 is 1920 and 0438 is 1080, the size of the first
    // screen, and the minus sign begins the second screen's x.
    ASSERT_EQ(text.substr(line + 1, 20), "0,0,0780,0438,0005,-") << text.substr(line);
    const std::string older = text.substr(0, line + 1) + ";\n";
    // Sixty characters hold the first two screens and break off within the third. The expected
    // result is an unchanged table, so a partly read line must not be applied even for the screens
    // that were complete.
    const std::string cut = text.substr(0, line + 1) + text.substr(line + 1, 60) + ";\n";
    const struct {
        const std::string* record;
        SettingsSource source;
        uint16_t mask;
        bool restored;
    } cases[] = {{&text, SettingsSource::status_file, settings_mask_all, true},
                 {&text, SettingsSource::show_file, settings_mask_all, false},
                 {&older, SettingsSource::status_file, settings_mask_all, false},
                 {&cut, SettingsSource::status_file, settings_mask_all, false}};
    for (const auto& c : cases) {
        clear_monitors();
        load(*c.record, c.mask, c.source);
        // The difference of the two addresses is the index of the case, which identifies it in a
        // failure message.
        EXPECT_EQ(monitors_text(), c.restored ? kept : cleared) << int(&c - cases);
    }
    // A slot naming a monitor the table lacks serves none; a code past the list is custom.
    std::string wild = text;
    // Starts at the monitor line, since the same digits could turn up earlier. 000f and 000b are
    // the resolution codes 15 and 11.
    const size_t codes = wild.find("000f,000b,", line);
    ASSERT_NE(codes, std::string::npos);
    // Fifteen characters are three fields: the two codes and the first touch slot's monitor. Code
    // 0063, which is 99, loads as 0, and monitor 9 leaves the slot with 0, while the third slot
    // keeps its valid 2.
    wild.replace(codes, 15, "0063,000b,0009,");
    clear_monitors();
    load(wild, settings_mask_all, SettingsSource::status_file);
    EXPECT_EQ(monitor_resolution_codes[0], 0);
    EXPECT_EQ(touch_state.monitor_table[0], 0);
    EXPECT_EQ(touch_state.monitor_table[2], 2);

}

// The touch monitors' and the default source's calibrations follow the monitors in the status
// file; a record of an older file, or one cut short among them, keeps those the console has.
TEST_F(SettingsRecordTest, EveryTouchCalibrationComesBackFromTheStatusFile) {
    // The hundreds in hex tell the four fields apart and the last digit tells the five records
    // apart, so any mix-up changes a value.
    for (int i = 0; i < 5; ++i)
        touch_state.calibration[i] = TouchCalibration{uint16_t(0x100 + i), uint16_t(0x200 + i), uint16_t(0x300 + i),
                                                      uint16_t(0x400 + i)};
    // A full copy, because the loop below resets the live touch state before every load.
    const TouchState calibrated = touch_state;
    const std::string text = write(SettingsSource::status_file);
    // The calibrations are on the last line, so one search from just before the closing characters
    // is enough. The line starts with record 1, as record 0 is stored earlier in the text.
    const size_t line = text.rfind('\n', text.size() - 4);
    ASSERT_EQ(text.substr(line + 1, 20), "0101,0201,0301,0401,") << text.substr(line);
    const std::string older = text.substr(0, line + 1) + ";\n";
    // Record 1 is complete here and record 2 has only its first field. The expected result leaves
    // record 1 at its default as well, so this line is taken as a whole or not at all.
    const std::string cut = text.substr(0, line + 1) + "0101,0201,0301,0401,0102,;\n";
    const struct {
        const std::string* record;
        bool restored;
    } cases[] = {{&text, true}, {&older, false}, {&cut, false}};
    for (const auto& c : cases) {
        reset_touch_state();
        load(*c.record, settings_mask_all, SettingsSource::status_file);
        for (int i = 0; i < 5; ++i) {
            const TouchCalibration& got = touch_state.calibration[i];
            // Record 0 comes back in all three cases because its place is before the cut. The
            // others return only with the complete line and otherwise keep the defaults from the
            // reset.
            const TouchCalibration want = c.restored || i == 0 ? calibrated.calibration[i] : TouchCalibration{};
            EXPECT_EQ(got.left_x, want.left_x) << int(&c - cases) << " record " << i;
            EXPECT_EQ(got.bottom_y, want.bottom_y) << int(&c - cases) << " record " << i;
            EXPECT_EQ(got.right_x, want.right_x) << int(&c - cases) << " record " << i;
            EXPECT_EQ(got.top_y, want.top_y) << int(&c - cases) << " record " << i;
        }
    }
    // The fixture's TearDown does not cover the touch state, so the test clears its calibrations
    // itself.
    reset_touch_state();
}
