// Typed values in the started console: a value goes to the cell it was typed for, the command line
// is empty once Enter or a dialog has used it, and a keypad opened for a typed value starts with it.
// Before any Qt header: the core records have members named like Qt keywords.
#include "console/setup/setup_window.h"
#include "core/files/head_library_jobs.h"
#include "core/files/status_file.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/shell_state.h"
#include "core/input/status_line.h"
#include "core/programmer/playback_tables.h"
#include "core/show/channel_slots.h"
#include "core/show/cue_table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/corvane-console/tests/console_desk_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/loopback_status_file.h"
#include "core/files/settings_record.h"
#include "core/files/tests/engine_queue_drain.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/dialog_answers.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/popup_geometry.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

using namespace std::chrono_literals;

namespace {

constexpr int window_setup = 4, window_cue_stack = 14, window_help = 19;
constexpr int network_tab = 6;

std::string address_text(uint32_t a) {
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a & 0xff, (a >> 8) & 0xff, (a >> 16) & 0xff, a >> 24);
    return text;
}

// The desk past the splash, then the actions one a step once the start-up has run its course and
// the heads library has expanded.
std::vector<DeskStep> once_started(std::vector<DeskStep> actions) {
    static std::vector<DeskStep> queue;
    static size_t next;
    queue = std::move(actions);
    next = 0;
    std::vector<DeskStep> steps = {[] {}, [] {}, [] { click_desk_widget(window_help); }, [] {}};
    for (size_t k = 0; k < queue.size() + 40; ++k)
        steps.push_back([] {
            if (next < queue.size() && (next > 0 || (startup_phase >= 3 && !head_library_job_busy()))) queue[next++]();
        });
    return steps;
}

// SETUP's Settings view on its Network tab.
void open_setup() { press_desk_shortcut('S'); }
void show_network_tab() {
    post_window_message(window_setup, message_command, command_layout_value, 0);
    post_window_message(window_setup, message_command, command_column_header, network_tab);
}

// A left click on the value cell of the option's row in the tab shown.
void click_option_value(uint32_t option) {
    const ConsoleWindow* w = console_window(window_setup);
    if (!w) return;
    const SetupRows rows = setup_settings_tab_rows(setup_state.current_tab);
    for (int row = rows.first; row < rows.end; ++row) {
        if (setup_options[row].id != option) continue;
        const int shown = row - rows.first - int(w->first_item / std::max<uint32_t>(w->columns, 1));
        const int x = w->column_widths[0] + w->column_widths[1] / 2;
        const int y = w->band_height + w->title_height + shown * w->row_height + w->row_height / 2;
        click_desk_widget_at(window_setup, x, y);
        return;
    }
    std::printf("no row for option %u\n", option);
}

// "<tag> ip <address> mask <address> line [<typed>] keypad <open> [<typed>]".
void print_network(const char* tag) {
    std::printf("%s ip %s mask %s line [%s] keypad %d\n", tag, address_text(setup_value(opt_ip_address)).c_str(),
                address_text(setup_value(opt_subnet_mask)).c_str(), command_line_text, int(keyboard_dialog_state.open));
    std::fflush(stdout);
}

class ConsoleTypedValues : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(home + "/Documents")); }
    std::string run(std::vector<DeskStep> steps, std::chrono::seconds limit = 60s) {
        return run_console_desk(home.toStdString(), std::move(steps), std::chrono::milliseconds(300), limit);
    }
    // The address and mask the console kept in its status file.
    std::string kept_network() {
        char show[160] = "";
        if (load_status_settings((home + "/Documents/Corvane/show/status.dat").toUtf8().constData(), show) != 1)
            return "no status file";
        drain_engine_queue();   // reading the status file posted its settings to an engine that is not running
        return address_text(setup_value(opt_ip_address)) + " " + address_text(setup_value(opt_subnet_mask));
    }
    QTemporaryDir root;
    const QString home = root.path() + "/home";
};

}  // namespace

// The operator's way: click the IP address, type it, Enter; click the mask, type it, Enter. Each
// value lands in its own cell, the line is empty after each Enter, and the status file keeps both.
TEST_F(ConsoleTypedValues, TwoSetupValuesTypedOneAfterTheOtherEachGoToTheirCell) {
    const std::string said = run(once_started({
        [] { open_setup(); }, [] {}, [] { show_network_tab(); }, [] {},
        [] { click_option_value(opt_ip_address); }, [] { type_desk_text("127.14.0.1"); },
        [] { type_desk_key(Qt::Key_Return); }, [] {}, [] { print_network("address"); },
        [] { click_option_value(opt_subnet_mask); }, [] { type_desk_text("255.255.255.0"); },
        [] { type_desk_key(Qt::Key_Return); }, [] {}, [] { print_network("mask"); }}));
    EXPECT_NE(said.find("address ip 127.14.0.1 mask 255.0.0.0 line [] keypad 0"), std::string::npos) << said;
    EXPECT_NE(said.find("mask ip 127.14.0.1 mask 255.255.255.0 line [] keypad 0"), std::string::npos) << said;
    EXPECT_EQ(kept_network(), "127.14.0.1 255.255.255.0") << said;
}

