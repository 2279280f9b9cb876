#include <cstdio>
#include <vector>

#include "console/patch/prog_info.h"
#include "core/input/status_line.h"
#include "core/programmer/programmer_update.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// UPDATE's choices as the choice dialog shows them, and the bits its answer toggles.
std::vector<SelectChoice> choices;
std::vector<uint32_t> chosen_bits;

}  // namespace

void prog_hook_update_choice() { prog_info_state_of(prog_window_id).pending = prog_pending_update_choice; }
void prog_hook_zero_size_add() { prog_info_state_of(prog_window_id).zero_size_add = 1; }
void prog_hook_groups_add() { prog_info_state_of(prog_window_id).groups_add = 1; }
void prog_hook_scroll_to_fx() { prog_info_state_of(prog_window_id).scroll_to_fx = 1; }

int prog_info_open_update_choice() {
    const std::vector<UpdateChoice>& list = update_choices();
    if (list.empty()) return 0;
    choices.assign(list.size(), SelectChoice{});
    chosen_bits.assign((list.size() + 31) / 32, 0);
    for (size_t i = 0; i < list.size(); ++i) {
        choices[i].value = int32_t(list[i].id);
        std::snprintf(choices[i].text, sizeof choices[i].text, "%s", list[i].text.c_str());
        if (list[i].chosen) chosen_bits[i / 32] |= 1u << (i % 32);
    }
    // The answer comes back as an Enter in the PROG window: a closed one would drop it. Opening
    // it first also keeps its start from clearing the step that waits for the answer.
    if (!window_is_shown(prog_window_id)) send_window_message(prog_window_id, message_command, command_open, 0);
    set_prog_info_update_view();
    const int opened = open_select_dialog(prog_window_id, update_choice_question(), choices.data(), int(choices.size()),
                                          0, chosen_bits.data(), nullptr);
    prog_hook_update_choice();
    return opened;
}

void prog_info_answer_update_choice(int id) {
    prog_info_state_of(id).pending = prog_pending_none;
    close_select_dialog();
    if (!chosen_bits.empty()) answer_update_choices(chosen_bits.data());
    clear_command_line();
}
