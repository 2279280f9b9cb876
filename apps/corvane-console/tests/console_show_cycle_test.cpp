// The console's start-to-stop cycle on the wire: the started program loads the last show named by
// its status file and sends its levels as Art-Net to OLA's olad on a second host (network
// namespaces joined by a veth pair), autosaves the show at SIGTERM, brings the last active
// playbacks back at the next start, refuses a damaged show without touching it or its backups,
// plays PB1's cue when a GO key arrives in its input ring, and plays a head type's macro started
// from the keypad; the remote trigger blacks PB1 out or releases its waiting step.
#include "core/platform/clock.h"
#include "apps/corvane-console/console_wiring.h"
#include "apps/corvane-console/tests/console_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/show_load.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/files/small_status_files.h"
#include "core/files/status_file.h"
#include "core/files/tests/typed_show_records.h"
#include "core/heads/personality_memory.h"
#include "core/heads/personality_registry.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/command_key_macros.h"
#include "core/input/console_services.h"
#include "core/input/input_events.h"
#include "core/input/key_macros.h"
#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/subsystem_hooks.h"
#include "core/platform/thread_name.h"
#include "core/services/data_folder_check.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/cue_ops.h"
#include "core/input/command_keys.h"
#include "core/engine/engine_clock.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/show/cue_table.h"
#include "core/programmer/fx_apply.h"
#include "core/show/fx_table.h"
#include "core/programmer/stack_tests.h"
#include "core/programmer/palettes.h"
#include "core/programmer/record_palettes.h"
#include "core/programmer/playback_tables.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/object_store.h"
#include "core/show/patch_window.h"
#include "core/show/selection.h"
#include "core/show/show_records.h"
#include "core/services/data_paths.h"
#include "core/input/status_line.h"
#include "console/setup/file_manager.h"
#include "console/setup/setup_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "console/tools/colour_dialog.h"
#include <QTimer>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The frame OLA should see with these levels, every other channel 0.
std::string frame_of(const ShowFolderLevel* levels, size_t count) {
    std::vector<int> dmx(512, 0);
    for (size_t i = 0; i < count; ++i) dmx[levels[i].channel - 1] = levels[i].level;
    std::string s;
    for (int i = 0; i < 512; ++i) s += (i ? "," : "") + std::to_string(dmx[i]);
    return s;
}
template <size_t N>
std::string frame_of(const ShowFolderLevel (&levels)[N]) {
    return frame_of(levels, N);
}

// The frame of the cue's levels, or a dark one.
std::string expected_frame(bool lit) { return lit ? frame_of(cycle_cue_levels) : frame_of(nullptr, 0); }

// For the seeded playback status file: PB1 (index 0) active on page 1 at its first step, full.
void seed_active_playback() {
    reset_playback_state();
    playback_state.active[0] = 1;
    playback_state.loaded_page[0] = 1;
    playback_state.current_step[0] = 0;
    playback_state.fader_level[0] = 256;
}

// The front panel's GO 1, pressed and released, as the panel poll queues it.
void queue_go_one() {
    for (uint16_t state : {uint16_t(1), uint16_t(0)}) {
        InputEvent e{};
        e.type = input_board_key;
        e.w[0] = uint16_t(board_key_for_code(key_go_1));
        e.w[1] = state;
        post_input_event(e);
    }
}

// Queues GO 1 into the input ring.
void go_one_action() {
    // Page 1's stack is on PB1 already: every show load puts each page's stacks on their playbacks.
    std::printf("GO 1 queued\n");
    std::fflush(stdout);
    queue_go_one();
}

// The remote trigger input closes, as the front panel's link queues it.
void remote_trigger_action() {
    std::printf("remote trigger queued\n");
    std::fflush(stdout);
    post_remote_key(1, 0);
}

// Key macro 1 made from the built-in "GO" sequence (MAN GO pressed and released) and triggered by
// the keypad's 9, which arrives through the input ring like GO 1 above.
void go_macro_action() {
    const int made = make_command_key_macro(1, 5159);
    KeyMacro* m = key_macro_table[1];
    if (!made || !m) return;
    m->trigger_kind = macro_step_board_key;
    m->trigger_code = uint16_t(board_key_for_code('9'));
    std::printf("macro 1 on key 9: %u steps\n", unsigned(m->step_count));
    std::fflush(stdout);
    for (uint16_t state : {uint16_t(1), uint16_t(0)}) {
        InputEvent e{};
        e.type = input_board_key;
        e.w[0] = m->trigger_code;
        e.w[1] = state;
        post_input_event(e);
    }
}

// A Wexley Wing in slot 0 with its Top above: MENU 1 held and the Top's UP2 SELECT 11 choose the
// head test page, whose first item (UP1 SELECT 1) tests head 1, the dimmer at channel 1.
constexpr ShowFolderLevel head_test_levels[] = {{1, 255}};

void wing_head_test_action() {
    wing_setup_word[0] = 0x40;
    wing_setup_word[1] = 0x80;
    struct Press {
        uint16_t position, state;
    };
    const Press presses[] = {{118, 1}, {86, 1}, {86, 0}, {118, 0}, {102, 1}, {102, 0}};
    for (const Press& p : presses) {
        InputEvent e{};
        e.type = input_wing_key;
        e.w[0] = 0;
        e.w[1] = p.position;
        e.w[2] = p.state;
        post_input_event(e);
    }
    std::printf("wing keys queued\n");
    std::fflush(stdout);
}

// The colour the started program records from the show's RGB head (in blind, so that head stays
// dark) and applies to a second RGB head it patches at 20-22.
constexpr ShowFolderLevel palette_levels[] = {{20, 40}, {21, 80}, {22, 120}};

// Records colour palette 1 from the show's RGB head and applies it to a new head.
void palette_action() {
    current_personality = head_personality(10);
    const uint32_t last = patch_heads(1, 20, 0, 0, false, nullptr);
    ::clear_programmer(0, true);
    blind_mode = true;
    select_head(10);
    for (uint32_t k = 0; k < 3; ++k) set_channel_programmer_value(10 + k, palette_levels[k].level, nullptr);
    palette_options.expand_to_same_type = 1;
    const int recorded = record_palette_entry(palette_id(3, 1), palette_type_attributes(3), false);
    ::clear_programmer(0, true);
    blind_mode = false;
    select_head(20);
    const int applied =
        apply_palette_to_selected_heads(palette_id(3, 1), palette_type_attributes(3), false, nullptr);
    std::printf("palette: last head at %u recorded %d applied %d\n", last, recorded, applied);
    std::fflush(stdout);
}

// Red chosen on the colour picker's wheel for the show's RGB head and two more patched at 20-25.
constexpr ShowFolderLevel picker_levels[] = {{10, 255}, {20, 255}, {23, 255}};

