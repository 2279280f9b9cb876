// A new operator's first job on a console started on a fresh data folder, with OLA's olad as the
// Art-Net receiver on a second host (network namespaces): Art-Net on universe 1 and the console's
// address set in SETUP, ten dimmers patched in the PATCH window, "1 THRU 5 FULL ENTER" on the
// keypad, REC onto PB1, CLEAR and GO; then File > Save, Quit (or SIGTERM), a second start and GO on
// PB1 again. The started console is this test's own child running the program's wiring; its keys
// arrive through the panel's input ring and its windows get the messages their buttons and cells
// send, as an operator's presses make them. The first hour goes on from there: a moving head from
// the head library, the POSITION encoders, a palette, a group, two cues, a second page and GO.
// Before any Qt header: the head records have members named like Qt keywords.
#include "core/show/channel_slots.h"
#include "core/engine/control_surface.h"
#include "core/engine/engine_state.h"

#include "apps/corvane-console/console_wiring.h"
#include "apps/corvane-console/tests/console_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "console/windows/window_manager.h"
#include "console/patch/patch_state.h"
#include "console/setup/setup_views.h"
#include "console/windows/confirm_dialog.h"
#include "console/setup/setup_window.h"
#include "console/setup/file_manager.h"
#include "core/heads/personality.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
#include "core/show/programmer_seam.h"
#include "core/programmer/playback_stack_fields.h"
#include "console/cues/group_window.h"
#include "console/patch/palette_window.h"
#include "console/patch/patch_rows.h"
#include "console/patch/prog_info.h"
#include "console/windows/panel_widgets.h"
#include "console/windows/soft_button_faces.h"
#include "console/setup/help_window.h"
#include "console/cues/cue_stack_state.h"
#include "console/cues/cue_stack_options.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_redraw.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "core/files/settings_record.h"
#include "core/input/base_task.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/input_events.h"
#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/universe_settings.h"
#include "core/output/output_seams.h"
#include "core/output/tests/peer_tools.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/show/cue_table.h"
#include "core/services/stop_signals.h"

#include "console/shell/main_window.h"
#include "console/shell/panel_input.h"
#include "console/shell/panel_items.h"
#include "console/shell/panel_modes.h"
#include "console/windows/window_placement.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

void say(const char* what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// What the command line shows, for the parent to read in the child's output.
void report_message(const char* when) {
    std::printf("%s: page %u [%s]\n", when, unsigned(current_pages[0]), current_command_line_message().text.c_str());
    std::fflush(stdout);
}

void deliver() {
    for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
}

// Text typed, then Enter in the window: an answer to its question or a typed value.
void answer(int window, const char* text) {
    set_command_line_text(text);
    post_window_message(window, message_command, command_key, 0x800000 | key_enter);
    deliver();
}

// SET on a cell of the window: the cursor on it, the text typed, SET and Enter.
void set_cell(int window, uint32_t row, uint32_t column, const char* text) {
    redraw_window(window, true);
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    window_scroll_to(window, row * w->columns + column);
    command_mode = mode_set;
    answer(window, text);
    command_mode = 0;
}

void press_soft_button(int window, int button) {
    post_window_message(window, message_command, command_soft_button, button);
    deliver();
}

// A front-panel key pressed and released, as the panel poll queues it.
void panel_key(uint32_t code) {
    for (uint16_t state : {uint16_t(1), uint16_t(0)}) {
        InputEvent e{};
        e.type = input_board_key;
        e.w[0] = uint16_t(board_key_for_code(code));
        e.w[1] = state;
        post_input_event(e);
    }
}

void open_console_window(int window) {
    post_window_message(window, message_command, command_open, 0);
    deliver();
}

// PB1's fader pushed up to full, as the panel reports a fader's move: the fader sets the level of
// its playback's intensities.
void raise_pb1_fader() { post_main_fader(0, 255); }

// SETUP: the console's address on the second host's network, then universe 1 on Art-Net
// Port-Address 1 (which OLA's universe 1 listens to) and its output on.
void set_up_artnet() {
    static QWidget panel;   // the window widgets' parent, as the main window's panel is
    panel.resize(1280, 900);
    set_panel_widget(&panel);
    open_console_window(setup_window_id);
    post_window_message(setup_window_id, message_command, command_column_header, 11);   // the "All" tab
    deliver();
    const int first = setup_settings_tab_rows(11).first;
    set_cell(setup_window_id, uint32_t(setup_option_index(opt_ip_address) - first), 1, "127.10.0.1");
    set_cell(setup_window_id, uint32_t(setup_option_index(opt_subnet_mask) - first), 1, "255.255.255.0");
    post_window_message(setup_window_id, message_command, command_layout_value, setup_view_dmx);
    deliver();
    set_cell(setup_window_id, 0, 3, "1");   // Out Type: Art-Net
    report_message("out type");
    set_cell(setup_window_id, 0, 4, "1");   // Out Uni
    set_cell(setup_window_id, 0, 2, "Y");   // Status: enabled
    std::printf("universe 1: out type %d\n", (settings_record_state.universes.flags[0] & universe_artnet_output) ? 1 : 0);
    post_window_message(setup_window_id, message_close, 0, 0);
    deliver();
    raise_pb1_fader();
}

// PATCH: the generic dimmer (SHIFT CHOOSE DIMMER), "10@1-1" and PATCH IT.
void patch_ten_dimmers() {
    open_console_window(patch_window_id);
    press_soft_button(patch_window_id, 200);   // the Heads view
    set_key_down(key_shift, 1);
    press_soft_button(patch_window_id, 205);
    set_key_down(key_shift, 0);
    set_command_line_text("10@1-1");
    press_soft_button(patch_window_id, 206);
    if (patch_state.pending == pending_first_patch) answer(patch_window_id, "N");
    std::printf("patched %u heads, question open %d\n", unsigned(patched_head_count), confirm_dialog_state.open);
    post_window_message(patch_window_id, message_close, 0, 0);
    deliver();
}

// After each stage the next one runs a little later, once the base task has taken the keys.
void then(int ms, std::function<void()> next) { QTimer::singleShot(ms, std::move(next)); }

// SETUP's PROG MODE answered yes and a mode chosen, as an operator picks the way of working before
// the first cue. Theatre non tracking ("1"): each cue holds a whole state and waits for GO.
void choose_programming_mode(const char* mode) {
    open_console_window(setup_window_id);
    press_soft_button(setup_window_id, 401);
    answer(setup_window_id, "Y");
    answer(setup_window_id, mode);
    report_message("programming mode");
    post_window_message(setup_window_id, message_close, 0, 0);
    deliver();
}
constexpr const char* theatre_non_tracking = "1";

// GO on PB1; a moment later the child says so, for the parent to stop recording.
void go_on_pb1() {
    panel_key(key_go_1);
    then(1500, [] { say("GO 1 played"); });
}

void save_then_quit();
void install_program_stop_signals();

// REC onto PB1 (REC, then PB1's select key), CLEAR, GO.
void record_clear_go() {
    report_message("level command");
    panel_key(key_record);
    panel_key(key_select_1);
    then(400, [] {
        report_message("record");
        panel_key(key_clear);
        then(1000, [] {
            go_on_pb1();
            then(2500, save_then_quit);
        });
    });
}

// "1 THRU 5 FULL ENTER" on the keypad, with no window open.
void type_level_command() {
    for (uint32_t k : {uint32_t('1'), uint32_t(key_thru), uint32_t('5'), uint32_t(key_full), uint32_t(key_enter)})
        panel_key(k);
    then(600, record_clear_go);
}

bool quit_at_end = true;

// REC onto PB1, COPY from PB1 to PB2 (COPY, PB1's select key, PB2's), CLEAR and GO on PB2 alone.
void record_copy_go_on_pb2() {
    panel_key(key_record);
    panel_key(key_select_1);
    then(400, [] {
        report_message("record");
        panel_key(key_copy);
        panel_key(key_select_1);
        panel_key(key_select_1 + 1);
        then(400, [] {
            const CueStack* copy = page_table[1].stacks[1];
            std::printf("after the copy: PB2 %s, cue %u, PB1 kept %d\n", copy && copy != page_table[1].stacks[0] ? "own stack" : "no copy",
                        copy && copy->step_count ? unsigned(copy->steps[0].cue_number) : 0u, page_table[1].stacks[0] ? 1 : 0);
            report_message("copy");
            panel_key(key_clear);
            then(1000, [] {
                panel_key(key_go_1 + 1);
                then(1500, [] {
                    std::printf("PB1 active %d, PB2 active %d\n", int(playback_state.active[0]), int(playback_state.active[1]));
                    say("GO 2 played");
                });
            });
        });
    });
}

void first_job_copy() {
    install_program_stop_signals();
    set_up_artnet();
    post_main_fader(1, 255);   // PB2's fader up too, for the stack the copy brings
    patch_ten_dimmers();
    for (uint32_t k : {uint32_t('1'), uint32_t(key_thru), uint32_t('5'), uint32_t(key_full), uint32_t(key_enter)})
        panel_key(k);
    then(600, record_copy_go_on_pb2);
}

// "a THRU b FULL ENTER" on the keypad, with no window open.
void type_full(uint32_t from, uint32_t to) {
    for (uint32_t k : {from, uint32_t(key_thru), to, uint32_t(key_full), uint32_t(key_enter)}) panel_key(k);
}

// A second cue on PB1: GO, and a few seconds later GO again; the theatre's default fade of about
// 3 s has time to end.
void second_go() {
    say("cue 1 held");
    panel_key(key_go_1);
    then(4500, [] { say("GO 2 played"); });
}

void record_second_cue() {
    panel_key(key_record);
    panel_key(key_select_1);
    then(400, [] {
        report_message("record 2");
        panel_key(key_clear);
        then(1000, [] {
            panel_key(key_go_1);
            then(5000, second_go);
        });
    });
}

void record_first_cue() {
    panel_key(key_record);
    panel_key(key_select_1);
    then(400, [] {
        report_message("record 1");
        panel_key(key_clear);
        then(600, [] {
            type_full('6', '9');
            then(600, record_second_cue);
        });
    });
}

// Theatre non tracking chosen; "1 THRU 5 FULL ENTER", REC onto PB1, CLEAR; "6 THRU 9 FULL ENTER",
// REC onto PB1, CLEAR; GO on PB1, and GO again once the first cue has had seconds to move on by
// itself.
void first_job_two_cues() {
    install_program_stop_signals();
    set_up_artnet();
    patch_ten_dimmers();
    choose_programming_mode(theatre_non_tracking);
    type_full('1', '5');
    then(600, record_first_cue);
}

void record_on_pb1(const char* what, std::function<void()> next);

// The stack defaults a new stack takes: its one-cue words, and the several-cue words it takes
// with its second step.
void print_stack_defaults(const char* when) {
    const StackDefaults& d = stack_defaults;
    std::printf("%s: one cue %x %x, several %x %x\n", when, unsigned(d.single.option_a), unsigned(d.single.step_flags),
                unsigned(d.multi.option_a), unsigned(d.multi.step_flags));
}

// Two cues on PB1 in a live show: one GO, then the stack runs on by itself.
void record_two_cues_then_one_go() {
    record_on_pb1("live cue 1", [] {
        type_full('6', '9');
        then(600, [] {
            record_on_pb1("live cue 2", [] {
                const CueStack* s = page_table[1].stacks[0];
                std::printf("live stack: option A %x, steps %x %x\n", s ? unsigned(stack_option_a(s)) : 0u,
                            s && s->step_count > 0 ? unsigned(s->steps[0].step_flags) : 0u,
                            s && s->step_count > 1 ? unsigned(s->steps[1].step_flags) : 0u);
                panel_key(key_go_1);
                then(9000, [] { say("live run done"); });
            });
        });
    });
}

// A new show's stack defaults; then Normal (live) chosen in SETUP, "1 THRU 5 FULL ENTER", REC onto
// PB1, CLEAR, "6 THRU 9 FULL ENTER", REC onto PB1, CLEAR, and GO once.
void first_job_live_cues() {
    install_program_stop_signals();
    set_up_artnet();
    patch_ten_dimmers();
    print_stack_defaults("new show words");
    choose_programming_mode("0");
    print_stack_defaults("live words");
    type_full('1', '5');
    then(600, record_two_cues_then_one_go);
}

// File > Save: the name typed in the keyboard dialog; then Quit, answered yes (or, for the SIGTERM
// run, nothing more: the parent sends the signal).
void save_then_quit() {
    run_setup_action(0x40011, 0, 0);
    answer(setup_window_id, "firstjob");
    report_message("save");
    if (!quit_at_end) {
        say("ready for SIGTERM");
        return;
    }
    run_setup_action(0x40033, 0, 0);
    answer(setup_window_id, "Y");
    say("quit answered");
}

// The shut-down on SIGINT and SIGTERM the program installs.
void install_program_stop_signals() {
    install_stop_signals(qApp, [] {
        if (!shutdown_request) shutdown_console(1, 0);
    });
}

void first_job_quit() {
    install_program_stop_signals();
    quit_at_end = true;
    set_up_artnet();
    patch_ten_dimmers();
    type_level_command();
}

void first_job_sigterm() {
    install_program_stop_signals();
    quit_at_end = false;
    set_up_artnet();
    patch_ten_dimmers();
    type_level_command();
}

void restart_go() {
    install_program_stop_signals();
    report_message("restarted");
    raise_pb1_fader();
    go_on_pb1();
}

void patch_head_at(const char* head, const char* mode, const char* where);

// The program's own on-screen panel, laid out for its size; the console windows' parent too.
Panel& on_screen_panel() {
    static Panel panel;
    if (panel.width() != 1280) {
        panel.resize(1280, 900);
        set_panel_widget(&panel);
        resize_panel(panel.width(), panel.height());
    }
    return panel;
}

void send_mouse(Panel& panel, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, at, panel.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&panel, &e);
}

