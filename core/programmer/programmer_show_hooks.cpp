/*
 * Fills the table returned by show_hooks() with the programmer and playback functions, so code
 * that knows only the table can call them. Functions go in directly by address, except two entries
 * wrapped in small lambdas because an argument has to be supplied or a result tested first.
 */
#include "core/programmer/programmer_show_hooks.h"

#include "core/programmer/attribute_values.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/copy_heads.h"
#include "core/programmer/panel_channel_values.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_selection.h"
#include "core/programmer/programmer.h"
#include "core/show/show_hooks.h"

void install_programmer_show_hooks() {
    ShowHooks& h = show_hooks();
    // The bare nullptr picks the overload without times, and the wrapper drops the int result.
    h.set_programmer_level = [](uint32_t ch, uint8_t value) { set_channel_programmer_value(ch, value, nullptr); };
    h.activate_programmer_channel = &activate_programmer_channel;
    h.remove_channel_from_programmer = &remove_channel_from_programmer;
    h.remove_head_from_programmer = &remove_head_from_programmer;
    h.reset_programmer_channels = &reset_programmer_channels;
    h.programmer_is_clear = &programmer_is_clear;
    h.refresh_panel_channel_values = &refresh_panel_channel_values;
    h.copy_cue_to_selected_heads = &copy_cue_to_selected_heads;
    h.selected_heads_output_level = &get_selected_heads_output_level;
    h.selected_attribute_value = &get_selected_attribute_value;
    h.refresh_head_attribute_info = &refresh_head_attribute_info;
    h.refresh_playback_stacks = &refresh_playback_stacks;
    // The playback number is used only when get_current_playback reports one; otherwise the
    // selection stays as it is.
    h.select_heads_from_current_playback = [] {
        uint16_t playback = 0;
        if (get_current_playback(&playback)) select_heads_from_playback(playback);
    };
}