// "1 @ FULL" typed on the keyboard stays as typed, and a key typed after a FULL is kept: the FULL
// after the "@" is not made "@ FULL" once more (which would read "1@@FULL" and select heads).
TEST_F(ConsoleTypedValues, AFullTypedAfterAnAtStaysAsTyped) {
    auto print_line = [](const char* tag) {
        std::printf("%s line [%s]\n", tag, command_line_text);
        std::fflush(stdout);
    };
    const std::string said = run(once_started({
        [] { type_desk_text("1@#"); }, [] {}, [=] { print_line("at full"); },
        [] { type_desk_key(Qt::Key_Backspace); }, [] { type_desk_key(Qt::Key_Backspace); },
        [] { type_desk_key(Qt::Key_Backspace); }, [] {},
        [] { type_desk_text("2#5"); }, [] {}, [=] { print_line("full then five"); }}));
    EXPECT_NE(said.find("at full line [1@#]"), std::string::npos) << said;
    EXPECT_NE(said.find("full then five line [2@#5]"), std::string::npos) << said;
}

// Typed first, then SET and a click on the cell: the typed value goes to that cell, with no keypad
// asking for it again, and the line is empty afterwards.
TEST_F(ConsoleTypedValues, AValueTypedBeforeSetGoesToTheCellClickedNext) {
    const std::string said = run(once_started({
        [] { open_setup(); }, [] {}, [] { show_network_tab(); }, [] {},
        [] { type_desk_text("255.255.0.0"); }, [] { press_panel_key(key_set); }, [] {},
        [] { click_option_value(opt_subnet_mask); }, [] {}, [] { print_network("set"); }}));
    EXPECT_NE(said.find("mask 255.255.0.0 line [] keypad 0"), std::string::npos) << said;
}

namespace {

// The first list option of the Network tab, or 0.
uint32_t first_network_list_option() {
    const SetupRows rows = setup_settings_tab_rows(network_tab);
    for (int row = rows.first; row < rows.end; ++row) {
        const uint16_t type = setup_options[row].type & 0x1ff;
        if (setup_options[row].value && setup_options[row].choice_count > 1 &&
            (type == setup_choice16 || type == setup_choice32))
            return setup_options[row].id;
    }
    return 0;
}

void print_dialogs(const char* tag) {
    std::printf("%s line [%s] keypad %d list %d\n", tag, command_line_text, int(keyboard_dialog_state.open),
                int(select_dialog_state.open));
    std::fflush(stdout);
}

}  // namespace

