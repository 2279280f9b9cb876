// Before any Qt header: the show's records have a member named like a Qt keyword.
#include "core/net/show_grab.h"
#include "core/show/groups.h"

#include "console/setup/setup_system_steps.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>

#include "console/setup/setup_console_steps.h"
#include "console/setup/setup_views.h"
#include "console/setup/setup_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/engine/engine_builders.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_firmware.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/net/comms_links.h"
#include "core/net/control_sync.h"
#include "core/net/live_sync.h"
#include "core/net/sync_roles.h"
#include "core/programmer/programming_modes.h"
#include "core/services/data_paths.h"
#include "core/show/selection.h"
#include "core/show/users.h"

namespace {

// Compared with the show data sync option in setup_multi_console_control_action and
// slave_playback_select. A value that no branch there matches changes nothing.
constexpr uint32_t sync_none = 0, slave_prog = 3, master_prog = 4, slave_control = 5, master_control = 6, equal_prog = 7;
constexpr uint32_t country_us = 1;
// Caps the length of the zone list. The picks come back in setup_state.zone_mask, where zone z is
// bit z.
constexpr int zone_count = 16;

void clear_line() { show_message("", false); }

// The list is static so the returned pointer stays valid after the call, while the dialog may
// still be showing it. Each entry's value is the mode's index: the steps read the answer with atoi
// and hand it to set_programming_mode.
const SelectChoice* mode_choices() {
    static SelectChoice list[programming_mode_count];
    for (int m = 0; m < programming_mode_count; ++m) {
        list[m].value = m;
        std::snprintf(list[m].text, sizeof list[m].text, "%s", programming_mode_names[m]);
    }
    return list;
}

// The answer is stored as control_sync_state, so the values matter and the order here is only the
// order of display. Zones, One Universe and Universes lead to a second question before anything is
// sent; the other entries finish in step_control_choice.
const SelectChoice control_choices[] = {
    {control_nothing, "None"},          {control_one_head, "One Head"},
    {control_selected_heads, "Selected"}, {control_programmer_heads, "Programmer"},
    {control_changed_channels, "Last Act"}, {control_channels_in_use, "Active"},
    {control_user_heads, "User"},       {control_group, "Group"},
    {control_universes, "Zones"},       {control_universes_c, "One Universe"},
    {control_universes_b, "Universes"}, {control_all, "All"},
};

uint32_t sync_type() { return setup_value(opt_show_data_sync_type); }

// Universe choices "Universe 1" onwards, bit u of the choice set for universe u + 1.
struct UniverseChoices {
    SelectChoice list[universe_count];
    // One bit per universe, rounded up to whole words: 33 universes would need (33 + 31) / 32 = 2
    // words.
    uint32_t chosen[(universe_count + 31) / 32] = {};
    UniverseChoices() {
        for (uint32_t u = 0; u < universe_count; ++u) {
            list[u].value = int32_t(u);
            std::snprintf(list[u].text, sizeof list[u].text, "Universe %u", u + 1);
        }
    }
};
// A single static instance, because the step that opens the list and the step that reads the picks
// are separate calls and the bits have to survive between them.
UniverseChoices& universe_choices() {
    static UniverseChoices c;
    return c;
}

// The choice goes to the master, and the engine sends it the universes now controlled.
int end_control_step() {
    send_control_state_to_ip(setup_value(opt_show_data_sync_ip));
    engine_post_sync_peers(0);
    // Step 0 means no question is open. slave_playback_select refuses to act until this is
    // reached.
    setup_state.step = 0;
    return 1;
}

// Takes the answer from the control list, or the digit that slave_playback_select puts on the
// command line. An empty answer returns before anything is cleared, so the previous control choice
// stays in force.
int step_control_choice() {
    close_select_dialog();
    if (!command_line_text[0]) {
        show_message("Cancelled", false);
        setup_state.step = 0;
        return 1;
    }
    // Earlier universes and group go before the new choice is applied. The later steps only ever
    // set flags, so without this the old universes would remain controlled, and a second question
    // left without a valid answer would not end with an empty set.
    for (uint16_t& f : control_universe_flags) f = 0;
    control_group_number = 0;
    const uint16_t choice = uint16_t(std::atoi(command_line_text));
    // Stored at once, even when a second question follows. The master hears of it only when
    // end_control_step runs.
    control_sync_state = choice;
    set_command_line_text("");
    switch (choice) {
    case control_one_head: show_message("Multi console control one selected head", false); break;
    case control_selected_heads: show_message("Multi console control selected channels", false); break;
    case control_programmer_heads: show_message("Multi console control programmer channels", false); break;
    case control_all: show_message("Multi console control all channels", false); break;
    case control_changed_channels: show_message("Multi console control channels last modified ", false); break;
    case control_channels_in_use:
        show_message("Multi console control channels active in playbacks or programmer", false);
        break;
    case control_user_heads:
        show_message(current_user ? "Multi console control User channels" : "Multi console control User (All) channels",
                     false);
        break;
    case control_group: {
        // The group is the one selected at this moment, not one asked for here. It must lie in 1
        // to max_groups and exist in the table; otherwise control_group_number keeps the 0 set
        // above, and that state is still sent.
        const uint16_t g = selection_state.selected_group;
        if (g >= 1 && g <= max_groups && group_table[g]) {
            control_group_number = g;
            show_message("Multi console control programmer group", false);
        } else {
            show_message("Multi console control no group", true);
        }
        break;
    }
    case control_universes: {
        setup_state.zone_mask = 0;
        clear_line();
        // The list is only as long as the highest zone in use. If that is zone 3, min(16, 3 + 1)
        // gives 4 entries, zones 0 to 3. Returning here skips end_control_step, which
        // step_control_zones calls once the zones are picked.
        int highest = 0;
        for (int u = 0; u < int(universe_count); ++u) highest = std::max(highest, setup_universe_zone(u));
        setup_state.step = setup_step_control_zones;
        return open_select_dialog(setup_window_id, "Choose Zone(s) to control", setup_zone_choices(),
                                  std::min(zone_count, highest + 1), 0, &setup_state.zone_mask, nullptr);
    }
    case control_universes_b: {
        UniverseChoices& c = universe_choices();
        // Cleared so that picks from an earlier visit are not carried into this one, as the set is
        // static.
        for (uint32_t& w : c.chosen) w = 0;
        clear_line();
        setup_state.step = setup_step_control_universes;
        return open_select_dialog(setup_window_id, "Choose Universe(s) to control", c.list,
                                  std::max(1, console_universe_count), 0, c.chosen, nullptr);
    }
    case control_universes_c:
        for (uint32_t& w : universe_choices().chosen) w = 0;
        clear_line();
        setup_state.step = setup_step_control_universe;
        set_keyboard_dialog_keypad();
        return open_keyboard_dialog(setup_window_id, "Choose Universe to control", "");
    default: show_message("Multi console control cleared", false); break;
    }
    return end_control_step();
}

// Turns the zone picks into universe flags. With no zone picked the flags are still all zero from
// step_control_choice, and that empty set is sent to the master as well.
int step_control_zones() {
    close_select_dialog();
    if (setup_state.zone_mask == 0) {
        show_message("No zone chosen", false);
        return end_control_step();
    }
    // A universe is flagged when the bit of its zone is set: a mask of 4 has only bit 2 set, so
    // every universe in zone 2 is flagged and the others stay clear.
    for (int u = 0; u < int(universe_count); ++u)
        if (setup_state.zone_mask & (1u << setup_universe_zone(u))) control_universe_flags[u] = 1;
    show_message("Multi console control zones", false);
    return end_control_step();
}

int step_control_universes() {
    close_select_dialog();
    const uint32_t* chosen = universe_choices().chosen;
    bool any = false;
    // Universe 40 has index 39, which is word 39 / 32 = 1 and bit 39 % 32 = 7. The flags are
    // indexed the same way, from zero.
    for (uint32_t u = 0; u < universe_count; ++u)
        if (chosen[u / 32] & (1u << (u % 32))) control_universe_flags[u] = 1, any = true;
    show_message(any ? "Multi console control universes" : "No universes chosen", false);
    return end_control_step();
}

int step_control_universe() {
    close_keyboard_dialog();
    // The typed number counts from 1 and the flags from 0, so "5" sets flag 4. Empty or
    // non-numeric text reads as 0 and fails the range test, leaving no universe controlled.
    const long n = std::atol(command_line_text);
    set_command_line_text("");
    if (n >= 1 && n <= console_universe_count) {
        control_universe_flags[n - 1] = 1;
        show_message("Multi console control universes", false);
    } else {
        show_message("No universes chosen", false);
    }
    return end_control_step();
}

// The panel interface row under the SETUP cursor.
int cursor_row(int id) {
    const ConsoleWindow* w = console_window(id);
    // The cursor counts cells across the rows: cell 13 in a window of 5 columns is row 2. A
    // missing window or one without columns gives row 0, which also avoids dividing by zero.
    return w && w->columns ? int(w->cursor / w->columns) : 0;
}

// On the Status view's boards tab a row names a board kind: the first interface of that kind
// waiting in its loader (rows 0-3), or the first of kind 14 (row 4); -1 when none is there.
int interface_for_board_row(int row) {
    static const char* const boards[4] = {"KW812A", "KW812B", "KW812C", "KW812E"};
    for (int i = 0; i < panel_row_count && i < 11; ++i) {
        const PanelDeviceRow& r = panel_hardware.rows[i];
        if (!r.present) continue;
        // The row < 4 test comes first because it guards the index into boards. A row above 4
        // matches neither test and ends as -1.
        if (row < 4 && r.firmware_state == 9 && std::strstr(r.description, boards[row])) return i;
        if (row == 4 && r.device_type == 14) return i;
    }
    return -1;
}

// Takes the path of the chosen file from the command line; an empty one cancels.
int step_firmware_file(int id) {
    setup_state.step = 0;
    if (!command_line_text[0]) {
        show_message("Cancelled", true);
        return 1;
    }
    constexpr uint16_t boards_tab = 11;
    const int row = cursor_row(id);
    // On the boards tab a row stands for a kind of board and has to be looked up. On another tab
    // the row is itself the interface's index.
    const int index = setup_state.current_tab == boards_tab ? interface_for_board_row(row) : row;
    if (index < 0) {
        // Never another interface's image: the row's board is not waiting for one.
        set_command_line_text("");
        show_message("No i/f present", true);
        return 1;
    }
    // The path is copied out first, since clearing the command line would empty it before the
    // upgrade starts.
    char file[512];
    std::snprintf(file, sizeof file, "%s", command_line_text);
    set_command_line_text("");
    start_panel_firmware_upgrade(index, file, shift_held());
    return 1;
}

}  // namespace