// Opens the COLOUR window and its picker as the operator does, with the picker button, and
// clicks the wheel's red point.
void colour_picker_action() {
    current_personality = head_personality(10);
    const uint32_t last = patch_heads(2, 20, 0, 0, false, nullptr);
    ::clear_programmer(0, true);
    for (uint32_t ch : {10u, 20u, 23u}) select_head(ch);
    constexpr int colour_window = 9, picker_button = 202;
    post_window_message(colour_window, message_command, command_open, 0);
    for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
    post_window_message(colour_window, message_command, command_soft_button, picker_button);
    for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
    ColourDialog* picker = colour_picker_window();
    size_t colours = 0;
    if (picker) {
        colours = picker->colourState()->colourCount();
        ColourWheel* wheel = picker->colourWheel();
        const QRect r = wheel->pictureRect();
        const QPoint red = r.topLeft() + QPoint(r.width() - 5, r.height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, red, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(wheel->viewport(), &press);
    }
    std::printf("picker: last head at %u open %d colours %zu\n", last, picker && picker->isVisible() ? 1 : 0, colours);
    std::fflush(stdout);
}

// "Lamp On" of the show's RGB head type: its colour at 40, 80, 120 for a second, then 90, 0, 30.
constexpr ShowFolderLevel lamp_first_step[] = {{10, 40}, {11, 80}, {12, 120}};
constexpr ShowFolderLevel lamp_last_step[] = {{10, 90}, {11, 0}, {12, 30}};

// Gives the RGB head type the macro and types the keypad's "*++" on the selected head.
void lamp_macro_action() {
    Personality* rgb = head_personality(10);
    PersonalityMacro* m = rgb ? new_personality_macro(3 + 2 * 4) : nullptr;
    if (!m) return;
    std::snprintf(m->name, sizeof m->name, "Lamp On");
    m->channel_count = 3;
    m->step_count = 2;
    const uint8_t data[] = {0, 1, 2, 10, 40, 80, 120, 0, 90, 0, 30};   // offsets; (tenths, values) per step
    std::memcpy(m->data, data, sizeof data);
    m->next = rgb->macros;
    rgb->macros = m;
    ++rgb->macro_count;
    select_head(10);
    const int started_macro = call_hook_text(SubsystemHook::run_key_macro, "Lamp On");
    std::printf("lamp macro started %d\n", started_macro);
    std::fflush(stdout);
}

// Three more dimmers at 2-4 beside the show's one at 1, and an intensity wave of four held steps
// applied to the four of them with one cycle of spread: each dimmer runs a quarter cycle behind
// the one before it.
constexpr uint8_t fx_steps[4] = {40, 80, 120, 160};

void fx_action() {
    current_personality = head_personality(1);
    const uint32_t last = patch_heads(3, 2, 0, 0, false, nullptr);
    FxWave* wave = new_fx_wave(1, 1, 1, 4);   // the program's whole life: never freed
    int applied = 0;
    if (wave) {
        wave->attributes[0] = 0;
        for (int t = 0; t < 4; ++t) wave->samples[t] = fx_steps[t];
        wave->flags = 0x2 | 0x8;   // no crossfade between steps, values from 0
        wave->default_spread = 1;
        wave->default_size = 256;
        wave->default_period = 20;
        for (uint32_t ch = 1; ch <= 4; ++ch) select_head(ch);
        applied = add_programmer_fx(wave, 0, nullptr, fx_elements_none, false, 0, 0);
        request_programmer_update(0);
    }
    std::printf("fx: last head at %u applied %d\n", last, applied);
    std::fflush(stdout);
}

// Dimmers 1-4 of a frame, or empty when the frame is shorter.
std::vector<int> first_four(const std::string& frame) {
    std::vector<int> v;
    std::stringstream in(frame);
    std::string value;
    while (v.size() < 4 && std::getline(in, value, ',')) v.push_back(std::stoi(value));
    return v.size() == 4 ? v : std::vector<int>{};
}

void stack_test_probe() {
    int q = -1;
    get_stack_test_playback(1, &q);
    std::printf("probe: level %u playback %d active %d stack %p page %u out %u\n", unsigned(get_stack_test_level(1)), q,
                q >= 0 ? playback_state.active[q] : -1, q >= 0 ? (void*)playback_state.stack[q] : nullptr,
                q >= 0 ? playback_state.loaded_page[q] : 0, q >= 0 ? playback_state.output_level[q] : 0);
    std::fflush(stdout);
}

// The show the console started with is cleared; the operator then loads it again from the FILE
// MANAGER opened from SETUP, answers its question and presses GO 1.
void file_manager_load_action() {
    static QWidget panel;   // the window widgets' parent, as the main window's panel is
    panel.resize(1024, 768);
    set_panel_widget(&panel);
    clear_show_file_tables();
    rebuild_after_show_load();
    reinit_after_show_load(true);
    std::printf("show cleared: %u cues\n", unsigned(cue_table[1] != nullptr));
    window_hooks().open_file_chooser(setup_window_id, show_dir_path(), ".shw", 2);
    drain_window_messages();
    file_manager_title(FILE_MANAGER_WINDOW);
    const FileManagerState& st = file_manager_state();
    for (size_t i = 0; i < st.entries.size(); ++i)
        if (std::strcmp(st.entries[i].name, "cycle.shw") == 0) console_window(FILE_MANAGER_WINDOW)->cursor = uint32_t(i);
    post_window_message(FILE_MANAGER_WINDOW, message_command, command_key, 0x800000 | 13);
    drain_window_messages();
    set_command_line_text("Y");
    post_window_message(FILE_MANAGER_WINDOW, message_command, command_key, 0x800000 | 13);
    drain_window_messages();
    std::printf("loaded from the file manager: %s\n", current_show_name);
    std::fflush(stdout);
    go_one_action();
}

// The operator's USB drive: a folder below the scratch home, holding one file so the list has a
// destination to choose.
std::string usb_folder_for_test;

// In the FILE MANAGER on the show folder: COPY of cycle.shw, USB DRIVE, the destination; then
// MOVE of moved.shw the same way. The window callbacks run as the keys and buttons reach them.
void file_manager_to_usb_action() {
    static QWidget panel;
    panel.resize(1024, 768);
    set_panel_widget(&panel);
    std::snprintf(usb_drive_root, sizeof usb_drive_root, "%s", usb_folder_for_test.c_str());
    for (uint16_t mode : {mode_copy, mode_move}) {
        // The show folder as the data folder names it, relative to it.
        window_hooks().open_file_chooser(setup_window_id, "show", ".shw", 2);
        drain_window_messages();
        file_manager_title(FILE_MANAGER_WINDOW);
        file_manager_button(FILE_MANAGER_WINDOW, 200);   // HARD DRIVE
        drain_window_messages();
        file_manager_title(FILE_MANAGER_WINDOW);
        const char* source = mode == mode_copy ? "cycle.shw" : "moved.shw";
        const FileManagerState& st = file_manager_state();
        for (size_t i = 0; i < st.entries.size(); ++i)
            if (std::strcmp(st.entries[i].name, source) == 0) console_window(FILE_MANAGER_WINDOW)->cursor = uint32_t(i);
        command_mode = mode;
        post_window_message(FILE_MANAGER_WINDOW, message_command, command_key, 0x800000 | 13);   // the source
        drain_window_messages();
        file_manager_button(FILE_MANAGER_WINDOW, 201);   // USB DRIVE
        drain_window_messages();
        file_manager_title(FILE_MANAGER_WINDOW);
        console_window(FILE_MANAGER_WINDOW)->cursor = 0;
        post_window_message(FILE_MANAGER_WINDOW, message_command, command_key, 0x800000 | 13);   // the destination
        drain_window_messages();
        command_mode = 0;
        std::printf("%s to the USB drive from %s\n", mode == mode_copy ? "copied" : "moved", st.copy_folder);
    }
    std::printf("file manager done\n");
    std::fflush(stdout);
}

// In the FILE MANAGER on the show folder: the show check (encoder 401) of other.shw, while
// cycle.shw is the loaded show; the name the console then saves under is printed.
void file_manager_show_check_action() {
    static QWidget panel;
    panel.resize(1024, 768);
    set_panel_widget(&panel);
    std::printf("loaded before the check: %s\n", current_show_name);
    window_hooks().open_file_chooser(setup_window_id, "show", ".shw", 2);
    drain_window_messages();
    file_manager_title(FILE_MANAGER_WINDOW);
    const FileManagerState& st = file_manager_state();
    for (size_t i = 0; i < st.entries.size(); ++i)
        if (std::strcmp(st.entries[i].name, "other.shw") == 0) console_window(FILE_MANAGER_WINDOW)->cursor = uint32_t(i);
    post_window_message(FILE_MANAGER_WINDOW, message_command, command_soft_button, 401);
    drain_window_messages();
    std::printf("check said: %s\n", current_command_line_message().text.c_str());
    std::printf("saved under after the check: [%s]\n", current_show_name);
    std::fflush(stdout);
}

// In the FILE MANAGER with no USB drive set: USB DRIVE, and what the list then holds.
void file_manager_without_usb_action() {
    static QWidget panel;
    panel.resize(1024, 768);
    set_panel_widget(&panel);
    usb_drive_root[0] = 0;
    window_hooks().open_file_chooser(setup_window_id, "show", "", 2);
    drain_window_messages();
    file_manager_button(FILE_MANAGER_WINDOW, 201);   // USB DRIVE
    drain_window_messages();
    file_manager_title(FILE_MANAGER_WINDOW);
    std::printf("usb drive lists %zu entries, says: %s\n", file_manager_state().entries.size(),
                current_command_line_message().text.c_str());
    std::fflush(stdout);
}

// The console's clock ahead of the engine's by whole backup checks, so that the next one is due
// at once.
uint32_t minutes_ahead = 0;
uint32_t clock_ahead() { return engine::engine_tick_for_log() + minutes_ahead * 2100; }

// A minute passes (the autosave of the freshly loaded show runs); then the operator changes cue
// 1 (channel 1 to 77, as an UPDATE would) and another minute passes.
void change_cue_then_a_minute_action() {
    minutes_ahead = 1;
    set_engine_tick_source(&clock_ahead, nullptr);
    QTimer::singleShot(3000, [] {
        Cue* cue = cue_table[1];
        if (!cue || cue->entry_count == 0) return;
        cue->entries[0].level = 77;
        note_cue_changed(cue);
        minutes_ahead = 2;
        std::printf("cue 1 changed, a minute on\n");
        std::fflush(stdout);
    });
}

// The operator's answer to the start-up's question about the damaged last show's copy.
const char* good_copy_answer = "Y";

// What the start-up asks on SETUP is printed and answered; after a yes GO 1 plays the copy.
void answer_good_copy_action() {
    std::printf("asked: %s\n", confirm_dialog_state.question);
    set_command_line_text(good_copy_answer);
    post_window_message(setup_window_id, message_command, command_key, 0x800000 | 13);
    drain_window_messages();
    std::printf("answered %s: cue 1 %s, show %s\n", good_copy_answer, cue_table[1] ? "loaded" : "missing",
                current_show_name);
    std::fflush(stdout);
    go_one_action();
}

// The operator changes cue 1 (channel 1 to 77, as an UPDATE would); three seconds later, with
// BACKSPACE held, SET from the front panel asks for a backup now.
void backup_now_action() {
    Cue* cue = cue_table[1];
    if (!cue || cue->entry_count == 0) return;
    cue->entries[0].level = 77;
    note_cue_changed(cue);
    std::printf("cue 1 changed\n");
    std::fflush(stdout);
    QTimer::singleShot(3000, [] {
        std::printf("SET with BACKSPACE held next\n");
        std::fflush(stdout);
        set_key_down(key_backspace, 1);
        for (uint16_t state : {uint16_t(1), uint16_t(0)}) {
            InputEvent e{};
            e.type = input_board_key;
            e.w[0] = uint16_t(board_key_for_code(key_set));
            e.w[1] = state;
            post_input_event(e);
        }
        QTimer::singleShot(1000, [] {
            set_key_down(key_backspace, 0);
            std::printf("SET with BACKSPACE held\n");
            std::fflush(stdout);
        });
    });
}

// The second show of the head-type test: its head 3 is a 16-bit moving wash, where the show the
// console started with had an LED head type under the same id.
constexpr const char* wash_show = "show/wash.shw";

// What the console patched at the file head's channel after the load.
void report_file_head() {
    const Personality* p = channel_slot_table[file_head_channel].personality;
    uint32_t patched = 0;
    for (uint32_t k = 0; p && k < p->channel_count; ++k) {
        const ChannelSlot& s = channel_slot_table[file_head_channel + k];
        if (s.personality == p && s.head_offset == k) ++patched;
    }
    std::printf("file head: %s, %u channels, %u patched\n", p ? p->file_name : "(none)", p ? unsigned(p->channel_count) : 0u,
                unsigned(patched));
    std::fflush(stdout);
}

// SETUP's load of the wash show, then GO 1.
void setup_load_wash_action() {
    std::printf("setup load: %d\n", setup_load_show(wash_show));
    report_file_head();
    go_one_action();
}

// The load the start-up, the reload and a slave's fetched show go through, then GO 1.
void program_load_wash_action() {
    call_hook(SubsystemHook::reset_all_faders);
    std::printf("program load: %d\n", call_hook_text(SubsystemHook::load_show_file, wash_show, 0));
    reinit_after_show_load(true);
    report_file_head();
    go_one_action();
}

// SETUP's load of the LED show over the started wash show, then GO 1.
void setup_load_led_action() {
    std::printf("setup load: %d\n", setup_load_show("show/led.shw"));
    report_file_head();
    go_one_action();
}

struct ConsoleShowCycleTest : ::testing::Test {
    OlaPeerNetwork net;
    std::string home;
    ShowFolderSpec spec;
    pid_t console = 0;
    int runs = 0;
    std::chrono::steady_clock::time_point started;

    void SetUp() override {
        std::string why;
        if (!net.start(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(net.patch_input(0, 1)) << "ola_patch of the node's input port to universe 1 failed";
        home = make_scratch_folder("cv-show-cycle");
        ASSERT_FALSE(home.empty());
        spec.home = home;
    }
    void TearDown() override {
        if (console > 0) {
            kill(console, SIGKILL);
            waitpid(console, nullptr, 0);
        }
        if (!home.empty()) run_command("rm -rf '" + home + "'");
    }

    std::string data(const std::string& rel) const { return show_folder_data_path(home) + "/" + rel; }
    std::string output_file(int run) const { return home + "/console-output-" + std::to_string(run) + ".txt"; }

    // The program in the console's namespace, with the data folder below the scratch home.
    void start_console() {
        ++runs;
        started = std::chrono::steady_clock::now();
        console = start_console_program(home, output_file(runs), [this] { return net.enter_console(); });
        ASSERT_GE(console, 0);
    }

    // The show with PB1 waiting, started in this test's own child; after the start-up action and
    // the output hold-off (the wire is dark by then) the child runs action. False when it could
    // not be started.
    bool start_with_action(void (*action)(), uint32_t activate_playbacks = 0) {
        spec.activate_playbacks = activate_playbacks;
        std::string why;
        if (!write_show_folder(spec, why)) {
            ADD_FAILURE() << why;
            return false;
        }
        ++runs;
        started = std::chrono::steady_clock::now();
        console = start_console_child(home, output_file(runs), [this] { return net.enter_console(); }, 7s, action);
        return console > 0;
    }

    // SIGTERM and the wait for the program's own shut-down; the wait status, or -1 when it had to
    // be killed.
    int stop_console() { return stop_console_program(console); }

    // What the program wrote to its log files and its output so far.
    std::string console_text() {
        return run_command("cat '" + data("log") + "'/*.log '" + home + "'/console-output-*.txt 2>/dev/null");
    }

    // Records OLA's universe 1 until a frame equal to want has arrived, at least settle has passed
    // since the start and a second more of frames came, or the limit passed; the frames seen.
    std::vector<std::string> record_until(const std::string& want, std::chrono::seconds settle,
                                          std::chrono::seconds limit) {
        OlaRecording recording(net, 1, "run" + std::to_string(runs));
        EXPECT_TRUE(recording.started());
        const auto end = std::chrono::steady_clock::now() + limit;
        auto seen_at = end;
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(250ms);
            const auto now = std::chrono::steady_clock::now();
            if (seen_at == end && now > started + settle && file_bytes(recording.file).find(want) != std::string::npos)
                seen_at = now;
            if (seen_at != end && now > seen_at + 1s) break;
        }
        std::vector<std::string> frames;
        EXPECT_TRUE(recording.stop(frames)) << "ola_recorder did not finish";
        return frames;
    }

    // OLA's universe 1 ends on the expected frame and never showed other levels (a dark frame
    // before the playback started is allowed). A dark expectation waits out the start-up action
    // (about a second after start) and the output hold-off (five seconds).
    void expect_on_wire(bool lit, const char* when) {
        const std::string want = expected_frame(lit), dark = expected_frame(false);
        const std::vector<std::string> frames = record_until(want, lit ? 0s : 9s, 15s);
        ASSERT_FALSE(frames.empty()) << when << ": OLA received no ArtDmx for universe 1\n" << console_text();
        EXPECT_EQ(lit_channels(frames.back()), lit_channels(want))
            << when << ": the last of " << frames.size() << " frames differs\n" << console_text();
        for (const std::string& f : frames)
            if (f != want && f != dark) {
                ADD_FAILURE() << when << ": OLA received a frame with other levels: " << lit_channels(f);
                break;
            }
    }

    // Loads a show file the console wrote into this process's own tables; the entries of cue 1.
    std::vector<ShowFolderLevel> cue_one_of(const std::string& path, int* loaded) {
        register_personality_records();
        register_patch_records();
        clear_show_file_tables();
        reset_channel_slots();
        clear_personality_list();
        console_settings = ConsoleSettings{};
        console_settings.universe_count = uint16_t(universe_count);
        std::vector<ShowFolderLevel> levels;
        if (!allocate_channel_slots()) return levels;
        *loaded = load_show_file(path.c_str(), 0);
        if (const Cue* cue = cue_table[1])
            for (uint32_t i = 0; i < cue->entry_count; ++i) levels.push_back({cue->entries[i].channel, cue->entries[i].level});
        clear_show_file_tables();
        reset_channel_slots();
        clear_personality_list();
        // The load told the engine of its patch; no engine runs here to take it.
        drain_engine_queue();
        return levels;
    }
};

std::string describe(const std::vector<ShowFolderLevel>& levels) {
    std::string s;
    for (const ShowFolderLevel& l : levels) s += std::to_string(l.channel) + "@" + std::to_string(l.level) + " ";
    return s.empty() ? "(none)" : s;
}

TEST_F(ConsoleShowCycleTest, LastShowGoesOutAndIsAutosavedWithItsCueAtShutdown) {
    spec.activate_playbacks = 1;   // PB1
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    start_console();
    expect_on_wire(true, "start-up with PB1 activated");

    const std::string autosave = data("show/" + spec.show_name + ".sbk");
    const int status = stop_console();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << console_text();
    ASSERT_TRUE(file_exists(autosave)) << "no autosave " << autosave << " after SIGTERM\n" << console_text();
    int loaded = 0;
    const std::vector<ShowFolderLevel> cue = cue_one_of(autosave, &loaded);
    EXPECT_EQ(loaded, 1) << "the autosave does not load cleanly";
    std::vector<ShowFolderLevel> want(std::begin(cycle_cue_levels), std::end(cycle_cue_levels));
    EXPECT_EQ(describe(cue), describe(want)) << "cue 1 of the autosave";
    // "Activate playbacks on start" is not "Last active": no playback status is kept.
    EXPECT_FALSE(file_exists(data("show/playbackstatus.dat")));
}

// "Auto backup" "On changes" with the archive kept: a change reaches the show's autosave and the
// previous autosave reaches the archive within the next backup check, while the console runs, so
// that a power cut (SIGKILL) loses nothing older than that.
TEST_F(ConsoleShowCycleTest, AChangeReachesTheAutosaveAndTheArchiveWhileTheConsoleRuns) {
    spec.with_autosave_copy = true;
    spec.setup_values = {{opt_auto_backup, 1}, {opt_keep_backup_archive, 1}};
    ASSERT_TRUE(start_with_action(&change_cue_then_a_minute_action));
    const std::string autosave = data("show/" + spec.show_name + ".sbk");
    const auto end = std::chrono::steady_clock::now() + 40s;
    std::vector<ShowFolderLevel> cue;
    std::string archived;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(500ms);
        if (console_text().find("cue 1 changed, a minute on") == std::string::npos) continue;
        int loaded = 0;
        cue = cue_one_of(autosave, &loaded);
        archived = run_command("ls '" + data("backuparchive") + "' 2>/dev/null");
        if (!cue.empty() && cue[0].level == 77 && archived.find(".sbk") != std::string::npos) break;
    }
    // The power cut.
    kill(console, SIGKILL);
    waitpid(console, nullptr, 0);
    console = 0;
    ASSERT_FALSE(cue.empty()) << console_text();
    EXPECT_EQ(cue[0].channel, 1u);
    EXPECT_EQ(cue[0].level, 77) << "the change never reached " << autosave << "\n" << console_text();
    EXPECT_NE(archived.find(".sbk"), std::string::npos) << "nothing reached backuparchive/\n" << console_text();
}

// "Auto backup" No: a change reaches the show's .sbk only when the operator asks for a backup
// with SET and BACKSPACE held, and then while the console runs.
TEST_F(ConsoleShowCycleTest, SetWithBackspaceHeldBacksTheChangedShowUpNow) {
    spec.with_autosave_copy = true;
    spec.setup_values = {{opt_auto_backup, 0}};
    ASSERT_TRUE(start_with_action(&backup_now_action));
    const std::string autosave = data("show/" + spec.show_name + ".sbk");
    auto level_in_autosave = [&] {
        int loaded = 0;
        const std::vector<ShowFolderLevel> cue = cue_one_of(autosave, &loaded);
        return cue.empty() ? -1 : int(cue[0].level);
    };
    const auto end = std::chrono::steady_clock::now() + 40s;
    int before = -1, after = -1;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(500ms);
        const std::string text = console_text();
        if (text.find("cue 1 changed") == std::string::npos) continue;
        if (text.find("SET with BACKSPACE held next") == std::string::npos) {
            before = level_in_autosave();
            continue;
        }
        if (text.find("SET with BACKSPACE held\n") == std::string::npos) continue;
        after = level_in_autosave();
        if (after == 77) break;
    }
    kill(console, SIGKILL);
    waitpid(console, nullptr, 0);
    console = 0;
    EXPECT_GE(before, 0) << "the autosave was never read before the key\n" << console_text();
    EXPECT_NE(before, 77) << "the change was backed up before it was asked for\n" << console_text();
    EXPECT_EQ(after, 77) << "the asked-for backup never reached " << autosave << "\n" << console_text();
}

