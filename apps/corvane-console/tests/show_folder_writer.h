#pragma once
// Writes a console data folder the way the console itself would have left it: a show made with
// the show model and saved by the show writer, and the status file naming it, for starting the
// real program on a known show.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct Personality;

struct ShowFolderLevel {
    uint32_t channel;
    uint8_t level;
};

struct ShowFolderSpec {
    std::string home;                          // the data folder is <home>/Documents/Corvane
    std::string show_name = "cycle";           // show/<name>.shw
    const char* ip_address = "127.10.0.1";
    const char* subnet_mask = "255.255.255.0";
    // Art-Net output on universes 1..artnet_universes; universe u sends on Port-Address u.
    int artnet_universes = 1;
    uint32_t extra_universe_flags = 0;         // added to each of those universes' flags
    uint32_t activate_playbacks = 0;           // "Activate playbacks on start"
    // The cue-cycle show: a dimmer at 1 and an RGB head at 10-12, one cue on PB1 of page 1.
    // With layout_heads both stand in the 3D layout, 5 m up at x 0 and x 1.
    bool layout_heads = false;
    // With layout_heads: a 3 m wide set piece stands behind the RGB head, which hangs on it with its
    // colour link set, so the piece wears the head's colour.
    bool colour_linked_form = false;
    // With layout_heads: head 9 at cell_head_channel, an RGB bar of four cells (an RGB head type
    // repeated four times), also 5 m up, at x 3.
    bool cell_head = false;
    // The load show (dimmer_universes > 0) instead: 16-channel dimmers on every slot of that many
    // universes and a two-step chase on PB1 whose 2 s steps change every channel.
    int dimmer_universes = 0;
    // With dimmer_universes: the chase crossfades over its whole step, so every channel fades on
    // every tick instead of changing once a step.
    bool fading_load = false;
    // The 3D load show instead (lit_spots > 0): that many 16-channel spots, heads 1, 2, ... from
    // channel 1 on, 16 channels apart, hung in the 3D layout in rows of 20 heads 1 m apart, 6 m up,
    // and a two-step chase on PB1 with every spot at full and its shutter open, aimed differently in
    // each step. With lit_spots_moving the steps crossfade over their whole 2 s, so the heads move
    // on every tick; without, both steps aim alike and the look never changes.
    int lit_spots = 0;
    bool lit_spots_moving = false;
    // The pixel-map show instead (pixel_map_show): a pixel_grid_width x pixel_grid_height grid of
    // RGB heads (cell i is head i + 1 on channels 1 + 3i .. 3 + 3i) and a pixel-map head from
    // pixel_map_head_channel playing on it, its levels in PB1's one cue.
    bool pixel_map_show = false;
    // With pixel_map_show: PB1's cue plays the pixel-map FX pixel_fx_effect on a group of the grid's
    // heads, on the group's automatic grid, instead of the pixel-map head's levels.
    bool pixel_map_fx = false;
    // With pixel_map_fx: the FX's hue (its spread, thousandths of a turn; 0 plays it uncoloured).
    uint16_t pixel_map_fx_hue = 0;
    // With the cue-cycle show: exec grid 1, 4 columns by 2 rows, whose fifth cell "Go" plays PB1's
    // stack (the cell the exec page's button 5 presses).
    bool exec_grid_go = false;
    // With the cue-cycle show: PB1's one step waits for the remote trigger.
    bool pb1_waits_for_remote_trigger = false;
    // With the cue-cycle show and a text: PB1's stack has a second step, cue 2 with the dimmer at
    // 1 at pb1_second_step_dimmer, and its first step runs the text as a step command.
    std::string pb1_first_step_text;
    // With the cue-cycle show and a time (hundredths, h x 360000 + m x 6000 + s x 100 + frames):
    // an automation tests stack 1 at full while the console's timecode is within a second after it.
    uint32_t stack_test_at_timecode = 0;
    // With exec_grid_go: an automation the OSC address "/golevel" triggers, typing its level into
    // the Go cell (Exec level).
    bool osc_exec_level_automation = false;
    // Also: head 3 at channel 20, an OSC head ("Generic" "cvosc", mode "Integer (i)") whose text
    // "/lamp/1" is the address its level goes out on.
    bool osc_head = false;
    // Also: head 4 at channel 30, a DMX camera ("Generic" "Quillon Camera", 20 channels) in the 3D
    // layout.
    bool camera_head = false;
    // With pixel_map_show: the pixel-map head plays the sound display (effect 32) instead, every
    // cell its shape's colour scaled by the level of band 4 on the left.
    bool pixel_map_sound = false;
    // With pixel_map_show: the pixel-map head shows picture 1 of bank 1 (the show folder's
    // bitmaps/bitmap001-001.bmp, which the caller writes) instead of shape 255.
    bool pixel_map_bitmap = false;
    // Also (with the load show): grid 1 of media_feed_side x media_feed_side RGB heads on universe 2
    // (cell i is head media_feed_first_head + i on channels 513 + 3i .. 515 + 3i), its media feed
    // set to layer 1, the whole picture and full colours, but off and at level 0.
    bool media_feed_grid = false;
    // Also (with the cue-cycle show): head 4, a 16-channel spot at tracked_head_channel hanging 5 m
    // up at x 3 in the 3D layout; position palette 1 follows tracker 1 with pan and tilt at 128,
    // and PB1's cue takes the spot's pan and tilt from it.
    bool tracked_head = false;
    // Also: that many 16-channel spots, heads 5, 6, ... at spot_channel, spot_channel + 16, ...
    int spots = 0;
    // Also: one head of every type of the shipped head library (the head files of the library
    // folder, in name order, each with channels of its own), heads 101, 102, ... at
    // library_head_channel + 64 k, in the 3D layout in a row 1 m apart, 5 m up, from x = 3.
    // library_heads_folder: where the head files are read from (the sources' resources/heads).
    std::string library_heads_folder;
    // Also (with the cue-cycle show): head 3, the head type of this head file (a path), at
    // file_head_channel, read before the show's other head types (so the show gives it id 2);
    // PB1's cue puts its first pan channel, when it has one, at file_head_pan_level.
    std::string head_file;
    // Anything further the status file's settings record holds (input addresses, wing entries), set
    // last.
    std::function<void()> more_settings;
    // Also: every slot of universe 2 patched as dimmers (the pixel-map show's control universe of
    // the embedded player, beside the grid's universe 1).
    bool media_control_universe_two = false;
    // Further universe flags as (universe index, bits), or'ed in after the Art-Net universes.
    std::vector<std::pair<int, uint32_t>> universe_flags;
    // Further setup options as (id, value), set after the ones above.
    std::vector<std::pair<uint32_t, uint32_t>> setup_values;
    // Text setup options as (id, text).
    std::vector<std::pair<uint32_t, std::string>> setup_texts;
    // The MIDI input device the settings remember (empty: none).
    std::string midi_input_device;
    // The show's auto-virtual-dimmer option: colour heads patched in it get their virtual dimmer.
    bool auto_virtual_dimmer = false;
    // Also saves the show as <name>.sbk, the autosave a previous run would have left.
    bool with_autosave_copy = false;
    // Also leaves show/playbackstatus.dat with PB1 active, stamped now by the machine's clock: what
    // "Last active" (activate_playbacks 2) brings back at the start. It stays in this data folder.
    bool pb1_last_active = false;
};