// The caller's step decides what the answer will mean: setup_step_new_show_mode and
// setup_step_console_mode share this list but treat an empty answer differently.
int open_programming_mode_list(int id, const char* prompt, uint16_t step) {
    setup_state.step = step;
    return open_select_dialog(id, prompt, mode_choices(), programming_mode_count, 0, nullptr, nullptr);
}

// Only asks. The mode list opens from run_setup_system_step, and only after a yes.
int setup_prog_mode_action(int id) {
    setup_state.step = setup_step_prog_mode_confirm;
    return open_confirm_dialog(id, "Change Prog Mode - this will change Setup options and Cue Stack defaults?");
}

int setup_multi_console_control_action(int id) {
    const uint32_t type = sync_type();
    // With the US country setting the three programming sync types stop here, before either the
    // slave's question or the master's taking back of channels.
    if ((type == slave_prog || type == master_prog || type == equal_prog) && setup_value(opt_country) == country_us)
        return 1;
    if (sync_slave() || type == slave_control) {
        setup_state.step = setup_step_control_choice;
        return open_select_dialog(id, "Control of channels on master console", control_choices,
                                  int(std::size(control_choices)), 0, nullptr, nullptr);
    }
    if (type == sync_none || type == master_prog || type == master_control || type == equal_prog) {
        // The channels held through each link are released first, then the engine is told, and
        // only then are all channels taken back.
        for (int n = 0; n < comms_link_count; ++n) release_link_channels(n);
        engine::engine_post_channel_flags(0);
        show_message("Taking control of all channels", false);
        take_back_all_channels();
    }
    return 1;
}