// COPY and MOVE from the show folder onto the USB drive: each source is the file of the snapshot's
// drive (the data folder's show folder, not a "show" folder of the working folder), the move
// copies with its progress text and removes the source.
TEST_F(ConsoleShowCycleTest, TheFileManagerCopiesAndMovesShowsOntoTheUsbDrive) {
    usb_folder_for_test = home + "/usb";
    ASSERT_EQ(run_command("mkdir -p '" + usb_folder_for_test + "' && echo x > '" + usb_folder_for_test + "/earlier.shw'"), "");
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const std::string show = show_folder_show_path(spec), moved = data("show/moved.shw");
    ASSERT_EQ(run_command("cp '" + show + "' '" + moved + "'"), "");
    const std::string show_bytes = file_bytes(show);
    ASSERT_FALSE(show_bytes.empty());
    ++runs;
    started = std::chrono::steady_clock::now();
    // After the start-up's head expansion, during which the FILE MANAGER is busy.
    console = start_console_child(home, output_file(runs), [this] { return net.enter_console(); }, 8s,
                                  &file_manager_to_usb_action);
    ASSERT_GT(console, 0);
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end &&
           (console_text().find("file manager done") == std::string::npos ||
            file_bytes(usb_folder_for_test + "/cycle.shw") != show_bytes))
        std::this_thread::sleep_for(250ms);
    EXPECT_TRUE(file_bytes(usb_folder_for_test + "/cycle.shw") == show_bytes) << "no whole copy\n" << console_text();
    EXPECT_TRUE(file_bytes(show) == show_bytes) << "the source changed";
    EXPECT_TRUE(file_bytes(usb_folder_for_test + "/moved.shw") == show_bytes) << "no whole move\n" << console_text();
    EXPECT_FALSE(file_exists(moved)) << "the moved show is still in the show folder";
    EXPECT_NE(console_text().find("Copying " + moved + " 0k"), std::string::npos) << console_text();
    EXPECT_NE(console_text().find("Moved file(s)"), std::string::npos) << console_text();
}

