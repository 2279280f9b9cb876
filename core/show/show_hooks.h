#pragma once
// The calls the show data model makes up into subsystems above it or not built yet: the
// multi-console sync, the visualiser links, the media-server client, the control heads, the
// faders, the windows, the RDM view, and the playbacks, palettes and FX of the programmer. Each is
// a function pointer that a program's wiring fills (apps/<program>/show_wiring.cpp); while it is
// empty the call does nothing and gives the neutral result. The shell's own hooks (window marks,
// key lamps, parked channels, the RDM view mode) go through core/input/subsystem_hooks.h.
#include <cstdint>
#include <string>
#include <vector>

struct CueStack;

// name, result, parameters, the subsystem that will own it
#define CORVANE_SHOW_HOOKS(X)                                                                       \
    X(vis_update_group, void, (uint32_t group), "visualiser")                                       \
    X(vis_remove_group, void, (uint32_t group), "visualiser")                                       \
    X(send_capture_head_removed, void, (uint32_t channel), "visualiser link")                       \
    X(send_capture_select, void, (int32_t head_number), "visualiser link")                          \
    X(send_capture_patch, void, (uint32_t channel), "visualiser link")                              \
    X(send_remove_group, int, (uint32_t group), "show-data sync")                                  \
    X(group_changed, int, (uint32_t group), "show-data sync")                                      \
    X(send_remove_cue, int, (uint32_t cue), "show-data sync")                                      \
    X(send_remove_cue_stack, int, (uint32_t stack), "show-data sync")                              \
    X(send_remove_key_macro, int, (uint32_t macro), "show-data sync")                              \
    X(page_changed, int, (uint32_t page), "show-data sync")                                        \
    X(cue_stack_changed, int, (uint32_t stack), "show-data sync")                                  \
    X(send_remove_grid, int, (uint32_t grid), "show-data sync")                                    \
    X(send_remove_layout_item, int, (uint32_t id, int32_t change_counter), "show-data sync") \
    X(send_sync_status_to_links, void, (), "show-data sync")                                       \
    X(layout_item_changed, int, (uint32_t item), "show-data sync")                                 \
    X(media_text_changed, void, (uint32_t text), "show-data sync")                                   \
    X(grid_changed, int, (uint32_t grid), "show-data sync")                                        \
    X(wave_changed, int, (uint32_t wave), "show-data sync")                                        \
    X(send_remove_wave, int, (uint32_t wave), "show-data sync")                                    \
    X(send_remove_page, int, (uint32_t page, uint16_t value), "show-data sync")                    \
    X(send_remove_channel, int, (uint32_t channel), "show-data sync")                              \
    X(slave_patch_changed, void, (), "show-data sync")                                              \
    X(lamp_state_changed, void, (uint32_t channel), "show-data sync")                              \
    X(link_media_server_heads, void, (), "media-server client")                                     \
    X(add_media_server_entry, int32_t,                                                              \
      (uint16_t type, const char* name, uint32_t count, uint32_t first_head, uint32_t option), "media-server client") \
    X(select_media_server_entry, void, (int32_t index), "media-server client")                      \
    X(media_server_check_connection, int, (int32_t index), "media-server client")                   \
    X(media_server_request_refresh, void, (int32_t index), "media-server client")                   \
    X(set_media_server_entry_address, void, (int32_t index, uint32_t address, bool enable), "media-server client") \
    X(media_head_item_name, const struct AttributeRange*, (uint32_t channel, uint16_t* count, bool refresh, bool fetch), \
      "media-server client")                                                                        \
    X(media_item_reference, int32_t, (uint32_t channel, uint8_t value, const uint16_t* values), "media-server client") \
    X(media_item_text, const char*, (uint32_t n), "media-server client")                           \
    X(media_server_thumb_folder, std::string, (int32_t server), "media-server client")              \
    X(find_network_node_by_name, uint32_t, (const char* text, uint32_t* address), "DMX network")    \
    X(universe_output_port_address, uint32_t, (uint32_t universe), "network settings")              \
    X(universe_input_port_address, uint32_t, (uint32_t universe), "network settings")               \
    X(universe_has_network_output, bool, (uint32_t universe), "network settings")                   \
    X(universe_has_network_input, bool, (uint32_t universe), "network settings")                    \
    X(rebuild_osc_heads, void, (), "control heads")                                                 \
    X(mark_data_windows_dirty, void, (), "windows")                                                 \
    X(confirm_window_action, int, (uint32_t window, const char* question), "windows")               \
    X(suspend_patch_test, void, (), "patch window")                                                 \
    X(resume_patch_test, void, (), "patch window")                                                  \
    X(replace_channel_in_window_list, int, (uint32_t from, uint32_t to), "patch window")             \
    X(rdm_take_selection, void, (uint32_t channel), "RDM view")                                     \
    X(refresh_group_cue_stacks, void, (uint32_t group), "playbacks")                                \
    X(reload_playback_stack, void, (uint32_t playback), "playbacks")                                \
    X(zero_playback_levels, void, (uint32_t page, uint32_t playback), "playbacks")                  \
    X(refresh_group_fx_cues, void, (uint32_t group), "FX")                                          \
    X(copy_cue_fx, int, (struct Cue* source, struct Cue* dest, bool selected_heads), "FX")                               \
    X(build_tracked_cue, struct Cue*, (const CueStack* stack, uint32_t step), "programmer")        \
    X(copy_cue_to_selected_heads, struct Cue*, (const struct Cue& source, uint16_t number), "programmer") \
    X(retarget_fx_group_entries, void, (uint32_t from, uint32_t to), "FX")                          \
    X(remove_channel_from_palettes, void, (uint32_t channel), "palettes")                           \
    X(copy_channel_in_palettes, void, (uint32_t from, uint32_t to), "palettes")                     \
    X(create_head_auto_palettes, void, (uint32_t channel, uint32_t flags), "palettes")              \
    X(expand_palettes_after_patch, void, (), "palettes")                                            \
    X(palette_channel_level, int, (uint32_t channel, uint16_t reference), "palettes")              \
    X(activate_head_attribute_group, void, (uint32_t channel, uint32_t group), "programmer")        \
    X(set_programmer_level, void, (uint32_t channel, uint8_t value), "programmer")                  \
    X(activate_programmer_channel, void, (uint32_t channel), "programmer")                          \
    X(remove_channel_from_programmer, int, (uint32_t channel, int deselect), "programmer")          \
    X(remove_head_from_programmer, void, (uint32_t channel, int deselect), "programmer")            \
    X(reset_programmer_channels, void, (), "programmer")                                            \
    X(programmer_is_clear, bool, (), "programmer")                                                  \
    X(refresh_panel_channel_values, void, (), "programmer")                                         \
    X(selected_heads_output_level, uint8_t, (), "programmer")                                       \
    X(selected_attribute_value, uint8_t, (uint32_t attribute), "programmer")                        \
    X(refresh_head_attribute_info, void, (uint32_t channel), "programmer")                          \
    X(refresh_playback_stacks, void, (), "playbacks")                                               \
    X(select_heads_from_current_playback, void, (), "playbacks")                                    \
    X(set_levels_from_command_line, void, (uint32_t attribute_mask, int a, int b), "programmer")    \
    X(restore_undo_selection, int, (), "programmer undo")                                           \
    X(convert_channel_value, uint8_t, (uint32_t from, uint32_t to, uint8_t value), "head types")    \
    X(read_head_type_file, struct Personality*, (const char* name), "show files")                  \
    X(parse_length_metres, float, (const char* text), "file utilities")

struct ShowHooks {
#define CORVANE_SHOW_HOOK_MEMBER(name, result, params, owner) result(*name) params = nullptr;
    CORVANE_SHOW_HOOKS(CORVANE_SHOW_HOOK_MEMBER)
#undef CORVANE_SHOW_HOOK_MEMBER
};

// The hooks; a program's wiring or a test fills its members.
ShowHooks& show_hooks();
// Empties every hook (tests).
void reset_show_hooks();
// Appends the name of every hook still empty.
void list_unconnected_show_hooks(std::vector<std::string>& out);
