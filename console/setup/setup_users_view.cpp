// The Users view: one row for each of the ten users. Passwords go straight into the user table as
// salted hashes; the view shows only whether one is set.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "console/setup/setup_views.h"
#include "console/setup/setup_window.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/show/groups.h"
#include "core/show/show_records.h"
#include "core/show/users.h"

namespace {

// Either of these bits makes the group column meaningful; without them users_cell_text leaves it
// blank.
constexpr uint32_t group_modes = user_group_only | user_exclude_group;

// The values are what the low eight bits of a user's rights hold, so a type is matched by the
// whole byte and not bit by bit.
const SelectChoice user_types[] = {{0, "None"},       {4, "Super User"}, {8, "Programmer"},
                                   {16, "Operator"},  {1, "Group Only"}, {2, "Exclude Group"}};
const SelectChoice no_yes_choices[] = {{0, "No"}, {1, "Yes"}};

// A combination not in the list is shown as its number: 12, which is 4 + 8, prints "12". The
// result may point into buffer, so the caller must keep that alive while using the text.
const char* user_type_name(uint32_t type, char* buffer, size_t size) {
    for (const SelectChoice& c : user_types)
        if (uint32_t(c.value) == type) return c.text;
    std::snprintf(buffer, size, "%i", int(type));
    return buffer;
}

// The entry to preselect in the type list: type 4 gives index 1. An unlisted type falls back to
// index 0, "None".
int choice_index(uint32_t type) {
    for (int i = 0; i < int(std::size(user_types)); ++i)
        if (uint32_t(user_types[i].value) == type) return i;
    return 0;
}

// Typed "y" (any case) or 1 sets, other text clears, nothing typed toggles.
uint32_t toggled(uint32_t rights, uint32_t bit) {
    const char* t = command_line_text;
    if (t[0] == 0) return rights ^ bit;
    return (t[0] == 'y' || t[0] == 'Y' || t[0] == '1') ? rights | bit : rights & ~bit;
}

}  // namespace

int users_cell_text(uint32_t row, uint32_t column, WindowCell* cell) {
    if (row >= max_users) return 0;
    // Rows count from 0 and users from 1, so row 0 shows user_table[1]. User 0 stands for nobody
    // and has no row.
    const uint16_t n = uint16_t(row + 1);
    const UserProfile& u = user_table[n];
    char text[64] = "";
    setup_cell_style(cell, 2);
    switch (column) {
    case 0:
        std::snprintf(text, sizeof text, "%i", int(n));
        cell->colour = current_user == n ? 1 : 3;
        break;
    case 1: std::snprintf(text, sizeof text, "%.15s", u.name); break;
    case 2: std::snprintf(text, sizeof text, "%s", user_has_password(n) ? "****" : ""); break;
    case 3: {
        char number[16];
        std::snprintf(text, sizeof text, "%s", user_type_name(u.rights & 0xff, number, sizeof number));
        break;
    }
    case 4:
        if (u.rights & group_modes) {
            if (u.group >= 1 && u.group <= 5000) {
                // The group may not exist even when its number is in range; then only the number
                // is shown.
                const Group* g = group_at(u.group);
                std::snprintf(text, sizeof text, "G%i %.15s", int(u.group), g ? g->name : "");
            } else {
                std::snprintf(text, sizeof text, "%s", (u.rights & user_exclude_group) ? "G0 Exl none" : "G0 Inc none");
            }
        }
        break;
    case 5: std::snprintf(text, sizeof text, "%s", (u.rights & user_block_output) ? "Yes" : "No"); break;
    case 6: std::snprintf(text, sizeof text, "%s", (u.rights & user_start) ? "Yes" : "No"); break;
    default: cell->cell_flags = 0; return 0;
    }
    set_cell_text(cell, text);
    return 1;
}

// Tells the window how a cell is edited: fixed, typed or picked from a list. It returns 0 for a
// row or column that does not exist. The typed answer comes back through users_set_item, which
// uses the same column numbers.
int users_edit_prompt(uint32_t row, uint32_t column, int* kind, char* prompt, const SelectChoice** list, int* count,
                      int* choice, char* text) {
    if (row >= max_users) return 0;
    const UserProfile& u = user_table[row + 1];
    text[0] = 0;
    const PromptOut out{kind, prompt, list, count, choice};
    switch (column) {
    case 0: *kind = prompt_fixed; break;
    case 1: *kind = prompt_keyboard; std::snprintf(prompt, 200, "Set user name"); break;
    // The keyboard opens empty: the password is never shown again.
    case 2: *kind = prompt_keyboard; std::snprintf(prompt, 200, "Set user password"); break;
    case 3: out.choose("Set user type", user_types, int(std::size(user_types)), choice_index(u.rights & 0xff)); break;
    case 4: *kind = prompt_number; std::snprintf(prompt, 200, "Set Group ID"); break;
    case 5: out.choose("Set block output for restricted channels", no_yes_choices, 2, (u.rights & user_block_output) ? 1 : 0); break;
    case 6: out.choose("Set auto start as this User", no_yes_choices, 2, (u.rights & user_start) ? 1 : 0); break;
    default: return 0;
    }
    return 1;
}

int users_set_item(uint32_t row, uint32_t column) {
    if (row >= max_users) return 0;
    if (!user_may_modify()) {
        show_message("Modifications not allowed", true);
        return 0;
    }
    // Only a super user may change the table, unless no user is current (0), in which case the
    // check is passed over.
    if (current_user != 0 && !(user_table[current_user].rights & user_super)) {
        show_message("Not allowed by current User", true);
        return 0;
    }
    const uint16_t n = uint16_t(row + 1);
    UserProfile& u = user_table[n];
    const char* typed = command_line_text;
    switch (column) {
    case 1: set_typed_name(u.name, sizeof u.name, typed); break;
    case 2: {
        // Kept only as its salted hash; the typed text leaves the command line at once.
        set_user_password(n, typed);
        // typed points at the command line itself, so the password has to be stored before this
        // clears it.
        set_command_line_text("");
        break;
    }
    case 3:
        // Replaces only the low byte and keeps the rest: rights 0x108 with "4" typed become 0x104.
        u.rights = (u.rights & ~0xffu) | (uint32_t(std::atoi(typed)) & 0xff);
        // Changing the type of the user now in force drops the console back to no user, rather
        // than carrying on under rights that have just changed.
        if (n == current_user) {
            set_current_user(0);
            mark_all_windows_dirty();
        }
        break;
    case 4: {
        // A number outside 0 to 5000 is ignored and the old group stays. Empty or non-numeric text
        // reads as 0, which means no group.
        const long g = std::atol(typed);
        if (g >= 0 && g <= 5000) u.group = uint16_t(g);
        break;
    }
    case 5: u.rights = toggled(u.rights, user_block_output); break;
    case 6: {
        // Worked out before the loop, which clears the bit for every user including this one;
        // afterwards a toggle would always switch it on. At most one user is left with auto start:
        // if user 3 has it and nothing is typed, wanted is 0 and nobody keeps it.
        const uint32_t wanted = toggled(u.rights, user_start) & user_start;
        for (uint16_t k = 1; k <= max_users; ++k) user_table[k].rights &= ~user_start;
        u.rights |= wanted;
        break;
    }
    default: return 0;
    }
    mark_window_dirty(setup_window_id);
    return 1;
}