// The show check leaves the examined copy loaded under no name: the loaded show's name no
// longer routes a save, so neither SAVE nor the shut-down's backup writes it over cycle.shw.
TEST_F(ConsoleShowCycleTest, TheFileManagersShowCheckLeavesNoSaveAimedAtTheLoadedShow) {
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    ASSERT_EQ(run_command("cp '" + show_folder_show_path(spec) + "' '" + data("show/other.shw") + "'"), "");
    ++runs;
    started = std::chrono::steady_clock::now();
    console = start_console_child(home, output_file(runs), [this] { return net.enter_console(); }, 8s,
                                  &file_manager_show_check_action);
    ASSERT_GT(console, 0);
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end && console_text().find("saved under after the check") == std::string::npos)
        std::this_thread::sleep_for(250ms);
    const std::string text = console_text();
    const size_t loaded = text.find("loaded before the check: ");
    ASSERT_NE(loaded, std::string::npos) << text;
    const std::string loaded_line = text.substr(loaded, text.find('\n', loaded) - loaded);
    EXPECT_NE(loaded_line.find(data("show/cycle.shw")), std::string::npos) << loaded_line;
    EXPECT_NE(text.find("check said: File show/other.shw matched, comp "), std::string::npos) << text;
    EXPECT_NE(text.find("saved under after the check: []"), std::string::npos) << text;
    EXPECT_TRUE(file_exists(data("show/checkshow1_R.shw"))) << text;
}