int setup_firmware_upgrade_action(int id) {
    // The step is set before the chooser opens so that the chosen path reaches step_firmware_file.
    // The chooser is a hook that may be unset, hence the test.
    setup_state.step = setup_step_firmware_file;
    clear_line();
    if (auto choose = window_hooks().open_file_chooser) choose(id, data_path_utf8("firmware"), ".hex", 0x110);
    return 1;
}

int setup_firmware_check_action(int id) {
    clear_line();
    check_panel_firmware(cursor_row(id));
    return 1;
}

// Each case takes the answer to the question that set the step. The mode cases reset the step to 0
// before doing their work; the confirm case then sets it again through open_programming_mode_list
// when the answer is yes.
int run_setup_system_step(int id) {
    switch (setup_state.step) {
    case setup_step_prog_mode_confirm: {
        setup_state.step = 0;
        close_confirm_dialog();
        if (!setup_answered_yes()) {
            show_message("Not confirmed", true);
            return 1;
        }
        clear_line();
        return open_programming_mode_list(id, "Select console mode", setup_step_console_mode);
    }
    case setup_step_new_show_mode: {
        setup_state.step = 0;
        close_select_dialog();
        // Nothing chosen is the normal mode.
        const uint32_t mode = command_line_text[0] ? uint32_t(std::atoi(command_line_text)) : 0;
        set_command_line_text("");
        set_programming_mode(mode);
        // Shown after set_programming_mode so that this is the text left on the line, the reverse
        // of the order in setup_step_console_mode.
        show_message("Programming erased.", false);
        force_slave_resync();
        mark_all_windows_dirty();
        return 1;
    }
    case setup_step_console_mode: {
        setup_state.step = 0;
        close_select_dialog();
        // Here an empty answer leaves the mode as it is, whereas after a new show it selects mode
        // 0.
        if (!command_line_text[0]) return 1;
        const uint32_t mode = uint32_t(std::atoi(command_line_text));
        set_command_line_text("");
        // The mode's own comment is what stays on the line.
        clear_line();
        set_programming_mode(mode);
        force_slave_resync();
        mark_all_windows_dirty();
        return 1;
    }
    case setup_step_control_choice: return step_control_choice();
    case setup_step_control_zones: return step_control_zones();
    case setup_step_control_universes: return step_control_universes();
    case setup_step_control_universe: return step_control_universe();
    case setup_step_firmware_file: return step_firmware_file(id);
    default: return 0;
    }
}

int slave_playback_select(int n) {
    // Only a console that follows a master chooses, and never over a question already open.
    if (setup_state.step != 0 || !(sync_slave() || sync_type() == slave_control)) return 0;
    // Builds a one-character answer, so n has to be a single digit: 3 becomes "3". From there the
    // choice takes the same path as one made in the list, including a second question for zones or
    // universes.
    const char answer[2] = {char('0' + n), 0};
    set_command_line_text(answer);
    setup_state.step = setup_step_control_choice;
    return step_control_choice();
}
