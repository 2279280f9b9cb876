#pragma once
// The calls the console shell makes into subsystems that are not built into it: one named hook
// each. A subsystem installs its function with set_subsystem_hook; until then the call returns the
// hook's default result. Every call is recorded (name and arguments) so the order can be checked.
#include <cstddef>
#include <cstdint>

#define CORVANE_SUBSYSTEM_HOOKS(X)                                                                  \
    /* start-up */                                                                                 \
    X(init_console_windows, 0) X(read_console_status, 0) X(post_universe_count, 0)                  \
    X(set_colour_scheme, 0) X(start_engine_thread, 0) X(reset_main_window_layout, 0)                \
    X(build_console_windows, 0) X(update_window_title, 0) X(init_window_records, 0)                 \
    X(update_layout_buttons, 0) X(reset_console_link_state, 0) X(clear_engine_event_log, 0)         \
    X(reset_engine_queues, 0) X(open_emergency_file, 0) X(allocate_programmer, 0)                   \
    X(alloc_comms_buffers, 0) X(init_panel_hardware, 0)                     \
    X(load_language_file, 0) X(reset_programmer_masters, 0) X(clear_icon_cache, 0)                  \
    /* the icon list again after the icon size changed or show icons were unpacked */            \
    X(refresh_show_icons, 0)                                                                       \
    /* the wings' saved settings back to a wing's defaults (part of the masters' reset) */         \
    X(reset_wing_settings, 0)                                                                      \
    X(reset_control_surface, 0) X(reset_all_faders, 0) X(reset_options_to_defaults, 0)             \
    X(start_media_thread, 0) X(load_status_file, 0) X(show_file_is_valid, 0) X(load_show_file, 0)   \
    X(make_backup_file_name, 0) X(load_good_copy_of_show, 0) X(request_autosave, 0)                    \
    /* the show saves' next backup-timer check, a ticks from now */                              \
    X(schedule_backup_check, 0) X(open_serial_port, 0) X(open_remote_udp_port, 0)                   \
    X(open_keldnet_socket, 0) X(update_screen_geometry, 0) X(platform_display_hook, 0)              \
    X(engine_post_settings, 0) X(reset_command_line_state, 0) X(scan_icon_files, 0)                 \
    X(rebuild_icon_usage, 0) X(reload_all_playback_pages, 0)            \
    X(mark_playbacks_dirty, 0) X(mark_all_windows_dirty, 0) X(reset_playback_runtime, 0)            \
    X(sync_all_faders, 0) X(copy_default_times_to_programmer, 0) X(set_programmer_overrides_fx, 0)  \
    X(automation_has_events, 0) X(send_parked_channels_to_engine, 0)                                \
    X(send_parked_intensities_to_engine, 0) X(request_programmer_update, 0) X(vis_reset_settings, 0) X(vis_reduce_gpu_queue, 0) \
    X(vis_update_rooms, 0) X(vis_clear_focus_line, 0) X(fx_editor_wave_shown, 0) X(choose_fx_wave, 0)                    \
    /* a wave another window chose: the FX EDITOR shows it unless it holds unsaved edits (a: force) */ \
    X(fx_editor_detach_fx, 0)                                                                      \
    /* a new cue's snapshot icon (a: the options): its id, 0 when no visualiser can draw it */     \
    X(request_snapshot_icon, 0)                                                                     \
    X(reset_media_players, 0) X(update_player_server_id, 0) X(reset_channel_level_table, 0)         \
    /* the production test's sound (text: the file; loops until stopped), and its beep on a pass */ \
    X(play_test_sound, 0) X(stop_test_sound, 0) X(test_pass_beep, 0)                               \
    /* start mode and start-up action */                                                           \
    X(close_all_windows, 0) X(set_panel_ostrel_panel, 0) X(open_show_type_chooser, 0)               \
    /* SHIFT + CTRL and key 31 on the PC keyboard: the hidden show-outcome choice */              \
    X(open_show_outcome_choice, 0)                                                                  \
    /* the EXEC service chord: the panel moves between the main and the external screen */        \
    X(toggle_panel_screen_offset, 0)                                                               \
    /* the typed screen swap: main and external window trade screens */                          \
    X(toggle_external_screen, 0)                                                                    \
    /* RECORD with CTRL: the MEDIA window asks its server for an output snapshot (1 when asked) */  \
    X(media_window_snapshot, 0)                                                                     \
    /* a touch monitor's screen size (a: the source): width | height << 16, 0 when not known */    \
    X(screen_size_of_monitor, 0)                                                                    \
    X(prompt_select_profile, 0) X(offer_good_copy_of_show, 0) X(set_exec_window_grid_size_mode, 0) X(current_user_name, 0)        \
    X(run_automation_events, 0) X(playback_is_active, 0) X(page_assigns_stack, 0)                   \
    /* the remote contact's state (a) and a Scene Setter button (a, pressed b) to the automations */ \
    X(remote_input_automations, 0) X(scene_setter_automations, 0)                                   \
    /* a show the remote text loads by the SETUP window's way (text: the path in the data folder) */ \
    X(load_show_from_remote, 0)                                                                     \
    /* the playback mirror: forgotten on becoming slave or disabled, played on becoming master */ \
    X(reset_playback_mirror, 0) X(apply_playback_mirror, 0)                                         \
    X(unload_playback_stack, 0) X(load_page_stack_into_playback, 0) X(handle_playback_button, 0)    \
    X(restore_playback_status, 0) X(playback_has_stack, 0) X(set_playback_test_level, 0)            \
    X(activate_playback, 0) X(cue_stack_exists, 0) X(test_cue_stack, 0)      \
    X(lamp_on_off, 0) X(select_dialog_open, 0) X(start_expand_heads_job, 0) \
    /* shut-down */                                                                                \
    X(heads_library_lock_wait, 0) X(recording_allowed, 0) X(save_show_file, 0)                      \
    X(write_playback_status, 0) X(close_keyboard_dialog, 0) X(close_select_dialog, 0)               \
    X(close_message_dialog, 0) X(close_confirm_dialog, 0) X(close_fast_dialog, 0)                   \
    X(close_calibration_if_active, 0) X(close_polvane_interface, 0) X(send_link_closing, 0)         \
    X(close_comms_links, 0)                                                                        \
    X(close_emergency_file, 0) X(stop_kftp_thread, 0)                                               \
    X(stop_web_thread, 0) X(stop_engine_thread, 0) X(media_thread_stop, 0)                          \
    X(console_hardware_present, 0)                                                                  \
    /* windows, panels, keys */                                                                    \
    X(post_window_message, 0) X(send_window_message, 0) X(deliver_window_messages, 0)               \
    X(mark_window_dirty, 0)                                                                        \
    X(current_window_id, 109) X(command_line_area_height, 2) X(status_area_width, 800)              \
    X(wand_remote_recently_seen, 0)                                   \
    X(relink_shown_windows, 0) X(run_key_macro, 0)                        \
    X(refresh_windows_after_command_line, 0)                                                       \
    X(zero_programmer_intensities, 0) X(select_from_command_line, 0)             \
    X(set_key_lamp, 0) X(remote_control_active, 0) X(panel_mode, 0)        \
    X(panel_module_detected, 0) X(mark_windows_dirty_for_pass, 0)                                  \
    /* a touch monitor's touch (a source 1-3, b x, c y on its screen, d pressed) as the pointer */ \
    X(inject_touch_pointer, 0)                                                                    \
    X(prompt_remote_role, 0) X(flash_playback_displays, 0) X(set_full_screen_layout, 0)             \
    X(layout_soft_buttons, 0) X(create_default_exec_grid, 0)                                       \
    /* a SETUP change of the console mode: the on-screen panel follows it */                       \
    X(apply_console_mode_to_panel, 0)                                                              \
    X(engine_post_palette_list, 0) X(check_window_layout, 0) X(panel_animation_tick, 0)             \
    /* the on-screen panel's saved layout mode, set once a run by the base task */                 \
    X(apply_saved_panel_mode, 0)                                                                   \
    X(window_housekeeping_tick, 0) X(window_screen_index, 0) X(cycle_window_screen, 0)              \
    X(console_type_word, 0)                                                                        \
    /* the remote panels (scene setters) a wing of them lights: a panel, b lamp or line, c state */ \
    X(remote_panel_set_lamp, 0) X(remote_panel_set_legend, 0)                                     \
    /* a Halvard wing on its own monitor has come: its window opens (queued on the main window) */ \
    X(open_halvard_wing_window, 0)                                                                \
    /* board test mode: remote trigger input arrived (the Debug window's remote input step) */    \
    X(board_test_remote_seen, 0)                                                                  \
    /* board test mode: the window shows its TEST view (a 0) or its DEBUG view (a 1) */            \
    X(board_test_show_view, 0)                                                                    \
    /* a MIDI message arrived: the board test's MIDI check step may advance */                    \
    X(board_test_midi_step, 0)                                                                    \
    /* a window key held: its window shows full size until the hold ends (a: the window) */       \
    X(hold_window_open, 0) X(end_window_hold, 0)                                                  \
    /* the encoder soft buttons 400 up drawn again (their SHIFT and CTRL faces follow the keys) */ \
    X(refresh_encoder_soft_buttons, 0)                                                            \
    /* pointer, wheel and keys of the console windows */                                          \
    X(forward_input_to_linked_console, 0) X(remote_display_active, 0)                             \
    /* 1 while the link to the console worked from here is up */                                  \
    X(linked_console_present, 0)                                                                  \
    /* a key, fader or encoder of a console that works another one: a kind, b code, c value, */   \
    /* d the wing; 1 when it went to the worked console (the local handler stops) */             \
    X(forward_key_to_linked_console, 0)                                                           \
    /* the wand start mode: a panel key (a index, b pressed) or main fader (a, b value) goes to */ \
    /* the console the wand works with */                                                         \
    X(wand_send_key, 0) X(wand_send_fader, 0)                                                      \
    /* mouse pan/tilt: the cursor (x low, y high half) and the heads it turns */                  \
    X(cursor_position, 0) X(set_cursor_position, 0) X(adjust_selected_heads_attribute, 0)         \
    X(mark_data_windows_dirty, 0)                                                                 \
    /* ENTER on a typed selection: heads by level, a copy of heads, a playback's button by number */ \
    X(deselect_all_heads, 0) X(level_command_enter, 0) X(select_heads_at_level_command, 0) X(copy_head_data, 0)             \
    X(press_playback_button_command, 0)                                                           \
    /* keys held at COPY (a 1), INCLUDE or RECORD: the record options they choose; the RECORD */ \
    /* prompt's kind (0 plain, 1 merge, 2 remove, with 4 for cue only); the end of a mode */      \
    X(apply_held_keys_to_record, 1) X(record_prompt_kind, 0) X(end_record_command, 0)             \
    /* the end of a command: grids take in the patch changes made during it */                     \
    X(refresh_grids_after_patch_change, 0)                                                          \
    /* REMOVE (a 0), SET (1) or MOVE (2) with attribute keys held */                             \
    X(held_attribute_chord, 0)                                                                    \
    /* recording several cues in sequence: whether it is on; where it goes (-1 not chosen yet, */ \
    /* 0 a playback, 13 or 14 the stack of that window); the next cue into the playback (1 done); */ \
    /* forgetting where it goes */                                                               \
    X(record_multiple_on, 0) X(record_multiple_step, -1) X(record_to_multiple_playback, 0)        \
    X(forget_record_multiple_target, 0)                                                           \
    /* RECORD (a 0) or UPDATE (a 1) merging into the selected playback's current step: 1 done, */ \
    /* 0 when there is no playback with a cue stack */                                           \
    X(merge_into_current_playback, 0)                                                             \
    /* UPDATE of the pending cue or palette entry: -1 when none is pending */                   \
    X(update_pending_item, -1)                                                                    \
    /* the DMX input of every channel asked for, and the output taken into the programmer */    \
    X(read_dmx_input_for_capture, 0) X(grab_output_into_programmer, 0)                            \
    /* LEFT + RIGHT with a digit on a slave: the channels its master lets it control (a 0-7) */   \
    X(slave_playback_select, 0)                                                            \
    /* the attribute soft key a (0-7, SOFT L1 to R4) drives in the front BEAM, COLOUR or */       \
    /* POSITION window; 255 for none */                                                          \
    X(window_soft_key_attribute, 255)                                                             \
    /* CTRL + SET: touch calibration ended when on, else asked for */                           \
    X(toggle_touch_calibration, 0)                                                                \
    /* the intensity wheel as a rate: the playback a's current step or chase by b */             \
    X(change_playback_rate, 0)                                                                    \
    /* the HELP key asks the front window for its topic */                                         \
    X(window_help_topic, 0)                                                                        \
    /* soft buttons, encoders and fader buttons */                                                 \
    X(forward_soft_button_to_linked_console, 0)  \
    /* an encoder turned on a console in remote control (a the button, b the steps) */          \
    X(forward_button_value_to_linked_console, 0)                                                  \
    X(offer_button_help, 0)  \
    X(mark_encoder_display_stale, 0)                                                                \
    /* status buttons */                                                                           \
    X(playback_chase_period, 0) X(halvard_wing_page_kind, 0) X(halvard_wing_page, 0)                \
    X(panel_meter_value, 0) X(crossfade_fader_value, 0)                 \
    /* pop-up dialogs: a timed message goes to the linked consoles (text, a duration, b flags) */ \
    X(send_message_to_linked_consoles, 0)                                                          \
    /* status line sources */                                                                      \
    X(current_page, 1) X(page_name, 0) X(next_page, 0) X(add_swap_mode, 0) X(format_timecode_status, 0) \
    X(blind_mode, 0) X(rdm_state_word, 0) X(dmx_test_active, 0) X(master_at_zero, 0)                \
    X(network_config_invalid, 0) X(autosave_state, 0) X(format_net_status, 0) X(format_rate, 0)     \
    X(crossfade_level, 256) X(lamp_feedback_levels, 0) X(current_show_file_name, 0)                \
    /* into out: the sync link and control mode; the current playback's fader mode; the fan */     \
    /* and its pieces; the step an update includes (a playback or 65535, b stack, c step; 0 */    \
    /* when it is gone); the user, sync and output-conflict warnings */                            \
    X(format_sync_link_status, 0) X(format_fader_mode_status, 0) X(format_fan_status, 0)           \
    X(format_included_step, 0) X(format_output_warnings, 0)                                        \
    /* input events and key handlers */                                                            \
    X(set_panel_button_state, 0)                     \
    /* the board the on-screen panel plays: bytes the core sends it (text, out_size the count), */ \
    /* and the lamp (a key 0-70, b state) or item value (a item 0-118, b value) it shows */      \
    X(write_emulated_panel, 0) X(set_panel_lamp, 0) X(set_panel_item_value, 0)                    \
    /* the on-screen wing fader display: a fader + 24 x wing, b value */                            \
    X(set_panel_fader_value, 0)                                                                     \
    X(process_audio_band_frame, 0)                                                                  \
    /* "Audio input" was set: the sound card's input starts listening when it is chosen */          \
    X(audio_input_changed, 0)                                                                       \
    X(handle_midi_message, 0)                   \
    X(handle_msc_message, 0) X(press_fader_button, 0)                                               \
    X(current_playback, 0) X(step_page, 0) X(release_playback, 0)                                     \
    X(jump_to_typed_cue, 0) X(select_group, 0) X(press_screen_button, 0) X(clear_programmer, 0)     \
    X(toggle_blind, 0)                                                                              \
    X(playback_test_level, 0) X(tap_playback_speed, 0) X(focus_window, 0) X(fast_dialog_open, 0)    \
    /* the dispatcher's focus step: 1 on the GUI thread; window a kept off the main window; */    \
    /* the main window brought up; the id of the window that has the focus */                    \
    X(on_gui_thread, 0) X(window_detached, 0) X(activate_main_window, 0) X(active_window_id, 0)    \
    /* 1 while the pop-up of id a exists (b 1: and is shown) */                                   \
    X(popup_window_exists, 0)                                                                     \
    /* the touched item of window a forgotten (its selection cleared) */                          \
    X(forget_window_item_touch, 0)                                                                \
    /* the select dialog's layout deadline (engine tick, 0 none); its layout once that passed */  \
    X(select_dialog_layout_deadline, 0) X(layout_select_dialog, 0)                                \
    X(confirm_dialog_open, 0) X(keyboard_dialog_open, 0) X(heads_selected, 0)                       \
    X(window_item_recently_touched, 0) X(window_edit_prompt, 0) X(open_keyboard_dialog, 0)          \
    X(update_programmer_into_cues, 0) X(window_cursor_settled, 0)              \
    /* CTRL + UPDATE checks every cue, CTRL + REMOVE mends them; SHIFT + SET's icon chooser on */ \
    /* window a; a slave's resync (a 1: only a sync check) asked with SET and two arrow keys  */ \
    X(check_all_cues, 0) X(fix_all_cues, 0) X(open_icon_chooser, 0) X(request_show_resync, 0)      \
    /* 0 on a slave out of step with its master: it shows why (edits would be lost) */          \
    X(check_sync_allowed, 1)                                                                        \
    /* LEFT + RIGHT with keypad "-" or "+": this console stops or starts following its master */ \
    /* (a 1 follows); whether the console is linked to a master now */                          \
    X(set_sync_to_master, 0) X(linked_to_sync_master, 0)                                           \
    X(undo_enabled, 0) X(undo_programmer, 0)                                                        \
    X(set_fader_touch_state, 0) X(master_fader_moved, 0) X(add_soft_button_turn, 0)                \
    X(set_soft_button_value, 0)                                                                    \
    /* service commands */                                                                         \
    X(run_remote_command_text, 0) X(inject_serial_bytes, 0) X(handle_midi_test_text, 0)                                          \
    X(handle_msc_test_text, 0)                                                                     \
    X(parse_byte_list, 0) X(ping_host, 0) X(run_bang_command, 0)                                   \
    /* the FTDI layer and the front panel serial link above the panel rows: bytes in text, */   \
    /* their count in out_size, or read into out (out_size the room); a is the row */          \
    X(search_usb_devices, 0) X(write_usb_device, 0) X(read_usb_device, 0) X(rewrite_usb_device, 1)   \
    X(write_usb_firmware, 0) X(close_usb_device, 0) X(write_front_panel_link, 0)                    \
    /* a timecode frame a MIDI module reported (a, hundredths); a wing encoder's place in the */   \
    /* Halvard layout (a, the control; -1: as it comes) */                                          \
    X(module_timecode_frame, 0) X(renumber_wing_encoder, -1)                                       \
    X(read_front_panel_link, 0) X(first_universe_on_ftdi_interface, 0)                              \
    /* power fail and diagnostic words; the confirm dialog's owner state is SETUP's pending step */ \
    X(open_confirm_dialog, 0) X(invalidate_all_windows, 0) X(set_link_state_bits, 0)              \
    X(set_setup_dialog_state, 0) X(setup_dialog_state, 0)                                          \
    /* an on-screen panel fader after the masters: channel a + 1 into the programmer at level b */ \
    X(set_channel_level_from_panel, 0)                                                             \
    /* SETUP asks whether a hot takeover's snapshot may leave the programmer */                   \
    X(ask_clear_takeover_snapshot, 0)                                                              \
    X(write_show_records_to_log, 0) X(relayout_screens, 0) X(check_cue_fx_errors, 0)               \
    /* key macros: the playbacks they replay onto, the timecode and the stacks that name them */ \
    X(published_timecode, 0) X(playback_loaded_page, 0) X(playback_fader_level, 0)                 \
    X(set_playback_fader_level, 0) X(go_playback, 0) X(pause_playback, 0)                           \
    X(set_playback_step_to_cue, 0) X(playback_clock_time, 0) X(renumber_key_macro_links, 0)         \
    /* linked consoles drop key macro a's number */                                              \
    X(send_remove_key_macro, 0)                                                                   \
    X(link_stack_track_macro, 0)                                                                   \
    /* a key macro changed (a its number): the session's item sync counts and sends it, 1 */      \
    X(key_macro_changed, 0)                                                                        \
    /* the wand start mode shows the legends its console sends on the panel buttons */          \
    X(set_panel_button_legend, 0)                                                                  \
    /* the touch calibration dialog shows its targets 1-8 */                                      \
    X(show_calibration_target, 0)                                                                  \
    /* a step's OSC command: the text from its "/" goes out to the OSC transmit address */      \
    X(send_osc_text, 0)                                                                            \
    /* a step's media feed command: grid a (1-10) fed at level b per cent, off at 0 */           \
    X(set_grid_media_feed, 0)                                                                      \
    /* a step's audio command: the text for playback a's sound player; the command's result */   \
    X(run_step_audio_text, 0)                                                                      \
    /* a playback's soft button: a its id, text its five lines (one a line), b the legend mode, */ \
    /* c the colour, d the fader value */                                                         \
    X(set_playback_soft_button, 0)                                                                  \
    /* every playback's legend and lamps again, on the panels and wings (a panel said hello) */  \
    X(update_all_playback_legends, 0)                                                               \
    /* the first legend line of soft button a into out (the wand's status watches button 407) */  \
    X(soft_button_legend, 0)                                                                        \
    /* wing section pages: heads, cues, window items and media ranges (a the head's first */      \
    /* channel, the cue, the window or the attribute); window_item_text fills out with the */     \
    /* cell's first text at 0 and its second at 40 and returns the cell's value, -1 for no item */ \
    X(select_head, 0) X(toggle_head_selection, 0) X(test_head, 0)                                  \
    X(remove_head_elements_from_programmer, 0) X(cue_name, 0) X(cue_test_level, 0) X(test_cue, 0)   \
    X(exec_page, 1) X(set_exec_page, 0) X(exec_window_item_press, 0) X(media_window_select_item, 0) \
    X(window_item_visible, 0) X(window_choose_media, 0) X(window_item_count, 0)                    \
    /* the heads pages: the patched heads' count, the first channel of the a-th head in number */ \
    /* order (0 beyond them), whether head a has channels in the programmer, and the legend */  \
    /* of head a in out, lit (1) when selected (b 1) or in the programmer (b 0) */               \
    X(wing_head_count, 0) X(wing_head_channel, 0) X(wing_head_in_programmer, 0) X(wing_head_legend, 0) \
    X(window_item_text, -1) X(abbreviate_media_name, 0) X(find_selected_attribute_channel, 0)      \
    X(channel_programmer_level, 0) X(next_range_value, 0) X(previous_range_value, 0)               \
    X(set_selected_heads_attribute, 0)                                                            \
    /* the front panel's service chords and extra buttons, and the help for a key */              \
    X(reset_touch_monitors, 0) X(request_software_update, 0) X(request_head_library_update, 0)     \
    X(help_mode_on, 0) X(show_help_for_key, 0) X(set_window_view, 0) X(create_test_show, 0)       \
    /* playback keys: the wings' modes and offsets, pages by number, releases and taps */         \
    X(set_all_wing_modes, 0) X(wing_mode, 0) X(step_wing_offset, 0) X(change_page, 0)              \
    X(release_all_playbacks, 0) X(tap_all_playbacks, 0) X(touch_playback_fader, 0)                \
    /* the playbacks whose SELECT is held, a main playback's extra button standing for its flash, */ \
    /* DBO (a 1 on) with the fader levels it changes and its copy to the synchronised consoles */   \
    X(playback_selection_active, 0) X(playback_selected, 0) X(playback_extra_button_flag, 0)       \
    X(set_dbo_state, 0) X(apply_all_fader_levels, 0) X(send_sync_dbo_state, 0)                    \
    /* add/swap's copy to them; the remote trigger's latch for steps waiting on it and its bump */  \
    X(send_sync_swap_state, 0) X(latch_remote_trigger, 0) X(post_audio_bump, 0)                   \
    /* programmer keys: which selected heads are active, FAN, locate and mirror */                \
    X(select_next_head, 0) X(select_previous_head, 0) X(reselect_whole_selection, 0)               \
    /* the n-th (b) item + 1 a window (a) has selected, 0 past the last or without a selection */  \
    X(selected_window_item, 0)                                                                     \
    X(select_next_group, 0) X(select_previous_group, 0) X(step_odd_even, 0) X(step_pair, 0)        \
    X(press_single_key, 0) X(toggle_highlight, 0) X(flip_selected_heads, 0)                        \
    X(locate_selected_heads, 0) X(fan_mode_on, 0) X(set_fan_mode, 0)                              \
    /* the fan shape (asymmetric, symmetric, end): a +1 or -1 steps it round, 0 sets the first */ \
    X(step_fan_part, 0)                                                                            \
    /* the RDM patch modes' current device: a 1 the next, 0 the previous */                      \
    X(rdm_step_device, 0)                                                                          \
    X(select_all_active_heads, 0)                                                                  \
    /* the fast dialog of FAN, ODD/EVEN and ALL: a its kind, b 1 when latched (opened with SHIFT) */ \
    X(open_fast_dialog, 0) X(fast_dialog_latched, 0)                                               \
    /* UPDATE's choice dialog over the programmer's update choices; 1 when it opened */          \
    X(open_update_choices, 0)                                                                      \
    /* attribute keys with REMOVE, INCLUDE or MOVE: a palette type's attributes (1-4), the FX */  \
    X(remove_palette_attributes, 0) X(activate_palette_attributes, 0)                              \
    X(make_palette_attributes_hard, 0) X(remove_selected_heads_fx, 0)                              \
    X(activate_fx_in_programmer, 0)                                                               \
    /* the COLOUR or BEAM key pressed again when it was the last key released */                \
    X(colour_key_repeat, 0) X(beam_key_repeat, 0)                                                  \
    /* EXECUTE's full screen: 0 not shown, 1 shown, 2 shown and locked (key lock or run in it) */ \
    X(execute_full_screen_state, 0)                                                                \
    /* a playback's SELECT held: the CUE window leaves its choice and shows a key's group time */  \
    X(cue_window_end_choose, 0) X(cue_window_palette_key, 0)                                       \
    /* a 1: the playback selection is set aside (none); a 0: it comes back */                     \
    X(suspend_playback_selection, 0)                                                               \
    /* the selection keys close the programmer's edit gesture: the next change is a new undo */   \
    X(end_programmer_edit, 0)                                                                      \
    /* 1 while a window (a) is shown */                                                            \
    X(window_item_check, 0)                                                                        \
    /* the Halvard MACRO buttons: exec grid items, a window's item, a window layout */            \
    X(select_exec_grid, 0) X(exec_item_flash_on, 0) X(exec_item_release, 0) X(exec_item_press, 0)  \
    /* the automations' Exec level and Exec toggle */                                             \
    X(exec_item_press_with_level, 0) X(exec_item_flash_toggle, 0)                                  \
    /* the exec grid a page-link item (a page, b cell) goes to; 0 for other items */              \
    X(exec_page_item_target, 0)                                                                    \
    X(select_window_item, 0) X(recall_window_layout, 0)                                             \
    /* a new show's window layouts (the panel's own; none on most panels) */                      \
    X(new_show_layouts, 0)

