#include "console/patch/patch_buttons.h"

#include "console/patch/patch_commands.h"
#include "console/patch/patch_state.h"
#include "console/patch/patch_test_levels.h"
#include "console/patch/patch_view.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/input/key_codes.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"

namespace {

struct ButtonLabel {
    const char* line1;
    const char* line2;
    int style;
};

// Buttons 200-211: Channels view, then the Heads and DMX views (the lit state is chosen below).
const ButtonLabel channel_labels[12] = {
    {"VIEW", "HEADS", 2},    {"VIEW", "CHANS", 3},     {"VIEW", "DMX", 2},     {"VIEW", "VIS", 258},
    {"CHOOSE", "HEAD", 514}, {"CHOOSE", "DIM/MEDIA", 258}, {"PATCH", "IT", 770}, {"EDIT", "HEAD", 258},
    {"CURVE", "EDITOR", 770}, {"IMPORT", "USITT", 514}, {"IMPORT", "HEADS", 2}, {"EXPORT", "HEADS", 2},
};
const ButtonLabel head_labels[12] = {
    {"VIEW", "HEADS", 2},    {"VIEW", "CHANS", 2},     {"VIEW", "DMX", 2},     {"VIEW", "VIS", 258},
    {"CHOOSE", "HEAD", 514}, {"CHOOSE", "DIM/MEDIA", 258}, {"PATCH", "IT", 770}, {"EDIT", "HEAD", 770},
    {"AUTO", "GROUPS", 770}, {"CLONE", "HEAD", 514},   {"MORPH", "HEAD", 258}, {"SORT", "", 514},
};

uint16_t current_patch_view() {
    const ConsoleWindow* w = console_window(patch_window_id);
    return w ? (w->view & 0xff) : 0;
}

bool changes_refused() { return sync_slave_state || !recording_allowed(); }

}  // namespace

void update_patch_soft_buttons() {
    const uint16_t view = current_patch_view();
    const ButtonLabel* labels = view == patch_view_channels ? channel_labels : head_labels;
    for (int k = 0; k < 12; ++k) {
        const int id = 200 + k;
        if (changes_refused() && id >= 203 && id <= 210) {
            set_soft_button(id, "", "", "", patch_window_id, id, 0);
            continue;
        }
        int style = labels[k].style;
        if ((id == 200 && view == patch_view_heads) || (id == 202 && view == patch_view_dmx)) style = 3;
        set_soft_button(id, labels[k].line1, labels[k].line2, "", patch_window_id, id, style);
    }
    if (view == patch_view_channels) set_soft_button_shifted(209, "CHECK", "PATCH", "", patch_window_id, 209, 514);
    for (int id = 212; id < 220; ++id) set_soft_button(id, "", "", "", patch_window_id, id, 0);
    for (int id = 400; id < 420; ++id) attach_encoder(id, patch_window_id, id);
    set_encoder_legend(400, "Universe", "", "", patch_window_id, 400, 2, 0);
    set_encoder_legend(402, view == patch_view_channels ? "Chan Test" : "Head Test",
                       patch_test_running() ? "On" : "Off", "", patch_window_id, 402, 2, 0);
    soft_button_owner_window = patch_window_id;
}

int patch_item_command(int button) {
    const uint16_t view = current_patch_view();
    const bool shift = shift_held();
    if (button >= 204 && button <= 210 && changes_refused()) return 0;
    switch (button) {
    case 200: set_patch_view(patch_view_heads, false); return 1;
    case 201: set_patch_view(patch_view_channels, false); return 1;
    case 202: set_patch_view(patch_view_dmx, false); return 1;
    case 203: set_patch_view(patch_view_vis, false); return 1;
    case 204: return patch_choose_head_type();
    case 206: return patch_it();
    case 209:
        if (view == patch_view_channels && shift) return check_patch();
        return 0;
    case 402: return toggle_patch_test(view);
    default: return 0;
    }
}
