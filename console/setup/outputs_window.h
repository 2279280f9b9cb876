#pragma once
// The OUTPUTS windows (1, 25, 33, 34): the DMX values of one universe, the HEADS and CHANS sheets
// with where each value comes from, the movement plot and the bar chart, and the PLAN view of the
// pixel-map grids. Everything shown comes from copies the engine fills on request (one tick old);
// the cells never read engine memory. GUI thread only.
#include <cstdint>
#include <vector>

struct ChannelSlot;
struct Grid;
struct WindowCell;
class QPainter;

inline constexpr int outputs_window_id = 1;

enum OutputsView : uint16_t {
    outputs_view_dmx = 0, outputs_view_movement = 1, outputs_view_chart = 2, outputs_view_heads = 3,
    outputs_view_plan = 4, outputs_view_chans = 5, outputs_view_heads_parked = 14, outputs_view_chans_parked = 15,
};

// View flags (the window's own word).
inline constexpr uint16_t outputs_prog_only = 0x0001, outputs_selected_only = 0x0002,
                          outputs_playback_only = 0x0004, outputs_active_only = 0x0008,
                          outputs_names = 0x0010, outputs_horizontal = 0x0020, outputs_grid_editing = 0x0040,
                          outputs_label_names = 0x0080, outputs_label_numbers = 0x0100,
                          outputs_label_numbers_int = 0x0200, outputs_parked_only = 0x0400,
                          outputs_colours = 0x0800, outputs_scope = 0x1000, outputs_label_cue = 0x2000;
inline constexpr uint16_t outputs_filter_bits = 0x000F | outputs_parked_only;
inline constexpr uint16_t outputs_label_bits = 0x2380;

// Grid::flags: a further layer of a grid with depth (Grid::layer its place after the first).
inline constexpr uint32_t grid_depth_layer = 0x4;

enum OutputsValueMode : uint16_t { outputs_values = 0, outputs_raw = 1, outputs_origin = 2 };

struct OutputsWindowState {
    uint16_t view;
    uint16_t heads_value_mode;
    int32_t find_index;
    ChannelSlot* found_head;
    ChannelSlot* found_head_saved;
    int32_t found_list_pos;
    uint16_t pending_prompt;
    uint16_t head_select_from_drag;
    uint16_t input_filter;
    uint16_t network_view;
    uint16_t origin_mode;   // 0 PLAYBACK, 1 CUE IDS
    uint16_t copy_source_grid;
    uint16_t zoom;
    int32_t repaint;
    int32_t universe_steps;
    int32_t head_test;
    uint32_t positioning;
    uint32_t insert_next_channel;   // 32 bits: channels run past 65535
    uint16_t insert_direction;
    uint16_t universe;      // 0-based
    int32_t scope_channel;
    int32_t plot_dot_count;
    uint16_t view_flags;
    uint16_t grid_number;   // 1-5100
    char saved_answer[64];  // the size typed before a confirmation
    // The heads (first channels) or intensity channels this window's last title pass listed:
    // each window keeps its own, so a touch or a typed level reaches the row it shows.
    std::vector<uint32_t> listed;
};

// The state of a window id: 1, 25, 33 and 34 have their own, any other id window 1's.
OutputsWindowState& outputs_window_state(int window);
bool outputs_inputs_mode();
void set_outputs_inputs_mode(bool on);
bool outputs_drag_mode();
void set_outputs_drag_mode(bool on);
// Back to program start (tests, a new show).
void reset_outputs_windows();

void outputs_window_init(int window);
int outputs_set_view(int window, uint16_t type, int keep_buttons);
void outputs_draw_title(int window);
int outputs_window_proc(int window, int message, uint16_t code, int parameter);
void outputs_help_topic(int window, char* topic);
void open_outputs_grid_view(uint16_t grid);
void outputs_show_artnet();
void outputs_show_sacn();

// Value sheets.
void outputs_cell_text(int window, uint32_t item, WindowCell* cell);
void outputs_column_headers(int window);
// Leaves in found_head the n-th listed head (HEADS) or intensity channel (CHANS), or null.
void outputs_find_head(int window, int32_t n);
// The filter rule of the HEADS and CHANS views for one channel.
bool outputs_channel_passes(const OutputsWindowState& st, uint32_t ch);
// Lists the heads (HEADS) or intensity channels (CHANS) that pass; their count.
uint32_t outputs_count_listed(int window);
const std::vector<uint32_t>& outputs_listed(int window);
int outputs_set_item(int window, uint32_t item);
struct SelectChoice;
int outputs_edit_prompt(int window, int* kind, char* prompt, const SelectChoice** list, int* count, int* choice,
                        int* value, char* text);

