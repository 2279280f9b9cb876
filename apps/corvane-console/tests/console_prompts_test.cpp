// The command line as an operator meets it in the started console: it stays in sight whichever
// window opens, a prompt starts empty, a new show has no name until it is saved, UNDO takes back
// the programmer's last edit, a typed fade shows as typed, the power-fail question is answered by
// itself whatever SETUP was asking, a typed diagnostic word counts the cues with FX errors, with
// caps lock on the on-screen keyboard types capitals, and a typed patch says what went in or why not.
// Before any Qt header: the core records have members named like Qt keywords.
#include "console/setup/setup_window.h"
#include "core/engine/cue_layout.h"
#include "core/files/head_library_jobs.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/files/head_type_exchange.h"
#include "core/input/input_events.h"
#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_records.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/fx_table.h"
#include "core/engine/fx_layout.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <sys/wait.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "apps/corvane-console/tests/console_desk_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "console/windows/command_button.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/dialog_answers.h"
#include "console/windows/popup_geometry.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_messages.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "console/setup/setup_file_steps.h"
#include "console/setup/setup_window.h"
#include "console/shell/window_layouts.h"

using namespace std::chrono_literals;

namespace {

constexpr int window_patch = 3, window_setup = 4, window_record_options = 22, window_cue_stack = 14, window_file_manager = 18, window_help = 19;

std::string file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Whether the command line can be read with the window in front: how many of the points on a
// grid over the line show another widget instead of the line, and whether the window's rectangle
// reaches into the line's, as "<tag> front <id> hidden <n> overlap <0|1>".
void print_line_cover(const char* tag) {
    QWidget* line = window_widget(command_button_id);
    QWidget* front = window_widget(current_window_id());
    if (!line || !front) return void(std::printf("%s front %d none\n", tag, current_window_id()));
    QWidget* top = line->window();
    int hidden = 0;
    for (int y = 2; y < line->height(); y += 8)
        for (int x = 2; x < line->width(); x += 16) {
            QWidget* at = top->childAt(line->mapTo(top, QPoint(x, y)));
            if (at != line && !line->isAncestorOf(at)) ++hidden;
        }
    const QRect line_rect(line->mapTo(top, QPoint(0, 0)), line->size());
    const QRect front_rect(front->mapTo(top, QPoint(0, 0)), front->size());
    std::printf("%s front %d hidden %d overlap %d\n", tag, current_window_id(), hidden,
                int(line->isVisible() && front->isVisible() && line_rect.intersects(front_rect)));
}

// The desk past the splash, then the actions one a step once the start-up has run its course and
// the heads library has expanded (a key pressed while the console still starts is not the
// operator's).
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

class ConsolePrompts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(home + "/Documents")); }
    std::string run(std::vector<DeskStep> steps, std::chrono::seconds limit = 40s) {
        return run_console_desk(home.toStdString(), std::move(steps), std::chrono::milliseconds(300), limit);
    }
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    const QString output = home + "/console-output.txt";
};

}  // namespace

