// Automations on real playbacks: the DMX-input threshold fires once per crossing, MIDI notes and
// OSC addresses run their actions, and a scheduled message runs at its (injected) time.
#include "core/remote/automations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/files/record_reader.h"
#include "core/files/small_show_records.h"
#include "core/input/input_events.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/serial_ports.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/timed_triggers.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/programmer/page_changes.h"
#include "core/show/page_table.h"
#include "core/show/programmer_seam.h"
#include "core/remote/osc_input.h"
#include "core/remote/osc_text.h"
#include "core/remote/position_tracker.h"
#include "core/show/layout_items.h"
#include "core/show/object_store.h"
#include "core/engine/engine_clock.h"
#include "core/input/base_task.h"
#include "core/input/core_startup.h"
#include "core/input/console_services.h"
#include "core/input/setup_options.h"
#include "core/remote/remote_ports.h"
#include "core/remote/scheduled_automations.h"
#include "core/show/channel_slots.h"

namespace {

std::vector<std::string>& bangs() {
    static std::vector<std::string> b;
    return b;
}

struct Automations : playback_test::PlaybackFixture {
    PlaybackStateTable& ps = playback_state;
    std::vector<Automation*> made;
    void SetUp() override {
        PlaybackFixture::SetUp();
        reset_automation_runtime();
        bangs().clear();
        set_subsystem_hook(SubsystemHook::run_bang_command, [](const HookArgs& a) {
            bangs().emplace_back(a.text ? a.text : "");
            return 1;
        });
    }
    void TearDown() override {
        for (Automation* a : made) delete a;
        automation_list = nullptr;
        reset_subsystem_hooks();
        reset_automation_runtime();
        PlaybackFixture::TearDown();
    }
    // Appends an automation: trigger type and its mode and parameters, action and parameter 1.
    Automation* add(uint16_t trigger, uint32_t mode, uint32_t p1, uint32_t p2, uint32_t action,
                          uint32_t a1, const char* text = "") {
        auto* a = new Automation{};
        a->id = uint16_t(made.size());
        a->trigger = trigger;
        a->trigger_mode = mode;
        a->trigger_param1 = p1;
        a->trigger_param2 = p2;
        std::snprintf(a->name, sizeof a->name, "%s", text);
        a->action_type = action;
        a->action_params[0] = a1;
        Automation** link = &automation_list;
        while (*link) link = &(*link)->next;
        *link = a;
        made.push_back(a);
        return a;
    }
    void dmx_input(uint32_t channel, uint8_t value) {
        check_automation_triggers();   // sizes the copy and asks the engine
        store_automation_dmx_input(channel, &value, 1);
        check_automation_triggers();
    }
};

TEST_F(Automations, ThresholdFiresOncePerCrossingAndRearmsAtOrBelow) {
    if (patch_channel_count() < 1) {
        ASSERT_TRUE(allocate_channel_slots());   // one universe of channels
    }
    loaded(0, 2);
    // DMX input channel 1 above 127: first PB activate, then PB release, to see each firing.
    Automation* a = add(trigger_dmx_input, 1, 1, 127, 3, 0);
    dmx_input(1, 100);
    EXPECT_FALSE(ps.active[0]);
    dmx_input(1, 200);
    EXPECT_TRUE(ps.active[0]) << "100 -> 200 crosses 127";
    a->action_type = 4;   // now a release, to see whether it fires again
    dmx_input(1, 220);
    EXPECT_TRUE(ps.active[0]) << "220 is still above: no second firing";
    dmx_input(1, 127);
    EXPECT_TRUE(ps.active[0]);
    dmx_input(1, 128);
    EXPECT_FALSE(ps.active[0]) << "re-armed at 127, fired again above it";
}

// A record that loads or replaces an automation (a show load, an import, a synchronised one)
// gives it a fresh latch and last value, not those its id's earlier holder left: with the input
// still above the threshold, the new automation fires.
TEST_F(Automations, ALoadedAutomationStartsOutsideItsTrigger) {
    if (patch_channel_count() < 1) {
        ASSERT_TRUE(allocate_channel_slots());
    }
    loaded(0, 2);
    set_automation_loaded_sink(&reset_automation_runtime_of);
    // Id 0: DMX input channel 1 above 127 activates PB 0.
    const std::string record = "D,0000,0006,00000001,00000001,0000007f,0,0,\"\",3,0,0,0,0,0,\"\";";
    const auto read = [&](bool strict, bool replace) {
        auto r = std::make_unique<RecordReader>();
        show_record_reader_from_memory(*r, record.data(), record.size(), record_format_version, 0);
        char letters[record_field_capacity];
        EXPECT_TRUE(show_record_read_line(*r, letters));
        return read_automation_record(*r, strict, replace);
    };
    struct Case {
        const char* how;
        bool strict, replace, from_empty_list;
    };
    for (const Case& c : {Case{"synchronised over the old one", true, true, false}, Case{"show load", true, false, true},
                         Case{"import", false, false, true}}) {
        reset_automation_runtime();
        automation_list = nullptr;
        made.clear();
        add(trigger_dmx_input, 1, 1, 127, 3, 0);
        dmx_input(1, 200);
        ASSERT_TRUE(ps.active[0]) << c.how;
        release_playback(0, false, false);
        if (c.from_empty_list) automation_list = nullptr;
        Automation* a = read(c.strict, c.replace);
        ASSERT_NE(a, nullptr) << c.how;
        ASSERT_EQ(a->id, 0) << c.how;
        check_automation_triggers();
        EXPECT_TRUE(ps.active[0]) << c.how << ": the new automation fired on the standing input";
        release_playback(0, false, false);
        if (c.from_empty_list) remove_automation_record(a);
        for (Automation* m : made) delete m;
        made.clear();
        automation_list = nullptr;
    }
    set_automation_loaded_sink(nullptr);
}

TEST_F(Automations, ExecActionsPressReleaseTypeALevelAndToggle) {
    ExecGrid* grid = new_exec_grid(3, 2, 2);
    ASSERT_TRUE(grid);
    exec_grid_table[3] = grid;
    for (int i = 0; i < 4; ++i) grid->cells[i] = new_exec_grid_item(uint16_t(i));
    static std::vector<std::string> calls;
    calls.clear();
    set_subsystem_hook(SubsystemHook::exec_item_press, [](const HookArgs& a) {
        calls.push_back("press " + std::to_string(a.b) + "/" + std::to_string(a.c));
        return 1;
    });
    auto cell = [](const HookArgs& a) { return std::to_string(a.a) + "/" + std::to_string(a.b); };
    static std::string (*name_of)(const HookArgs&) = cell;
    set_subsystem_hook(SubsystemHook::exec_item_flash_on, [](const HookArgs& a) { return calls.push_back("flash " + name_of(a)), 1; });
    set_subsystem_hook(SubsystemHook::exec_item_release, [](const HookArgs& a) { return calls.push_back("release " + name_of(a)), 1; });
    set_subsystem_hook(SubsystemHook::exec_item_press_with_level, [](const HookArgs& a) {
        return calls.push_back("level " + name_of(a) + " " + std::to_string(a.c)), 1;
    });
    set_subsystem_hook(SubsystemHook::exec_item_flash_toggle, [](const HookArgs& a) { return calls.push_back("toggle " + name_of(a)), 1; });
    struct Case {
        uint32_t action, index, level;
        int result;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {50, 1, 0, 1, {"press 3/1", "flash 3/1"}},
        {51, 2, 0, 1, {"release 3/2"}},
        {52, 3, 300, 1, {"level 3/3 255"}},
        {52, 0, 77, 1, {"level 3/0 77"}},
        {53, 1, 0, 1, {"toggle 3/1"}},
        {53, 4, 0, 0, {}},   // not below columns x rows
    };
    for (const Case& c : cases) {
        calls.clear();
        Automation* a = add(trigger_none, 0, 0, 0, c.action, 3);
        a->action_params[1] = c.index;
        EXPECT_EQ(run_automation(a, c.level), c.result) << c.action << " item " << c.index;
        EXPECT_EQ(calls, c.calls) << c.action << " item " << c.index;
    }
    exec_grid_table[3] = nullptr;
    free_exec_grid(grid);
}

TEST_F(Automations, PageChangesMarkTheirPlaybacksFirst) {
    for (int32_t& w : ps.media_wait_flags) w = 0;
    Automation* a = add(trigger_none, 0, 0, 0, 41, 600);
    a->action_params[1] = 12;
    EXPECT_EQ(run_automation(a, 0), 0) << "page 600 is no page";
    for (int q = 0; q < 10; ++q) EXPECT_EQ(ps.media_wait_flags[q], page_change_release_mark) << q;
    EXPECT_EQ(ps.media_wait_flags[10], 0);
    EXPECT_EQ(ps.media_wait_flags[11], page_change_activate_mark) << "playback 12 starts on the new page";
    a->action_type = 42;
    a->action_params[1] = 0;
    run_automation(a, 0);
    EXPECT_EQ(ps.media_wait_flags[201], page_change_release_mark);
    a->action_type = 40;
    a->action_params[0] = 7;
    EXPECT_EQ(run_automation(a, 0), 1);
    EXPECT_EQ(current_pages[0], 7);
    EXPECT_EQ(ps.media_wait_flags[0], 0) << "the page change clears the marks";
    EXPECT_EQ(ps.media_wait_flags[11], 0);
}

TEST_F(Automations, MidiNotesRunTheirActionAndTakeEveryMessage) {
    loaded(1, 2);
    add(trigger_midi_note, 2, 60, 0, 1, 1);   // note on+off: PB a,r,level on playback 2
    const uint8_t on[] = {0x95, 60, 100}, off[] = {0x85, 60, 0}, other[] = {0x90, 61, 127}, short_note[] = {0x90, 60};
    EXPECT_EQ(midi_note_automations(6, on, 3), 1);
    EXPECT_EQ(ps.fader_level[1], 200);
    EXPECT_TRUE(ps.active[1]);
    EXPECT_EQ(midi_note_automations(6, other, 3), 1) << "taken although no automation names it";
    EXPECT_EQ(midi_note_automations(6, short_note, 2), 1);
    EXPECT_EQ(ps.fader_level[1], 200) << "a two-byte note is not read past its end";
    midi_note_automations(6, off, 3);
    EXPECT_EQ(ps.fader_level[1], 0);
}

TEST_F(Automations, AnOscAddressRunsItsAutomationBeforeTheTable) {
    loaded(4, 2);
    add(trigger_osc, 0, 0, 0, 2, 4, "/my/fader");
    uint8_t m[128];
    const size_t n = build_osc_text_message("/my/fader/,0.5", m, sizeof m);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(dispatch_osc_datagram(m, n), 1);
    EXPECT_EQ(ps.fader_level[4], 127);
}

// One trigger pass's window over Saturday 26 December 2026, with sunrise 08:00 and sunset 16:00.
TimedTriggerWindow saturday_window(TimeOfDay start, TimeOfDay now) {
    return {start, now, {8, 0, 0}, {16, 0, 0}, 26, 12, 2026, 5};
}

TEST_F(Automations, AScheduledMessageRunsAtItsTimeOnly) {
    add(trigger_scheduled, 20 * 360000 + 30 * 6000, 0, 0, 32, 0);   // 20:30:00, every day
    add(trigger_scheduled, 20 * 360000 + 30 * 6000 + 500, 0, 0, 32, 0, "F");   // 20:30:05 on Saturdays
    add(trigger_scheduled, 20 * 360000 + 30 * 6000 + 500, 0, 0, 32, 0, "A");   // 20:30:05 on Mondays
    made[1]->text = nullptr;
    EXPECT_EQ(run_real_time_automations(saturday_window({20, 29, 59}, {20, 30, 1})), 1) << "through 20:30:00";
    EXPECT_EQ(bangs(), (std::vector<std::string>{"!Scheduled Event"}));
    EXPECT_EQ(run_real_time_automations(saturday_window({20, 30, 2}, {20, 30, 6})), 1) << "the Saturday one at 20:30:05";
    EXPECT_EQ(run_real_time_automations(saturday_window({20, 30, 7}, {20, 30, 7})), 0);
    EXPECT_EQ(bangs().size(), 2u);
}

// A pass ten minutes late still runs what its gap held, once.
TEST_F(Automations, APassMinutesLateRunsTheScheduledMessagesItsGapHeld) {
    add(trigger_scheduled, 20 * 360000 + 30 * 6000, 0, 0, 32, 0);   // 20:30:00, every day
    run_real_time_automations(saturday_window({20, 25, 1}, {20, 35, 0}));
    EXPECT_EQ(bangs(), (std::vector<std::string>{"!Scheduled Event"}));
    run_real_time_automations(saturday_window({20, 35, 1}, {20, 35, 1}));
    EXPECT_EQ(bangs().size(), 1u);
}

// The next timed event and the time left until it: daily events that have passed count from
// tomorrow, dated ones only while still to come on a day their text allows; any-second times
// count at their time of day, any-minute and any-hour ones never.
TEST_F(Automations, TheNextTimedEventIsTheOneWithTheLeastTimeLeft) {
    add(trigger_scheduled, 20 * 360000, 0, 0, 32, 0);                            // 0: 20:00:00 daily
    add(trigger_scheduled, 18 * 360000 + 15 * 6000, 0, 0, 32, 0, "A");           // 1: 18:15:00 Mondays
    add(trigger_scheduled, 19 * 360000 + 30 * 6000, 0, 0, 32, 0);                // 2: 19:30:00 daily
    add(trigger_scheduled, (1u << 29) | 19 * 360000, 0, 0, 32, 0);               // 3: 19:00:xx
    add(trigger_scheduled, (1u << 30) | 21 * 360000, 0, 0, 32, 0);               // 4: 21:xx:00
    add(trigger_scheduled, (1u << 31) | (21 * 360000 + 6000), 0, 0, 32, 0);        // 5: xx:01:00
    add(trigger_scheduled, 17 * 360000, 0, 0, 32, 0, "F");                       // 6: 17:00:00 Saturdays
    struct Case {
        int weekday, hour, minute;
        int expected;   // index into made, -1 none
        int h, m, s;    // time left
    } cases[] = {
        {5, 16, 0, 6, 1, 0, 0},     // the dated event of today
        {5, 18, 0, 3, 1, 0, 0},     // an any-second time counts
        {5, 19, 45, 0, 0, 15, 0},
        {5, 20, 30, 3, 22, 30, 0},  // all passed: tomorrow's first daily one, not the dated one
        {6, 16, 0, 3, 3, 0, 0},     // Sunday: the Saturday one does not count
        {0, 18, 0, 1, 0, 15, 0},    // Monday
        {0, 19, 0, 3, 0, 0, 0},     // due this second
    };
    for (const Case& c : cases) {
        LocalTime t;
        t.year = 2026, t.month = 12, t.day = 26, t.weekday = c.weekday;
        t.hour = c.hour, t.minute = c.minute;
        int h = -1, m = -1, s = -1;
        const Automation* a = next_timed_event_at(t, 8 * 3600, 16 * 3600, &h, &m, &s);
        EXPECT_EQ(a, c.expected < 0 ? nullptr : made[size_t(c.expected)]) << c.weekday << " " << c.hour << ":" << c.minute;
        if (a) {
            EXPECT_EQ(h * 3600 + m * 60 + s, c.h * 3600 + c.m * 60 + c.s) << c.hour << ":" << c.minute;
        }
    }
    // Only a dated event that has passed: none.
    automation_list = made[6];   // the last one
    LocalTime t;
    t.weekday = 5, t.hour = 18;
    EXPECT_EQ(next_timed_event_at(t, 8 * 3600, 16 * 3600, nullptr, nullptr, nullptr), nullptr);
}

// Message automations whose text names them, so the bangs say which ran.
Automation* named(Automation* a, const char* name) {
    static std::deque<std::string> texts;   // elements stay where they are
    texts.emplace_back(name);
    a->text = texts.back().data();
    return a;
}

TEST_F(Automations, RemoteContactsRunOnTheirEdges) {
    named(add(trigger_remote, 0, 0, 0, 32, 0), "on");
    named(add(trigger_remote, 1, 0, 0, 32, 0), "off");
    named(add(trigger_remote, 2, 0, 0, 32, 0), "both");
    struct Case {
        uint32_t state;
        std::vector<std::string> ran;
    } cases[] = {
        {1, {"!on", "!both"}}, {1, {}}, {0, {"!off", "!both"}}, {0, {}}, {7, {"!on", "!both"}},
    };
    for (const Case& c : cases) {
        bangs().clear();
        EXPECT_EQ(remote_input_automations(c.state), 1);
        EXPECT_EQ(bangs(), c.ran) << "state " << c.state;
    }
}

TEST_F(Automations, SceneSetterButtonsRunTheirAutomationsAndAreTakenWhileAnyExists) {
    bangs().clear();
    EXPECT_EQ(scene_setter_automations(3, true), 0) << "without automations the button is the panel's";
    named(add(trigger_scene_setter, 0, 3, 0, 32, 0), "pressed");
    named(add(trigger_scene_setter, 1, 3, 0, 32, 0), "released");
    named(add(trigger_scene_setter, 2, 5, 0, 32, 0), "five");
    struct Case {
        uint32_t button;
        bool pressed;
        std::vector<std::string> ran;
    } cases[] = {
        {3, true, {"!pressed"}}, {3, false, {"!released"}}, {5, true, {"!five"}}, {5, false, {"!five"}}, {4, true, {}},
    };
    for (const Case& c : cases) {
        bangs().clear();
        EXPECT_EQ(scene_setter_automations(c.button, c.pressed), 1);
        EXPECT_EQ(bangs(), c.ran) << c.button << (c.pressed ? " pressed" : " released");
    }
}

TEST_F(Automations, SerialPatternsMatchAtTheStartAndTakeTheirValueByte) {
    loaded(2, 2);
    named(add(trigger_serial, 0, 0, 0, 32, 0, "'GO',13"), "go");
    add(trigger_serial, 0, 2, 0, 2, 2, "'L',0,'X'");   // the level of playback 2 from byte 2
    struct Case {
        std::vector<uint8_t> bytes;
        int matched;
        size_t consumed;
        std::vector<std::string> ran;
        int level;   // playback 2's fader after the call
    } cases[] = {
        {{'G', 'O', 13, 'x'}, 1, 3, {"!go"}, 0},
        {{'L', 200, 'X'}, 1, 3, {}, 200},
        {{'L', 90, 'Y'}, 0, 3, {}, 200},            // no match: the longest pattern's three bytes
        {{'G', 'O'}, 0, 0, {}, 200},                // too short yet: nothing taken
        {{'x', 'G', 'O', 13}, 0, 3, {}, 200},       // only the start of the rest is matched
    };
    for (const Case& c : cases) {
        bangs().clear();
        size_t consumed = 99;
        EXPECT_EQ(serial_input_automations(c.bytes.data(), c.bytes.size(), &consumed), c.matched);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(bangs(), c.ran);
        EXPECT_EQ(ps.fader_level[2], c.level);
    }
}

// Through the serial remote: with a Serial-port automation in the show the port's bytes are
// matched against the patterns, a pattern cut between two reads is completed by the next, and
// stray bytes are skipped without losing the pattern behind them, however many came.
TEST_F(Automations, TheSerialRemoteFeedsThePatterns) {
    set_setup_value(107, 1);   // "Serial remote protocol": receive
    serial_port = SerialPortState{};
    serial_handle = -1;
    named(add(trigger_serial, 0, 0, 0, 32, 0, "'GO',13"), "go");
    auto feed = [](const std::string& bytes) {
        inject_serial_input(bytes.data(), bytes.size());
        return receive_serial_remote_commands();
    };
    EXPECT_EQ(feed("GO\rGO"), 1);
    EXPECT_EQ(feed("\r"), 1) << "the second pattern, completed";
    EXPECT_EQ(bangs(), (std::vector<std::string>{"!go", "!go"}));
    EXPECT_EQ(feed("xxxxxxxxxxxxxxxxxGO"), 0);
    EXPECT_EQ(feed("\r"), 1) << "the pattern after 17 stray bytes, completed";
    EXPECT_EQ(feed("x\x01GO\r"), 1) << "a stray byte right before a pattern";
    EXPECT_EQ(feed("GGO\r"), 1);
    EXPECT_EQ(bangs().size(), 5u);
    EXPECT_EQ(feed("zz"), 0);
    EXPECT_EQ(feed("GO\r"), 1) << "nothing left pending before it";
    set_setup_value(107, 0);
}

// A tracker in a round zone of width 4 at the origin, one metre from its centre: level 127 inside.
// Inside runs while the level is not 0, Outside with 255 minus it; a tracker not heard for a second,
// or an index past the table, runs nothing.
TEST_F(Automations, ATrackerInAZoneRunsWithTheZoneLevel) {
    loaded(1, 2);
    loaded(2, 2);
    LayoutItem* zone = new_layout_item();
    zone->id = 9;
    zone->type = 2;
    zone->kind = 4;
    zone->model_code = 0x30003;
    zone->width = 4;
    append_layout_item(zone);
    reset_position_tracker();
    add(trigger_tracker, 0, 3, 9, 2, 1);    // Inside: playback 2's level
    add(trigger_tracker, 1, 3, 9, 2, 2);    // Outside: playback 3's level
    add(trigger_tracker, 0, 12, 9, 32, 0);  // no tracker 12
    engine::engine_tick = 5000;
    const char far_datagram[] = "9,0,0,3,Far\n";
    const char near_datagram[] = "1,0,0,3,Bob\n";
    take_cv_track_datagram(reinterpret_cast<const uint8_t*>(near_datagram), sizeof near_datagram - 1);
    check_automation_triggers();
    EXPECT_EQ(ps.fader_level[1], 127);
    EXPECT_EQ(ps.fader_level[2], 128);
    take_cv_track_datagram(reinterpret_cast<const uint8_t*>(far_datagram), sizeof far_datagram - 1);
    ps.fader_level[1] = 7;
    check_automation_triggers();
    EXPECT_EQ(ps.fader_level[1], 7) << "outside the zone Inside does not run";
    EXPECT_EQ(ps.fader_level[2], 255);
    ps.fader_level[2] = 7;
    engine::engine_tick = 5000 + 34;   // not heard for a second
    check_automation_triggers();
    EXPECT_EQ(ps.fader_level[2], 7);
    EXPECT_TRUE(bangs().empty());
    reset_position_tracker();
    clear_layout_items();
    engine::engine_tick = 0;
}

TEST(ScheduleDates, DateTextsAndSunTimes) {
    LocalTime d;
    d.year = 2026, d.month = 12, d.day = 27, d.weekday = 6;
    for (const char* text : {"G", "27.12.26", "27Z28"})
        EXPECT_EQ(date_filter_matches(text, d.day, d.month, d.year, d.weekday), 1) << text;
    for (const char* text : {"AB", "27.11", "28"})
        EXPECT_EQ(date_filter_matches(text, d.day, d.month, d.year, d.weekday), 0) << text;
    // 30 minutes after sunset at 16:00, and a sunrise offset that would fall before midnight.
    EXPECT_EQ(scheduled_second_of_day((1u << 28) | (1u << 27) | (1u << 26) | 180000, 8 * 3600, 16 * 3600), 16 * 3600 + 1800);
    EXPECT_EQ(scheduled_second_of_day((1u << 28) | 9 * 360000, 8 * 3600, 16 * 3600), 0);
}

}  // namespace

