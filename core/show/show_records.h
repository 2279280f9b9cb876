#pragma once
// The records of a show as the object store allocates them. Each holds the fields the store
// initialises and the fields the show data model reads; the subsystems that own the rest of a
// record's meaning extend it here. Cues, stacks, FX, waves and palettes are the programmer's.
#include <cstdint>

#include "core/engine/cue_layout.h"
#include "core/engine/fx_layout.h"
#include "core/engine/palette_layout.h"
#include "core/input/key_macros.h"
#include "core/input/show_bitmap.h"

struct Group {
    uint16_t id;
    uint32_t member_count;
    uint32_t* members;   // head start channels, in member order
    uint32_t subselection_count;
    uint32_t* subselection;  // element flags laid out like the selection's, allocated apart
    int32_t vdim_entry_count;
    uint16_t selection_order;
    uint32_t stored_word;
    uint32_t icon;
    int32_t change_counter;
    char name[16];
};

// One console window of a stored window layout, as it was when the layout was recorded.
struct WindowLayoutEntry {
    uint16_t window;          // console window 1-42
    uint16_t state;           // recall uses only bit 15, the external-window bit
    uint16_t shape;           // position code 0-16 on its monitor
    uint16_t monitor;
    uint16_t view;
    uint16_t first_visible;   // scroll position
    uint16_t cursor;
    uint16_t box_params[4];
    float box_float_params[8];
};
// Only carried through show files.
struct WindowLayoutExtra {
    uint16_t a[3];
    uint32_t b[2];
};
// A stored arrangement of the console windows, front-most window first.
struct WindowLayout {
    uint16_t entry_count;
    uint16_t extra_count;
    WindowLayoutEntry* entries;
    WindowLayoutExtra* extra_entries;
    uint16_t number;          // its index in window_layout_table
    uint16_t monitor_mask;    // 0 all monitors, else bit n = monitor n
    uint32_t reserved;        // only carried through show files
    int32_t change_counter;
    uint32_t sync_mark;
    char name[16];
};
// Layouts 1-48 are the operator's; 0 is captured whenever a show file is written.
inline constexpr int window_layout_slots = 49;
extern WindowLayout* window_layout_table[window_layout_slots];


struct LayoutItem {
    LayoutItem* next;
    uint32_t id;
    uint16_t type;        // 1 head, 2 object
    uint16_t kind;        // objects: 1 "Truss", 2 "Pipe", 3 "Wall", 4 "Form", ... 7 "Room"
    uint32_t words[3];
    uint32_t parent_id;   // the object this item hangs on; 0 = none
    uint32_t words2[2];
    uint32_t model_code;  // objects
    uint32_t channel;     // heads: the head's first channel
    uint32_t head_number;
    uint16_t head_type_id;
    float x, y, z;
    float rx, ry, rz;     // degrees, kept in -180..180
    float head_value;
    uint32_t flags;
    float length, width, height;  // objects, metres
    float arc;
    char name[16];
    char* text;
    int32_t change_counter;
    uint32_t acknowledge_mask;
    float weight;          // kilograms; 0 on a head item: the head type's weight
    char texture[16];      // objects
    uint32_t object_word;  // objects, carried unchanged
    float object_params[3];
    uint32_t head_word2;   // heads, carried unchanged
};

// GridCell::flags bits.
constexpr uint16_t cell_used = 0x1;
constexpr uint16_t cell_type_option = 0x2;
constexpr uint16_t cell_wheel_colour = 0x4;
constexpr uint16_t cell_base_intensity = 0x8;
constexpr uint16_t cell_expanded = 0x20;
constexpr uint16_t cell_one_element = 0x40;
constexpr uint16_t cell_holds_group = 0x80;

struct GridCell {
    uint32_t head;         // head number, or group number in a grid of groups
    uint32_t colour[3];    // channels of attributes 16, 17, 18; 0 = none
    uint32_t intensity;
    uint16_t flags;
    uint16_t rotation;
};

struct GridCellPosition {
    uint32_t zero;
    float x, y;
    float c, d;
};

// Grid::flags bits.
constexpr uint32_t grid_of_groups = 0x1;
constexpr uint32_t grid_expands_elements = 0x2;
// Grids 1-10 can take their heads' colours from the embedded media player (the feed's layer in
// feed_setting; feed_options: top, left, width, height, intensity, red, green, blue).
constexpr uint32_t grid_media_feed = 0x8;
constexpr uint32_t grid_feed_flip_x = 0x10;
constexpr uint32_t grid_feed_flip_y = 0x20;
constexpr uint32_t grid_generated = 0x40;