// The engine's copies: filled by the answers of the read commands (one tick after the request).
struct OutputsEngineData {
    uint8_t* output_levels;    // channel c at c - 1
    uint8_t* dmx_input;        // channel c at c - 1
    uint32_t* output_sources;  // channel c at c
    uint32_t* input_sources;   // channel c at c
    uint16_t* engine_values;   // channel c at c: the driving playback's step in bits 0-12
    uint8_t* input_statistics; // channel c at c - 1
    uint16_t statistics_mode;  // the statistic the copy holds, 0 before its first answer
    uint32_t channels;
    // The network receivers' counters, Art-Net [0] (universes 0-255) and sACN [1] (0-199).
    uint32_t network_packets[2][256];
    uint32_t network_conflicts[2][256];
};
OutputsEngineData& outputs_engine_data();
// Sized for the channel count; false when memory ran out.
bool allocate_outputs_engine_data(uint32_t channels);
void free_outputs_engine_data();
// Once per GUI pass: posts the read commands the shown views need; nothing while no OUTPUTS
// window is open.
int outputs_request_engine_data();
// Installs the answers' handlers in the engine's event path.
void connect_outputs_engine_answers();
uint32_t outputs_source_word(uint32_t ch);
uint8_t outputs_level(uint32_t ch);
uint16_t outputs_engine_value(uint32_t ch);
// The chosen input statistic of a channel; false until the engine answered for that statistic.
bool outputs_input_statistic(const OutputsWindowState& st, uint32_t ch, uint8_t* value);
// Starts the input statistic `mode` afresh in the engine (0 stops it).
void outputs_post_input_statistic(uint16_t mode);
// Received packets in the last second and conflicting sources of an overview's universe.
void outputs_network_counts(uint16_t network_view, uint32_t universe, uint32_t* packets, uint32_t* conflicts);
int outputs_paint(int window, QPainter* painter);

// PLAN view.
Grid* outputs_grid(const OutputsWindowState& st);
void outputs_plan_layout(int window);
void outputs_plan_cell_text(int window, uint32_t item, WindowCell* cell);
int outputs_plan_set_item(int window, uint32_t item);
// A touched cell selects its head alone (additive selection or a drag: adds or toggles it); an
// empty cell acts on the heads in a line beside it.
int outputs_plan_touch(int window, uint32_t item);
// mode 1 selects the cell's head, 2 deselects it, 0 selects it during a drag and toggles it else.
int outputs_plan_select_cell_head(int window, uint32_t item, int mode);
int outputs_plan_move_cell(int window, uint32_t destination, uint32_t source);
int outputs_plan_copy_cell(int window, uint32_t destination, uint32_t source);
int outputs_plan_remove_cell(int window, uint32_t item);
void outputs_mark_shown_grids_changed();
// With the head test on, the selected heads (or the cursor's) come up at the test level.
void outputs_plan_head_test(int window);
void outputs_stop_head_tests();
// The cursor's cell (or the marked range) turned by encoder steps in degrees, or by the button
// in 45-degree steps (back for steps < 0).
void outputs_plan_cursor_to_main_cell(int window);
void outputs_plan_rotate(int window, int steps, bool by_button);
// The cursor's cell moved to the next free cell down or right (direction -1: up, left).
void outputs_plan_shift_vertical(int window, int direction);
void outputs_plan_shift_horizontal(int window, int direction);
// Enter with a pending prompt completes it; without one Enter acts on the cursor's cell.
void outputs_prompt_answer(int window, int key);
void outputs_grid_size(int window);
void outputs_grid_depth_prompt(int window);
void outputs_generate_groups_prompt(int window);
void outputs_insert_heads_prompt(int window);
void outputs_view_type_prompt(int window);
void outputs_record_group(int window);
void outputs_recreate_group_grid(int window);
void outputs_stelmar_prompt(int window);
// ARRANGE VIS: the plane, then the spacing, and the grid's heads are laid out there in the 3D layout.
void outputs_arrange_vis_prompt(int window);
// Button 209 of the DMX views: stops the chosen input statistic, or asks for one.
void outputs_input_filter_button(int window);

// Soft buttons and encoders.
int outputs_set_soft_buttons(int window);
void outputs_set_encoder_legend(int window, int encoder);
void outputs_button_action(int window, int button);
void outputs_encoder_turned(int window, int encoder);