namespace {

std::vector<std::string> commands;

int record_command(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = program;
    for (const std::string& a : arguments) line += " " + a;
    commands.push_back(line);
    return 0;
}

// A power action fires from its trigger at once, without a question, and the last step of the
// shutdown runs the machine's fixed command (here into a recorder, never the machine's).
TEST_F(Automations, PowerActionsOfTriggersShutDownAndRunTheMachinesCommand) {
    const ProcessRunner previous = set_process_runner(&record_command);
    add(trigger_osc, 0, 0, 0, 43, 0, "/power/off");
    add(trigger_osc, 0, 0, 0, 44, 0, "/power/restart");
    struct Case {
        const char* address;
        uint32_t shutdown;
        const char* command;
    } cases[] = {{"/power/off", 2, "/usr/bin/systemd-run --on-active=10 /usr/bin/systemctl poweroff"},
                 {"/power/restart", 3, "/usr/bin/systemd-run --on-active=10 /usr/bin/systemctl reboot"}};
    for (const Case& c : cases) {
        shutdown_request = 0;
        commands.clear();
        uint8_t m[128];
        const size_t n = build_osc_text_message((std::string(c.address) + "/,1").c_str(), m, sizeof m);
        ASSERT_GT(n, 0u);
        dispatch_osc_datagram(m, n);
        EXPECT_EQ(shutdown_request, c.shutdown) << c.address;
        if (shutdown_request == 2) power_off_computer();
        if (shutdown_request == 3) restart_computer();
        EXPECT_EQ(commands, std::vector<std::string>{c.command}) << c.address;
    }
    shutdown_request = 0;
    set_process_runner(previous);
}

}  // namespace
