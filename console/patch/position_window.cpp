/*
 * Drives the encoders and soft buttons of a palette window for pan, tilt and related attributes.
 * Messages go first to the shared palette handler, and what it leaves reaches press or turn. Both
 * ask position_encoder_attribute which attribute an encoder stands for, and label_encoders applies
 * the same mapping and intensity rule, so legend and effect agree. The mapping depends on the
 * current head and the setup options, so it is worked out anew at each use and not stored.
 */
#include "console/patch/position_window.h"

#include <cstdio>

#include "core/input/command_keys.h"
#include "core/input/core_startup.h"
#include "core/input/formatting_settings.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/level_format.h"
#include "core/programmer/palette_tools.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/undo.h"
#include "core/heads/personality.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/boxs.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t pan = 4, tilt = 5, intensity = 0, reserved = 63;
// Indexed by encoder button from 400 up, for use without a current head: 406 gets tilt and 407
// pan.
constexpr uint32_t default_encoders[8] = {46, 47, 48, 49, 50, 51, tilt, pan};
constexpr uint32_t encoder_mode_option = 31, swap_pan_tilt_option = 32, swap_direction_option = 33;
// "Swap encoder direction": 2 "Swap only pan,tilt", 3 "Swap only pan" (1 swaps every encoder).
constexpr uint32_t swap_pan_and_tilt = 2, swap_pan_only = 3;
constexpr int intensity_encoder = 405;

bool swapped() { return setup_value(swap_pan_tilt_option) != 0; }

uint32_t mapped_attribute(int id, int encoder) {
    const int i = encoder - first_encoder_button;
    if (i < 0 || i > 7) return palette_no_encoder;
    if (const ChannelSlot* head = palette_current_head(id)) {
        uint32_t entry = 64 + uint32_t(i);
        // The head's table holds the encoder attributes from entry 64. Encoder 406 normally reads
        // entry 70 and 407 entry 71; the swap option crosses the two.
        if (swapped() && i >= 6) entry = i == 6 ? 71 : 70;
        const uint32_t a = head_encoder_attribute(head, entry);
        // A head without an attribute here yields reserved, which keeps palette_no_encoder for
        // button numbers outside the eight encoders.
        return a == palette_no_encoder ? reserved : a;
    }
    if (swapped() && i >= 6) return i == 6 ? pan : tilt;
    return default_encoders[i];
}

// Encoder 405 works on intensity when the encoder mode keeps intensity on the encoders and the
// first selected head lacks the encoder's own attribute.
bool intensity_fallback(int id, int encoder, uint32_t attribute) {
    if (encoder != intensity_encoder || !(setup_value(encoder_mode_option) & 1)) return false;
    const ChannelSlot* head = palette_current_head(id);
    if (!head || !head->personality) return false;
    // The range test must come first, as it keeps attributes of 64 and up from indexing the
    // personality's table; they count as lacking.
    return attribute >= 64 || head->personality->coarse_channel_of[attribute] == no_channel_index;
}

void intensity_legend(int id, int encoder) {
    if (encoder_owner(encoder, id) != id) return;
    uint32_t value = 0;
    int bytes = 0;
    char text[format_text_capacity] = "--";
    if (get_selected_attribute_value16(intensity, &value, &bytes) && bytes > 0) {
        // Moves the top byte down as the coarse level: the two-byte value 0x8040 gives coarse 128
        // and fine 64, shown as 128-064 while shift is held. A one-byte value is used as it is.
        const uint32_t coarse = bytes >= 2 ? (value >> ((bytes - 1) * 8)) & 0xff : value;
        if (shift_held() && bytes == 2) std::snprintf(text, sizeof text, "%03u-%03u", coarse, value & 0xff);
        else format_level_percent(text, uint16_t(coarse));
    }
    set_encoder_legend(encoder, "Intensity", text, "", id, encoder, 2, 0);
}

void label_encoders(int id) {
    for (int k = 0; k < palette_encoder_count(); ++k) {
        const int encoder = first_encoder_button + k;
        const uint32_t attribute = mapped_attribute(id, encoder);
        if (intensity_fallback(id, encoder, attribute)) intensity_legend(id, encoder);
        else palette_encoder_legend(id, encoder, attribute);
    }
}