// The levels of the cue-cycle show's one cue.
constexpr ShowFolderLevel cycle_cue_levels[] = {{1, 255}, {10, 255}, {11, 128}, {12, 0}};
constexpr uint8_t pb1_second_step_dimmer = 64;

constexpr uint16_t pixel_grid_width = 12, pixel_grid_height = 4, pixel_grid_number = 7;
constexpr uint32_t pixel_map_head_channel = 400;
// The pixel-map show's cue: intensity 255, tints 128, position and zoom centred, shape 255 of
// bank 0 on the grid.
constexpr ShowFolderLevel pixel_map_cue_levels[] = {
    {pixel_map_head_channel + 0, 255},  {pixel_map_head_channel + 1, 128},  {pixel_map_head_channel + 2, 128},
    {pixel_map_head_channel + 3, 128},  {pixel_map_head_channel + 4, 128},  {pixel_map_head_channel + 6, 128},
    {pixel_map_head_channel + 8, 128},  {pixel_map_head_channel + 10, 128}, {pixel_map_head_channel + 18, 255},
    {pixel_map_head_channel + 29, pixel_grid_number}};
// What pixel_map_sound adds to that cue: effect 32, level choice 4, view 1 (every pixel scaled).
constexpr ShowFolderLevel pixel_map_sound_levels[] = {
    {pixel_map_head_channel + 32, 32}, {pixel_map_head_channel + 34, 4}, {pixel_map_head_channel + 35, 1}};

// The pixel-map FX show: group pixel_fx_group holds the grid's heads in cell order, so its automatic
// grid is 7 x 7; the FX runs effect 1 (a one-cell bar along every row) with a one-second cycle.
constexpr uint16_t pixel_fx_group = 1, pixel_fx_effect = 1, pixel_fx_grid_columns = 7;

constexpr uint32_t library_head_channel = 1025, library_head_step = 64, library_first_head = 101;

// The tracked spot: pan on +2 and +3 (fine), tilt on +4 and +5.
constexpr uint32_t tracked_head_channel = 30;

constexpr uint32_t file_head_channel = 200;
constexpr uint32_t cell_head_channel = 300, cell_head_cells = 4;
constexpr uint8_t file_head_pan_level = 77;

// The spots: pan on +2 and +3 (fine), tilt on +4 and +5.
constexpr uint32_t spot_channel = 100, spot_channel_step = 16;

constexpr uint16_t media_feed_side = 10;
constexpr uint32_t media_feed_first_channel = 513, media_feed_first_head = 101;

// The first pan channel (coarse) of a head of this type patched at file_head_channel; 0 when the
// type has no pan.
uint32_t file_head_pan_channel(const Personality& p);

// The data folder below home.
std::string show_folder_data_path(const std::string& home);
// The path of the show file write_show_folder writes for this description.
std::string show_folder_show_path(const ShowFolderSpec& spec);
// Writes the folder; false with the reason when a step failed.
bool write_show_folder(const ShowFolderSpec& spec, std::string& why);
// Rewrites only the status file (for a changed setup option), naming the same show.
bool write_show_folder_status(const ShowFolderSpec& spec, std::string& why);
