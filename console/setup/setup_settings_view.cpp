// The Settings view (one setup option a row, by tab) and the Status view (one status item a row).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <filesystem>
#include <string>

#include "console/setup/setup_views.h"
#include "console/setup/setup_window.h"
#include "console/windows/item_operations.h"
#include "console/windows/window_records.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/system_status.h"
#include "core/net/setup_follow_ups.h"
#include "core/services/data_paths.h"
#include "core/programmer/console_options.h"
#include "core/programmer/text_helpers.h"
#include "core/input/shell_state.h"
#include "core/show/users.h"

namespace {

constexpr uint16_t no_step_bit = 0x200;

uint32_t net_session_mode() { return setup_value(opt_net_session_mode); }

bool row_is(int row, const char* name) { return std::strcmp(setup_options[row].name, name) == 0; }

// The multi-console rows a network session takes over; with manual takeover also its timings.
bool session_locked(int row) {
    for (const char* name : {"Hot takeover mode", "Playback sync type", "Playback sync IP", "Show data sync type",
                             "Show data sync IP"})
        if (row_is(row, name)) return true;
    return false;
}
bool greyed_by_session(int row) {
    const uint32_t mode = net_session_mode();
    if (mode == 0) return false;
    if (session_locked(row)) return true;
    return mode == 1 && (row_is(row, "Hot takeover detect time") || row_is(row, "Hot takeover fade type") ||
                         row_is(row, "Hot takeover fade time"));
}

uint32_t option_id_at(int row) { return setup_options[row].id; }

bool parse_number(const char* text, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text;
}

// The value a typed number names in a list option: one of its choice values.
bool choice_from_text(const SetupOption& o, const char* text, uint32_t& out) {
    long n;
    if (!parse_number(text, n)) return false;
    for (int i = 0; i < o.choice_count; ++i)
        if (long(o.choices[i].value) == n) return out = uint32_t(n), true;
    return false;
}

// The option's next list value after the stored one, wrapping; a stored value that is no
// choice stays.
uint32_t next_choice(const SetupOption& o) {
    const uint32_t now = setup_value(o.id);
    for (int i = 0; i < o.choice_count; ++i)
        if (o.choices[i].value == now) return o.choices[(i + 1) % o.choice_count].value;
    return now;
}

bool parse_unsigned(const char* text, int base, unsigned long& out) {
    char* end = nullptr;
    out = std::strtoul(text, &end, base);
    return end != text;
}

bool parse_float(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text;
}

}  // namespace

// Applies the typed text to the option of a row: 1 once handled (a typed number that is no choice
// of a list, or a number that does not parse, leaves the setting as it was; nothing typed on a
// number or address leaves it too), 0 for a row without a setting or a refused value, and
// item_op_quick_set (-3) for nothing typed on an option that does not step, whose prompt then
// opens again.
int apply_setup_option(int row, const char* text) {
    if (row < 0 || row >= setup_option_count) return 0;
    if (!setup_options[row].value) return 0;
    const SetupOption& o = setup_options[row];
    const uint32_t id = o.id;
    const uint16_t type = o.type & 0x1ff;
    const bool typed = text[0] != 0;
    if (!typed && (o.type & no_step_bit)) return item_op_quick_set;
    long n = 0;
    unsigned long u = 0;
    double f = 0;
    uint32_t v = 0;
    // The LTP level and the fader hysteresis are levels: held to 0-255, and nothing typed is 0.
    const bool level_option =
        id == setup_option_id("Level above 0 to activate LTP") || id == setup_option_id("Hysteresis on fader / encoder moves");
    // A number that does not parse leaves the setting as it was; the SET is still taken.
    if (level_option) {
        if (!typed || parse_number(text, n)) set_setup_value(id, uint32_t(n < 0 ? 0 : n > 255 ? 255 : n));
    } else switch (type) {
    case setup_choice16:
    case setup_choice32:
    case setup_choice_float:
        if (!typed) {
            v = next_choice(o);
        } else if (!choice_from_text(o, text, v)) {
            // A number that is none of the list's values leaves the setting as it was; the SET
            // is still taken.
            break;
        }
        if (type == setup_choice_float)
            set_setup_float_value(id, float(v));
        else
            set_setup_value(id, v);
        break;
    case setup_text: {
        const std::string previous = setup_text_value(id);
        set_setup_text_value(id, text);
        // Shows are saved into the show folder: one that is not there is not taken.
        if (id == setup_option_id("Show file path")) {
            apply_setup_side_effects();
            if (!std::filesystem::is_directory(std::filesystem::path(show_dir_path()))) {
                set_setup_text_value(id, previous.c_str());
                apply_setup_side_effects();
                show_message("Show folder not found", true);
            }
        }
        break;
    }
    case setup_ipv4:
        if (!typed) break;
        // A choice from the console's own addresses comes back as the address's value.
        // Anything but four octets (or 0, no address) leaves the setting: run-together or
        // half-typed text must not become some other address.
        if (!(id == opt_ip_address && listed_local_address(text, &v)) && std::strcmp(text, "0") != 0 &&
            !parse_ipv4_strict(text, &v))
            break;
        set_setup_value(id, v);
        break;
    case setup_float:
        if (typed && parse_float(text, f)) set_setup_float_value(id, float(f));
        break;
    case setup_ticks:
        if (typed && parse_float(text, f)) set_setup_value(id, seconds_to_setting_ticks(f));
        break;
    case setup_hex16:
        if (typed && parse_unsigned(text, 10, u)) set_setup_value(id, uint32_t(uint16_t(u)));
        break;
    case setup_mask32:
        if (typed && parse_unsigned(text, 16, u)) set_setup_value(id, uint32_t(u));
        break;
    default:
        if (typed && parse_number(text, n)) set_setup_value(id, uint32_t(n));
        break;
    }
    apply_setup_side_effects();
    take_console_options();
    apply_net_option_follow_up(id);
    return 1;
}