// USB DRIVE before a drive is set shows nothing and says why; the working folder's files never
// appear as the drive's, so nothing is copied there in the drive's name.
TEST_F(ConsoleShowCycleTest, TheFileManagersUsbDriveWithNoDriveListsNothing) {
    ASSERT_TRUE(start_with_action(&file_manager_without_usb_action));
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end && console_text().find("usb drive lists") == std::string::npos)
        std::this_thread::sleep_for(250ms);
    EXPECT_NE(console_text().find("usb drive lists 0 entries, says: Drive not mounted"), std::string::npos) << console_text();
}

TEST_F(ConsoleShowCycleTest, LastActivePlaybacksComeBackAtTheNextStart) {
    spec.activate_playbacks = 2;   // Last active
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    // The status a previous run left: PB1 active, written by the console's own writer.
    seed_active_playback();
    {
        // The started console weighs the file's stamp against its own clock, the machine's.
        platform::ManualClock machine;
        machine.wall_base_s = int64_t(std::time(nullptr));
        platform::set_clock(&machine);
        const int saved = save_playback_status_file("show/playbackstatus.dat");
        platform::set_clock(nullptr);
        ASSERT_EQ(saved, 1);
    }
    reset_playback_state();
    const std::string status_file = data("show/playbackstatus.dat");

    start_console();
    expect_on_wire(true, "first start restoring PB1");
    // Read at start-up; from here on only the shut-down can bring it back.
    ASSERT_EQ(std::remove(status_file.c_str()), 0);
    int status = stop_console();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    ASSERT_TRUE(file_exists(status_file)) << "the shut-down wrote no " << status_file << "\n" << console_text();
    EXPECT_NE(file_bytes(status_file).find("J,"), std::string::npos) << file_bytes(status_file);

    start_console();
    expect_on_wire(true, "second start restoring what the first run kept");
    status = stop_console();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// The show's settings and options as another writer typed them (a settings record that ends after
// its last line of fields), and for "Last active" the playback status as text: the options decide
// what the start plays, the shut-down keeps the status file and the autosave keeps the options.
TEST_F(ConsoleShowCycleTest, TheOptionsOfATypedShowStartItsPlaybacksAndReachTheAutosave) {
    struct Case {
        uint32_t activate;   // "Activate playbacks on start": PB1, Last active
        bool status_kept;
    };
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE("Activate playbacks on start " + std::to_string(c.activate));
        spec.activate_playbacks = 0;   // what the console's own writer put in the show: None
        std::string why;
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
        const std::string show = show_folder_show_path(spec);
        std::string bytes = file_bytes(show);
        const size_t from = bytes.find("\nT,"), options = bytes.find("\nY,");
        ASSERT_TRUE(from != std::string::npos && options != std::string::npos);
        const size_t to = bytes.find(";\n", options) + 2;
        const std::map<int, uint32_t> values = {{10, 1}, {31, 8}, {44, 2000}, {45, 66}, {75, 1}, {89, c.activate},
                                                {123, 1}, {136, 1}, {137, 1}, {161, 0xf00}, {162, 0xf00}};
        bytes.replace(from + 1, to - from - 1, typed_settings_record() + typed_options_record(values));
        std::ofstream(show, std::ios::binary | std::ios::trunc) << bytes;
        const std::string status_file = data("show/playbackstatus.dat");
        if (c.activate == 2) {
            // PB1 (number 0) on page 1 at its first step, full; stamped by the machine's clock, the
            // started console's.
            char record[160];
            std::snprintf(record, sizeof record, "J,0000,0001,%08x,00000000,\"\",\n0,1,0,100,\n;\n",
                          unsigned(std::time(nullptr)));
            std::ofstream(status_file, std::ios::trunc) << "\\ Corvane playback status file\n\nV,0055,\"Corvane 1\";\n\n"
                                                        << record;
        }
        start_console();
        expect_on_wire(true, "start-up");
        const int status = stop_console();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status << "\n" << console_text();
        EXPECT_EQ(file_exists(status_file), c.status_kept) << console_text();
        if (c.status_kept) {
            EXPECT_NE(file_bytes(status_file).find("J,"), std::string::npos) << file_bytes(status_file);
        }
        const std::vector<std::string> saved = option_field_texts(file_bytes(data("show/" + spec.show_name + ".sbk")));
        ASSERT_GT(saved.size(), 89u) << "no options in the autosave";
        EXPECT_EQ(saved[89], "0000000" + std::to_string(c.activate));
        EXPECT_EQ(saved[44], "000007d0");
        std::remove(status_file.c_str());
    }
}