void label_buttons(int id) {
    if (start_flags.playback_start_mode) {
        // The playback start mode leaves the window's own buttons blank.
        for (int button = 200; button <= 205; ++button) label_window_button(id, button, "", "", 0);
        set_soft_button_shifted(202, "", "", "", id, 202, 0);
    } else {
        label_window_button(id, 200, "", "", 0);
        label_window_button(id, 201, "", "", 0);
        label_window_button(id, 202, "FLIP", "", 2);
        set_soft_button_shifted(202, "INVERT", "PAN", "", id, 202, 2);
        label_window_button(id, 203, "MIRROR", "", 2);
        // FINE: pan and tilt show and step in their fine form while it is on.
        label_window_button(id, 204, "FINE", "", pan_tilt_fine ? 0x103 : 0x102);
        label_window_button(id, 205, "VIEW", "PALETTE", 0x302);
    }
    label_palette_item_buttons(id);
    attach_palette_encoders(id);
    label_encoders(id);
    soft_button_owner_window = id;
}

// centre matters only to the encoder buttons. The playback start test must precede the tests for
// 202 to 205, or the buttons left blank by label_buttons would still act.
void press(int id, int button, bool centre) {
    if (button >= first_encoder_button && button < first_encoder_button + palette_encoder_count()) {
        palette_encoder_press(id, position_encoder_attribute(id, button), centre);
    } else if (start_flags.playback_start_mode && button >= 200 && button <= 205) {
        // Blank in the playback start mode.
    } else if (button == 202) {
        // With shift held this makes the same call as button 203.
        flip_selected_heads(shift_held());
        mark_window_dirty(id);
    } else if (button == 203) {
        flip_selected_heads(true);
        mark_window_dirty(id);
    } else if (button == 204) {
        pan_tilt_fine = !pan_tilt_fine;
        mark_window_dirty(id);
    } else if (button == 205) {
        show_cursor_palette_in_view(id);
    } else {
        press_palette_item_button(id, button);
    }
    // Runs after every press because the FINE face and the encoder legends depend on what the
    // press may have changed.
    label_buttons(id);
}

void turn(int id, int encoder) {
    uint32_t param = 0;
    int32_t steps = take_encoder_steps(encoder, param, id);
    if (!steps) return;
    const uint32_t attribute = position_encoder_attribute(id, encoder);
    const uint32_t swap = setup_value(swap_direction_option);
    // Option 2 reverses both encoders whatever they drive. Option 3 goes by attribute, not by
    // button, so it follows pan when pan and tilt are swapped: 5 steps on pan become -5, while 5
    // on tilt stay 5.
    if ((encoder == 406 || encoder == 407) &&
        (swap == swap_pan_and_tilt || (swap == swap_pan_only && attribute == pan)))
        steps = -steps;
    palette_encoder_turn(id, attribute, steps, false);
    label_encoders(id);
}

}  // namespace

uint32_t position_encoder_attribute(int id, int encoder) {
    const uint32_t attribute = mapped_attribute(id, encoder);
    return intensity_fallback(id, encoder, attribute) ? intensity : attribute;
}

void position_window_init(int id) {
    ConsoleWindowCallbacks* c = start_palette_window(id, "POSITION");
    if (!c) return;
    // Replaces just the title and message callbacks; the rest stay as start_palette_window left
    // them.
    c->refreshItems = &position_window_title;
    c->windowProc = &position_window_proc;
}

void position_window_title(int id) {
    // The head is refreshed before the labels, since their attributes are looked up from the
    // current head.
    refresh_palette_current_head(id, false);
    label_encoders(id);
    set_palette_window_title(id, "POSITION");
}

int position_window_proc(int id, int message, uint16_t code, int parameter) {
    if (!console_window(id)) return 1;
    // A non-zero result means the shared handler has dealt with the message, so it must not reach
    // press or turn as well.
    if (palette_window_shared_message(id, message, code, parameter, &label_buttons, nullptr)) return 1;
    if (message != message_command) return 1;
    switch (code) {
    case command_soft_button:
    case command_held_released: press(id, parameter, false); break;
    case command_encoder_middle: press(id, parameter, true); break;
    case command_encoder: turn(id, parameter); break;
    default: break;
    }
    return 1;
}
