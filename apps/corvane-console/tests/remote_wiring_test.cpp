// The console's step command "K/..." goes out as OSC: the program's wiring joins the step texts to
// the OSC output, and oscdump on a loopback port prints the message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "apps/corvane-console/console_wiring.h"
#include "core/input/core_startup.h"
#include "core/input/key_state.h"
#include "core/input/service_commands.h"
#include "core/input/status_line.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/tests/peer_tools.h"
#include "core/net/master_slave.h"
#include "core/platform/socket.h"
#include "core/programmer/step_commands.h"
#include "core/programmer/timed_triggers.h"
#include "core/platform/clock.h"
#include "core/show/show_records.h"
#include "core/files/record_reader.h"
#include "core/files/small_show_records.h"
#include "core/remote/automations.h"
#include "core/remote/bang_command.h"
#include "core/remote/midi_input.h"
#include "core/remote/osc_output.h"
#include "core/remote/playback_mirror.h"
#include "core/remote/remote_text.h"
#include "core/remote/tests/osc_dump.h"
#include "core/files/tests/engine_queue_drain.h"
#include "apps/corvane-console/tests/connected_console.h"
#include "console/windows/message_dialog.h"

namespace {

TEST(RemoteWiring, StepOscCommandReachesOscDump) {
    if (!program_available("oscdump")) GTEST_SKIP() << "oscdump (liblo-tools) not installed";
    const uint16_t port = free_udp_port();
    use_loopback_osc_settings(port);
    connect_console_program();
    OscDump dump(port);

    EXPECT_EQ(run_step_macro_text(0, "K/pb/1,0.5,go"), 1);
    EXPECT_EQ(dump.line(1000), "/pb/1 fs 0.500000 \"go\"");
    EXPECT_EQ(run_step_macro_text(0, "Kpb/1,50"), 0);   // no address: nothing goes out
    EXPECT_EQ(run_step_macro_text(0, "K/pb/2,2"), 1);
    EXPECT_EQ(dump.line(1000), "/pb/2 i 2");   // nothing came out in between

    osc_socket().close();
    reset_subsystem_hooks();
    reset_setup_values();
}

// In a net session with playback sync inhibited (slave mode 1), what the console recorded as a
// slave is played when it becomes master, and forgotten when it becomes slave again.
TEST(RemoteWiring, TheMirrorIsPlayedOnBecomingMasterAndForgottenOnBecomingSlave) {
    connect_console_program();
    reset_setup_values();
    set_setup_value(opt_net_session_mode, 1);
    set_setup_value(opt_playback_sync_type, 7);
    set_setup_value(151, 1);   // "Playback sync slave mode": inhibit, sync on swap
    auto record = [](const char* text) {
        read_remote_commands(text, std::strlen(text), [](const RemoteCommand& c, void*) { record_mirrored_command(c); },
                             nullptr);
    };
    struct Step {
        uint32_t state;
        const char* heard;   // recorded before the change
        bool swap;           // swap mode after it
    };
    const Step steps[] = {
        {ms_slave, "", false},
        {ms_master, "3,1V", true},      // played on becoming master
        {ms_slave, "", true},           // forgotten, the console keeps its own state
        {ms_master, "", false},         // nothing recorded since: swap off again
    };
    input_state.add_swap = false;
    for (const Step& st : steps) {
        record(st.heard);
        set_ms_state(st.state);
        EXPECT_EQ(input_state.add_swap, st.swap) << st.state << " after \"" << st.heard << "\"";
    }
    reset_master_slave();
    drain_engine_queue();   // taking and giving up the outputs posted the universes to an engine that is not running
    input_state.add_swap = false;
    reset_subsystem_hooks();
    reset_setup_values();
}

}  // namespace

namespace {
int linked_sends = 0;
}  // namespace

// A bang text goes to the linked consoles at once, also while this console still waits out its
// delay.
TEST(RemoteWiring, ABangGoesToTheLinkedConsolesOnceAndAtOnce) {
    start_connected_console();
    set_subsystem_hook(SubsystemHook::send_message_to_linked_consoles, [](const HookArgs&) { return ++linked_sends, 1; });
    set_setup_value(opt_message_window, 1);   // the main screen
    for (const char* text : {"!2,10!Later", "!Now"}) {
        linked_sends = 0;
        EXPECT_EQ(run_bang_command(text), 1) << text;
        EXPECT_EQ(linked_sends, 1) << text;
        EXPECT_EQ(message_dialog_state.open, 1) << text;
        close_message_dialog();
    }
    reset_subsystem_hooks();
    reset_setup_values();
}

