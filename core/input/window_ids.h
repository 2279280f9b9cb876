#pragma once
// The console windows and window messages the input handlers address (the window framework sits
// above the core and owns their meaning).
constexpr int window_outputs = 1, window_programmer = 2, window_patch = 3, window_setup = 4, window_group = 5,
              window_intensity = 7, window_beam = 8, window_colour = 9, window_position = 10, window_cue = 12,
              window_stack_store = 13, window_cue_stack = 14, window_page = 15, window_cue_store = 16,
              window_playbacks = 17, window_help = 19, window_macro = 20, window_debug = 21,
              window_record_options = 22, window_fx = 24, window_outputs_2 = 25, window_cue_stack_2 = 26,
              window_execute = 27, window_media = 28, window_fx_editor = 29, window_programmer_2 = 30, window_timeline = 31,
              window_media_2 = 32, window_outputs_3 = 33, window_outputs_4 = 34, window_visualiser = 36,
              window_media_player = 37, window_stage_plot = 38, window_execute_2 = 39, window_execute_3 = 40,
              window_media_preview = 42;
constexpr int window_fast_dialog = 105, window_select_dialog = 106, window_confirm_dialog = 107,
              window_keyboard_dialog = 108, window_none = 109, window_message_popup = 112,
              window_wizard_popup = 113, window_colour_picker = 115;

constexpr int message_close = 16, message_command = 273;
// Codes of message_command.
constexpr int command_key_code = 300, command_open = 302, command_call = 303, command_cancel = 312;
// The states of the EXECUTE full screen as the input handlers see it.
constexpr int execute_full_screen_shown = 1, execute_full_screen_locked = 2;
