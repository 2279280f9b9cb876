#pragma once
// The 3D layout: one ordered list of head and object items with positions in metres and
// rotations in degrees. Objects carry the items that hang on them when they move or turn.
#include <cstdint>

#include "core/show/show_records.h"

struct ChannelSlot;

constexpr uint32_t max_layout_item_id = 102901;
constexpr uint16_t layout_head = 1;
constexpr uint16_t layout_object = 2;
enum LayoutObjectKind : uint16_t { kind_none, kind_truss, kind_pipe, kind_wall, kind_form, kind_furniture, kind_people, kind_room };

// Layout change flags the visualiser reads and clears.
constexpr uint16_t layout_items_changed = 0x1;
// A show was loaded or imported: the rooms are rebuilt with its settings, views and undo reset.
constexpr uint16_t layout_new_show = 0x2;
constexpr uint16_t layout_positions_changed = 0x4;

extern LayoutItem* layout_item_list;
extern uint32_t last_layout_item_id;
extern uint32_t layout_parent_id;
extern uint16_t vis_update_flags;
struct LayoutCursor {
    float x = -5, y = 10, z = -5, step = 1;
};
extern LayoutCursor layout_cursor;
// Set while a head is morphed: head items are neither made nor removed.
extern bool head_morph_active;

uint32_t allocate_layout_item_id();
LayoutItem* append_new_layout_item();
void append_layout_item(LayoutItem* item);
LayoutItem* last_layout_item();
void delete_layout_item(LayoutItem* item);
LayoutItem* find_layout_item(uint32_t id);
LayoutItem* find_head_layout_item(uint32_t ch);
void prepare_layout_placement(uint32_t heads);
uint32_t create_head_layout_item(uint32_t ch);
uint32_t create_layout_object(uint16_t kind, uint32_t model, const char* name);
int remove_head_layout_items(uint32_t ch);
void rechannel_head_layout_items(uint32_t from, uint32_t to);
// Hangs an item on an object; refused (0) when that would close a loop of parents.
int set_layout_item_parent(LayoutItem* item, uint32_t parent_id);
int set_layout_item_position(LayoutItem* item, float x, float y, float z, float rx, float ry, float rz);
int move_layout_item(LayoutItem* item, float dx, float dy, float dz, bool carry);
int rotate_layout_item(LayoutItem* item, float drx, float dry, float drz, bool carry);
LayoutItem* find_head_layout_item_by_number(uint32_t head_number);
// A copy of every field (and the text) under a new id, appended; null when no id or memory.
LayoutItem* clone_layout_item(const LayoutItem* item);
int move_layout_item_before(LayoutItem* item, LayoutItem* other);
// "" for 0, an object's name, "Non Obj" for a head, "Invalid" for an id no item has.
const char* layout_item_name(uint32_t id);
// Clones the first head item of from for the new channel to, half a metre along; its id or 0.
uint32_t clone_head_layout_item(uint32_t from, uint32_t to);
// Deletes head items of unpatched channels and makes items for patched heads that have none.
void rebuild_head_layout_items();
void add_selected_head_layout_items();
// The head item of the n-th selected head (null when it has none); 1 when there is an n-th head.
int selected_head_layout_item(uint32_t n, LayoutItem** out);
uint32_t next_layout_object_number(uint16_t type, uint16_t kind);
int swap_layout_item_axes(LayoutItem* item);
// The first slot of the patched head of a head item; null for objects and unpatched channels.
ChannelSlot* layout_item_head_slot(const LayoutItem* item);
// Head items of a channel take its head type id / head number; 0 when the channel is unpatched.
int refresh_layout_item_type_ids(uint32_t ch);
int refresh_layout_item_head_numbers(uint32_t ch);

// Rotation R(rx, ry, rz) = Ry(ry) Rx(rx) Rz(rz) as a row-major 3 x 3 matrix.
struct LayoutMatrix {
    float m[3][3];
};
LayoutMatrix layout_rotation(float rx, float ry, float rz);
// The point an object is measured from: its position, or for the end-measured models the
// position plus the rotated (length / 2, -height / 2, 0).
void layout_item_anchor(const LayoutItem* item, const LayoutMatrix& r, float out[3]);

// Mount codes: low byte the side (1..6), bits 8-11 quarter turns about the object's length axis.
// The code of a head is its hang type, the second patch-window half-word of its first slot (after
// the plot shape byte and the plot angle, as the show file keeps them).
int mount_head_on_object(LayoutItem* head, const LayoutItem* object, float distance, uint32_t mount);
int remount_head_layout_item(LayoutItem* head, uint32_t mount);
int set_head_mount(uint32_t ch, uint32_t mount);
uint32_t head_mount_code(uint32_t ch);
int mount_head_at_slot(LayoutItem* head, uint32_t object_id, uint32_t index, uint32_t count, uint32_t mount);

// Lays every head item out in rows: order 1 by channel, 2 by head type, other by head number.
int arrange_head_layout_items(int order);
// Places the heads of a grid's cells on a plane: arrangement 1..4 or other; 0 spacing = fit.
int place_heads_from_grid(uint32_t grid, int arrangement, float x_spacing, float y_spacing);

// Announces a changed item to the show-data sync.
int layout_item_changed(LayoutItem* item);
// Frees every item (a new show, tests).
void clear_layout_items();