// The windows were measured before the panel had its size: each one, the splash first, must still
// open inside the window area, leaving the command line and its message to be read.
TEST_F(ConsolePrompts, TheCommandLineStaysInSightWhicheverWindowOpens) {
    std::vector<DeskStep> steps = {[] {}, [] {}, [] { print_line_cover("splash"); },
                                   [] { click_desk_widget(window_help); }, [] {}};
    for (DeskStep s : std::vector<DeskStep>{
             [] { press_desk_shortcut('S'); }, [] {}, [] { print_line_cover("setup"); },
             [] { click_desk_widget(203); }, [] {}, [] {}, [] { print_line_cover("files"); },   // FILE MANAGER
             [] { press_desk_shortcut('T'); }, [] {}, [] { print_line_cover("patch"); },
             [] { press_desk_shortcut('S'); }, [] {}, [] { click_desk_widget(202); }, [] {},   // the DMX I/O view
             [] { print_line_cover("dmx"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    const struct {
        const char* tag;
        int window;
    } fronts[] = {{"splash", window_help},      {"setup", window_setup},
                  {"dmx", window_setup},        {"patch", window_patch},
                  {"files", window_file_manager}};
    for (const auto& f : fronts)
        EXPECT_NE(said.find(std::string(f.tag) + " front " + std::to_string(f.window) + " hidden 0 overlap 0"),
                  std::string::npos)
            << f.tag << "\n" << said;
}

namespace {

// A left click in the middle of a cell of a grid window's top row, counted from the left.
void click_top_row_cell(int id, int column) {
    QWidget* w = window_widget(id);
    const ConsoleWindow* r = console_window(id);
    if (!w || !r) return;
    int x = 2;
    for (int k = 0; k < column; ++k) x += r->column_widths[k];
    click_desk_widget_at(id, x + r->column_widths[column] / 2, 22 + r->title_height + r->row_height / 2);
}

// The fade of PB1's first cue in ticks, the typed text and the keyboard's prompt, as
// "<tag> fade <ticks> typed [<text>] keyboard <open> [<prompt>]".
void print_stack_fade(const char* tag) {
    const CueStack* s = playback_state.stack[0];
    const Cue* c = s && s->step_count && s->steps[0].cue_number <= max_cue_number ? cue_table[s->steps[0].cue_number] : nullptr;
    std::printf("%s fade %d typed [%s] keyboard %d [%s]\n", tag, c ? int(c->int_in_fade) : -1, command_line_text,
                int(keyboard_dialog_state.open), keyboard_dialog_state.prompt);
}

}  // namespace

// SET, "1" and a click on the first step's Fade cell give the cue a fade of one second; the "1"
// the SET used must not start the show name File > Save asks for next.
TEST_F(ConsolePrompts, TheSaveNamePromptStartsEmptyAfterASetUsedATypedValue) {
    std::vector<DeskStep> steps = {[] {}, [] {}, [] { click_desk_widget(window_help); }, [] {}};
    for (DeskStep s : std::vector<DeskStep>{
             [] {   // channel 1 at full, recorded onto PB1
                 for (uint32_t k : {uint32_t('1'), uint32_t(key_full), uint32_t(key_enter)}) press_panel_key(k);
             },
             [] {}, [] { press_panel_key(key_record); }, [] { press_panel_key(key_select_1); }, [] {},
             [] { trigger_desk_menu("Cue Stack"); }, [] {}, [] {},
             [] { press_panel_key(key_set); }, [] { type_desk_key(Qt::Key_1); },
             [] { click_top_row_cell(window_cue_stack, 6); }, [] {}, [] { print_stack_fade("set"); },
             [] { trigger_desk_menu("Save"); }, [] {}, [] { print_stack_fade("asked"); },
             [] {
                 for (int key : {int(Qt::Key_T), int(Qt::Key_O), int(Qt::Key_U), int(Qt::Key_R), int(Qt::Key_1),
                                 int(Qt::Key_Return)})
                     type_desk_key(key);
             },
             [] {}, [] {}, [] { print_stack_fade("saved"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("set fade 33 "), std::string::npos) << said;
    EXPECT_NE(said.find("asked fade 33 typed [] keyboard 1 [Enter show name, return overwrites]"), std::string::npos)
        << said;
    const QString shows = home + "/Documents/Corvane/show/";
    EXPECT_TRUE(QFile::exists(shows + "tour1.shw")) << said;
    EXPECT_FALSE(QFile::exists(shows + "1tour1.shw")) << said;
}

namespace {

// The show the console works on, the SETUP title and the open dialogs, as
// "<tag> show [<name>] title [<title>] keyboard <open> [<prompt>] confirm <open> [<question>]".
void print_show_name(const char* tag) {
    const ConsoleWindow* setup = console_window(window_setup);
    std::printf("%s show [%s] title [%s] keyboard %d [%s] confirm %d [%s]\n", tag, current_show_name,
                setup ? setup->title : "", int(keyboard_dialog_state.open), keyboard_dialog_state.prompt,
                int(confirm_dialog_state.open), confirm_dialog_state.question);
}

}  // namespace

// File > New on a loaded show: the new show keeps nothing of the old one's name, so File > Save
// asks for a name instead of offering to overwrite the old show, and the shut-down autosave goes
// to a file of its own.
TEST_F(ConsolePrompts, ANewShowHasNoNameUntilSavedAndLeavesTheOldShowsFilesAlone) {
    ShowFolderSpec spec;   // the cue-cycle show, with the autosave a previous run left beside it
    spec.home = home.toStdString();
    spec.with_autosave_copy = true;
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString shows = home + "/Documents/Corvane/show/";
    const std::string old_show = file_text(shows + "cycle.shw"), old_autosave = file_text(shows + "cycle.sbk");
    ASSERT_FALSE(old_show.empty());
    ASSERT_FALSE(old_autosave.empty());

    static int phase;
    phase = 0;
    std::vector<DeskStep> steps = {[] {}, [] {}, [] { click_desk_widget(window_help); }, [] {}};
    // Steps enough for a loaded machine, where the shipped heads library takes a while to expand;
    // the run ends as soon as the last answer is read.
    for (int k = 0; k < 1200; ++k)
        steps.push_back([] {
            switch (phase) {
            case 0:   // once the heads library has expanded, as File > New waits for it
                if (head_library_job_busy()) return;
                print_show_name("old");
                trigger_desk_menu("New");
                phase = 1;
                return;
            case 1:
                if (!confirm_dialog_state.open) return;
                post_window_message(confirm_dialog_id, message_command, command_key, dialog_key_pressed_bit | 'Y');
                phase = 2;
                return;
            case 2:   // the programming mode the new show starts in: the first, Normal
                if (!select_dialog_state.open) return;
                post_window_message(select_dialog_id, message_command, command_key,
                                    dialog_key_pressed_bit | dialog_key_enter);
                phase = 3;
                return;
            case 3:
                // A save waits for the head library the new show expands ("Please wait for the
                // heads to expand."): the question comes once the expansion is done.
                if (select_dialog_state.open || head_library_job_busy()) return;
                print_show_name("new");
                trigger_desk_menu("Save");
                phase = 4;
                return;
            case 4:
                if (!keyboard_dialog_state.open) return;
                print_show_name("asked");
                type_desk_key(Qt::Key_Return);   // Return with no name
                phase = 5;
                return;
            case 5:
                print_show_name("returned");
                phase = 6;
                end_desk_steps();
                return;
            default: return;
            }
        });
    const std::string said = run(steps, 240s);
    EXPECT_NE(said.find("old show [" + shows.toStdString() + "cycle.shw] title [SETUP (" + shows.toStdString() + "cycle.shw)"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("new show [] title [SETUP ()"), std::string::npos) << said;
    EXPECT_NE(said.find("asked show [] title [SETUP ()"), std::string::npos) << said;
    EXPECT_NE(said.find("returned show [] title [SETUP ()"), std::string::npos) << said;
    const size_t returned = said.find("returned show");
    ASSERT_NE(returned, std::string::npos) << said;
    const std::string after = said.substr(returned, said.find('\n', returned) - returned);
    EXPECT_NE(after.find("keyboard 1 [Enter show name] confirm 0"), std::string::npos) << after;
    EXPECT_EQ(said.find("Overwrite"), std::string::npos) << said;
    EXPECT_EQ(file_text(shows + "cycle.shw"), old_show);
    EXPECT_EQ(file_text(shows + "cycle.sbk"), old_autosave);
    // The new show's shut-down autosave, under a name of its own.
    const QStringList autosaves = QDir(shows).entryList({"*.sbk"}, QDir::Files);
    EXPECT_EQ(autosaves.size(), 2) << autosaves.join(' ').toStdString() << "\n" << said;
}

namespace {

// Channel 1's programmer value (-1 when it is not in the programmer) and the command line's
// message, as "<tag> ch1 <value> message [<text>]".
void print_programmer(const char* tag) {
    int value = -1;
    for (const ChannelSlot* c = programmer_list_first(); c; c = c->next_in_programmer)
        if (c->channel == 1) value = c->value;
    std::printf("%s ch1 %d message [%s]\n", tag, value, current_command_line_message().text.c_str());
}

}  // namespace

// On a patched dimmer, 1 FULL ENTER, then UNDO gives the programmer back as it was, and UNDO again says there is
// nothing more; SHIFT + UNDO (redo) brings channel 1 back at full.
TEST_F(ConsolePrompts, UndoTakesBackTheProgrammersLastEditAndShiftRedoesIt) {
    ShowFolderSpec spec;   // the cue-cycle show: a dimmer patched at 1
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = once_started({
             [] {
                 for (uint32_t k : {uint32_t('1'), uint32_t(key_full), uint32_t(key_enter)}) press_panel_key(k);
             },
             [] {}, [] { print_programmer("set"); },
             [] { press_panel_key(key_undo); }, [] {}, [] { print_programmer("undone"); },
             [] { press_panel_key(key_undo); }, [] {}, [] { print_programmer("again"); },
             [] {
                 post_panel_key(key_shift, 1);
                 press_panel_key(key_undo);
                 post_panel_key(key_shift, 0);
             },
             [] {}, [] { print_programmer("redone"); }});
    const std::string said = run(steps);
    for (const char* line : {"set ch1 255 ", "undone ch1 -1 message [Undone]", "again ch1 -1 message [Undone all]",
                             "redone ch1 255 message [Redone]"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    EXPECT_EQ(said.find("Assign key changed to UNDO"), std::string::npos) << said;
}

// A show loaded from SETUP starts with nothing to undo: UNDO does not bring the programming of the
// show before it back.
TEST_F(ConsolePrompts, UndoAfterLoadingAShowHasNothingOfTheShowBefore) {
    ShowFolderSpec spec;   // the cue-cycle show: a dimmer patched at 1
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = once_started({
             [] {
                 for (uint32_t k : {uint32_t('1'), uint32_t(key_full), uint32_t(key_enter)}) press_panel_key(k);
             },
             [] {}, [] { print_programmer("set"); },
             [] { press_panel_key(key_clear); }, [] {},
             [] { std::printf("loaded %d\n", setup_load_show("show/cycle.shw")); }, [] {},
             [] { press_panel_key(key_undo); }, [] {}, [] { print_programmer("undone"); }});
    const std::string said = run(steps);
    for (const char* line : {"set ch1 255 ", "loaded 1", "undone ch1 -1 message [Undone all]"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
}

// What the console holds: cue 1, a patched head, the show's name and the question up.
void print_show_held(const char* tag) {
    std::printf("%s cue1 %d patched %d show [%s] asked [%s]\n", tag, int(cue_table[1] != nullptr),
                int(patched_head_list != nullptr), current_show_name,
                confirm_dialog_state.open ? confirm_dialog_state.question : "");
    std::fflush(stdout);
}

// A show file with bit flips (every 997th byte from byte 2000 XOR 0x55), loaded as the file
// chooser of SETUP or File > Open loads it: the show held before stays with its name, and the
// file's good copy beside it is offered; yes loads the copy under the file's name.
TEST_F(ConsolePrompts, ADamagedShowFileLoadedOnARunningConsoleKeepsTheShowHeldBeforeAndOffersItsCopy) {
    ShowFolderSpec spec;   // the cue-cycle show: a dimmer patched at 1, cue 1
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString folder = QString::fromStdString(show_folder_data_path(spec.home)) + "/show";
    QFile good(QString::fromStdString(show_folder_show_path(spec)));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray good_bytes = good.readAll();
    QByteArray damaged = good_bytes;
    ASSERT_GT(damaged.size(), 3000);
    for (int i = 2000; i < damaged.size(); i += 997) damaged[i] = char(damaged[i] ^ 0x55);
    for (const auto& [name, bytes] : {std::pair{"damaged.shw", damaged}, std::pair{"damaged.sbk", good_bytes}}) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    std::vector<DeskStep> steps = once_started({
        [] { print_show_held("before"); },
        [] { queue_show_load("show/damaged.shw"); }, [] {}, [] { print_show_held("refused"); },
        [] {
            set_command_line_text("Y");
            post_window_message(window_setup, message_command, command_key, 0x800000 | 13);
        },
        [] {}, [] {}, [] { print_show_held("copy"); }});
    const std::string said = run(steps);
    const std::string at_start = "before cue1 1 patched 1 show [";
    const size_t before = said.find(at_start);
    ASSERT_NE(before, std::string::npos) << said;
    const size_t from = before + at_start.size();
    const std::string held = said.substr(from, said.find(']', from) - from);
    EXPECT_NE(held.find("cycle"), std::string::npos) << said;
    const std::string copy = (folder + "/damaged.sbk").toStdString();
    EXPECT_NE(said.find("refused cue1 1 patched 1 show [" + held + "] asked [Show file damaged - load its copy " + copy +
                        "?]"),
              std::string::npos)
        << said << console_log_text(spec.home);
    EXPECT_NE(console_log_text(spec.home).find("Kept the show held before"), std::string::npos) << said;
    EXPECT_NE(said.find("copy cue1 1 patched 1 show [show/damaged.shw] asked []"), std::string::npos) << said;
}

// A damaged last show beside its good autosave on the first start of a data folder (the start
// unpacks the head library and indexes it): the operator answers NO to its copy. The shut-down
// saves nothing in its place, the status file keeps naming it, and the next start asks again.
TEST_F(ConsolePrompts, ACopyDeclinedOnAFreshFolderIsAskedForAgainAtTheNextStart) {
    ShowFolderSpec spec;   // the cue-cycle show beside its autosave
    spec.home = home.toStdString();
    spec.with_autosave_copy = true;
    spec.setup_values = {{10, 1}};   // "Auto backup" On changes: the shut-down saves a changed show
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString folder = QString::fromStdString(show_folder_data_path(spec.home)) + "/show";
    QDir heads(folder + "/heads");
    for (const QString& name : heads.entryList(QDir::Files)) ASSERT_TRUE(heads.remove(name)) << name.toStdString();
    QFile show(QString::fromStdString(show_folder_show_path(spec)));
    ASSERT_TRUE(show.open(QIODevice::ReadWrite));
    ASSERT_TRUE(show.resize(show.size() / 2));
    show.close();
    const std::string question =
        "asked [Last show file damaged - load its copy " + (folder + "/cycle.sbk").toStdString() + "?]";
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        std::vector<DeskStep> steps = once_started({
            [] { print_show_held("start"); },
            [] {
                set_command_line_text("N");
                post_window_message(window_setup, message_command, command_key, 0x800000 | 13);
            },
            [] {}, [] { print_show_held("declined"); }});
        const std::string said = run(steps);
        EXPECT_NE(said.find("start cue1 0 patched 0 show [] " + question), std::string::npos) << said;
        EXPECT_NE(said.find("declined cue1 0 patched 0 show [] asked []"), std::string::npos) << said;
        EXPECT_TRUE(heads.exists("headindex.csv")) << said;
        EXPECT_NE(file_text(folder + "/status.dat").find("/cycle.shw\""), std::string::npos)
            << file_text(folder + "/status.dat").substr(0, 300) << console_log_text(spec.home);
        EXPECT_EQ(QDir(folder).entryList({"*.sbk"}, QDir::Files), QStringList{"cycle.sbk"}) << said;
    }
}

// CTRL shows the layout buttons on the soft buttons whichever window is in front: with RECORD
// pending, CTRL + soft button 200 records layout 1 and ends the command. With SHIFT + RECORD the
// soft buttons are the pending record's Record Options: the same press records no layout, and the
// command and its Record Options stay.
TEST_F(ConsolePrompts, CtrlAndALayoutButtonRecordTheLayoutUnlessRecordOptionsIsUpForTheRecord) {
    for (const bool options : {false, true}) {
        SCOPED_TRACE(options);
        ShowFolderSpec spec;
        spec.home = home.toStdString();
        std::string why;
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
        auto print_state = [](const char* tag) {
            std::printf("%s layout1 %d record %d options %d\n", tag, int(window_layout_table[1] != nullptr),
                        int((command_mode & mode_record) != 0), window_is_open(window_record_options));
        };
        std::vector<DeskStep> steps = once_started({
            [options] {
                remove_window_layout(1);
                if (options) post_panel_key(key_shift, 1);
                press_panel_key(key_record);
                if (options) post_panel_key(key_shift, 0);
            },
            [] {}, [print_state] { print_state("asked"); },
            [] { set_key_down(key_ctrl, 1); }, [] { click_desk_widget(200); }, [] { set_key_down(key_ctrl, 0); },
            [] {}, [print_state] { print_state("pressed"); }});
        const std::string said = run(steps);
        const std::string asked = options ? "asked layout1 0 record 1 options 1" : "asked layout1 0 record 1 options 0";
        const std::string pressed = options ? "pressed layout1 0 record 1 options 1" : "pressed layout1 1 record 0 options 0";
        EXPECT_NE(said.find(asked), std::string::npos) << said;
        EXPECT_NE(said.find(pressed), std::string::npos) << said;
    }
}

// Fades of 1, 3, 5 and 2 seconds typed into the first step's Fade cell show as typed, not as the
// 0.99, 2.97, 4.98 and 1.98 seconds their whole ticks come to.
TEST_F(ConsolePrompts, TypedFadeTimesShowInTheCueStackAsTyped) {
    static const struct {
        int key;
        int ticks;
        const char* shown;
    } fades[] = {{Qt::Key_1, 33, " 1.00s"}, {Qt::Key_3, 99, " 3.00s"}, {Qt::Key_5, 166, " 5.00s"}, {Qt::Key_2, 66, " 2.00s"}};
    std::vector<DeskStep> actions = {
        [] {   // channel 1 at full, recorded onto PB1
            // The step waits for GO and has times of its own, as the theatre modes record steps
            // (a new show's first step follows on with the chase times).
            stack_defaults.single.step_flags = stack_defaults.multi.step_flags = 0x7200;
            for (uint32_t k : {uint32_t('1'), uint32_t(key_full), uint32_t(key_enter)}) press_panel_key(k);
        },
        [] {}, [] { press_panel_key(key_record); }, [] { press_panel_key(key_select_1); }, [] {},
        [] { trigger_desk_menu("Cue Stack"); }, [] {}, [] {}};
    for (const auto& f : fades)
        for (DeskStep s : std::vector<DeskStep>{
                 [] { press_panel_key(key_set); }, [f] { type_desk_key(f.key); },
                 [] { click_top_row_cell(window_cue_stack, 6); }, [] {}, [] {},
                 [] {
                     const ConsoleWindow* w = console_window(window_cue_stack);
                     std::printf("fade cell [%s]\n", w && w->cell_count > 6 ? w->cells[6].text2 : "");
                     print_stack_fade("typed");
                 }})
            actions.push_back(s);
    const std::string said = run(once_started(std::move(actions)), 60s);
    size_t at = 0;
    for (const auto& f : fades) {
        at = said.find("fade cell [", at);
        ASSERT_NE(at, std::string::npos) << f.shown << "\n" << said;
        const std::string line = said.substr(at, said.find('\n', at) - at);
        EXPECT_EQ(line, std::string("fade cell [") + f.shown + "]");
        EXPECT_NE(said.find("typed fade " + std::to_string(f.ticks) + " ", at), std::string::npos) << f.shown;
        ++at;
    }
}

namespace {

// SETUP in front with its LOAD SHOW question open (the head editor holds changes, so LOAD asks
// even with nothing patched), then the panel reports the mains gone.
std::vector<DeskStep> power_fails_during_load(std::vector<DeskStep> then) {
    std::vector<DeskStep> actions = {
        [] { press_desk_shortcut('S'); }, [] {},
        [] {
            head_type_edited = true;
            click_desk_widget(208);   // LOAD SHOW
        },
        [] { std::printf("asked [%s] step %d\n", confirm_dialog_state.question, int(setup_state.step)); },
        [] { post_power_fail(); }, [] {},
        [] {
            std::printf("power asked [%s] step %d countdown %d\n", confirm_dialog_state.open ? confirm_dialog_state.question : "",
                        int(setup_state.step), int(delayed_shutdown_tick != 0));
        }};
    for (DeskStep& s : then) actions.push_back(std::move(s));
    return once_started(std::move(actions));
}

// Waits up to a minute for the console to end by itself; one still running then is stopped. True
// when it ended by itself, its wait status in status.
bool ended_by_itself(pid_t& console, int& status) {
    pid_t ended = 0;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while ((ended = waitpid(console, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    if (ended == 0) stop_console_program(console);
    else console = 0;
    return ended != 0;
}

}  // namespace

// Yes to the power-fail question saves the show and shuts the console down, though SETUP's load
// question was pending: the answer never reaches the load, whose file chooser would erase the show.
TEST_F(ConsolePrompts, YesToThePowerFailQuestionSavesAndShutsDownInsteadOfAPendingLoad) {
    QFile::remove(output);
    pid_t console = start_console_desk_child(home.toStdString(), output.toStdString(), power_fails_during_load({
        [] { type_desk_key(int(Qt::Key_Y)); },
        [] { std::printf("after yes front %d step %d\n", current_window_id(), int(setup_state.step)); }}));
    ASSERT_GT(console, 0);
    // The console ends by itself: nobody stops it.
    int status = 0;
    const bool by_itself = ended_by_itself(console, status);
    const std::string said = file_text(output);
    EXPECT_NE(said.find("asked [Load will erase current show, and lose Head Editor changes.  Is this ok?] step 3"),
              std::string::npos) << said;
    EXPECT_NE(said.find("power asked [POWER FAIL - using battery. Save and shutdown now?] step 5 countdown 1"),
              std::string::npos) << said;
    EXPECT_EQ(said.find("after yes front 18"), std::string::npos) << said;   // no FILE MANAGER chooser
    EXPECT_TRUE(by_itself) << "the console went on running\n" << said;
    const QStringList saved = QDir(home + "/Documents/Corvane/show").entryList({QStringLiteral("*.sbk")}, QDir::Files);
    EXPECT_FALSE(saved.isEmpty()) << said;
}

// Yes to the power-fail question shuts the console down even when it replaced SETUP's "Reset
// desk?" (SHIFT with QUIT): the program ends with code 0 and starts no new copy of itself.
TEST_F(ConsolePrompts, YesToThePowerFailQuestionShutsDownThoughAResetWasAsked) {
    QFile::remove(output);
    pid_t console = start_console_desk_child(home.toStdString(), output.toStdString(), once_started({
        [] { press_desk_shortcut('S'); }, [] {},
        [] {
            set_program_restarter([] { std::printf("restarted\n"); });
            set_key_down(key_shift, 1);
            click_desk_widget(211);   // QUIT
            set_key_down(key_shift, 0);
        },
        [] { std::printf("asked [%s] step %d\n", confirm_dialog_state.question, int(setup_state.step)); },
        [] { post_power_fail(); }, [] {},
        [] { type_desk_key(int(Qt::Key_Y)); }}));
    ASSERT_GT(console, 0);
    int status = 0;
    const bool by_itself = ended_by_itself(console, status);
    const std::string said = file_text(output);
    EXPECT_NE(said.find("asked [Reset desk?] step 5"), std::string::npos) << said;
    ASSERT_TRUE(by_itself) << "the console went on running\n" << said;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << said;
    EXPECT_EQ(said.find("restarted"), std::string::npos) << said;
}

// No keeps the console running: the countdown ends with the question, and SETUP asks nothing more.
TEST_F(ConsolePrompts, NoToThePowerFailQuestionEndsTheCountdownAndTheLoadQuestionWithIt) {
    const std::string said = run(power_fails_during_load({
        [] { type_desk_key(int(Qt::Key_N)); }, [] {},
        [] {
            std::printf("after no confirm %d step %d countdown %d front %d\n", int(confirm_dialog_state.open),
                        int(setup_state.step), int(delayed_shutdown_tick != 0), current_window_id());
        }}));
    EXPECT_NE(said.find("power asked [POWER FAIL - using battery. Save and shutdown now?] step 5 countdown 1"),
              std::string::npos) << said;
    EXPECT_NE(said.find("after no confirm 0 step 0 countdown 0 front 4"), std::string::npos) << said;
}

// "fizmort" typed before QUIT in SETUP counts the cues in which a head is in two FX (the error
// the cue window's CHECK FX mends), and quits nothing.
TEST_F(ConsolePrompts, FizmortCountsTheCuesWhoseFxShareAHead) {
    const std::string said = run(once_started({
        [] {
            static FxWave wave{};
            auto add_fx = [](Cue* c, std::initializer_list<uint32_t> channels) {
                FxInstance* fx = new_fx_instance(uint32_t(channels.size()), 0, 0, 0);
                fx->wave = &wave;
                uint32_t i = 0;
                for (uint32_t ch : channels) fx->channels[i++] = FxChannelEntry{ch, 1000, 0, 100, 0, 0};
                FxInstance** end = &c->fx_list;
                while (*end) end = &(*end)->next;
                *end = fx;
                ++c->fx_count;
            };
            Cue* twice = new_cue(7, 0, 0);   // channel 40 in two FX: an error
            add_fx(twice, {40, 41});
            add_fx(twice, {40});
            cue_table[7] = twice;
            Cue* apart = new_cue(8, 0, 0);   // two FX on different channels: fine
            add_fx(apart, {40});
            add_fx(apart, {90});
            cue_table[8] = apart;
        },
        [] { press_desk_shortcut('S'); }, [] {},
        [] {
            for (int key : {int(Qt::Key_F), int(Qt::Key_I), int(Qt::Key_Z), int(Qt::Key_M), int(Qt::Key_O), int(Qt::Key_R),
                            int(Qt::Key_T)})
                type_desk_key(key);
        },
        [] { click_desk_widget(211); },   // QUIT
        [] {
            std::printf("fizmort said [%s] stopping %d\n", current_command_line_message().text.c_str(),
                        int(shutdown_request != 0));
        }}));
    EXPECT_NE(said.find("fizmort said [Found 1 Cues with FX errors] stopping 0"), std::string::npos) << said;
}

// The question is SETUP's even when SETUP was never opened: its answer still reaches the step.
TEST_F(ConsolePrompts, ThePowerFailAnswerReachesSetupThatWasNeverOpened) {
    const std::string said = run(once_started({
        [] { post_power_fail(); }, [] {},
        [] {
            std::printf("power asked [%s] countdown %d\n", confirm_dialog_state.open ? confirm_dialog_state.question : "",
                        int(delayed_shutdown_tick != 0));
        },
        [] { type_desk_key(int(Qt::Key_N)); }, [] {},
        [] { std::printf("after no confirm %d countdown %d\n", int(confirm_dialog_state.open), int(delayed_shutdown_tick != 0)); }}));
    EXPECT_NE(said.find("power asked [POWER FAIL - using battery. Save and shutdown now?] countdown 1"), std::string::npos)
        << said;
    EXPECT_NE(said.find("after no confirm 0 countdown 0"), std::string::npos) << said;
}

// A patch typed in the started console says what went in ("Patched 2 <head file>"), and a head its
// typed address cannot take says why ("Channel already in use"): the line keeps the patch's word.
TEST_F(ConsolePrompts, APatchSaysWhatWentInOrWhyNot) {
    static int phase, waited;
    phase = waited = 0;
    std::vector<DeskStep> steps = {[] {}, [] {}, [] { click_desk_widget(window_help); }, [] {}};
    for (int k = 0; k < 600; ++k)
        steps.push_back([] {
            const auto typed = [](const char* text) {
                type_desk_text(text);
                type_desk_key(Qt::Key_Return);
            };
            const bool asked = select_dialog_state.open &&
                               std::strcmp(select_dialog_state.prompt, "Patch heads or set intensities?") == 0;
            switch (phase) {
            case 0:   // once started, with the heads library expanded (the generic dimmer is in it)
                if (startup_phase < 3 || head_library_job_busy()) return;
                press_desk_shortcut('T');
                phase = 1;
                return;
            case 1:
                if (current_window_id() != window_patch) return;
                typed("2@1-1");
                phase = 2;
                return;
            case 2:
                if (!asked) return;
                type_desk_key(Qt::Key_Return);   // "Patch It"
                phase = 3;
                return;
            case 3:   // "Patching first head. Auto insert heads into visualiser?"
                if (confirm_dialog_state.open)
                    post_window_message(confirm_dialog_id, message_command, command_key, dialog_key_pressed_bit | 'N');
                else if (patched_head_count == 0 && ++waited < 20)
                    return;
                phase = 4;
                return;
            case 4:
                if (confirm_dialog_state.open || select_dialog_state.open) return;
                std::printf("first heads %u line [%s]\n", patched_head_count, current_command_line_message().text.c_str());
                typed("1@1-1");
                phase = 5;
                return;
            case 5:
                if (!asked) return;
                type_desk_key(Qt::Key_Return);
                phase = 6;
                return;
            case 6:
                phase = 7;
                return;
            case 7:
                std::printf("second heads %u line [%s]\n", patched_head_count, current_command_line_message().text.c_str());
                phase = 8;
                end_desk_steps();
                return;
            default:
                return;
            }
        });
    const std::string said = run(steps, 120s);
    EXPECT_NE(said.find("first heads 2 line [Patched 2 "), std::string::npos) << said;
    EXPECT_NE(said.find("second heads 2 line [Channel already in use]"), std::string::npos) << said;
}

// The PC keyboard's caps lock, switched on while the show name is asked, makes the on-screen
// keyboard type capitals: "q", "w" and RET clicked on it save the show as "QW".
TEST_F(ConsolePrompts, WithCapsLockOnTheOnScreenKeyboardTypesCapitals) {
    // The middle of a key of the full keyboard, in the widget's pixels below the title bar.
    static const auto click_key = [](int k) {
        const DialogButton& key = keyboard_keys[k];
        click_desk_widget_at(keyboard_dialog_id, key.x + key.width / 2, dialog_title_height + key.y + key.height / 2);
    };
    const std::string said = run(once_started({
        [] { trigger_desk_menu("Save"); }, [] {}, [] { print_stack_fade("asked"); },
        [] { type_desk_key(Qt::Key_CapsLock); }, [] { click_key(15); }, [] { click_key(16); },
        [] { print_stack_fade("typed"); }, [] { click_key(27); }, [] {}, [] {}, [] { print_stack_fade("saved"); },
    }));
    EXPECT_NE(said.find("asked fade -1 typed [] keyboard 1 [Enter show name"), std::string::npos) << said;
    EXPECT_NE(said.find("typed fade -1 typed [QW] keyboard 1"), std::string::npos) << said;
    EXPECT_TRUE(QFile::exists(home + "/Documents/Corvane/show/QW.shw")) << said;
}