// PB1's on-screen fader grabbed by its knob at 0 and pulled far above its top (and aside) in one
// quick move, then let go there, as a hurried operator does.
void drag_pb1_fader_to_full() {
    Panel& panel = on_screen_panel();
    const PanelItem* fader = nullptr;
    for (int i = 0; i < panel_item_table.count && !fader; ++i) {
        const PanelItem& it = panel_item_table.items[i];
        if (it.kind == PANEL_FADER && it.number == 0 && !(it.style & panel_style_playback_window)) fader = &it;
    }
    if (!fader) {
        say("the panel has no PB1 fader");
        return;
    }
    const int travel = fader->height - ((fader->style & panel_style_large) ? 37 : 27);
    const int knob = fader->y + (255 - panel_state_table.fader_levels[0]) * travel / 255;
    const QPoint from(fader->x + fader->width / 2, knob + 3), to(from.x() + 60, std::max(0, fader->y - 150));
    send_mouse(panel, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send_mouse(panel, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send_mouse(panel, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    std::printf("PB1 on-screen fader at %u\n", unsigned(panel_state_table.fader_levels[0]));
}

// SETUP's DMX view: universe 2 on Art-Net Port-Address 2 (OLA's universe 2) and its output on;
// then a moving spot patched at 2-1, whose pan, tilt and colour defaults light universe 2.
void light_universe_2() {
    on_screen_panel();
    open_console_window(setup_window_id);
    post_window_message(setup_window_id, message_command, command_layout_value, setup_view_dmx);
    deliver();
    set_cell(setup_window_id, 1, 3, "1");   // Out Type: Art-Net
    set_cell(setup_window_id, 1, 4, "2");   // Out Uni
    set_cell(setup_window_id, 1, 2, "Y");   // Status: enabled
    post_window_message(setup_window_id, message_close, 0, 0);
    deliver();
    open_console_window(patch_window_id);
    press_soft_button(patch_window_id, 200);
    patch_head_at("Moving Spot", "8 bit", "1@2-1");
    const ChannelSlot* spot = slot_of(513);
    std::printf("universe 2: out type %d, channel 513 %s\n", (settings_record_state.universes.flags[1] & universe_artnet_output) ? 1 : 0,
                spot && spot->personality ? spot->personality->file_name : "empty");
    post_window_message(patch_window_id, message_close, 0, 0);
    deliver();
}

// After the restart from the Quit: universe 2 lit by a spot; PB1's on-screen fader dragged to
// full and GO on PB1; File > Save with Return (overwrite the show named in the status file)
// answered yes; then New Show answered yes, in the normal programming mode.
void restart_go_save_new_show() {
    install_program_stop_signals();
    report_message("restarted");
    light_universe_2();
    drag_pb1_fader_to_full();
    go_on_pb1();
    then(4500, [] {
        run_setup_action(0x40011, 0, 0);
        answer(setup_window_id, "");
        report_message("overwrite asked");
        answer(setup_window_id, "Y");
        report_message("overwritten");
        run_setup_action(0x40024, 0, 0);
        report_message("new show asked");
        answer(setup_window_id, "Y");
        answer(setup_window_id, "");   // the programming mode: Normal
        report_message("new show");
        std::printf("after the new show: cue 1 %s, PB1 %s, %u heads\n", cue_table[1] ? "kept" : "gone",
                    playback_state.stack[0] ? "loaded" : "empty", unsigned(patched_head_count));
        say("new show done");
    });
}

// SETUP only, then the parent's SIGTERM: nothing saved by hand.
void set_up_only() {
    install_program_stop_signals();
    set_up_artnet();
    say("set up");
}

void report_after_restart() {
    install_program_stop_signals();
    std::printf("after the restart: universe 1: out type %d\n", (settings_record_state.universes.flags[0] & universe_artnet_output) ? 1 : 0);
    say("restarted");
}

// The FILE MANAGER's cursor on the entry the view lists with this text, then Enter in it.
bool choose_in_file_manager(const char* text) {
    deliver();
    redraw_window(FILE_MANAGER_WINDOW, true);
    const FileManagerState& st = file_manager_state();
    for (size_t i = 0; i < st.entries.size(); ++i) {
        const FileEntry& e = st.entries[i];
        const char* shown = st.view == fm_view_manufacturers ? e.manufacturer : st.view == fm_view_heads ? e.head_name : e.mode;
        if (std::strcmp(shown, text) != 0) continue;
        window_scroll_to(FILE_MANAGER_WINDOW, uint32_t(i));
        post_window_message(FILE_MANAGER_WINDOW, message_command, command_key, 0x800000 | key_enter);
        deliver();
        return true;
    }
    std::printf("file manager view %u has no %s:", unsigned(st.view), text);
    for (const FileEntry& e : st.entries) std::printf(" [%s|%s|%s|%s]", e.name, e.manufacturer, e.head_name, e.mode);
    std::printf("\n");
    return false;
}

// CHOOSE HEAD in the open PATCH window and, in the FILE MANAGER the console opens on its head
// library, Generic > the head > the mode, patched where the text says ("1@1-11").
void patch_head_at(const char* head, const char* mode, const char* where) {
    press_soft_button(patch_window_id, 204);
    report_message("choose head");
    if (patch_state.pending != pending_head_file && patch_state.pending != pending_none) answer(patch_window_id, "Y");
    choose_in_file_manager("Generic");
    choose_in_file_manager(head);
    report_message("mode asked");
    const FileManagerState& st = file_manager_state();
    for (size_t k = 0; k < st.mode_choices.size(); ++k)
        if (std::strstr(st.mode_choices[k].text, mode)) {
            set_command_line_text(std::to_string(k).c_str());
            post_window_message(FILE_MANAGER_WINDOW, message_command, command_key, 0x800000 | key_enter);
            deliver();
        }
    report_message("head chosen");
    set_command_line_text(where);
    press_soft_button(patch_window_id, 206);
}

// PATCH: four dimmers at 1-1, then the head from the head library at 1-11.
void patch_dimmers_and_head(const char* head, const char* mode) {
    open_console_window(patch_window_id);
    press_soft_button(patch_window_id, 200);
    set_key_down(key_shift, 1);
    press_soft_button(patch_window_id, 205);
    set_key_down(key_shift, 0);
    set_command_line_text("4@1-1");
    press_soft_button(patch_window_id, 206);
    if (patch_state.pending == pending_first_patch) answer(patch_window_id, "N");
    patch_head_at(head, mode, "1@1-11");
    const ChannelSlot* spot = slot_of(11);
    std::printf("patched %u heads, channel 11 %s head %u\n", unsigned(patched_head_count),
                spot && spot->personality ? spot->personality->file_name : "empty", spot ? unsigned(spot->head_number) : 0u);
    post_window_message(patch_window_id, message_close, 0, 0);
    deliver();
}

void patch_dimmers_and_spot() { patch_dimmers_and_head("Moving Spot", "8 bit"); }

void keys(std::initializer_list<uint32_t> codes) {
    for (uint32_t k : codes) panel_key(k);
}

// An encoder of the front panel turned by so many steps, as the panel poll queues it.
void turn_encoder(uint16_t encoder, int32_t steps) {
    InputEvent e{};
    e.type = input_encoder;
    e.w[0] = encoder;
    e.value = steps;
    post_input_event(e);
}

// REC, then Enter on item n of a store window: the item records what the programmer holds.
void record_into_item(int window, uint32_t item) {
    keys({key_record});
    then(300, [window, item] {
        open_console_window(window);
        redraw_window(window, true);
        window_scroll_to(window, item);
        post_window_message(window, message_command, command_key, 0x800000 | key_enter);
        deliver();
    });
}

void first_hour_cues();

// The spot at full, turned on the POSITION encoders, recorded as position palette 1; the four
// dimmers selected and recorded as group 1.
void first_hour_program() {
    keys({'5', key_full, key_enter});
    then(500, [] {
        report_message("spot full");
        keys({key_position});
        then(300, [] {
            turn_encoder(7, 40);
            turn_encoder(6, 20);
            then(500, [] {
                report_message("turned");
                record_into_item(position_window_id, 0);
                then(800, [] {
                    report_message("palette");
                    post_window_message(position_window_id, message_close, 0, 0);
                    deliver();
                    keys({key_clear, key_head, '1', key_thru, '4', key_enter});
                    then(500, [] {
                        report_message("dimmers selected");
                        std::printf("selected %u\n", unsigned(count_selected_heads()));
                        record_into_item(group_window_id, 0);
                        then(800, [] {
                            report_message("group");
                            std::printf("group 1 %s\n", group_at(1) ? "recorded" : "missing");
                            first_hour_cues();
                        });
                    });
                });
            });
        });
    });
}

// Enter on item n of a window, outside any key mode: a palette applied, a group selected.
void touch_item(int window, uint32_t item) {
    open_console_window(window);
    redraw_window(window, true);
    window_scroll_to(window, item);
    post_window_message(window, message_command, command_key, 0x800000 | key_enter);
    deliver();
    post_window_message(window, message_close, 0, 0);
    deliver();
}

// REC onto PB1, then CLEAR.
void record_on_pb1(const char* what, std::function<void()> next) {
    keys({key_record, key_select_1});
    then(400, [what, next] {
        report_message(what);
        keys({key_clear});
        then(500, next);
    });
}

void first_hour_playback();

// A theatre show's mode chosen first. Cue 1: group 1 at 50%. Cue 2: the spot at full in position palette 1. Page 2's PB1: the four
// dimmers full; then back to page 1.
void first_hour_cues() {
    choose_programming_mode(theatre_non_tracking);
    keys({key_clear});
    then(400, [] {
        touch_item(group_window_id, 0);
        report_message("group 1 chosen");
        std::printf("group 1: %u members, selected %u\n", group_at(1) ? unsigned(group_at(1)->member_count) : 0u,
                    unsigned(count_selected_heads()));
        keys({key_at, '5', '0', key_enter});
        then(500, [] {
            report_message("group at 50");
            record_on_pb1("cue 1", [] {
                keys({key_head, '5', key_enter, '5', key_full, key_enter});
                then(400, [] {
                    touch_item(position_window_id, 0);
                    report_message("palette applied");
                    for (uint32_t ch : {13u, 14u}) {
                        const ProgrammerEntry e = programmer_entry(ch);
                        std::printf("channel %u: in programmer %d level %u palette %d\n", ch, bool(e.in_use) ? 1 : 0,
                                    unsigned(uint8_t(e.level)), int(e.palette));
                    }
                    keys({key_colour});
                    then(300, [] {
                    // A spot has no Cyan, so COLOUR has no current head: its default table gives
                    // button 407 (encoder X) Col1, the spot's colour wheel.
                    turn_encoder(0, 20);
                    then(400, [] {
                    const ProgrammerEntry colour = programmer_entry(15);
                    std::printf("colour channel: in programmer %d level %u\n", bool(colour.in_use) ? 1 : 0,
                                unsigned(uint8_t(colour.level)));
                    post_window_message(colour_window_id, message_close, 0, 0);
                    deliver();
                    record_on_pb1("cue 2", [] {
                        keys({key_next_page});
                        then(400, [] {
                            report_message("next page");
                            keys({'1', key_thru, '4', key_full, key_enter});
                            then(400, [] {
                                record_on_pb1("page 2 cue", [] {
                                    keys({key_prev_page});
                                    then(400, [] {
                                        report_message("back to page 1");
                                        std::printf("page 1 PB1 %u steps, page 2 PB1 %u steps\n",
                                                    page_table[1].stacks[0] ? unsigned(page_table[1].stacks[0]->step_count) : 0u,
                                                    page_table[2].stacks[0] ? unsigned(page_table[2].stacks[0]->step_count) : 0u);
                                        first_hour_playback();
                                    });
                                });
                            });
                        });
                    });
                    });
                    });
                });
            });
        });
    });
}

// GO on PB1 twice, a while apart (cue 1's fade has ended): cue 1, then cue 2.
void go_twice(const char* done, std::function<void()> next) {
    panel_key(key_go_1);
    then(3500, [done, next] {
        panel_key(key_go_1);
        then(1500, [done, next] {
            std::printf("PB1 at step %u\n", unsigned(playback_state.current_step[0]) + 1);
            say(done);
            then(1500, next);
        });
    });
}

// PB1's select key makes it the current playback; in its CUE STACK window cue 2's Fade becomes 2 s.
void first_hour_playback() {
    keys({key_select_1});
    then(400, [] {
        open_console_window(cue_stack_window_id);
        set_cell(cue_stack_window_id, 1, 6, "2");
        const CueStack* stack = page_table[1].stacks[0];
        const Cue* cue = stack && stack->step_count > 1 ? cue_table[stack->steps[1].cue_number] : nullptr;
        std::printf("cue 2 fades: in %u out %u\n", cue ? unsigned(cue->int_in_fade) : 0u, cue ? unsigned(cue->int_out_fade) : 0u);
        report_message("fade set");
        post_window_message(cue_stack_window_id, message_close, 0, 0);
        deliver();
        go_twice("first hour done", save_then_quit);
    });
}

// The second start: the show the Quit kept, both pages, and the same two GOs.
void first_hour_again() {
    install_program_stop_signals();
    std::printf("loaded: %u heads, group 1 %u members, page 1 PB1 %u steps, page 2 PB1 %u steps\n",
                unsigned(patched_head_count), group_at(1) ? unsigned(group_at(1)->member_count) : 0u,
                page_table[1].stacks[0] ? unsigned(page_table[1].stacks[0]->step_count) : 0u,
                page_table[2].stacks[0] ? unsigned(page_table[2].stacks[0]->step_count) : 0u);
    // The theatre show's stack waits for GO: the fader up, GO plays cue 1, the next GO cue 2.
    raise_pb1_fader();
    panel_key(key_go_1);
    then(3500, [] {
        std::printf("PB1 at step %u after the first GO\n", unsigned(playback_state.current_step[0]) + 1);
        panel_key(key_go_1);
    });
    then(7000, [] {
        // Once cue 2's fade is through, PB1's fader brought down to half.
        std::printf("PB1 at step %u\n", unsigned(playback_state.current_step[0]) + 1);
        post_main_fader(0, 128);
        then(1000, [] {
            std::printf("PB1 fader at %u, output %u, option A %x\n", unsigned(playback_state.fader_level[0]),
                        unsigned(playback_state.output_level[0]), unsigned(stack_option_a(playback_state.stack[0])));
            say("restart done");
        });
    });
}

void first_hour() {
    install_program_stop_signals();
    set_up_artnet();
    create_soft_buttons();   // the panel's soft buttons and encoders, which count the encoders' turns
    post_window_message(help_window_id, message_close, 0, 0);   // the start's HELP closed: keys go to the programmer
    deliver();
    patch_dimmers_and_spot();
    then(300, first_hour_program);
}

// A key of the front panel pressed (state 1) or released (0) alone, as a held key reports it.
void panel_key_state(uint32_t code, uint16_t state) {
    InputEvent e{};
    e.type = input_board_key;
    e.w[0] = uint16_t(board_key_for_code(code));
    e.w[1] = state;
    post_input_event(e);
}

// "n FULL ENTER", REC onto PB2 (REC, PB2's select key), CLEAR; then the next channel.
void record_chase_step(uint32_t channel, uint32_t last, std::function<void()> next) {
    keys({uint32_t('0' + channel), key_full, key_enter});
    then(400, [channel, last, next] {
        keys({key_record, key_select_1 + 1});
        then(400, [channel, last, next] {
            report_message("chase record");
            keys({key_clear});
            then(400, [channel, last, next] { channel == last ? next() : record_chase_step(channel + 1, last, next); });
        });
    });
}

// The three one-channel cues of PB2 made a chase in its CUE STACK window (CHASE TIMING, answered
// yes; then Xfade 50% in its options), PB2's fader up and GO: it runs by itself for a few steps.
void play_three_step_chase() {
    keys({key_select_1 + 1});
    then(400, [] {
        open_console_window(cue_stack_window_id);
        press_soft_button(cue_stack_window_id, 208);
        answer(cue_stack_window_id, "Y");
        report_message("chase timing");
        post_window_message(cue_stack_window_id, message_command, command_layout_value, cue_view_options);
        deliver();
        for (uint32_t id = 0; id < cue_stack_option_ids; ++id) {
            if (std::strcmp(cue_stack_option(id).name, "Xfade") != 0) continue;
            for (uint32_t page = 0; page < cue_stack_option_pages; ++page)
                if (id >= cue_stack_page_first(page) && id < cue_stack_page_end(page)) {
                    post_window_message(cue_stack_window_id, message_command, command_column_header, int32_t(page));
                    deliver();
                    set_cell(cue_stack_window_id, id - cue_stack_page_first(page), 1, "50");
                }
        }
        const CueStack* s = page_table[1].stacks[1];
        std::printf("chase: %u steps, xfade %u, step %u ms, int in %u+%u\n", s ? unsigned(s->step_count) : 0u,
                    s ? unsigned(s->chase_crossfade) : 0u, s ? unsigned(s->chase_step_ms) : 0u,
                    s ? unsigned(s->int_in_delay) : 0u, s ? unsigned(s->int_in_fade) : 0u);
        post_window_message(cue_stack_window_id, message_close, 0, 0);
        deliver();
        post_main_fader(1, 255);
        panel_key(key_go_1 + 1);
        then(9000, [] { say("chase played"); });
    });
}

void first_job_chase() {
    install_program_stop_signals();
    set_up_artnet();
    patch_ten_dimmers();
    record_chase_step(4, 6, play_three_step_chase);
}

// DBO held for a moment once the cue is in, then let go.
void hold_and_release_dbo() {
    say("cue playing");
    panel_key_state(key_dbo, 1);
    then(1500, [] {
        say("dbo held");
        panel_key_state(key_dbo, 0);
        then(5000, [] { say("dbo released"); });
    });
}

// PB1 with two cues: channels 1-3 at full, then channel 1 at 80% with channels 2 and 3 at 0 and a
// 3 s fade. GO twice, and once the second cue is in, DBO held for a moment, then let go.
void first_job_dbo() {
    install_program_stop_signals();
    set_up_artnet();
    patch_ten_dimmers();
    choose_programming_mode(theatre_non_tracking);
    type_full('1', '3');
    then(600, [] {
        record_on_pb1("dbo cue 1", [] {
            keys({'1', key_at, '8', '0', key_enter, '2', key_thru, '3', key_at, '0', key_enter});
            then(600, [] {
                record_on_pb1("dbo cue 2", [] {
                    // Cue 2 fades in over 3 s, as a cue of a show does.
                    keys({key_select_1});
                    then(400, [] {
                        open_console_window(cue_stack_window_id);
                        set_cell(cue_stack_window_id, 1, 6, "3");
                        post_window_message(cue_stack_window_id, message_close, 0, 0);
                        deliver();
                        panel_key(key_go_1);
                        then(1500, [] {
                            panel_key(key_go_1);
                            then(4500, hold_and_release_dbo);
                        });
                    });
                });
            });
        });
    });
}

// PB1 with one cue, channel 1 at 80% with channels 2 and 3 at 0 and a 3 s fade, recorded while
// the programmer had them at full; PB1's fader brought down and up again starts it, no GO.
void first_job_dbo_fader() {
    install_program_stop_signals();
    set_up_artnet();
    patch_ten_dimmers();
    type_full('1', '3');
    then(600, [] {
        keys({'1', key_at, '8', '0', key_enter, '2', key_thru, '3', key_at, '0', key_enter});
        then(600, [] {
            record_on_pb1("dbo cue 1", [] {
                keys({key_select_1});
                then(400, [] {
                    open_console_window(cue_stack_window_id);
                    set_cell(cue_stack_window_id, 0, 6, "3");
                    post_window_message(cue_stack_window_id, message_close, 0, 0);
                    deliver();
                    post_main_fader(0, 0);
                    then(600, [] {
                        post_main_fader(0, 255);
                        then(5000, hold_and_release_dbo);
                    });
                });
            });
        });
    });
}

// The programmer holding channel 1 at 80% and channels 2 and 3 at 0, typed on the keypad with
// no playback up: DBO held for a moment, then let go.
void first_job_dbo_programmer() {
    install_program_stop_signals();
    set_up_artnet();
    patch_ten_dimmers();
    type_full('1', '3');
    then(600, [] {
        keys({'1', key_at, '8', '0', key_enter, '2', key_thru, '3', key_at, '0', key_enter});
        then(1500, [] {
            report_message("dbo programmer");
            hold_and_release_dbo();
        });
    });
}

void close_help_window() {
    post_window_message(help_window_id, message_close, 0, 0);   // keys go to the programmer
    deliver();
}

// What the programmer holds, for the parent to read: its channel count, highlight and stepping.
void report_programmer(const char* when) {
    report_message(when);
    std::printf("%s: programmer %u channels, highlight %d, stepping %d\n", when, unsigned(programmer_channel_count),
                int(selection_state.highlight_state), int(selection_state.stepping_active));
    std::fflush(stdout);
}

// "4 THRU 6 @ 30 ENTER", then UNDO three times a moment apart.
void first_job_undo() {
    install_program_stop_signals();
    set_up_artnet();
    patch_ten_dimmers();
    keys({'4', key_thru, '6', key_at, '3', '0', key_enter});
    then(1500, [] {
        report_programmer("levels");
        say("levels set");
        keys({key_undo});
        then(1500, [] {
            report_programmer("undo 1");
            say("undone once");
            keys({key_undo});
            then(500, [] {
                keys({key_undo});
                then(1000, [] {
                    report_programmer("undo 3");
                    say("undone thrice");
                });
            });
        });
    });
}

// "1 THRU 3 ENTER" with no window open and HEAD not pressed: no window takes it, and the console
// says so. Then "HEAD 1 THRU 3 ENTER" selects heads 1 to 3, and "1 @ 80 ENTER" sets head 1 alone.
void first_job_select_then_level() {
    install_program_stop_signals();
    set_up_artnet();
    patch_ten_dimmers();
    close_help_window();
    keys({'1', key_thru, '3', key_enter});
    then(1000, [] {
        report_message("untaken");
        keys({key_clear, key_head, '1', key_thru, '3', key_enter});
        then(1000, [] {
            std::printf("selected %u, line [%s]\n", unsigned(count_selected_heads()), command_line_text);
            keys({'1', key_at, '8', '0', key_enter});
            then(1500, [] {
                report_programmer("level");
                say("level set");
            });
        });
    });
}

constexpr uint32_t key_highlight = 215;

void report_pan_tilt(const char* when) {
    report_message(when);
    for (uint32_t ch : {13u, 14u}) {
        const ProgrammerEntry e = programmer_entry(ch);
        std::printf("%s: channel %u in programmer %d level %u\n", when, ch, bool(e.in_use) ? 1 : 0, unsigned(uint8_t(e.level)));
    }
    std::fflush(stdout);
}

// The spot's pan and tilt turned on the POSITION encoders, then UNDO; turned again and recorded as
// position palette 1, CLEAR, the spot selected, the palette applied from its window, then UNDO.
void first_job_undo_encoders_and_palette() {
    install_program_stop_signals();
    set_up_artnet();
    create_soft_buttons();
    close_help_window();
    patch_dimmers_and_spot();
    then(300, [] {
        keys({key_head, '5', key_enter, key_position});
        then(500, [] {
            turn_encoder(7, 40);
            turn_encoder(6, 20);
            then(800, [] {
                report_pan_tilt("turned");
                keys({key_undo});
                then(800, [] {
                    report_pan_tilt("turn undone");
                    turn_encoder(7, 40);
                    turn_encoder(6, 20);
                    then(800, [] {
                        record_into_item(position_window_id, 0);
                        then(800, [] {
                            report_message("palette");
                            post_window_message(position_window_id, message_close, 0, 0);
                            deliver();
                            keys({key_clear, key_head, '5', key_enter});
                            then(800, [] {
                                touch_item(position_window_id, 0);
                                then(800, [] {
                                    report_pan_tilt("palette applied");
                                    keys({key_undo});
                                    then(800, [] {
                                        report_pan_tilt("palette undone");
                                        say("undo done");
                                    });
                                });
                            });
                        });
                    });
                });
            });
        });
    });
}

// "1 THRU 4 @ 50 ENTER", HIGHLIGHT, and HIGHLIGHT again.
void first_job_highlight() {
    install_program_stop_signals();
    set_up_artnet();
    patch_ten_dimmers();
    close_help_window();
    keys({'1', key_thru, '4', key_at, '5', '0', key_enter});
    then(1500, [] {
        keys({key_highlight});
        then(1500, [] {
            report_programmer("highlight on");
            say("highlighted");
            keys({key_highlight});
            then(1500, [] {
                report_programmer("highlight off");
                say("highlight ended");
            });
        });
    });
}

// SET on the LED head's Red cell in the programmer's information window.
void set_led_red(const char* typed) {
    open_console_window(prog_info_window_id);
    redraw_window(prog_info_window_id, true);
    const ConsoleWindow* w = console_window(prog_info_window_id);
    for (uint32_t c = 0; w && c < w->columns && c < window_titled_columns; ++c)
        if (std::strcmp(w->column_titles[c], "Red") == 0) set_cell(prog_info_window_id, 0, c, typed);
    std::printf("red %u\n", unsigned(uint8_t(programmer_entry(11).level)));
}

// The LED head at full, its red set to 255 and then to 150 (58.8%).
void first_job_led_colour() {
    install_program_stop_signals();
    set_up_artnet();
    close_help_window();
    patch_dimmers_and_head("LED3ch", "RGB");
    then(300, [] {
        keys({key_head, '5', key_enter, '5', key_full, key_enter});
        then(600, [] {
            set_led_red("255");
            then(1500, [] {
                say("red full");
                set_led_red("150");
                then(1500, [] { say("red down"); });
            });
        });
    });
}

// PB1: cue 1 with channels 1 and 2 at 50%, cue 2 with channel 1 at 80% (2 tracks). On cue 2,
// "2 @ 30 ENTER" and UPDATE, its choices taken as offered.
void first_job_update() {
    install_program_stop_signals();
    set_up_artnet();
    patch_ten_dimmers();
    choose_programming_mode(theatre_non_tracking);
    close_help_window();
    keys({'1', key_thru, '2', key_at, '5', '0', key_enter});
    then(600, [] {
        record_on_pb1("update cue 1", [] {
            keys({'1', key_at, '8', '0', key_enter});
            then(600, [] {
                record_on_pb1("update cue 2", [] {
                    go_twice("cue 2 playing", [] {
                        keys({'2', key_at, '3', '0', key_enter, key_update});
                        then(1500, [] {
                            report_message("update asked");
                            answer(2, "");   // the choice dialog's Enter in the PROG window, its choices as offered
                            then(800, [] {
                                report_message("update answered");
                                const Cue* cue = cue_table[2];
                                std::printf("cue 2: %u entries\n", cue ? unsigned(cue->entry_count) : 0u);
                                say("update done");
                            });
                        });
                    });
                });
            });
        });
    });
}

// Enter on a cell of a window, the cursor put on it first.
void enter_on_cell(int window, uint32_t row, uint32_t column) {
    redraw_window(window, true);
    const ConsoleWindow* w = console_window(window);
    if (!w) return;
    window_scroll_to(window, row * w->columns + column);
    post_window_message(window, message_command, command_key, 0x800000 | key_enter);
    deliver();
}

void report_pb1_steps(const char* when) {
    const CueStack* s = page_table[1].stacks[0];
    std::printf("%s: PB1 %u steps\n", when, s ? unsigned(s->step_count) : 0u);
}

// PB1 with two cues; in its CUE STACK window COPY from cue 1, Enter on the Cue id cell of the
// End row, then on that row's Status cell.
void first_job_copy_onto_cue_id() {
    install_program_stop_signals();
    set_up_artnet();
    patch_ten_dimmers();
    close_help_window();
    type_full('1', '5');
    then(600, [] {
        record_on_pb1("copy cue 1", [] {
            type_full('6', '9');
            then(600, [] {
                record_on_pb1("copy cue 2", [] {
                    keys({key_select_1});
                    then(400, [] {
                        open_console_window(cue_stack_window_id);
                        keys({key_copy});
                        then(400, [] {
                            enter_on_cell(cue_stack_window_id, 0, 0);
                            report_message("copy source");
                            enter_on_cell(cue_stack_window_id, 2, 1);
                            report_message("onto cue id");
                            report_pb1_steps("onto cue id");
                            enter_on_cell(cue_stack_window_id, 2, 0);
                            report_message("onto status");
                            report_pb1_steps("onto status");
                            say("copy done");
                        });
                    });
                });
            });
        });
    });
}

// What COLOUR shows: its title, its current head and the legends of encoders A to C.
void report_colour_window(const char* when) {
    redraw_window(colour_window_id, true);
    const ConsoleWindow* w = console_window(colour_window_id);
    const ChannelSlot* head = palette_current_head(colour_window_id);
    std::printf("%s: title [%s] current head %u legends", when, w ? w->title : "", head ? unsigned(head->channel) : 0u);
    for (int encoder = first_encoder_button; encoder < first_encoder_button + 3; ++encoder)
        std::printf(" [%s]", encoder_legend_texts(encoder).lines[0]);
    std::printf("\n");
    std::fflush(stdout);
}

// Twelve dimmers at 1-1 and six RGB LEDs at 1-101, heads 13 to 18, whose virtual dimmers take the
// free channels from 13; with "Keypad always selects heads", "13 THRU 18 ENTER" on the keypad and
// COLOUR.
void first_job_keypad_led_colour() {
    install_program_stop_signals();
    set_up_artnet();
    create_soft_buttons();
    close_help_window();
    open_console_window(patch_window_id);
    press_soft_button(patch_window_id, 200);
    set_key_down(key_shift, 1);
    press_soft_button(patch_window_id, 205);
    set_key_down(key_shift, 0);
    set_command_line_text("12@1-1");
    press_soft_button(patch_window_id, 206);
    if (patch_state.pending == pending_first_patch) answer(patch_window_id, "N");
    patch_head_at("LED3ch", "RGB", "6@1-101");
    post_window_message(patch_window_id, message_close, 0, 0);
    deliver();
    keys({key_clear});
    then(400, [] {
        set_setup_value(opt_keypad_always_selects, 1);
        keys({'1', '3', key_thru, '1', '8', key_enter});
        then(600, [] {
            report_message("leds selected");
            keys({key_colour});
            then(400, [] {
                report_colour_window("colour");
                say("colour shown");
            });
        });
    });
}

// The rig of the operator's second week on two universes: twelve dimmers at 1-1, six RGB LEDs
// from the head library at 1-101 (heads 13 to 18, whose virtual dimmers take the free channels
// from 13, where PATCH shows them as "Dimmer 13" and on), six moving spots at 2-1.
void patch_two_universe_rig() {
    open_console_window(setup_window_id);
    post_window_message(setup_window_id, message_command, command_layout_value, setup_view_dmx);
    deliver();
    set_cell(setup_window_id, 1, 3, "1");   // Out Type: Art-Net
    set_cell(setup_window_id, 1, 4, "2");   // Out Uni
    set_cell(setup_window_id, 1, 2, "Y");   // Status: enabled
    post_window_message(setup_window_id, message_close, 0, 0);
    deliver();
    open_console_window(patch_window_id);
    press_soft_button(patch_window_id, 200);
    set_key_down(key_shift, 1);
    press_soft_button(patch_window_id, 205);
    set_key_down(key_shift, 0);
    set_command_line_text("12@1-1");
    press_soft_button(patch_window_id, 206);
    if (patch_state.pending == pending_first_patch) answer(patch_window_id, "N");
    patch_head_at("LED3ch", "RGB", "6@1-101");
    patch_head_at("Moving Spot", "8 bit", "6@2-1");
    const ChannelSlot* vdim = slot_of(13);
    std::printf("patched %u heads, channel 13 %s head %u\n", unsigned(patched_head_count),
                vdim && vdim->personality ? vdim->personality->short_name : "empty", vdim ? unsigned(vdim->head_number) : 0u);
}

// In PATCH's Heads view the row of "Dimmer 13" (LED 13's virtual dimmer, channel 13) picked in its
// first column; then COLOUR, and encoder A turned.
void first_job_patch_row_led_colour() {
    install_program_stop_signals();
    set_up_artnet();
    create_soft_buttons();
    close_help_window();
    patch_two_universe_rig();
    const int32_t row = patch_row_of_head(patch_view_heads, 13);
    std::printf("vdim row %d\n", int(row));
    enter_on_cell(patch_window_id, uint32_t(row < 0 ? 0 : row), 0);
    post_window_message(patch_window_id, message_close, 0, 0);
    deliver();
    then(400, [] {
        keys({key_colour});
        then(400, [] {
            report_colour_window("colour");
            std::printf("led 13 red before %u\n", unsigned(uint8_t(programmer_entry(101).level)));
            say("colour shown");
            then(1500, [] {
                turn_encoder(7, -40);   // encoder A, whose steps the Norm mode turns round on an RGB head
                then(600, [] {
                    report_colour_window("turned");
                    const ProgrammerEntry red = programmer_entry(101);
                    std::printf("led 13 red: in programmer %d level %u\n", bool(red.in_use) ? 1 : 0, unsigned(uint8_t(red.level)));
                    say("encoder turned");
                });
            });
        });
    });
}

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string lit_channels(const std::string& frame) {
    std::string s;
    std::stringstream in(frame);
    std::string value;
    for (int ch = 1; std::getline(in, value, ','); ++ch)
        if (value != "0") s += std::to_string(ch) + "=" + value + " ";
    return s.empty() ? "dark" : s;
}

struct FirstJobTest : ::testing::Test {
    OlaPeerNetwork net;
    std::string home;
    pid_t console = 0;
    int runs = 0;

    void SetUp() override {
        std::string why;
        if (!net.start(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(net.patch_input(0, 1)) << "ola_patch of the node's input port to universe 1 failed";
        home = make_scratch_folder("cv-first-job");
        ASSERT_FALSE(home.empty());
    }
    void TearDown() override {
        if (console > 0) {
            kill(console, SIGKILL);
            waitpid(console, nullptr, 0);
        }
        if (!home.empty()) run_command("rm -rf '" + home + "'");
    }
    std::string output_file(int run) const { return home + "/console-output-" + std::to_string(run) + ".txt"; }
    std::string output() const {
        std::string all;
        for (int r = 1; r <= runs; ++r) all += "--- run " + std::to_string(r) + "\n" + file_bytes(output_file(r));
        return all;
    }
    std::string data(const std::string& rel) const { return home + "/Documents/Corvane/" + rel; }

    void start(void (*action)()) {
        ++runs;
        console = start_console_child(home, output_file(runs), [this] { return net.enter_console(); }, 7s, action);
        ASSERT_GT(console, 0);
    }

    // OLA's universe 1 until this run's child has printed after_go and a second more, or the limit: the
    // frames in the order they came, each change of levels once ("dark" or "ch=level ...").
    std::vector<std::string> levels_seen(const std::string& after_go, std::chrono::seconds limit) {
        OlaRecording recording(net, 1, "run" + std::to_string(runs));
        EXPECT_TRUE(recording.started());
        const auto end = std::chrono::steady_clock::now() + limit;
        auto seen_at = end;
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(250ms);
            const auto now = std::chrono::steady_clock::now();
            if (seen_at == end && file_bytes(output_file(runs)).find(after_go) != std::string::npos) seen_at = now;
            if (seen_at != end && now > seen_at + 1s) break;
        }
        std::vector<std::string> frames, changes;
        EXPECT_TRUE(recording.stop(frames)) << "ola_recorder did not finish";
        for (const std::string& f : frames)
            if (changes.empty() || changes.back() != lit_channels(f)) changes.push_back(lit_channels(f));
        return changes;
    }

    // The child's end within the limit: its wait status, or -1.
    int wait_for_end(std::chrono::seconds limit) {
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(console, &status, WNOHANG) == console) {
                console = 0;
                return status;
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }

    bool output_has(const std::string& text) const { return output().find(text) != std::string::npos; }

    static std::string joined(const std::vector<std::string>& changes) {
        std::string s;
        for (const std::string& c : changes) s += "[" + c + "] ";
        return s;
    }
    const std::string lit = "1=255 2=255 3=255 4=255 5=255 ";

    // The first start: the output went from the programmer's levels to dark at CLEAR and back to
    // the same levels from PB1 at GO; on the way the console was on page 1, Out Type took Art-Net
    // without a word, the typed levels went out with no window open and REC said what it recorded.
    void check_first_run(const std::vector<std::string>& changes) {
        ASSERT_FALSE(changes.empty()) << "OLA received no ArtDmx for universe 1\n" << output();
        EXPECT_EQ(changes.back(), lit) << joined(changes) << "\n" << output();
        const auto first_lit = std::find(changes.begin(), changes.end(), lit);
        EXPECT_NE(std::find(first_lit, changes.end(), "dark"), changes.end())
            << "CLEAR never darkened the programmer's levels: " << joined(changes);
        EXPECT_TRUE(output_has("out type: page 1 []")) << output();
        EXPECT_TRUE(output_has("universe 1: out type 1")) << output();
        EXPECT_TRUE(output_has("patched 10 heads, question open 0")) << output();
        EXPECT_TRUE(output_has("level command: page 1 [Levels set @100%]")) << output();
        EXPECT_TRUE(output_has("record: page 1 [Recorded Cue id 1.00 on Playback 1 ]")) << output();
        EXPECT_TRUE(output_has("save: page 1 [Show saved ")) << output();
        EXPECT_TRUE(output_has("save: page 1 [Show saved firstjob.shw in " + data("show") + "]")) << output();
    }

    // The show the Quit's autosave left (firstjob.sbk) is the one loaded: Save with Return asks
    // about the show file it writes, firstjob.shw, and writes that; New Show then erases it all
    // and the wire goes dark.
    void check_save_and_new_show() {
        OlaRecording second(net, 2, "run" + std::to_string(runs) + "-universe2");
        EXPECT_TRUE(second.started());
        const std::vector<std::string> changes = levels_seen("new show done", 20s);
        std::vector<std::string> frames;
        EXPECT_TRUE(second.stop(frames)) << "ola_recorder of universe 2 did not finish";
        std::vector<std::string> second_changes;
        for (const std::string& f : frames)
            if (second_changes.empty() || second_changes.back() != lit_channels(f)) second_changes.push_back(lit_channels(f));
        const std::string run = file_bytes(output_file(runs));
        EXPECT_NE(run.find("overwrite asked: page 1 [Overwrite " + data("show/firstjob.shw") + " file?]"), std::string::npos) << run;
        EXPECT_NE(run.find("overwritten: page 1 [Show saved firstjob.shw in " + data("show") + "]"), std::string::npos) << run;
        EXPECT_NE(run.find("new show: page 1 [Programming erased.]"), std::string::npos) << run;
        EXPECT_NE(run.find("after the new show: cue 1 gone, PB1 empty, 0 heads"), std::string::npos) << run;
        ASSERT_FALSE(changes.empty()) << run;
        EXPECT_EQ(changes.back(), "dark") << joined(changes);
        // Universe 2 carried the spot's defaults until the New Show; no head holds them after it.
        EXPECT_NE(run.find("universe 2: out type 1, channel 513 Generic_Moving Spot_8 bit"), std::string::npos) << run;
        ASSERT_FALSE(second_changes.empty()) << "OLA received no ArtDmx for universe 2\n" << run;
        EXPECT_NE(second_changes.front(), "dark") << joined(second_changes);
        EXPECT_EQ(second_changes.back(), "dark") << "universe 2 after the New Show: " << joined(second_changes);
    }

    void check_dbo_release(void (*action)(), const char* cue_recorded);

    // The second start loads the saved show from the status file and GO on PB1 plays its cue.
    void restart_and_play_again(void (*action)() = &restart_go) {
        ASSERT_NE(file_bytes(data("show/status.dat")).find("firstjob"), std::string::npos)
            << "the status file names no saved show\n" << output();
        start(action);
        const std::vector<std::string> changes = levels_seen("GO 1 played", 30s);
        ASSERT_FALSE(changes.empty()) << "OLA received no ArtDmx after the restart\n" << output();
        EXPECT_EQ(changes.back(), lit) << "after the restart: " << joined(changes) << "\n" << output();
        EXPECT_NE(file_bytes(output_file(runs)).find("restarted: page 1"), std::string::npos) << output();
        // Dragged in one quick move, the on-screen fader went to full: the cue's levels are the 255s above.
        if (action == &restart_go_save_new_show) {
            EXPECT_NE(file_bytes(output_file(runs)).find("PB1 on-screen fader at 255"), std::string::npos) << output();
        }
        if (action == &restart_go_save_new_show) check_save_and_new_show();
        const int status = stop_console_program(console);
        EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    }
};

TEST_F(FirstJobTest, RecordedOnPb1SavedAndQuitThePlaybackPlaysAgainAfterTheRestart) {
    ASSERT_TRUE(net.patch_input(1, 2)) << "ola_patch of the node's second input port to universe 2 failed";
    start(&first_job_quit);
    const std::vector<std::string> changes = levels_seen("GO 1 played", 40s);
    const int status = wait_for_end(20s);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << output();
    check_first_run(changes);
    EXPECT_TRUE(output_has("quit answered")) << output();
    restart_and_play_again(&restart_go_save_new_show);
}

TEST_F(FirstJobTest, RecordedOnPb1SavedAndStoppedBySigtermThePlaybackPlaysAgainAfterTheRestart) {
    start(&first_job_sigterm);
    const std::vector<std::string> changes = levels_seen("GO 1 played", 40s);
    for (int i = 0; i < 100 && !output_has("ready for SIGTERM"); ++i) std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(output_has("ready for SIGTERM")) << output();
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << output();
    check_first_run(changes);
    restart_and_play_again();
}

// PB1's stack copied onto PB2 with the panel's keys plays from PB2 on the wire.
TEST_F(FirstJobTest, AStackCopiedFromPb1ToPb2PlaysFromPb2) {
    start(&first_job_copy);
    const std::vector<std::string> changes = levels_seen("GO 2 played", 40s);
    ASSERT_FALSE(changes.empty()) << "OLA received no ArtDmx for universe 1\n" << output();
    EXPECT_EQ(changes.back(), lit) << joined(changes) << "\n" << output();
    EXPECT_NE(std::find(changes.begin(), changes.end(), "dark"), changes.end()) << joined(changes);
    EXPECT_TRUE(output_has("after the copy: PB2 own stack, cue 1, PB1 kept 1")) << output();
    EXPECT_TRUE(output_has("copy: page 1 []")) << output();
    EXPECT_TRUE(output_has("PB1 active 0, PB2 active 1")) << output();
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

int level_of(const std::string& change, int channel);

// In a theatre show (Theatre non tracking chosen in SETUP) two cues recorded onto PB1 make a cue
// stack: GO plays the first, which holds until the next GO
// (a stack that ran on by itself would flip between the two on the wire), and that GO brings the
// second in place of the first.
TEST_F(FirstJobTest, TwoCuesRecordedOnPb1HoldEachUntilTheNextGo) {
    start(&first_job_two_cues);
    const std::vector<std::string> changes = levels_seen("GO 2 played", 40s);
    ASSERT_FALSE(changes.empty()) << "OLA received no ArtDmx for universe 1\n" << output();
    EXPECT_TRUE(output_has("record 1: page 1 [Recorded Cue id 1.00 on Playback 1 ]")) << output();
    EXPECT_TRUE(output_has("record 2: page 1 [Recorded Cue id 2.00 on Playback 1 ]")) << output();
    EXPECT_TRUE(output_has("cue 1 held")) << output();
    // What PB1 sent after the second CLEAR darkened the programmer: cue 1 fading in to its look and
    // held there, then cue 2 in its place; never cue 1 again (a stack running on by itself would
    // go round to it), and nothing of cue 2 before its GO.
    const std::string cue_2 = "6=255 7=255 8=255 9=255 ";
    const auto last_dark = std::find(changes.rbegin(), changes.rend(), "dark");
    ASSERT_NE(last_dark, changes.rend()) << "CLEAR never darkened the programmer's levels: " << joined(changes);
    const std::vector<std::string> played(last_dark.base(), changes.end());
    const auto held = std::find(played.begin(), played.end(), lit);
    ASSERT_NE(held, played.end()) << "cue 1 never reached its look: " << joined(changes) << "\n" << output();
    for (auto c = played.begin(); c != held; ++c)
        for (int ch : {6, 7, 8, 9}) EXPECT_EQ(level_of(*c, ch), 0) << "cue 2 before its GO: " << joined(played);
    EXPECT_EQ(std::find(held + 1, played.end(), lit), played.end()) << "cue 1 came round again: " << joined(played);
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back(), cue_2) << joined(changes) << "\n" << output();
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// A new show's stacks halt at a single cue and run a stack of several cues as a chase. In Normal
// (live) two cues recorded onto PB1 follow on from each other after one GO: the wire goes from cue
// 1 to cue 2 and round to cue 1 again with no further GO.
TEST_F(FirstJobTest, TwoCuesRecordedInNormalModeFollowOnAfterOneGo) {
    start(&first_job_live_cues);
    const std::vector<std::string> changes = levels_seen("live run done", 40s);
    ASSERT_FALSE(changes.empty()) << "OLA received no ArtDmx for universe 1\n" << output();
    EXPECT_TRUE(output_has("new show words: one cue a01f 6000, several 801f 1100")) << output();
    EXPECT_TRUE(output_has("programming mode: page 1 [Normal (live) mode set.]")) << output();
    EXPECT_TRUE(output_has("live words: one cue a01f 6000, several 801f 5300")) << output();
    EXPECT_TRUE(output_has("live cue 2: page 1 [Recorded Cue id 2.00 on Playback 1 ]")) << output();
    EXPECT_TRUE(output_has("live stack: option A 801f, steps 5300 5300")) << output();
    const auto last_dark = std::find(changes.rbegin(), changes.rend(), "dark");
    ASSERT_NE(last_dark, changes.rend()) << "CLEAR never darkened the programmer's levels: " << joined(changes);
    const std::vector<std::string> played(last_dark.base(), changes.end());
    auto first_from = [&played](size_t from, auto up) {
        for (size_t i = from; i < played.size(); ++i)
            if (up(played[i])) return i;
        return played.size();
    };
    auto cue_1 = [](const std::string& c) { return level_of(c, 1) >= 200 && level_of(c, 6) < 50; };
    auto cue_2 = [](const std::string& c) { return level_of(c, 6) >= 200 && level_of(c, 1) < 50; };
    const size_t one = first_from(0, cue_1), two = first_from(one, cue_2), again = first_from(two, cue_1);
    EXPECT_LT(one, played.size()) << "cue 1 never played: " << joined(played);
    EXPECT_LT(two, played.size()) << "cue 2 never followed: " << joined(played);
    EXPECT_LT(again, played.size()) << "the stack did not go round: " << joined(played);
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// The settings a new operator made in SETUP outlive a SIGTERM of a show never saved: the shut-down
// keeps them as Quit does, and the next start sends Art-Net to the peer again.
TEST_F(FirstJobTest, SetupMadeOnAFreshConsoleOutlivesASigtermWithoutASave) {
    start(&set_up_only);
    for (int i = 0; i < 200 && !output_has("set up"); ++i) std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(output_has("set up")) << output();
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << output();
    EXPECT_FALSE(file_bytes(data("show/status.dat")).empty()) << "the SIGTERM wrote no status file\n" << output();

    start(&report_after_restart);
    const std::vector<std::string> changes = levels_seen("restarted", 30s);
    const std::string second = file_bytes(output_file(runs));
    EXPECT_FALSE(changes.empty()) << "the restarted console sent no Art-Net to the peer\n" << output();
    EXPECT_NE(second.find("after the restart: universe 1: out type 1"), std::string::npos) << output();
    EXPECT_EQ(second.find("Can't open status file"), std::string::npos) << output();
    stop_console_program(console);
}

// Whether a frame on the way from cue 1 to cue 2 held the spot and the dimmers between their two
// levels: the fade took them across together.
bool crossfaded(const std::vector<std::string>& changes) {
    for (const std::string& c : changes) {
        const size_t spot = c.find("11="), dimmer = c.find("1=");
        if (spot == std::string::npos || dimmer != 0) continue;
        const int s = std::stoi(c.substr(spot + 3)), d = std::stoi(c.substr(2));
        if (s > 0 && s < 255 && d > 0 && d < 127) return true;
    }
    return false;
}

// A designer's first hour on a fresh data folder, step by step through the console's own windows
// and keys, ending with the same output on the wire after a restart.
TEST_F(FirstJobTest, TheFirstHourFromPatchToPlaybackSurvivesARestart) {
    start(&first_hour);
    const std::vector<std::string> first = levels_seen("first hour done", 60s);
    const int status = wait_for_end(30s);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << output();
    for (const char* step : {"head chosen: page 1 [Chose Generic_Moving Spot_8 bit.hed]",
                             "patched 5 heads, channel 11 Generic_Moving Spot_8 bit head 5",
                             "palette: page 1 [Recorded Palette entry POS 1]", "dimmers selected: page 1 [Selected head 1>4 (0%)]",
                             "group 1: 4 members, selected 4", "Message: Levels set @50%", "group at 50: page 1 [",
                             "cue 1: page 1 [Recorded Cue id 1.00 on Playback 1 ]", "palette applied: page 1 [Set POS 1]",
                             "channel 13: in programmer 1 level 168", "channel 14: in programmer 1 level 148",
                             "colour channel: in programmer 1 level 20", "cue 2 fades: in 66 out 66",
                             "cue 2: page 1 [Recorded Cue id 2.00 on Playback 1 ]", "next page: page 2",
                             "page 2 cue: page 2 [Recorded Cue id 1.00 on Playback 1 ]", "back to page 1: page 1",
                             "page 1 PB1 2 steps, page 2 PB1 1 steps", "PB1 at step 2", "save: page 1 [Show saved "})
        EXPECT_TRUE(output_has(step)) << step << "\n" << output();
    // The encoders moved the spot's pan and tilt from their defaults; cue 1 put the group at 50%,
    // and in the theatre show the spot, which cue 1 does not hold, stood at its defaults.
    const std::string spot = "11=255 12=15 13=168 14=148 15=20 17=128 18=128 19=128 ";
    EXPECT_NE(std::find(first.begin(), first.end(), "1=127 2=127 3=127 4=127 12=15 13=128 14=128 17=128 18=128 19=128 "), first.end())
        << joined(first);
    ASSERT_FALSE(first.empty()) << output();
    EXPECT_EQ(first.back(), spot) << joined(first);
    EXPECT_TRUE(crossfaded(first)) << "cue 2's 2 s fade went out as a snap: " << joined(first);

    start(&first_hour_again);
    const std::vector<std::string> again = levels_seen("restart done", 40s);
    EXPECT_TRUE(output_has("loaded: 5 heads, group 1 4 members, page 1 PB1 2 steps, page 2 PB1 1 steps")) << output();
    ASSERT_FALSE(again.empty()) << output();
    // The restarted spot starts from its default position and colour: cue 2's whole look on the
    // wire shows that its palette position and colour were kept with the show.
    EXPECT_NE(std::find(again.begin(), again.end(), first.back()), again.end()) << joined(again) << "\n" << output();
    // The fader scales the spot's intensity only; its position and colour hold.
    EXPECT_EQ(again.back(), "11=127 12=15 13=168 14=148 15=20 17=128 18=128 19=128 ") << joined(again) << "\n" << output();
    EXPECT_TRUE(crossfaded(again)) << "the loaded cue 2 lost its fade: " << joined(again);
    const int stopped = stop_console_program(console);
    EXPECT_TRUE(stopped >= 0 && WIFEXITED(stopped) && WEXITSTATUS(stopped) == 0) << "wait status " << stopped;
}


// The level of the channel in a change ("4=255 5=12 "), 0 when it is not named.
int level_of(const std::string& change, int channel) {
    const std::string key = std::to_string(channel) + "=";
    const size_t at = (" " + change).find(" " + key);
    return at == std::string::npos ? 0 : std::stoi(change.substr(at + key.size()));
}

// Three one-channel cues made a chase with a 50% crossfade: on the wire every step reaches its
// recorded level (the crossfade is the fade, the rest of the step holds it), and each channel
// goes down by a fade, not at once.
TEST_F(FirstJobTest, AThreeStepChaseReachesEveryStepsLevelOnTheWire) {
    start(&first_job_chase);
    const std::vector<std::string> changes = levels_seen("chase played", 60s);
    ASSERT_FALSE(changes.empty()) << "OLA received no ArtDmx for universe 1\n" << output();
    EXPECT_TRUE(output_has("chase timing: page 1 [Cue Stack set to Chase timing]")) << output();
    EXPECT_TRUE(output_has("chase: 3 steps, xfade 128")) << output();
    // What the chase sent: after the programmer's last level (channel 6 alone) went dark at CLEAR.
    const std::vector<std::string> recorded{"4=255 ", "dark", "5=255 ", "dark", "6=255 ", "dark"};
    const auto from = std::search(changes.begin(), changes.end(), recorded.begin(), recorded.end());
    ASSERT_NE(from, changes.end()) << joined(changes);
    const std::vector<std::string> chase(from + long(recorded.size()), changes.end());
    // A step is through once the next one has started: 4 and 5 go round at least once.
    for (int channel : {4, 5, 6}) {
        int highest = 0;
        for (const std::string& c : chase) highest = std::max(highest, level_of(c, channel));
        EXPECT_EQ(highest, 255) << "channel " << channel << " peaked at " << highest << ": " << joined(chase);
    }
    // Each channel comes down through levels between full and dark, not at once.
    bool falling = false;
    for (size_t i = 1; i < chase.size(); ++i) {
        const int before = level_of(chase[i - 1], 5), now = level_of(chase[i], 5);
        if (before == 255 && now > 0 && now < 255) falling = true;
    }
    EXPECT_TRUE(falling) << "channel 5 dropped from full at once: " << joined(chase);
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// DBO held blacks out the cue that plays; let go, the cue comes back with no channel above its
// level: no flash of the dark channels, no fade played again from the levels before the cue.
void FirstJobTest::check_dbo_release(void (*action)(), const char* cue_recorded) {
    start(action);
    const std::vector<std::string> changes = levels_seen("dbo released", 60s);
    ASSERT_FALSE(changes.empty()) << "OLA received no ArtDmx for universe 1\n" << output();
    EXPECT_TRUE(output_has(cue_recorded)) << output();
    ASSERT_TRUE(output_has("dbo held")) << output();
    // The end of what went out: the cue at its level, DBO's dark, and the cue again at once.
    ASSERT_GE(changes.size(), 3u) << joined(changes);
    const std::vector<std::string> after(changes.end() - 3, changes.end());
    EXPECT_EQ(after, (std::vector<std::string>{"1=204 ", "dark", "1=204 "})) << joined(changes) << "\n" << output();
    for (const std::string& c : after) {
        EXPECT_LE(level_of(c, 1), 204) << joined(changes);
        for (int ch : {2, 3}) EXPECT_EQ(level_of(c, ch), 0) << c << " in " << joined(changes);
    }
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

TEST_F(FirstJobTest, DboHeldAndReleasedReturnsToTheCueWithoutAFlash) {
    check_dbo_release(&first_job_dbo, "dbo cue 2: page 1 [Recorded Cue id 2.00 on Playback 1 ]");
}

// The same on a cue its fader started, with no GO: the step's timer stands still.
TEST_F(FirstJobTest, DboReleasedOnACueItsFaderStartedReturnsWithoutAFlash) {
    check_dbo_release(&first_job_dbo_fader, "dbo cue 1: page 1 [Recorded Cue id 1.00 on Playback 1 ]");
}

// The same on what the programmer holds: its levels come back with DBO's release.
TEST_F(FirstJobTest, DboReleasedReturnsTheProgrammersLevels) {
    check_dbo_release(&first_job_dbo_programmer, "dbo programmer: page 1 [Levels set @0%]");
}

// The changes from the first one that shows this text on.
std::vector<std::string> changes_from(const std::vector<std::string>& changes, const std::string& first) {
    const auto at = std::find(changes.begin(), changes.end(), first);
    return std::vector<std::string>(at, changes.end());
}

// UNDO gives back the programmer as it was before the typed levels: the wire goes dark again and
// the programmer is empty; more UNDOs than edits say so.
TEST_F(FirstJobTest, UndoTakesBackTheLevelsTypedOnTheKeypad) {
    start(&first_job_undo);
    const std::vector<std::string> changes = levels_seen("undone thrice", 60s);
    ASSERT_FALSE(changes.empty()) << "OLA received no ArtDmx for universe 1\n" << output();
    EXPECT_TRUE(output_has("levels: page 1 [Levels set @30%]")) << output();
    EXPECT_TRUE(output_has("levels: programmer 3 channels")) << output();
    EXPECT_TRUE(output_has("undo 1: page 1 [Undone]")) << output();
    EXPECT_TRUE(output_has("undo 1: programmer 0 channels")) << output();
    EXPECT_TRUE(output_has("undo 3: page 1 [Undone all]")) << output();
    const std::vector<std::string> typed = changes_from(changes, "4=76 5=76 6=76 ");
    ASSERT_FALSE(typed.empty()) << "the typed levels never went out: " << joined(changes);
    EXPECT_EQ(changes.back(), "dark") << joined(changes) << "\n" << output();
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// A selection typed first and entered where nothing takes it does not widen a level typed for one
// head: only head 1 goes to 80%.
TEST_F(FirstJobTest, ALevelTypedForOneHeadAfterASelectionSetsThatHeadAlone) {
    start(&first_job_select_then_level);
    const std::vector<std::string> changes = levels_seen("level set", 60s);
    ASSERT_FALSE(changes.empty()) << "OLA received no ArtDmx for universe 1\n" << output();
    EXPECT_FALSE(output_has("No window takes")) << output();
    EXPECT_TRUE(output_has("selected 3, line []")) << output();
    EXPECT_TRUE(output_has("level: page 1 [Levels set @80%]")) << output();
    EXPECT_TRUE(output_has("level: programmer 1 channels")) << output();
    EXPECT_EQ(changes.back(), "1=204 ") << joined(changes) << "\n" << output();
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// UNDO takes back a turn of the encoders and a palette applied: the spot's pan and tilt leave the
// programmer each time, as they were before. (Out of the programmer they hold their last level on
// the wire, as after CLEAR.)
TEST_F(FirstJobTest, UndoTakesBackEncoderTurnsAndAPaletteApplied) {
    start(&first_job_undo_encoders_and_palette);
    const std::vector<std::string> changes = levels_seen("undo done", 60s);
    ASSERT_FALSE(changes.empty()) << "OLA received no ArtDmx for universe 1\n" << output();
    for (const char* step : {"turned: channel 13 in programmer 1 level 168", "turn undone: page 1 [Undone]",
                             "turn undone: channel 13 in programmer 0", "palette: page 1 [Recorded Palette entry POS 1]",
                             "palette applied: channel 13 in programmer 1", "palette undone: page 1 [Undone]",
                             "palette undone: channel 13 in programmer 0", "palette undone: channel 14 in programmer 0"})
        EXPECT_TRUE(output_has(step)) << step << "\n" << output();
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// HIGHLIGHT pressed again ends the highlight: every selected head is back at its own level and
// none is left stepped out.
TEST_F(FirstJobTest, HighlightPressedAgainReturnsTheHeads) {
    start(&first_job_highlight);
    const std::vector<std::string> changes = levels_seen("highlight ended", 60s);
    ASSERT_FALSE(changes.empty()) << "OLA received no ArtDmx for universe 1\n" << output();
    const std::string set = "1=127 2=127 3=127 4=127 ";
    EXPECT_TRUE(output_has("highlight on: programmer 4 channels, highlight 1")) << output();
    EXPECT_TRUE(output_has("highlight off: programmer 4 channels, highlight 0, stepping 0")) << output();
    const std::vector<std::string> typed = changes_from(changes, set);
    ASSERT_FALSE(typed.empty()) << joined(changes);
    EXPECT_NE(std::find_if(typed.begin(), typed.end(), [&](const std::string& c) { return c != set; }), typed.end())
        << "HIGHLIGHT changed nothing on the wire: " << joined(changes);
    EXPECT_EQ(changes.back(), set) << joined(changes) << "\n" << output();
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// An LED head without a dimmer of its own: its red at 100% goes out as 255, at 58.8% as 150, the
// values the programmer shows.
TEST_F(FirstJobTest, AnLedHeadsColourGoesOutAsTheProgrammerShowsIt) {
    start(&first_job_led_colour);
    const std::vector<std::string> changes = levels_seen("red down", 60s);
    ASSERT_FALSE(changes.empty()) << "OLA received no ArtDmx for universe 1\n" << output();
    EXPECT_TRUE(output_has("red 255\n")) << output();
    EXPECT_TRUE(output_has("red 150\n")) << output();
    bool full = false;
    for (const std::string& c : changes) full = full || level_of(c, 11) == 255;
    EXPECT_TRUE(full) << "red at 100% never went out as 255: " << joined(changes) << "\n" << output();
    EXPECT_EQ(level_of(changes.back(), 11), 150) << joined(changes);
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// COPY in the CUE STACK takes its destination in the Status column only: Enter on another cell
// says so and the COPY waits for the right one, which then copies the cue.
TEST_F(FirstJobTest, CopyOntoACuesIdCellSaysToSelectTheStatusColumn) {
    start(&first_job_copy_onto_cue_id);
    levels_seen("copy done", 60s);
    for (const char* step : {"copy cue 2: page 1 [Recorded Cue id 2.00 on Playback 1 ]", "copy source: page 1 [Select destination]",
                             "onto cue id: page 1 [Select the destination in the Status column]", "onto cue id: PB1 2 steps",
                             "onto status: PB1 3 steps"})
        EXPECT_TRUE(output_has(step)) << step << "\n" << output();
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// LEDs picked on the keypad with their virtual dimmers (which sit on channels numbered like the
// LEDs): COLOUR takes the first LED as its current head and its encoders are the LEDs' own colours.
TEST_F(FirstJobTest, ColourForLedsPickedOnTheKeypadTakesTheirColours) {
    start(&first_job_keypad_led_colour);
    levels_seen("colour shown", 60s);
    for (const char* step : {"leds selected: page 1 [Selected head 13>18 (0%)]", "colour: title [COLOUR (LED3ch 13+v",
                             "current head 101 legends [Red] [Green] [Blue]"})
        EXPECT_TRUE(output_has(step)) << step << "\n" << output();
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// UPDATE of a channel the playing cue does not hold changes nothing and says it was aborted.
TEST_F(FirstJobTest, UpdateOfAChannelNotInTheCueIsAborted) {
    start(&first_job_update);
    const std::vector<std::string> changes = levels_seen("update done", 60s);
    EXPECT_TRUE(output_has("update cue 2: page 1 [Recorded Cue id 2.00 on Playback 1 ]")) << output();
    EXPECT_TRUE(output_has("PB1 at step 2")) << output();
    EXPECT_TRUE(output_has("update answered: page 1 [Update aborted]"))
        << output();
    EXPECT_TRUE(output_has("cue 2: 1 entries")) << output();
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// LED 13 picked by its virtual dimmer's row in PATCH (24 heads and the LEDs' six dimmers): COLOUR
// takes the LED, titles it and names its colours, and encoder A changes the LED's red on the wire.
TEST_F(FirstJobTest, ColourForAnLedPickedByItsVirtualDimmerDrivesTheLedsColours) {
    start(&first_job_patch_row_led_colour);
    const std::vector<std::string> changes = levels_seen("encoder turned", 60s);
    for (const char* step : {"patched 30 heads, channel 13 Dimmer head 13", "colour: title [COLOUR (LED3ch 13+v)] current head 101 legends [Red] [Green] [Blue]",
                             "led 13 red: in programmer 1 level 40"})
        EXPECT_TRUE(output_has(step)) << step << "\n" << output();
    ASSERT_FALSE(changes.empty()) << "OLA received no ArtDmx for universe 1\n" << output();
    EXPECT_EQ(level_of(changes.back(), 101), 40) << joined(changes) << "\n" << output();
    const int status = stop_console_program(console);
    EXPECT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

}  // namespace