// A damaged show is left as it was on disk; its good autosave beside it plays in its place (PB1
// lights from it) and the console says which copy it took; the autosave keeps the show's items.
TEST_F(ConsoleShowCycleTest, DamagedShowIsLeftAsItWasAndItsAutosavePlays) {
    spec.activate_playbacks = 1;   // PB1
    spec.with_autosave_copy = true;
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const std::string show = show_folder_show_path(spec);
    const std::string backup = data("show/" + spec.show_name + ".sbk");
    std::string bytes = file_bytes(show);
    // Garbage in the middle of the show's own records (the head types, the patch, the cues, the
    // stacks and pages), past the settings the start-up load skips.
    const size_t first = bytes.find("\nP,");
    ASSERT_NE(first, std::string::npos);
    const std::string garbage = "\x01\xfe;;\"\\,zz\x7f\x80\xff###";
    bytes.replace(first + (bytes.size() - first) / 2, garbage.size(), garbage);
    std::ofstream(show, std::ios::binary | std::ios::trunc) << bytes;
    const std::string backup_bytes = file_bytes(backup);
    ASSERT_FALSE(backup_bytes.empty());
    int loaded = 1;
    cue_one_of(show, &loaded);
    ASSERT_EQ(loaded, 0) << "the show loader itself takes the damaged show";
    // The show's items: from the head types to the playback status.
    auto items = [](const std::string& b) {
        const size_t from = b.find("\nP,"), to = b.find("\nJ,", from);
        return from == std::string::npos || to == std::string::npos ? std::string() : b.substr(from, to - from);
    };

    start_console();
    expect_on_wire(true, "start-up with a damaged show beside its autosave");
    EXPECT_TRUE(file_bytes(show) == bytes) << "the damaged show changed while running";

    const int status = stop_console();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_NE(console_text().find("Last show file damaged - loaded its copy " + backup), std::string::npos)
        << console_text();
    EXPECT_EQ(console_text().find("Could not load last show file"), std::string::npos) << console_text();
    EXPECT_TRUE(file_bytes(show) == bytes) << "the damaged show changed at shut-down";
    EXPECT_FALSE(items(file_bytes(backup)).empty());
    EXPECT_TRUE(items(file_bytes(backup)) == items(backup_bytes)) << "the autosave lost the show's items";
}

// An operator at the console (no playback starts by itself) is asked before the damaged last
// show's copy stands in: yes plays the copy, no leaves the console empty. Either way the status
// files keep naming the show or its copy, and the damaged file stays as it was.
TEST_F(ConsoleShowCycleTest, AManStartAsksBeforeTheDamagedShowsCopyStandsIn) {
    struct Case {
        const char* answer;
        bool lit;
    };
    for (const Case c : {Case{"Y", true}, Case{"N", false}}) {
        SCOPED_TRACE(c.answer);
        spec.activate_playbacks = 0;
        spec.with_autosave_copy = true;
        std::string why;
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
        const std::string show = show_folder_show_path(spec);
        const std::string backup = data("show/" + spec.show_name + ".sbk");
        std::string bytes = file_bytes(show);
        bytes.resize(bytes.size() / 2);
        std::ofstream(show, std::ios::binary | std::ios::trunc) << bytes;

        good_copy_answer = c.answer;
        ++runs;
        started = std::chrono::steady_clock::now();
        console = start_console_child(home, output_file(runs), [this] { return net.enter_console(); }, 7s,
                                      &answer_good_copy_action);
        ASSERT_GT(console, 0);
        expect_on_wire(c.lit, c.lit ? "the copy taken" : "the copy declined");
        stop_console();
        // This run's words only: its output and its data folder's log.
        const std::string text =
            file_bytes(output_file(runs)) + run_command("cat '" + data("log") + "'/*.log 2>/dev/null");
        EXPECT_NE(text.find("asked: Last show file damaged - load its copy " + backup + "?"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("answered ") + c.answer + ": cue 1 " + (c.lit ? "loaded" : "missing")),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("Last show file damaged - loaded its copy") != std::string::npos, c.lit) << text;
        EXPECT_TRUE(file_bytes(show) == bytes) << "the damaged show was rewritten";
        // Declined, nothing made: the shut-down leaves the status file on the damaged show, so
        // the next start asks again; taken, it names the show's own autosave. The start's copy
        // of it named the show.
        const struct {
            const char* file;
            std::string name;
        } named[] = {{"show/status.dat", spec.show_name + (c.lit ? ".sbk" : ".shw")},
                     {"show/laststatus.dat", spec.show_name + ".shw"}};
        for (const auto& n : named) {
            const std::string bytes_named = file_bytes(data(n.file));
            EXPECT_NE(bytes_named.find(n.name + "\""), std::string::npos) << n.file << ": " << bytes_named.substr(0, 300);
        }
        run_command("rm -rf '" + show_folder_data_path(home) + "'");
    }
}

TEST_F(ConsoleShowCycleTest, AGoKeyInTheInputRingStartsPlaybackOnesCueOnTheWire) {
    // PB1 waits for its GO.
    ASSERT_TRUE(start_with_action(&go_one_action));
    const std::string want = expected_frame(true), dark = expected_frame(false);
    const std::vector<std::string> frames = record_until(want, 8s, 20s);
    ASSERT_FALSE(frames.empty()) << "OLA received no ArtDmx for universe 1\n" << console_text();
    EXPECT_EQ(lit_channels(frames.front()), "dark") << "PB1 was lit before its GO\n" << console_text();
    EXPECT_EQ(lit_channels(frames.back()), lit_channels(want)) << console_text();
    EXPECT_NE(console_text().find("GO 1 queued"), std::string::npos) << console_text();
}