int set_setup_option_by_id(uint32_t id, uint32_t value) {
    if (id == 0 || id == 0xffff) return 0;
    for (int row = 1; row < setup_option_count; ++row) {
        if (setup_options[row].id != id) continue;
        char text[24];
        // An address is typed as its four numbers and a mask as its eight hexadecimal digits: the
        // setter reads those forms, and a decimal number there would be some other value.
        const uint16_t type = setup_options[row].type & 0x1ff;
        if (type == setup_ipv4)
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", value & 0xff, value >> 8 & 0xff, value >> 16 & 0xff,
                          value >> 24);
        else if (type == setup_mask32)
            std::snprintf(text, sizeof text, "%x", value);
        else
            std::snprintf(text, sizeof text, "%u", value);
        apply_setup_option(row, text);
        return 1;
    }
    return 0;
}

int settings_cell_text(uint32_t window_row, uint32_t column, WindowCell* cell) {
    const int row = setup_option_row(window_row);
    if (row >= setup_option_count) return 0;
    const SetupOption& o = setup_options[row];
    if (o.value) {
        setup_cell_style(cell, column == 0 ? 3 : 2);
    } else {
        setup_cell_style(cell, 0);
        cell->cell_flags |= cell_greyed;
    }
    if (greyed_by_session(row)) cell->cell_flags |= cell_greyed;
    if (column == 0) {
        set_cell_text(cell, o.name);
        if (!o.value && o.name[0]) setup_cell_heading(cell);
        return 1;
    }
    char value[40];
    if (setup_option_is_secret(option_id_at(row)))
        std::snprintf(value, sizeof value, "%s", setup_text_value(option_id_at(row))[0] ? "****" : "");
    else
        format_setup_option(row, value);
    set_cell_text(cell, value);
    return 1;
}

int status_cell_text(uint32_t window_row, uint32_t column, WindowCell* cell) {
    const int item = int(window_row) + setup_status_tabs[setup_state.current_tab % setup_tab_count].first;
    if (item >= system_status_item_count) return 0;
    setup_cell_style(cell, column == 0 ? 3 : 2);
    char text[256];
    format_system_status(item, column == 0 ? 0 : 1, text);
    set_cell_text(cell, text);
    return 1;
}

int settings_edit_prompt(uint32_t window_row, uint32_t column, int* kind, char* prompt, const SelectChoice** list,
                         int* count, int* choice, char* text) {
    const int row = setup_option_row(window_row);
    if (row >= setup_option_count) return 0;
    if (column == 0) {
        *kind = prompt_fixed;
        return 1;
    }
    return option_edit_prompt(row, kind, prompt, list, count, choice, text);
}

int option_edit_prompt(int row, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice,
                       char* text) {
    if (row < 0 || row >= setup_option_count) return 0;
    if (!setup_options[row].value) {
        *kind = prompt_fixed;
        return 1;
    }
    const SetupChoice* choices = nullptr;
    uint16_t n = 0;
    uint32_t current = 0;
    if (!get_setup_option_edit(row, kind, prompt, &choices, &n, &current, text)) {
        *kind = prompt_fixed;
        return 1;
    }
    // Both tables keep a value and a 40-character label.
    static_assert(sizeof(SetupChoice) == sizeof(SelectChoice));
    *list = reinterpret_cast<const SelectChoice*>(choices);
    *count = n;
    *choice = int(current);
    // A 32-bit list hands over its stored value; the cursor goes to that value's choice.
    if ((setup_options[row].type & 0x1ff) == setup_choice32) {
        *choice = 0;
        for (int i = 0; i < n; ++i)
            if (choices[i].value == current) *choice = i;
    }
    if (setup_option_is_secret(option_id_at(row))) text[0] = 0;
    return 1;
}

int settings_set_item(uint32_t window_row, uint32_t column) {
    if (column == 0) return 0;
    const int row = setup_option_row(window_row);
    if (row >= setup_option_count) return 0;
    // "Modifications" itself stays settable, so a lock can always be lifted here.
    if (!user_may_modify() && !row_is(row, "Modifications")) {
        show_message("Modifications not allowed", true);
        return 0;
    }
    if (net_session_mode() != 0 && session_locked(row)) return 0;
    const CommandLineMessage before = current_command_line_message();
    const uint64_t errors_before = command_line_errors_posted();
    if (!setup_options[row].value) {
        show_message("Nothing to set", true);
        return 0;
    }
    const int result = apply_setup_option(row, command_line_text);
    // What the option's follow-up said (a note, a changed default, a refusal) stays on the line
    // once the SET ends.
    const CommandLineMessage said = current_command_line_message();
    const bool new_message = command_line_errors_posted() != errors_before || said.text != before.text ||
                             said.error != before.error;
    if (result == 1 && new_message && !said.text.empty()) set_window_operation_message(said.text.c_str(), said.error);
    // A key or password leaves the command line as soon as it is taken.
    if (setup_option_is_secret(option_id_at(row))) set_command_line_text("");
    return result;
}
