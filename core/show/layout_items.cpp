/*
 * Keeps the items of the 3D layout in one singly linked list and creates, finds, moves, turns,
 * mounts, reorders and frees them. A new item gets a free id, joins the end of the list and is
 * placed from a shared cursor, which steps on after a head; prepare_layout_placement sets that
 * cursor, so it belongs before a batch of new heads. Parents are stored as ids, so the children of
 * an item are found by scanning the list. Mounting works in the frame of the carrying object and
 * converts the result to world position and angles.
 */
#include "core/show/layout_items.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/grid_store.h"
#include "core/show/object_store.h"
#include "core/show/show_hooks.h"
#include "core/show/show_link_seam.h"

LayoutItem* layout_item_list = nullptr;
// The search for a free id starts after this one, so ids just freed are not handed out again at
// once.
uint32_t last_layout_item_id = 1;
// Parent given to heads created next, 0 for none. While it is set, the cursor runs on along the
// object and does not wrap into rows.
uint32_t layout_parent_id = 0;
uint16_t vis_update_flags = 0;
LayoutCursor layout_cursor{};
bool head_morph_active = false;

namespace {

// The length a head type's description gives ("1.2m", "800", "4'"); 0 without one.
float head_type_length_metres(const Personality* p) {
    auto parse = show_hooks().parse_length_metres;
    if (!parse) return 0;
    // strnlen bounds the copy, since a description that fills its array has no terminator, and the
    // parser needs a C string.
    const std::string text(p->description, strnlen(p->description, sizeof p->description));
    return parse(text.c_str());
}

// The last item appended, while it is still the list's last: a show load appends thousands of
// items, and walking the list for each made the load quadratic. Every unlink clears it.
LayoutItem* appended_last = nullptr;

// Indexed by an object's kind to build default names such as "Truss 1", so the order must follow
// the kind constants, with kind_room as the last index read.
const char* const kind_names[] = {"None", "Truss", "Pipe", "Wall", "Form", "Furniture", "People", "Room"};

void items_changed() {
    vis_update_flags |= layout_items_changed;
    show_changed_mark = true;
}

void positions_changed(LayoutItem* item) {
    layout_item_changed(item);
    vis_update_flags |= layout_positions_changed;
    show_changed_mark = true;
}

// Brings an angle into -180 to 180: 270 becomes -90, 350 becomes -10 and 180 stays 180.
float reduce_angle(float a) { return std::remainder(a, 360.0f); }

// A room can be a parent too, but it is not listed here, so moving a room leaves its children in
// place.
bool carries(const LayoutItem* item) {
    return item->type == layout_object && (item->kind == kind_truss || item->kind == kind_pipe || item->kind == kind_wall);
}

// The items hanging directly on an object.
std::vector<LayoutItem*> children_of(const LayoutItem* item) {
    // Collects one level into a list of its own; deeper levels come from the callers' recursion.
    // An item that names itself as parent is skipped.
    std::vector<LayoutItem*> out;
    for (LayoutItem* i = layout_item_list; i; i = i->next)
        if (i != item && i->parent_id == item->id) out.push_back(i);
    return out;
}

struct Matrix {
    float m[3][3];
};

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// Turns about x for 0, y for 1 and z for anything else. A positive quarter turn about x takes y to
// z.
Matrix axis(int which, float degrees) {
    const float a = degrees * 0.017453292519943295f, c = std::cos(a), s = std::sin(a);
    if (which == 0) return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    if (which == 1) return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// R(rx, ry, rz) = Ry(ry) Rx(rx) Rz(rz).
Matrix rotation(float rx, float ry, float rz) { return multiply(multiply(axis(1, ry), axis(0, rx)), axis(2, rz)); }
Matrix transpose(const Matrix& a) {
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
    return r;
}
void apply(const Matrix& a, const float v[3], float out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = a.m[i][0] * v[0] + a.m[i][1] * v[1] + a.m[i][2] * v[2];
}
// Undoes rotation() by turning back through the negated angles in the opposite order: z first in
// the product, then x, then y.
Matrix inverse_rotation(float rx, float ry, float rz) {
    return multiply(multiply(axis(2, -rz), axis(0, -rx)), axis(1, -ry));
}

void move_tree(LayoutItem* item, float dx, float dy, float dz, bool carry, std::vector<const LayoutItem*>& path) {
    // Positions are world coordinates, so a carried child takes the same offset as its parent. The
    // path holds the ancestors of the item being moved, which is enough to notice a loop.
    item->x += dx, item->y += dy, item->z += dz;
    positions_changed(item);
    request_window_redraw(3);
    if (!carry || !carries(item)) return;
    path.push_back(item);
    for (LayoutItem* child : children_of(item)) {
        // A loop of parents (a damaged file or peer) ends the walk instead of recursing forever.
        if (std::find(path.begin(), path.end(), child) != path.end()) continue;
        move_tree(child, dx, dy, dz, carry, path);
    }
    path.pop_back();
}

void rotate_tree(LayoutItem* item, float drx, float dry, float drz, bool carry, std::vector<const LayoutItem*>& path) {
    // The old angles are needed after the new ones are stored, to work out the turn that was
    // actually made.
    const float ox = item->rx, oy = item->ry, oz = item->rz;
    item->rx = reduce_angle(item->rx + drx);
    item->ry = reduce_angle(item->ry + dry);
    item->rz = reduce_angle(item->rz + drz);
    positions_changed(item);
    if (!carry || !(item->type == layout_object && item->kind >= kind_truss && item->kind <= kind_wall)) return;
    // The new orientation times the inverse of the old one is the turn in world axes. It swings a
    // child's offset round the item: when ry goes from 0 to 90, a child 2 along x ends 2 along -z.
    const Matrix f = multiply(rotation(item->rx, item->ry, item->rz), inverse_rotation(ox, oy, oz));
    path.push_back(item);
    for (LayoutItem* child : children_of(item)) {
        if (std::find(path.begin(), path.end(), child) != path.end()) continue;
        const float v[3] = {child->x - item->x, child->y - item->y, child->z - item->z};
        float out[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) out[i] += f.m[i][k] * v[k];
        child->x = item->x + out[0], child->y = item->y + out[1], child->z = item->z + out[2];
        rotate_tree(child, drx, dry, drz, carry, path);
    }
    path.pop_back();
}

// A full row of heads starts the next one a metre back; once the rows reach the back they start
// again at the front one metre lower.
void advance_cursor() {
    // At step 1 a row runs from x -5 to 4, ten heads, and the step to 5 starts the next. After the
    // row at z 4 comes z -5 with y one lower, and below y 1 the height starts again at 10.
    LayoutCursor& c = layout_cursor;
    c.x += c.step;
    if (layout_parent_id != 0 || c.x < 5) return;
    c.x = -5;
    if (c.z + 1 < 5) {
        c.z += 1;
        return;
    }
    c.z = -5;
    c.y = c.y - 1 < 1 ? 10 : c.y - 1;
}

}  // namespace

int layout_item_changed(LayoutItem* item) {
    if (!item) return 0;
    // Sets all acknowledge bits before the change is reported. The hook gets just the id, so an
    // item needs its final id before it comes here. With a hook, its result is returned and the
    // local counter is left alone.
    item->acknowledge_mask = 0xFFFFFFFFu;
    // The session's item sync counts the change and sends it; a program without it counts here.
    if (auto sync = show_hooks().layout_item_changed) return sync(item->id);
    ++item->change_counter;
    return 1;
}

// Marks the ids in use, looks upward from the last one given out, then wraps to 1. With last id 5
// and 6 taken, the result is 7. 0 means none is free, which is why 0 can stand for "no parent". An
// empty list restarts at 1, so append the first item before asking for a second id.
uint32_t allocate_layout_item_id() {
    if (!layout_item_list) return last_layout_item_id = 1;
    std::vector<bool> used(max_layout_item_id + 1, false);
    for (const LayoutItem* i = layout_item_list; i; i = i->next)
        if (i->id <= max_layout_item_id) used[i->id] = true;
    for (uint32_t id = last_layout_item_id + 1; id <= max_layout_item_id; ++id)
        if (!used[id]) return last_layout_item_id = id;
    for (uint32_t id = 1; id <= max_layout_item_id; ++id)
        if (!used[id]) return last_layout_item_id = id;
    return 0;
}

void append_layout_item(LayoutItem* item) {
    if (!item) return;
    // The list owns the item from here on, and clear_layout_items frees it. Its old link is cut,
    // because the item becomes the end of the list.
    item->next = nullptr;
    if (!layout_item_list) layout_item_list = item;
    else if (appended_last && !appended_last->next) appended_last->next = item;
    else last_layout_item()->next = item;
    appended_last = item;
    items_changed();
}

LayoutItem* append_new_layout_item() {
    // With no items left, a remembered parent id can no longer name anything, so it is dropped
    // before the first new item.
    if (!layout_item_list) layout_parent_id = 0;
    LayoutItem* item = new_layout_item();
    if (item) append_layout_item(item);
    return item;
}

LayoutItem* last_layout_item() {
    LayoutItem* i = layout_item_list;
    while (i && i->next) i = i->next;
    return i;
}

void delete_layout_item(LayoutItem* item) {
    // The remembered last item may be the one freed here. Walking the links instead of the items
    // lets the first item be unlinked like the others. An item that is not in the list is not
    // freed, and callers call items_changed themselves.
    appended_last = nullptr;
    for (LayoutItem** link = &layout_item_list; *link; link = &(*link)->next)
        if (*link == item) {
            *link = item->next;
            free_layout_item(item);
            return;
        }
}

LayoutItem* find_layout_item(uint32_t id) {
    for (LayoutItem* i = layout_item_list; i; i = i->next)
        if (i->id == id) return i;
    return nullptr;
}

LayoutItem* find_head_layout_item(uint32_t ch) {
    for (LayoutItem* i = layout_item_list; i; i = i->next)
        if (i->type == layout_head && i->channel == ch) return i;
    return nullptr;
}

void prepare_layout_placement(uint32_t n) {
    LayoutCursor& c = layout_cursor;
    // Under a parent the heads start 1.5 in from its x and hang 1.5 plus its height below its y.
    // The step shares out the length less 1: 11 heads on a truss of length 12 stand 1 apart. A
    // parent id that finds no item falls through to free placement.
    if (const LayoutItem* parent = layout_parent_id ? find_layout_item(layout_parent_id) : nullptr) {
        c.x = parent->x + 1.5f;
        c.y = parent->y - 1.5f - parent->height;
        c.z = parent->z;
        c.step = n ? (parent->length - 1) / float(n) : 1;
        return;
    }
    if (!layout_item_list) {
        c.y = 10;
        c.z = -4;
    } else {
        // A later batch starts one row further on, so it does not land on the row where the
        // previous one stopped.
        c.z += 1;
    }
    // Up to ten heads are centred round x 0 with whole-number halving: 4 heads start at -2 and 5
    // heads also at -2. Larger batches, and n of 0, start a full row at -5.
    c.x = n >= 1 && n <= 10 ? -float(n / 2) : -5;
    c.step = 1;
}

uint32_t create_head_layout_item(uint32_t ch) {
    // While a head morph runs, head items are neither created here nor removed by
    // remove_head_layout_items.
    if (head_morph_active) return 0;
    const uint32_t id = allocate_layout_item_id();
    if (!id) return 0;
    LayoutItem* item = append_new_layout_item();
    if (!item) return 0;
    item->id = id;
    item->type = layout_head;
    item->channel = ch;
    // An unpatched channel still gets an item, but without number, type or weight taken from a
    // slot.
    if (const ChannelSlot* s = slot_of(ch); s && s->personality) {
        item->head_number = s->head_number;
        item->head_type_id = s->personality->id;
        item->weight = s->personality->weight;   // the rig's load, as the show file keeps it
    }
    item->x = layout_cursor.x, item->y = layout_cursor.y, item->z = layout_cursor.z;
    advance_cursor();
    item->parent_id = layout_parent_id;
    // Reported after id, channel, position and parent are filled in, so a hook that looks the item
    // up by id finds it complete.
    layout_item_changed(item);
    items_changed();
    return id;
}

uint32_t create_layout_object(uint16_t kind, uint32_t model, const char* name) {
    const uint32_t id = allocate_layout_item_id();
    if (!id) return 0;
    // Counted before the new object joins the list, so it is one more than the objects of this
    // kind already there: after two trusses comes "Truss 3".
    const uint32_t same = next_layout_object_number(layout_object, kind);
    LayoutItem* item = append_new_layout_item();
    if (!item) return 0;
    item->id = id;
    item->type = layout_object;
    item->kind = kind;
    item->model_code = model;
    if (name) std::snprintf(item->name, sizeof item->name, "%s", name);
    else std::snprintf(item->name, sizeof item->name, "%s %u", kind <= kind_room ? kind_names[kind] : "None", same);
    // Objects start one above the cursor and do not advance it. The kinds below then override this
    // where needed: a truss is put at x 0 and a room at the origin.
    item->x = layout_cursor.x, item->y = layout_cursor.y + 1, item->z = layout_cursor.z;
    if (kind == kind_truss) item->length = 12, item->width = item->height = 0.52f, item->x = 0;
    if (kind == kind_pipe) item->length = 5, item->width = item->height = 0.05f;
    if (kind == kind_room) item->length = 20, item->width = 20, item->height = 15, item->x = item->y = item->z = 0;
    // Heads created next hang on this object if it can hold them; for other kinds they are free
    // again. The cursor still has to be set by prepare_layout_placement for them to line up along
    // it.
    layout_parent_id = kind == kind_truss || kind == kind_pipe || kind == kind_wall || kind == kind_room ? id : 0;
    layout_item_changed(item);
    items_changed();
    return id;
}

int remove_head_layout_items(uint32_t ch) {
    if (head_morph_active) return 0;
    for (LayoutItem* i = layout_item_list; i;) {
        LayoutItem* next = i->next;
        if (i->type == layout_head && i->channel == ch) {
            // Id and counter are copied out because the item is freed before the removal is sent.
            // The next pointer above is read early for the same reason.
            const uint32_t id = i->id;
            const int32_t counter = i->change_counter;
            delete_layout_item(i);
            // Announced once it is gone.
            send_remove_layout_item(id, counter);
        }
        i = next;
    }
    items_changed();
    return 1;
}

void rechannel_head_layout_items(uint32_t from, uint32_t to) {
    // Only the channel changes; head number and type id are brought up to date by the two refresh
    // functions.
    for (LayoutItem* i = layout_item_list; i; i = i->next)
        if (i->type == layout_head && i->channel == from) i->channel = to;
}

int set_layout_item_parent(LayoutItem* item, uint32_t parent_id) {
    if (!item) return 0;
    // Walks up from the wanted parent and refuses if it meets the item itself: if A carries B, B
    // cannot become A's parent. The step limit ends the walk when the ancestors already form a
    // loop. Parent 0 detaches the item, and an id without an item is accepted as the top.
    for (uint32_t id = parent_id, steps = 0; id; ++steps) {
        if (id == item->id || steps > max_layout_item_id) return 0;
        const LayoutItem* p = find_layout_item(id);
        id = p ? p->parent_id : 0;
    }
    item->parent_id = parent_id;
    return 1;
}

int set_layout_item_position(LayoutItem* item, float x, float y, float z, float rx, float ry, float rz) {
    if (!item) return 0;
    // Sets world values directly and leaves children where they are; move_layout_item is the way
    // to take them along.
    item->x = x, item->y = y, item->z = z;
    item->rx = reduce_angle(rx), item->ry = reduce_angle(ry), item->rz = reduce_angle(rz);
    layout_item_changed(item);
    return 1;
}

int move_layout_item(LayoutItem* item, float dx, float dy, float dz, bool carry) {
    if (!item) return 0;
    std::vector<const LayoutItem*> path;
    move_tree(item, dx, dy, dz, carry, path);
    return 1;
}

int rotate_layout_item(LayoutItem* item, float drx, float dry, float drz, bool carry) {
    if (!item) return 0;
    std::vector<const LayoutItem*> path;
    rotate_tree(item, drx, dry, drz, carry, path);
    return 1;
}

void clear_layout_items() {
    // Besides the items, ids, parent and cursor are reset, so the next item gets id 1 and nothing
    // remembered points at freed memory.
    appended_last = nullptr;
    while (layout_item_list) {
        LayoutItem* next = layout_item_list->next;
        free_layout_item(layout_item_list);
        layout_item_list = next;
    }
    last_layout_item_id = 1;
    layout_parent_id = 0;
    // The list is empty now: the visualiser's rooms must not go on showing the items it had.
    vis_update_flags = layout_items_changed;
    layout_cursor = LayoutCursor{};
}

namespace {

// Models whose stored position is not the point distances are measured from; layout_item_anchor
// shifts it by half the length and half the height.
constexpr uint32_t model_end_measured_a = 65537, model_end_measured_b = 131073;
// Models on which a mounting distance is an angle in degrees round the arc instead of a length.
constexpr uint32_t model_circular_a = 65539, model_circular_b = 65540;
constexpr double to_degrees = 180.0 / 3.141592653589793;

bool circular(const LayoutItem* o) { return o->model_code == model_circular_a || o->model_code == model_circular_b; }
// An arc that is unset, negative or above 360 counts as a full ring.
float full_arc(const LayoutItem* o) { return o->arc <= 0 || o->arc > 360 ? 360.0f : o->arc; }

LayoutMatrix to_layout(const Matrix& m) {
    LayoutMatrix r{};
    std::memcpy(r.m, m.m, sizeof r.m);
    return r;
}
Matrix from_layout(const LayoutMatrix& m) {
    Matrix r{};
    std::memcpy(r.m, m.m, sizeof r.m);
    return r;
}

// The angles of an orientation decomposed as Ry(ry) Rx(rx) Rz(rz).
void decompose(const Matrix& m, float* rx, float* ry, float* rz) {
    // In Ry Rx Rz this element depends on rx alone. Near rx 90 or -90 the y and z turns share one
    // axis and cannot be told apart, so rz becomes 0 and ry takes both: at rx 90, ry 30 with rz 10
    // comes back as ry 20.
    const float e = m.m[1][2];  // -sin(rx)
    if (e < -0.999f) {
        *rx = 90, *rz = 0;
        *ry = static_cast<float>(std::atan2(m.m[0][1], m.m[0][0]) * to_degrees);
    } else if (e > 0.999f) {
        *rx = -90, *rz = 0;
        *ry = static_cast<float>(std::atan2(-m.m[0][1], m.m[0][0]) * to_degrees);
    } else {
        *rx = static_cast<float>(std::asin(-e) * to_degrees);
        *ry = static_cast<float>(std::atan2(m.m[0][2], m.m[2][2]) * to_degrees);
        *rz = static_cast<float>(std::atan2(m.m[1][0], m.m[1][1]) * to_degrees);
    }
}

bool valid_head_item(const LayoutItem* h) {
    return h && h->type == layout_head && h->channel >= 1 && h->channel <= patch_channel_count();
}

}  // namespace

LayoutItem* find_head_layout_item_by_number(uint32_t n) {
    for (LayoutItem* i = layout_item_list; i; i = i->next)
        if (i->type == layout_head && i->head_number == n) return i;
    return nullptr;
}

ChannelSlot* layout_item_head_slot(const LayoutItem* item) {
    if (!valid_head_item(item)) return nullptr;
    ChannelSlot* s = slot_of(item->channel);
    if (!s || !s->personality) return nullptr;
    // The item may sit on a later channel of its head; taking off the offset leads to the first
    // one. Channel 12 with offset 2 gives the slot of channel 10.
    return slot_of(item->channel - s->head_offset);
}

// Returns 1 for a patched channel even if no item shows it; an unpatched one leaves the items as
// they are and returns 0.
int refresh_layout_item_type_ids(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    for (LayoutItem* i = layout_item_list; i; i = i->next)
        if (i->type == layout_head && i->channel == ch) i->head_type_id = s->personality->id;
    return 1;
}

int refresh_layout_item_head_numbers(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    for (LayoutItem* i = layout_item_list; i; i = i->next)
        if (i->type == layout_head && i->channel == ch) i->head_number = s->head_number;
    return 1;
}

LayoutMatrix layout_rotation(float rx, float ry, float rz) { return to_layout(rotation(rx, ry, rz)); }

void layout_item_anchor(const LayoutItem* o, const LayoutMatrix& r, float out[3]) {
    out[0] = o->x, out[1] = o->y, out[2] = o->z;
    if (o->model_code != model_end_measured_a && o->model_code != model_end_measured_b) return;
    // The shift is turned with the object: unrotated, length 4 and height 1 move the anchor by 2
    // in x and -0.5 in y.
    const float offset[3] = {o->length / 2, -o->height / 2, 0};
    float turned[3];
    apply(from_layout(r), offset, turned);
    for (int i = 0; i < 3; ++i) out[i] += turned[i];
}

int mount_head_on_object(LayoutItem* h, const LayoutItem* o, float a, uint32_t mount) {
    if (!h || !o || h->type != layout_head || o->type != layout_object) return 0;
    // The head is placed in the object's own frame as distance along, height and sideways offset,
    // then turned into the world and added to the anchor. The low byte of the mount code picks the
    // place on the object and the next four bits count quarter turns about x.
    const Matrix r = rotation(o->rx, o->ry, o->rz);
    float anchor[3];
    layout_item_anchor(o, to_layout(r), anchor);
    // When the object's length points toward world -x the distance is negated, so that positive
    // distances keep to the same world side.
    if (r.m[0][0] < 0) a = -a;
    const float w = o->width, ht = o->height;
    float across = 0, up = 0;
    // On a truss 0.52 wide and high, code 4 gives 0.26 across and 0.52 up, and code 5 moves out to
    // 0.51 across. Unlisted codes stay on the centre line at height 0.
    switch (mount & 0xff) {
    case 1: across = -w / 2; break;
    case 2: across = w / 2; break;
    case 3: across = -w / 2, up = ht; break;
    case 4: across = w / 2, up = ht; break;
    case 5: across = w / 2 + 0.25f, up = ht; break;
    case 6: across = w / 2 + 0.25f; break;
    default: break;
    }
    const uint32_t turns = (mount >> 8) & 0xf;
    Matrix turn = axis(0, -90.0f * static_cast<float>(turns));
    const ChannelSlot* s = layout_item_head_slot(h);
    const Personality* p = s ? s->personality : nullptr;
    float local[3] = {a, up, across};
    if (circular(o)) {
        // Round the arc: the distance is an angle, the radius half the object's length.
        const float radius = o->length / 2 + across;
        const float t = a * 0.017453292519943295f;
        local[0] = radius * std::cos(t), local[1] = up, local[2] = radius * std::sin(t);
        // On a ring that stands upright the heads point out from its centre instead of hanging down.
        const bool upright = r.m[1][1] > -0.70710677f && r.m[1][1] < 0.70710677f;
        if (upright) turn = multiply(axis(2, 90), turn);
        // Turning by -a about y points the head's x axis along the radius, so heads follow the
        // ring: at 90 degrees both the place and the x axis lie toward +z.
        turn = multiply(axis(1, -a), turn);
        // Heads on a full ring or on an arc up to a half circle face the other way round.
        const float arc = full_arc(o);
        if (arc <= 180 || arc > 359.99f) turn = multiply(turn, axis(1, 180));
    }
    if (p && p->shape == 20) {
        // A string of lamps hangs by its middle: half the length its description gives.
        local[1] -= head_type_length_metres(p) / 2;
        turn = multiply(turn, axis(2, 90));
    } else if (p && p->coarse_channel_of[4] == no_channel_index) {
        // The 0.3 offset follows the head's own down direction, not the object's. On a straight
        // object one quarter turn makes down into +z, so the head shifts sideways.
        const float down[3] = {0, -1, 0};
        float out[3];
        apply(turn, down, out);
        for (int i = 0; i < 3; ++i) local[i] += 0.3f * out[i];
    }
    float world[3];
    apply(r, local, world);
    h->x = anchor[0] + world[0], h->y = anchor[1] + world[1], h->z = anchor[2] + world[2];
    // The object's orientation comes first in the product and the head's own turn second, because
    // the turn was built in the object's frame. The angles must be split in the same axis order
    // that rotation() uses.
    decompose(multiply(r, turn), &h->rx, &h->ry, &h->rz);
    positions_changed(h);
    return 1;
}

int remount_head_layout_item(LayoutItem* h, uint32_t mount) {
    if (!valid_head_item(h) || !h->parent_id) return 0;
    const LayoutItem* o = find_layout_item(h->parent_id);
    if (!o || o->type != layout_object) return 0;
    const Matrix r = rotation(o->rx, o->ry, o->rz);
    float anchor[3];
    layout_item_anchor(o, to_layout(r), anchor);
    // Recovers the distance the head now has by undoing the object's position and rotation; the
    // transpose of a rotation is its inverse. Height and sideways offset are dropped, since the
    // new mount code supplies them.
    const float rel[3] = {h->x - anchor[0], h->y - anchor[1], h->z - anchor[2]};
    float local[3];
    apply(transpose(r), rel, local);
    float distance = local[0];
    if (circular(o)) distance = static_cast<float>(std::atan2(local[2], local[0]) * to_degrees);
    else if (r.m[0][0] < 0) distance = -distance;  // mounting flips it back
    return mount_head_on_object(h, o, distance, mount);
}

// The mount code lives in window_half[1] of the channel's slot, where set_head_mount stores its
// low 16 bits. A channel without a slot reads as 0.
uint32_t head_mount_code(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    return s ? s->window_half[1] : 0;
}

int set_head_mount(uint32_t ch, uint32_t mount) {
    ChannelSlot* s = slot_of(ch);
    if (!s) return 0;
    s->window_half[1] = static_cast<uint16_t>(mount);
    // The code stays in the slot even if no item can use it; items without a parent object are
    // left where they are.
    for (LayoutItem* i = layout_item_list; i; i = i->next)
        if (i->type == layout_head && i->channel == ch) remount_head_layout_item(i, mount);
    return 1;
}

int mount_head_at_slot(LayoutItem* h, uint32_t object_id, uint32_t index, uint32_t count, uint32_t mount) {
    LayoutItem* o = find_layout_item(object_id);
    if (!o || o->type != layout_object || count == 0 || !valid_head_item(h)) return 0;
    // The parent is set before the head is moved, so a refused parent leaves the head's position
    // untouched.
    if (!set_layout_item_parent(h, object_id)) return 0;
    // Cuts the object into count equal pieces and takes the middle of piece index, counted from 0:
    // length 12 with 4 heads gives -4.5, -1.5, 1.5 and 4.5. On a full ring 4 heads land at 135,
    // 45, -45 and -135 degrees.
    float distance = ((static_cast<float>(index) + 0.5f) / static_cast<float>(count) - 0.5f) * o->length;
    if (circular(o)) {
        const float arc = full_arc(o);
        distance = arc / 2 - (static_cast<float>(index) + 0.5f) * arc / static_cast<float>(count);
    }
    return mount_head_on_object(h, o, distance, mount);
}

int arrange_head_layout_items(int order) {
    std::vector<LayoutItem*> heads;
    for (LayoutItem* i = layout_item_list; i; i = i->next)
        if (i->type == layout_head) heads.push_back(i);
    if (heads.empty()) return 0;
    // Order 2 sorts by type, 1 by channel and anything else by head number. Channel and then id
    // settle ties, so the result does not depend on the order of the list.
    std::sort(heads.begin(), heads.end(), [order](const LayoutItem* a, const LayoutItem* b) {
        if (order == 2 && a->head_type_id != b->head_type_id) return a->head_type_id < b->head_type_id;
        if (order != 1 && order != 2 && a->head_number != b->head_number) return a->head_number < b->head_number;
        if (a->channel != b->channel) return a->channel < b->channel;
        return a->id < b->id;
    });
    float x = -4.5f, z = 0;
    for (size_t k = 0; k < heads.size(); ++k) {
        LayoutItem* h = heads[k];
        // By type, a new type opens a row, however long the last one was. Otherwise a row holds
        // ten heads from x -4.5 to 4.5, so 25 heads fill rows of 10, 10 and 5 going back in z.
        const bool new_row = k > 0 && (order == 2 ? h->head_type_id != heads[k - 1]->head_type_id : k % 10 == 0);
        if (new_row) x = -4.5f, z -= 1;
        h->x = x, h->y = 5, h->z = z;
        h->rx = h->ry = h->rz = 0;
        x += 1;
    }
    vis_update_flags |= layout_positions_changed;
    show_changed_mark = true;
    return 1;
}

int place_heads_from_grid(uint32_t n, int t, float sx, float sy) {
    const Grid* g = n >= 1 && n <= max_grid_number ? grid_table[n] : nullptr;
    if (!g || !g->width || !g->height || !g->cells) return 0;
    const float width = g->width, height = g->height;
    // A spacing of 0 spreads the grid over 20 across and 10 along the other direction: ten columns
    // then stand 2 apart.
    if (sx == 0) sx = 20 / width;
    if (sy == 0) sy = 10 / height;
    const uint32_t cells = uint32_t(g->width) * g->height;
    for (uint32_t i = 0; i < cells; ++i) {
        const GridCell& cell = g->cells[i];
        if (!(cell.flags & cell_used) || !cell.head || (cell.flags & cell_holds_group)) continue;
        LayoutItem* item = find_head_layout_item_by_number(cell.head);
        if (!item) {
            // With no item under the head number, the channel is taken from the cell's first
            // colour channel that is set, else from its intensity. Taking off the offset gives the
            // head's first channel, whose item is reused or created.
            uint32_t ch = cell.colour[0] ? cell.colour[0] : cell.colour[1] ? cell.colour[1] : cell.colour[2] ? cell.colour[2] : cell.intensity;
            const ChannelSlot* s = slot_of(ch);
            if (!s || !s->personality) continue;
            ch -= s->head_offset;
            item = find_head_layout_item(ch);
            if (!item) item = find_layout_item(create_head_layout_item(ch));
            if (!item) continue;
        }
        const float c = static_cast<float>(i % g->width), r = static_cast<float>(i / g->width);
        // Cells run row by row: cell 13 of a grid 10 wide is column 3, row 1. u is the place
        // across, centred round 0; v is the depth used by flat layouts and w the height used by
        // upright ones, counted down from 20.
        const float u = -sx * width / 2 + sx * c, v = sy * r - sy * height / 2, w = 20 - sy * r;
        float pos[3], rot[3];
        // 1 stands the grid upright at z -9, 2 and 3 stand it at x -8 and 8, and 4 lays it at y 0
        // with the heads turned over. Other values lay it flat at y 15.
        switch (t) {
        case 1: pos[0] = u, pos[1] = w, pos[2] = -9, rot[0] = 270, rot[1] = 0, rot[2] = 0; break;
        case 2: pos[0] = -8, pos[1] = w, pos[2] = u, rot[0] = 90, rot[1] = 270, rot[2] = 0; break;
        case 3: pos[0] = 8, pos[1] = w, pos[2] = u, rot[0] = 90, rot[1] = 90, rot[2] = 0; break;
        case 4: pos[0] = u, pos[1] = 0, pos[2] = v, rot[0] = 0, rot[1] = 0, rot[2] = 180; break;
        default: pos[0] = u, pos[1] = 15, pos[2] = v, rot[0] = rot[1] = rot[2] = 0; break;
        }
        item->x = pos[0], item->y = pos[1], item->z = pos[2];
        item->rx = reduce_angle(rot[0]), item->ry = reduce_angle(rot[1]), item->rz = reduce_angle(rot[2]);
    }
    vis_update_flags |= layout_positions_changed;
    show_changed_mark = true;
    return 1;
}

LayoutItem* clone_layout_item(const LayoutItem* item) {
    if (!item) return nullptr;
    const uint32_t id = allocate_layout_item_id();
    if (!id) return nullptr;
    LayoutItem* copy = new_layout_item();
    if (!copy) return nullptr;
    // The text gets memory of its own, as copying the struct alone would leave two items pointing
    // at one text. It is allocated first, so a failure can free the new item while that still
    // holds nothing of the source.
    char* text = nullptr;
    if (item->text) {
        text = static_cast<char*>(alloc_show_memory(std::strlen(item->text) + 1));
        if (!text) {
            free_layout_item(copy);
            return nullptr;
        }
        std::strcpy(text, item->text);
    }
    *copy = *item;
    // The struct copy brought over the source's text pointer, id and link, and all three must be
    // replaced. Channel, parent and position stay those of the source.
    copy->text = text;
    copy->id = id;
    copy->next = nullptr;
    append_layout_item(copy);
    return copy;
}

int move_layout_item_before(LayoutItem* item, LayoutItem* other) {
    if (!item || !other || item == other) return 0;
    LayoutItem** from = nullptr;
    bool other_listed = false;
    // Both items must be in the list before anything is unlinked, so a refused move leaves the
    // order intact.
    for (LayoutItem** link = &layout_item_list; *link; link = &(*link)->next) {
        if (*link == item) from = link;
        if (*link == other) other_listed = true;
    }
    if (!from || !other_listed) return 0;
    appended_last = nullptr;
    *from = item->next;
    // The link to other is searched for again, because unlinking item may just have changed it.
    // Moving C before A turns A B C into C A B.
    for (LayoutItem** link = &layout_item_list; *link; link = &(*link)->next)
        if (*link == other) {
            item->next = other;
            *link = item;
            break;
        }
    items_changed();
    return 1;
}

const char* layout_item_name(uint32_t id) {
    // For an object the result points into the item itself, so it is valid only while the item
    // exists.
    if (id == 0) return "";
    const LayoutItem* i = find_layout_item(id);
    if (!i) return "Invalid";
    return i->type == layout_object ? i->name : "Non Obj";
}

uint32_t clone_head_layout_item(uint32_t from, uint32_t to) {
    const LayoutItem* source = find_head_layout_item(from);
    if (!source) return 0;
    LayoutItem* copy = clone_layout_item(source);
    if (!copy) return 0;
    copy->channel = to;
    if (const ChannelSlot* s = slot_of(to); s && s->personality) copy->head_number = s->head_number;
    // Shifted half a metre so the copy does not lie exactly on its source. Type id and parent are
    // carried over as they were.
    copy->x += 0.5f;
    layout_item_changed(copy);
    return copy->id;
}

namespace {

// Channels whose head has a head item; head items of unpatched channels are deleted.
std::vector<bool> mark_head_items() {
    // Indexed by channel number from 1, hence the extra entry.
    std::vector<bool> marked(patch_channel_count() + 1, false);
    for (LayoutItem* i = layout_item_list; i;) {
        LayoutItem* next = i->next;
        if (i->type == layout_head) {
            const ChannelSlot* s = slot_of(i->channel);
            if (s && s->personality) marked[i->channel] = true;
            else delete_layout_item(i), items_changed();
        }
        i = next;
    }
    return marked;
}

bool inner_part(const ChannelSlot& s) {
    // A middle part of a multipart head, neither first nor main, gets no item of its own.
    return (s.patch_flags & patch_multipart) && !(s.patch_flags & patch_first_part) && !(s.patch_flags & patch_main_part);
}

}  // namespace

void rebuild_head_layout_items() {
    // Unpatched heads are dropped first, then missing items are created in channel order from
    // wherever the cursor stands. Heads that already have an item keep it and its place.
    const std::vector<bool> marked = mark_head_items();
    for (uint32_t ch = 1; ch <= patch_channel_count(); ++ch) {
        const ChannelSlot& s = channel_slot_table[ch];
        if (s.personality && s.head_offset == 0 && !inner_part(s) && !marked[ch]) create_head_layout_item(ch);
    }
}

void add_selected_head_layout_items() {
    const std::vector<bool> marked = mark_head_items();
    // The channels are gathered first and the items created afterwards, so the selection is not
    // being walked while the layout changes. New items follow the order of the selection.
    std::vector<uint32_t> heads;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (s->head_offset == 0 && !inner_part(*s) && s->channel < marked.size() && !marked[s->channel])
            heads.push_back(s->channel);
    for (uint32_t ch : heads) create_head_layout_item(ch);
}

int selected_head_layout_item(uint32_t n, LayoutItem** out) {
    if (out) *out = nullptr;
    uint32_t k = 0;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        // n counts from 0 over the first channels of heads that are not excluded. The result is 1
        // once that head exists, even if it has no item, in which case *out is null.
        if (s->head_offset != 0 || (s->selection_flags & SEL_EXCLUDED)) continue;
        if (k++ == n) {
            if (out) *out = find_head_layout_item(s->channel);
            return 1;
        }
    }
    return 0;
}

uint32_t next_layout_object_number(uint16_t type, uint16_t kind) {
    uint32_t n = 1;
    for (const LayoutItem* i = layout_item_list; i; i = i->next) n += i->type == type && i->kind == kind;
    return n;
}

int swap_layout_item_axes(LayoutItem* item) {
    if (!item) return 0;
    // Swaps the vertical and depth positions and the matching angles, while x and rx stay; a
    // second call restores the item.
    std::swap(item->y, item->z);
    std::swap(item->ry, item->rz);
    positions_changed(item);
    return 1;
}