TEST_F(ConsoleShowCycleTest, TheRemoteTriggerSetToDboBlacksOutTheLitPlaybackOnTheWire) {
    // "Remote trigger type" Break (fires while the input is closed), "Remote trigger action" DBO.
    spec.setup_values = {{109, 1}, {110, 5}};
    ASSERT_TRUE(start_with_action(&remote_trigger_action, 1));
    // DBO holds the dimmer at 0; the RGB head's colour is no intensity.
    static constexpr ShowFolderLevel blacked_out[] = {{1, 0}, {10, 255}, {11, 128}, {12, 0}};
    const std::string lit = expected_frame(true), dbo = frame_of(blacked_out);
    // Past the start-up's dark frames, PB1 lit, then the trigger at seven seconds.
    const std::vector<std::string> frames = record_until(dbo, 9s, 20s);
    ASSERT_FALSE(frames.empty()) << "OLA received no ArtDmx for universe 1\n" << console_text();
    const auto first_lit = std::find(frames.begin(), frames.end(), lit);
    ASSERT_NE(first_lit, frames.end()) << "PB1 never lit before the trigger\n" << console_text();
    EXPECT_NE(std::find(first_lit, frames.end(), dbo), frames.end()) << "the trigger did not black out\n" << console_text();
    EXPECT_EQ(lit_channels(frames.back()), "10=255 11=128 ") << console_text();
    EXPECT_NE(console_text().find("remote trigger queued"), std::string::npos) << console_text();
}

TEST_F(ConsoleShowCycleTest, AStepWaitingForTheRemoteTriggerGoesOutWhenItFires) {
    // "Remote trigger type" Break; no action of its own: the waiting step is what it releases.
    spec.setup_values = {{109, 1}};
    spec.pb1_waits_for_remote_trigger = true;
    ASSERT_TRUE(start_with_action(&remote_trigger_action, 1));
    const std::string lit = expected_frame(true);
    const std::vector<std::string> frames = record_until(lit, 8s, 20s);
    ASSERT_FALSE(frames.empty()) << "OLA received no ArtDmx for universe 1\n" << console_text();
    EXPECT_EQ(lit_channels(frames.front()), "dark") << "PB1's step ran before the trigger\n" << console_text();
    EXPECT_EQ(lit_channels(frames.back()), lit_channels(lit)) << console_text();
    EXPECT_NE(console_text().find("remote trigger queued"), std::string::npos) << console_text();
}

TEST_F(ConsoleShowCycleTest, AKeyMacroTriggeredThroughTheInputRingStartsPlaybackOnesCueOnTheWire) {
    // PB1 waits for the macro's GO.
    ASSERT_TRUE(start_with_action(&go_macro_action));
    const std::vector<std::string> frames = record_until(expected_frame(true), 8s, 20s);
    ASSERT_FALSE(frames.empty()) << "OLA received no ArtDmx for universe 1\n" << console_text();
    EXPECT_EQ(lit_channels(frames.front()), "dark") << "PB1 was lit before the macro ran\n" << console_text();
    EXPECT_EQ(lit_channels(frames.back()), lit_channels(expected_frame(true))) << console_text();
    EXPECT_NE(console_text().find("macro 1 on key 9: 2 steps"), std::string::npos) << console_text();
}

TEST_F(ConsoleShowCycleTest, AWexleyWingsHeadTestPageTestsItsFirstHeadOnTheWire) {
    // PB1 stays dark; the head test puts the dimmer at full through the programmer.
    ASSERT_TRUE(start_with_action(&wing_head_test_action));
    const std::vector<std::string> frames = record_until(frame_of(head_test_levels), 8s, 20s);
    ASSERT_FALSE(frames.empty()) << "OLA received no ArtDmx for universe 1\n" << console_text();
    EXPECT_EQ(lit_channels(frames.front()), "dark") << "the head was lit before its test\n" << console_text();
    EXPECT_EQ(lit_channels(frames.back()), "1=255 ") << console_text();
    EXPECT_NE(console_text().find("wing keys queued"), std::string::npos) << console_text();
}

TEST_F(ConsoleShowCycleTest, AColourPaletteAppliedToANewHeadGoesOutOnItsChannels) {
    // PB1 stays dark.
    ASSERT_TRUE(start_with_action(&palette_action));
    const std::vector<std::string> frames = record_until(frame_of(palette_levels), 8s, 20s);
    ASSERT_FALSE(frames.empty()) << "OLA received no ArtDmx for universe 1\n" << console_text();
    EXPECT_EQ(lit_channels(frames.back()), "20=40 21=80 22=120 ") << console_text();
    EXPECT_NE(console_text().find("palette: last head at 20 recorded 1 applied 1"), std::string::npos) << console_text();
}

TEST_F(ConsoleShowCycleTest, RedOnTheColourPickersWheelGoesOutOnThreeSelectedRgbHeads) {
    ASSERT_TRUE(start_with_action(&colour_picker_action));
    const std::vector<std::string> frames = record_until(frame_of(picker_levels), 8s, 20s);
    ASSERT_FALSE(frames.empty()) << "OLA received no ArtDmx for universe 1\n" << console_text();
    // The pointer lands within a fraction of a picture pixel of the wheel's centre line, so the hue
    // may miss red by a hundredth of a degree: a green or blue of 1 is allowed, nothing more.
    std::string above_one;
    std::stringstream in(frames.back());
    std::string value;
    for (int ch = 1; std::getline(in, value, ','); ++ch)
        if (value != "0" && value != "1") above_one += std::to_string(ch) + "=" + value + " ";
    EXPECT_EQ(above_one, "10=255 20=255 23=255 ") << console_text();
    EXPECT_NE(console_text().find("picker: last head at 23 open 1 colours 3"), std::string::npos) << console_text();
}

TEST_F(ConsoleShowCycleTest, TheStartUpTestOfStackOneRunsItsFirstStepAt255) {
    // The start-up action tests stack 1 at 255 on a free playback; the probe reports where.
    ASSERT_TRUE(start_with_action(&stack_test_probe, 4));
    // Past the probe, which runs seven seconds after the start.
    const std::vector<std::string> frames = record_until(expected_frame(true), 9s, 15s);
    ASSERT_FALSE(frames.empty()) << "OLA received no ArtDmx for universe 1\n" << console_text();
    EXPECT_EQ(lit_channels(frames.back()), lit_channels(expected_frame(true))) << console_text();
    // The default set-up fits wing 2, so its playbacks are not taken: the free one from the top.
    EXPECT_NE(console_text().find("probe: level 255 playback 201 active 1"), std::string::npos) << console_text();
    EXPECT_NE(console_text().find("page 1 out"), std::string::npos) << console_text();
}

TEST_F(ConsoleShowCycleTest, AnFxAppliedToFourDimmersRunsThemAQuarterCycleApartOnTheWire) {
    ASSERT_TRUE(start_with_action(&fx_action));
    // Wait for the FX, then a few of its 2.4 s cycles.
    record_until(std::to_string(fx_steps[0]) + ",", 8s, 12s);
    const std::vector<std::string> frames = record_until("never", 0s, 6s);
    ASSERT_GT(frames.size(), 4u) << "OLA received too few ArtDmx for universe 1\n" << console_text();
    EXPECT_NE(console_text().find("fx: last head at 4 applied 1"), std::string::npos) << console_text();
    // Every frame holds the four steps, dimmer k at the step k behind dimmer 1's.
    std::set<int> first_steps;
    for (const std::string& f : frames) {
        const std::vector<int> d = first_four(f);
        ASSERT_EQ(d.size(), 4u) << f;
        int s = -1;
        for (int t = 0; t < 4; ++t)
            if (std::abs(d[0] - fx_steps[t]) <= 1) s = t;
        ASSERT_GE(s, 0) << "dimmer 1 is off the wave: " << lit_channels(f) << "\n" << console_text();
        for (int k = 1; k < 4; ++k)
            EXPECT_NEAR(d[k], fx_steps[(s - k + 4) % 4], 1) << "dimmer " << k + 1 << " in " << lit_channels(f);
        first_steps.insert(s);
    }
    EXPECT_EQ(first_steps.size(), 4u) << "dimmer 1 went through every step";
}