struct Grid {
    uint32_t flags;
    uint16_t width, height;
    uint16_t depth, layer;  // a 3D grid: how many consecutive grids form it, and this one's place (0 first)
    uint16_t number;
    uint16_t widest_elements, tallest_elements;
    int16_t feed_setting;
    uint16_t capacity_rows;
    int16_t changed;
    float feed_options[8];
    float bounds[4];  // x0, y0, x1, y1
    int32_t extra_c;
    int32_t change_counter;
    uint32_t acknowledge_mask;
    char name[16];
    GridCell* cells;               // width x capacity_rows, row-major
    GridCellPosition* positions;   // width x height, or null
};

// One automation of the show's automation_list (loaded and saved as the show record D). The
// trigger word's low four bits are the trigger type; the rest keep what a loaded show held.
struct Automation {
    Automation* next;
    uint16_t id;                // 0-198
    uint16_t trigger;
    uint32_t trigger_mode;      // per trigger type; a Scheduled trigger's time word
    uint32_t trigger_param1;
    uint32_t trigger_param2;
    uint32_t trigger_spare[2];  // kept as loaded
    char name[16];              // trigger text: date string, serial pattern, OSC address
    uint32_t action_type;
    uint32_t action_params[2];
    float action_value;         // cue id
    uint32_t change_counter;
    char* text;                 // the Message action's text (the window's description), or null
};

struct SavedSelectionEntry {
    uint32_t channel;
    uint32_t flags;
};

struct SavedSelection {
    bool valid;
    uint32_t count;
    uint32_t channel_count;
    SavedSelectionEntry* entries;
};

// One channel of the work array that follows a stack's steps back to what a step inherits.
struct BacktrackEntry {
    uint32_t source_step;     // the step whose cue supplied the value
    uint32_t flags;           // backtrack_value_set, backtrack_own_times
    uint16_t reference;
    uint8_t value;
    CueTimeEntry time;
    const FxInstance* fx;     // the FX that drives the channel, null when none
};
constexpr uint32_t backtrack_value_set = 0x2;
constexpr uint32_t backtrack_own_times = 0x40;

struct ExecGridItem {
    ExecGridItem* next;
    uint16_t id;          // the cell index
    uint16_t kind;
    uint32_t flags;
    uint32_t reference;   // number of the referenced object - 1
    uint32_t parameter;
    uint16_t link;
    char name[16];
    char bitmap[160];     // empty: none
    uint32_t word;
    uint16_t run_state;     // not saved: bit 0 preloaded, bit 1 on
    uint16_t preload_order; // not saved: the place in the preload queue
};

struct ExecGrid {
    uint16_t id;
    uint32_t flags;
    uint16_t default_width, default_height;
    uint16_t rows, columns;
    uint16_t owner_user;
    char name[16];
    char wallpaper[160];  // empty: none
    uint32_t change_counter;
    ExecGridItem** cells;
};

struct HeadModeEntry {
    char mode[50];
    uint16_t channel_count;
    uint16_t element_count;
    uint32_t features;            // head_feature_* bits of the fixture library
    uint32_t distinct_features;   // those not every mode of the list has
    char summary[500];
};

struct HeadModeList {
    uint16_t mode_count;
    // Wheel icons of the first mode: per colour wheel 1, 2 and gobo wheel 1, 2, 3 how many, then
    // the ids in that order with the DMX value in the middle of each one's range.
    uint16_t wheel_icon_counts[5];
    uint32_t wheel_icons[100];
    uint32_t wheel_icon_values[100];
    uint32_t head_kind;
    uint32_t weight;   // the first mode's weight, bit for bit
    uint16_t pan_range, tilt_range;
    HeadModeEntry* modes;
};

struct Curve {
    uint16_t id;
    // What the show file carries beside the levels: the editor's words and handles.
    uint32_t words[3];
    uint16_t point_count;
    uint16_t points[256];
    uint16_t handle_count;
    uint16_t handle_x[256];
    uint16_t handle_value[256];
    uint8_t handle_bytes[256];
    char name[16];
    uint32_t change_counter;
    // Item sync's acknowledged counter: -1 from a change until the peers are seen in step, else 0.
    int32_t sync_marker;
};
// The curve tools' name for the record they edit and sample.
using curve_t = Curve;