// SET and a click on a cell with nothing typed asks for the value; once the keypad or the list has
// given it, the line is empty, so the next ENTER does not set it again somewhere else.
TEST_F(ConsoleTypedValues, TheLineIsEmptyAfterTheKeypadOrTheListHasGivenTheValue) {
    const std::string said = run(once_started({
        [] { open_setup(); }, [] {}, [] { show_network_tab(); }, [] {},
        [] { press_panel_key(key_set); }, [] {}, [] { click_option_value(opt_subnet_mask); }, [] {},
        [] { print_dialogs("keypad asks"); }, [] { type_desk_text("255.255.255.0"); },
        [] { type_desk_key(Qt::Key_Return); }, [] {}, [] { print_network("keypad gave"); },
        [] { print_dialogs("keypad gave"); },
        [] { press_panel_key(key_set); }, [] {}, [] { click_option_value(first_network_list_option()); }, [] {},
        [] { print_dialogs("list asks"); },
        [] {
            post_window_message(select_dialog_id, message_command, command_key, dialog_key_pressed_bit | dialog_key_enter);
        },
        [] {}, [] {}, [] { print_dialogs("list gave"); }}));
    for (const char* line : {"keypad asks line [] keypad 1 list 0", "mask 255.255.255.0 line [] keypad 0",
                             "keypad gave line [] keypad 0 list 0", "list asks line [] keypad 0 list 1",
                             "list gave line [] keypad 0 list 0"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
}

namespace {

// A left click in the middle of a cell of a grid window's top row, counted from the left.
void click_top_row_cell(int id, int column) {
    const ConsoleWindow* w = console_window(id);
    if (!w) return;
    int x = 2;
    for (int k = 0; k < column; ++k) x += w->column_widths[k];
    click_desk_widget_at(id, x + w->column_widths[column] / 2, w->band_height + w->title_height + w->row_height / 2);
}

// "<tag> fade <ticks of PB1's first cue> line [<typed>] keypad <open>".
void print_stack_fade(const char* tag) {
    const CueStack* s = playback_state.stack[0];
    const Cue* c = s && s->step_count && s->steps[0].cue_number <= max_cue_number ? cue_table[s->steps[0].cue_number] : nullptr;
    std::printf("%s fade %d line [%s] keypad %d\n", tag, c ? int(c->int_in_fade) : -1, command_line_text,
                int(keyboard_dialog_state.open));
    std::fflush(stdout);
}

}  // namespace

// The same on a cue's Fade: "2", SET and a click on the first step's Fade cell give it 2 seconds.
TEST_F(ConsoleTypedValues, AFadeTypedBeforeSetGoesToTheFadeCellClickedNext) {
    const std::string said = run(once_started({
        [] {   // channel 1 at full, recorded onto PB1
            for (uint32_t k : {uint32_t('1'), uint32_t(key_full), uint32_t(key_enter)}) press_panel_key(k);
        },
        [] {}, [] { press_panel_key(key_record); }, [] { press_panel_key(key_select_1); }, [] {},
        [] { trigger_desk_menu("Cue Stack"); }, [] {}, [] {},
        [] { type_desk_key(Qt::Key_2); }, [] { press_panel_key(key_set); }, [] {},
        [] { click_top_row_cell(window_cue_stack, 6); }, [] {}, [] {}, [] { print_stack_fade("set"); }}));
    EXPECT_NE(said.find("set fade 66 line [] keypad 0"), std::string::npos) << said;
}

// With modifications switched off, encoder button 407 (double the chase speed) in the CUE STACK
// window on PB1's chase says so and leaves the speed, as soft buttons 204-211 do:
// "<tag> speed <ms> message [<text>]".
TEST_F(ConsoleTypedValues, WithoutTheModifyRightTheCueStackEncoderButtonsChangeNothing) {
    const std::string said = run(once_started({
        [] {   // channel 1 at full, recorded onto PB1
            for (uint32_t k : {uint32_t('1'), uint32_t(key_full), uint32_t(key_enter)}) press_panel_key(k);
        },
        [] {}, [] { press_panel_key(key_record); }, [] { press_panel_key(key_select_1); }, [] {},
        [] { trigger_desk_menu("Cue Stack"); }, [] {}, [] {},
        [] {
            if (CueStack* s = playback_state.stack[0]; s && s->step_count) {
                s->steps[0].step_flags |= 0x100;   // a chase step
                s->chase_step_ms = 500;
            }
            console_settings.modifications_disabled = 1;
            post_window_message(window_cue_stack, message_command, command_soft_button, 407);
        },
        [] {}, [] {
            const CueStack* s = playback_state.stack[0];
            std::printf("locked speed %d message [%s]\n", s ? int(s->chase_step_ms) : -1,
                        current_command_line_message().text.c_str());
            std::fflush(stdout);
        }}));
    EXPECT_NE(said.find("locked speed 500 message [Modification not allowed]"), std::string::npos) << said;
}

namespace {

// Universe 1's enable bit, the question asked, the line and its message, as
// "<tag> enabled <0|1> confirm <open> [<question>] list <open> line [<typed>] message [<text>]".
void print_universe_1(const char* tag) {
    std::printf("%s enabled %d confirm %d [%s] list %d line [%s] message [%s]\n", tag,
                int((settings_record_state.universes.flags[0] & universe_output_enabled) != 0),
                int(confirm_dialog_state.open), confirm_dialog_state.question, int(select_dialog_state.open),
                command_line_text, current_command_line_message().text.c_str());
    std::fflush(stdout);
}

void show_dmx_view() { post_window_message(window_setup, message_command, command_layout_value, 2); }

// A left click on universe 1's Status cell.
void click_universe_1_status() {
    const ConsoleWindow* w = console_window(window_setup);
    if (!w) return;
    const int x = w->column_widths[0] + w->column_widths[1] + w->column_widths[2] / 2;
    click_desk_widget_at(window_setup, x, w->band_height + w->title_height + w->row_height / 2);
}

void answer_confirm(char key) {
    post_window_message(confirm_dialog_id, message_command, command_key, dialog_key_pressed_bit | key);
}

}  // namespace

// A click on a sending universe's Status only moves the cursor; text typed there and ENTER sets
// the status at once (a Y, E or 1 enables, anything else disables), and a double click offers the choices.
TEST_F(ConsoleTypedValues, TextTypedOnAUniversesStatusSetsItAtOnce) {
    ASSERT_TRUE(write_loopback_status_file(home.toStdString(), universe_output_enabled | universe_artnet_output));
    const std::string said = run(once_started({
        [] { open_setup(); }, [] {}, [] { show_dmx_view(); }, [] {},
        [] { click_universe_1_status(); }, [] {}, [] { print_universe_1("clicked"); },
        [] { type_desk_text("7>10"); }, [] { type_desk_key(Qt::Key_Return); }, [] {}, [] { print_universe_1("typed"); },
        [] { type_desk_text("Y"); }, [] { type_desk_key(Qt::Key_Return); }, [] {}, [] { print_universe_1("yes"); },
        [] {   // a double click offers the choices
            click_universe_1_status();
            click_universe_1_status();
        },
        [] {}, [] { print_universe_1("double"); }}));
    for (const char* line : {"clicked enabled 1 confirm 0 [] list 0 line []", "typed enabled 0 confirm 0 [",
                             "yes enabled 1 confirm 0 [", "double enabled 1 confirm 0 [",
                             "] list 1 line [] message [Set universe status]"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    EXPECT_EQ(said.find("double-click or SET"), std::string::npos) << said;
}

namespace {

// The Settings tab holding the option, or -1.
int settings_tab_of(uint32_t option) {
    for (int tab = 0; tab < setup_tab_count; ++tab) {
        const SetupRows rows = setup_settings_tab_rows(tab);
        for (int row = rows.first; row < rows.end; ++row)
            if (setup_options[row].id == option) return tab;
    }
    return -1;
}

// The key traces of the log between the line holding `from` and the one holding `to`: PC keys
// (code 7) as "<key>" and front-panel keys (code 1) as "<index>/<key>", in hex as the log has them.
std::vector<std::string> key_traces(const std::string& log, const char* from, const char* to) {
    std::vector<std::string> traces;
    std::istringstream lines(log);
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(from) != std::string::npos) inside = true;
        else if (line.find(to) != std::string::npos) inside = false;
        if (!inside || line.size() < 36) continue;
        // "<tick>,<code>,<value>,<a>,<b>,"
        if (line.compare(8, 6, ",0007,") == 0) traces.push_back(line.substr(14, 4));
        else if (line.compare(8, 6, ",0001,") == 0) traces.push_back(line.substr(14, 4) + "/" + line.substr(28, 8));
    }
    return traces;
}

void print_secret(const char* tag) {
    std::printf("%s shown [%s] line [%s] stored %s\n", tag, command_line_display(), command_line_text,
                setup_text_value(opt_web_server_password)[0] ? "yes" : "no");
    std::fflush(stdout);
}

}  // namespace

// A password typed at SETUP's "Web server password" leaves no trace of its keys in the console
// log (which the web server serves) and shows as stars on the line, while the same keys typed
// elsewhere are traced as usual; the password is still taken.
TEST_F(ConsoleTypedValues, APasswordTypedInSetupLeavesItsKeysOutOfTheLogAndShowsAsStars) {
    const std::string said = run(once_started({
        [] {
            set_setup_value(opt_standard_logging, 0);
            open_setup();
        },
        [] {},
        [] {
            post_window_message(window_setup, message_command, command_layout_value, 0);
            post_window_message(window_setup, message_command, command_column_header,
                                settings_tab_of(opt_web_server_password));
        },
        [] {},
        [] {
            log_printf_plain("== plain keys");
            type_desk_text("qz");
            press_panel_key('7');
        },
        [] {}, [] { print_secret("plain"); },
        [] {
            set_command_line_text("");
            log_printf_plain("== secret keys");
            click_option_value(opt_web_server_password);
        },
        [] {},
        [] {
            type_desk_text("qz");
            press_panel_key('7');
        },
        [] {}, [] { print_secret("typed"); }, [] { type_desk_key(Qt::Key_Return); }, [] {},
        [] {
            log_printf_plain("== keys done");
            print_secret("taken");
        }}));
    EXPECT_NE(said.find("plain shown [> qz7]"), std::string::npos) << said;
    EXPECT_NE(said.find("typed shown [> ***] line [qz7] stored no"), std::string::npos) << said;
    EXPECT_NE(said.find("taken shown [> ] line [] stored yes"), std::string::npos) << said;

    const std::string log = console_log_text(home.toStdString());
    const std::vector<std::string> plain = key_traces(log, "== plain keys", "== secret keys");
    const std::vector<std::string> secret = key_traces(log, "== secret keys", "== keys done");
    for (const char* key : {"0071", "007a"})
        EXPECT_NE(std::find(plain.begin(), plain.end(), key), plain.end()) << key << "\n" << log;
    EXPECT_NE(std::find_if(plain.begin(), plain.end(), [](const std::string& t) { return t.find("/00000037") != std::string::npos; }),
              plain.end()) << log;
    ASSERT_GE(secret.size(), 6u) << log;
    for (const std::string& t : secret) EXPECT_TRUE(t == "0000" || t == "0000/00000000") << t << "\n" << log;
}

namespace {

constexpr int window_patch = 3;

void print_patch(const char* tag) {
    std::printf("%s heads %u chosen cells %u\n", tag, unsigned(patched_head_count), unsigned(selection_count(window_patch)));
    std::fflush(stdout);
}

}  // namespace

// A head count typed for PATCH IT in the Heads view, with three rows chosen by SHIFT and the cursor
// keys: the rows name no address, so the two heads are patched once, not once for every row.
TEST_F(ConsoleTypedValues, AHeadCountTypedForPatchItOverChosenRowsPatchesItOnce) {
    const std::string said = run(once_started({
        [] { press_desk_shortcut('T'); }, [] {}, [] { click_desk_widget(200); }, [] {},   // the Heads view
        [] { post_panel_key(key_shift, 1); }, [] { click_desk_widget(205); }, [] { post_panel_key(key_shift, 0); },
        [] {}, [] { type_desk_text("3"); }, [] { click_desk_widget(206); }, [] {}, [] { answer_confirm('N'); },
        [] {}, [] { print_patch("first"); },
        [] { post_panel_key(key_shift, 1); }, [] { press_panel_key(key_down_arrow); }, [] { press_panel_key(key_down_arrow); },
        [] { post_panel_key(key_shift, 0); }, [] { print_patch("chosen"); },
        [] { type_desk_text("2"); }, [] { click_desk_widget(206); }, [] {}, [] {}, [] { print_patch("then"); }}));
    EXPECT_NE(said.find("first heads 3 chosen cells 0"), std::string::npos) << said;
    EXPECT_NE(said.find("chosen heads 3 chosen cells 3"), std::string::npos) << said;
    EXPECT_NE(said.find("then heads 5 chosen cells 0"), std::string::npos) << said;
}

// A password typed into an "Enter password" dialog (the keyboard dialog), by the PC keyboard, the
// front panel's keys and the dialog's own keys under the cursor, leaves no trace of its keys in the
// console log, while the same keys typed at the command line are traced as usual.
TEST_F(ConsoleTypedValues, APasswordTypedInAnEnterPasswordDialogLeavesItsKeysOutOfTheLog) {
    run(once_started({
        [] { set_setup_value(opt_standard_logging, 0); },
        [] {},
        [] {
            log_printf_plain("== plain keys");
            type_desk_text("qz");
            press_panel_key('7');
        },
        [] {},
        [] {
            set_command_line_text("");
            log_printf_plain("== secret keys");
            open_keyboard_dialog(window_setup, "Enter password", "");
        },
        [] {},
        [] {
            type_desk_text("qz");
            press_panel_key('7');
            // The dialog's first key, clicked.
            post_window_message(keyboard_dialog_id, message_command, command_key, dialog_key_pressed_bit | dialog_key_first);
            post_window_message(keyboard_dialog_id, message_command, command_key, dialog_enter_from_mouse);
        },
        [] {}, [] { type_desk_key(Qt::Key_Escape); }, [] {},
        [] { log_printf_plain("== keys done"); }}));
    const std::string log = console_log_text(home.toStdString());
    const std::vector<std::string> plain = key_traces(log, "== plain keys", "== secret keys");
    const std::vector<std::string> secret = key_traces(log, "== secret keys", "== keys done");
    for (const char* key : {"0071", "007a"})
        EXPECT_NE(std::find(plain.begin(), plain.end(), key), plain.end()) << key << "\n" << log;
    ASSERT_GE(secret.size(), 6u) << log;
    for (const std::string& t : secret) EXPECT_TRUE(t == "0000" || t == "0000/00000000") << t << "\n" << log;
    // Nothing of what was typed, in any line of the log.
    const size_t from = log.find("== secret keys"), to = log.find("== keys done");
    ASSERT_NE(from, std::string::npos);
    const std::string typed_part = log.substr(from, to - from);
    for (const char* shown : {"qz", "0071", "007a", "00000037"})
        EXPECT_EQ(typed_part.find(shown), std::string::npos) << shown << "\n" << typed_part;
}