TEST_F(ConsoleShowCycleTest, AHeadMacroPlaysItsStepsAtTheirTimesOnTheWire) {
    // PB1 stays dark.
    ASSERT_TRUE(start_with_action(&lamp_macro_action));
    const std::vector<std::string> frames = record_until(frame_of(lamp_last_step), 8s, 20s);
    ASSERT_FALSE(frames.empty()) << "OLA received no ArtDmx for universe 1\n" << console_text();
    EXPECT_EQ(lit_channels(frames.back()), "10=90 12=30 ") << console_text();
    // The first step went out before the last: the base task played them in turn.
    bool first_seen = false;
    for (const std::string& f : frames) first_seen = first_seen || f == frame_of(lamp_first_step);
    EXPECT_TRUE(first_seen) << "the first step never reached the wire\n" << console_text();
    EXPECT_NE(console_text().find("lamp macro started 1"), std::string::npos) << console_text();
}

TEST_F(ConsoleShowCycleTest, AShowChosenInTheFileManagerPlaysItsCueOnTheWire) {
    ASSERT_TRUE(start_with_action(&file_manager_load_action));
    const std::string want = expected_frame(true);
    const std::vector<std::string> frames = record_until(want, 8s, 20s);
    ASSERT_FALSE(frames.empty()) << "OLA received no ArtDmx for universe 1\n" << console_text();
    EXPECT_EQ(lit_channels(frames.back()), lit_channels(want)) << console_text();
    EXPECT_NE(console_text().find("Load this show, erasing current show from memory?"), std::string::npos) << console_text();
    EXPECT_NE(console_text().find("/show/cycle.shw\nGO 1 queued"), std::string::npos) << console_text();
}

// A show whose head type has the id the started show's LED type had: the wash heads are patched
// as the wash (all its channels) and its pan goes out, whichever load brings the second show.
TEST_F(ConsoleShowCycleTest, ASecondShowPatchesItsOwnHeadTypeUnderTheIdTheFirstShowsTypeHad) {
    const std::string heads = std::string(CORVANE_SOURCE_DIR) + "/resources/heads/";
    Personality* wash = read_personality_file((heads + "Generic_Moving Wash_16 bit.hed").c_str(), nullptr, true);
    ASSERT_NE(wash, nullptr);
    const std::string wash_name = wash->file_name;
    const unsigned wash_channels = wash->channel_count;
    const uint32_t pan = file_head_pan_channel(*wash);
    free_personality(wash);
    ASSERT_GT(wash_channels, 3u);
    ASSERT_NE(pan, 0u);
    const std::string report = "file head: " + wash_name + ", " + std::to_string(wash_channels) + " channels, " +
                               std::to_string(wash_channels) + " patched";

    const struct {
        const char* load;
        void (*action)();
    } loads[] = {{"setup load: 1", &setup_load_wash_action}, {"program load: 1", &program_load_wash_action}};
    for (const auto& l : loads) {
        SCOPED_TRACE(l.load);
        std::string why;
        spec.show_name = "wash";
        spec.head_file = heads + "Generic_Moving Wash_16 bit.hed";
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
        // The show the console starts with, named by the status file.
        spec.show_name = "led";
        spec.head_file = heads + "Generic_LED3ch_RGB.hed";
        ASSERT_TRUE(start_with_action(l.action));
        const std::vector<std::string> frames = record_until("", 11s, 20s);
        ASSERT_FALSE(frames.empty()) << "OLA received no ArtDmx for universe 1\n" << console_text();
        const std::string text = console_text();
        EXPECT_NE(text.find(l.load), std::string::npos) << text;
        EXPECT_NE(text.find(report), std::string::npos) << text;
        EXPECT_EQ(text.find("Invalid channel index"), std::string::npos) << text;
        std::vector<int> dmx;
        std::stringstream in(frames.back());
        for (std::string value; std::getline(in, value, ',');) dmx.push_back(std::stoi(value));
        ASSERT_EQ(dmx.size(), 512u);
        EXPECT_EQ(dmx[pan - 1], file_head_pan_level) << "the wash's pan at " << pan << ": " << lit_channels(frames.back());
        EXPECT_EQ(dmx[0], 255) << "the cue's dimmer: " << lit_channels(frames.back());
        kill(console, SIGKILL);
        waitpid(console, nullptr, 0);
        console = 0;
        // The next start loads the show loaded last: the status file's T record names it. (Read as
        // text: loading the status here would post its settings to an engine this process lacks.)
        std::ifstream status(data(status_file_name), std::ios::binary);
        const std::string status_text((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
        const size_t t = status_text.find("\nT,");
        const std::string named = t == std::string::npos ? "" : status_text.substr(t + 1, status_text.find('\n', t + 1) - t - 1);
        EXPECT_NE(named.find("show/wash.shw"), std::string::npos) << "the status file names " << named;
    }
}

// A show loaded over another: the wire carries the new show's cue alone; the channels the old
// show's wash held go out as 0 (also those the new show's LED takes over), not at its last levels.
TEST_F(ConsoleShowCycleTest, AShowLoadedOverAnotherSendsNothingOnTheChannelsNoHeadHoldsNow) {
    const std::string heads = std::string(CORVANE_SOURCE_DIR) + "/resources/heads/";
    std::string why;
    spec.show_name = "led";
    spec.head_file = heads + "Generic_LED3ch_RGB.hed";
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    // The show the console starts with, named by the status file.
    spec.show_name = "wash";
    spec.head_file = heads + "Generic_Moving Wash_16 bit.hed";
    ASSERT_TRUE(start_with_action(&setup_load_led_action));
    const std::vector<std::string> frames = record_until("", 11s, 20s);
    ASSERT_FALSE(frames.empty()) << "OLA received no ArtDmx for universe 1\n" << console_text();
    const std::string text = console_text();
    EXPECT_NE(text.find("setup load: 1"), std::string::npos) << text;
    EXPECT_NE(text.find("file head: Generic_LED3ch_RGB"), std::string::npos) << text;
    // The levels above the LED's three channels: the wash's before the load, none after it.
    auto above_led = [](const std::string& frame) {
        std::vector<int> lit;
        std::stringstream in(frame);
        int ch = 1;
        for (std::string value; std::getline(in, value, ','); ++ch)
            if (ch >= int(file_head_channel) + 3 && value != "0") lit.push_back(ch);
        return lit;
    };
    bool wash_lit = false;
    for (const std::string& f : frames) wash_lit = wash_lit || !above_led(f).empty();
    EXPECT_TRUE(wash_lit) << "the wash never lit its channels: " << lit_channels(frames.front());
    // The LED show's cue and nothing else: the LED keeps none of the wash's levels either.
    EXPECT_EQ(lit_channels(frames.back()), lit_channels(expected_frame(true))) << text;
}

}  // namespace