enum class SubsystemHook : int {
#define CORVANE_HOOK_ENUM(name, fallback) name,
    CORVANE_SUBSYSTEM_HOOKS(CORVANE_HOOK_ENUM)
#undef CORVANE_HOOK_ENUM
    count
};

struct HookArgs {
    int a = 0, b = 0, c = 0, d = 0;
    int64_t time = 0;             // a wall-clock time the call carries (seconds since 1970)
    const char* text = nullptr;   // a text the call carries
    char* out = nullptr;          // a text the call fills
    size_t out_size = 0;
};
using HookFunction = int (*)(const HookArgs& args);

void set_subsystem_hook(SubsystemHook hook, HookFunction function);   // null: back to the default
void reset_subsystem_hooks();
// True when a function is installed for the hook (a program's wiring is checked with it).
bool subsystem_hook_connected(SubsystemHook hook);
const char* subsystem_hook_name(SubsystemHook hook);

int call_hook(SubsystemHook hook, const HookArgs& args);
inline int call_hook(SubsystemHook hook, int a = 0, int b = 0, int c = 0, int d = 0) {
    HookArgs args;
    args.a = a;
    args.b = b;
    args.c = c;
    args.d = d;
    return call_hook(hook, args);
}
int call_hook_text(SubsystemHook hook, const char* text, int a = 0);

// Called before every hook call with its arguments; none in a program.
using HookCallObserver = void (*)(SubsystemHook hook, const HookArgs& args);
void set_hook_call_observer(HookCallObserver observer);