namespace {

int remote_runs = 0;

Automation* read_remote_automation() {
    // Id 0: the remote contact, on and off, runs a message.
    const std::string text = "D,0000,0005,00000002,0,0,0,0,\"\",20,0,0,0,0,0,\"\";";
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_memory(*r, text.data(), text.size(), record_format_version, 0);
    char letters[record_field_capacity];
    EXPECT_TRUE(show_record_read_line(*r, letters));
    return read_automation_record(*r, true, true);
}

}  // namespace

// An automation that a show load or the item sync brings in under an id starts without the last
// contact state its id's earlier automation saw, so the contact as it stands runs it.
TEST(RemoteWiring, ALoadedAutomationDoesNotKeepItsIdsLastState) {
    connect_console_program();
    set_subsystem_hook(SubsystemHook::run_bang_command, [](const HookArgs&) { return ++remote_runs, 1; });
    ASSERT_NE(read_remote_automation(), nullptr);
    remote_runs = 0;
    remote_input_automations(1);
    EXPECT_EQ(remote_runs, 1);
    remote_input_automations(1);
    EXPECT_EQ(remote_runs, 1) << "the contact did not change";
    ASSERT_NE(read_remote_automation(), nullptr);   // replaced, as the item sync does
    remote_input_automations(1);
    EXPECT_EQ(remote_runs, 2) << "the replaced automation kept the old one's last state";
    remove_automation_record(uint16_t(0));
    reset_automation_runtime();
    reset_subsystem_hooks();
    reset_setup_values();
}

// A real-time automation runs in the console's trigger pass over the seconds since the last
// pass, so a pass that comes late still runs the automation its gap held, once.
TEST(RemoteWiring, ARealTimeAutomationRunsInTheTriggerPassOfItsSecond) {
    connect_console_program();
    set_subsystem_hook(SubsystemHook::run_bang_command, [](const HookArgs&) { return ++remote_runs, 1; });
    setenv("TZ", "UTC", 1);
    tzset();
    platform::ManualClock clock;
    clock.wall_base_s = 1798459199;   // Monday 28 December 2026, 11:59:59
    platform::set_clock(&clock);
    auto* a = new Automation{};
    a->trigger = trigger_scheduled;
    a->trigger_mode = 12 * 360000;   // 12:00:00
    std::snprintf(a->name, sizeof a->name, "A");   // Mondays
    a->action_type = 32;               // a message
    a->next = automation_list;
    automation_list = a;
    remote_runs = 0;
    trigger_clock_pending = true;
    run_timed_triggers();   // the first pass only reads the time
    clock.advance_ms(3000);   // a pass three seconds late: 12:00:00 lies in its window
    run_timed_triggers();
    EXPECT_EQ(remote_runs, 1);
    clock.advance_ms(1000);
    run_timed_triggers();
    EXPECT_EQ(remote_runs, 1) << "its second has passed";
    automation_list = a->next;
    delete a;
    platform::set_clock(nullptr);
    reset_automation_runtime();
    reset_subsystem_hooks();
    reset_setup_values();
}

// The MSC test command's hexadecimal text reaches the MIDI Show Control input of the program,
// which keeps the message for the status line as a received one.
TEST(RemoteWiring, TheTypedShowControlMessageIsReceivedAsMidiShowControl) {
    connect_console_program();
    last_midi_message = LastMidiMessage{};
    set_command_line_text("corrigant 7F7F0202z1F7");
    EXPECT_EQ(run_service_command(), 1);
    EXPECT_EQ(std::vector<uint8_t>(last_midi_message.bytes, last_midi_message.bytes + last_midi_message.length),
              (std::vector<uint8_t>{0x7f, 0x7f, 2, 2, 1, 0xf7}));
    last_midi_message = LastMidiMessage{};
    set_command_line_text("");
    reset_subsystem_hooks();
}

// The typed MIDI message reaches the MIDI input whole: its last number counts with or without a
// separator after it.
TEST(RemoteWiring, TheTypedMidiMessageKeepsItsLastNumber) {
    connect_console_program();
    set_setup_value(opt_midi_in_type, 1);
    for (const char* typed : {"umbletor 144,60,127", "umbletor 144,60,127,", "umbletor 144 60 127"}) {
        last_midi_message = LastMidiMessage{};
        set_command_line_text(typed);
        EXPECT_EQ(run_service_command(), 1) << typed;
        EXPECT_EQ(std::vector<uint8_t>(last_midi_message.bytes, last_midi_message.bytes + last_midi_message.length),
                  (std::vector<uint8_t>{144, 60, 127}))
            << typed;
    }
    last_midi_message = LastMidiMessage{};
    set_command_line_text("");
    reset_setup_values();
    reset_subsystem_hooks();
}
