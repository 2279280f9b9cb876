#include "core/show/layout_items.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/show/channel_slots.h"
#include "core/show/console_shell_seam.h"
#include "core/show/object_store.h"
#include "core/show/show_link_seam.h"

LayoutItem* layout_item_list = nullptr;
uint32_t last_layout_item_id = 1;
uint32_t layout_parent_id = 0;
uint16_t layout_change_flags = 0;
LayoutCursor layout_cursor{};
bool head_morph_active = false;

namespace {

const char* const kind_names[] = {"None", "Truss", "Pipe", "Wall", "Form", "Furniture", "People", "Room"};

void items_changed() {
    layout_change_flags |= layout_items_changed;
    show_changed_mark = true;
}

void positions_changed(LayoutItem* item) {
    layout_item_changed(item);
    layout_change_flags |= layout_positions_changed;
    show_changed_mark = true;
}

float reduce_angle(float a) { return std::remainder(a, 360.0f); }

bool carries(const LayoutItem* item) {
    return item->type == layout_object && (item->kind == kind_truss || item->kind == kind_pipe || item->kind == kind_wall);
}

// The items hanging directly on an object.
std::vector<LayoutItem*> children_of(const LayoutItem* item) {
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

Matrix axis(int which, float degrees) {
    const float a = degrees * 0.017453292519943295f, c = std::cos(a), s = std::sin(a);
    if (which == 0) return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    if (which == 1) return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// R(rx, ry, rz) = Ry(ry) Rx(rx) Rz(rz).
Matrix rotation(float rx, float ry, float rz) { return multiply(multiply(axis(1, ry), axis(0, rx)), axis(2, rz)); }
Matrix inverse_rotation(float rx, float ry, float rz) {
    return multiply(multiply(axis(2, -rz), axis(0, -rx)), axis(1, -ry));
}

void move_tree(LayoutItem* item, float dx, float dy, float dz, bool carry, std::vector<const LayoutItem*>& path) {
    item->x += dx, item->y += dy, item->z += dz;
    positions_changed(item);
    mark_window_dirty(3);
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
    const float ox = item->rx, oy = item->ry, oz = item->rz;
    item->rx = reduce_angle(item->rx + drx);
    item->ry = reduce_angle(item->ry + dry);
    item->rz = reduce_angle(item->rz + drz);
    positions_changed(item);
    if (!carry || !(item->type == layout_object && item->kind >= kind_truss && item->kind <= kind_wall)) return;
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

void advance_cursor() {
    LayoutCursor& c = layout_cursor;
    c.x += c.step;
    if (layout_parent_id == 0 && c.x >= 5) {
        c.x = -5;
        if (c.z + 1 >= 5) {
            c.z = -5;
            c.y = c.y - 1 < 1 ? 10 : c.y - 1;
        } else {
            c.z += 1;
        }
    }
}

}  // namespace

void layout_item_changed(LayoutItem* item) {
    if (!item) return;
    ++item->change_counter;
    item->acknowledge_mask = 0xFFFFFFFFu;
}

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
    item->next = nullptr;
    if (!layout_item_list) layout_item_list = item;
    else last_layout_item()->next = item;
    items_changed();
}

LayoutItem* append_new_layout_item() {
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
        c.z += 1;
    }
    c.x = n >= 1 && n <= 10 ? -float(n / 2) : -5;
    c.step = 1;
}

uint32_t create_head_layout_item(uint32_t ch) {
    if (head_morph_active) return 0;
    const uint32_t id = allocate_layout_item_id();
    if (!id) return 0;
    LayoutItem* item = append_new_layout_item();
    if (!item) return 0;
    item->id = id;
    item->type = layout_head;
    item->channel = ch;
    if (const ChannelSlot* s = slot_of(ch); s && s->personality) {
        item->head_number = s->head_number;
        item->head_type_id = s->personality->id;
    }
    item->x = layout_cursor.x, item->y = layout_cursor.y, item->z = layout_cursor.z;
    advance_cursor();
    item->parent_id = layout_parent_id;
    layout_item_changed(item);
    items_changed();
    return id;
}

uint32_t create_layout_object(uint16_t kind, uint32_t model, const char* name) {
    const uint32_t id = allocate_layout_item_id();
    if (!id) return 0;
    uint32_t same = 1;
    for (const LayoutItem* i = layout_item_list; i; i = i->next) same += i->type == layout_object && i->kind == kind;
    LayoutItem* item = append_new_layout_item();
    if (!item) return 0;
    item->id = id;
    item->type = layout_object;
    item->kind = kind;
    item->model_code = model;
    if (name) std::snprintf(item->name, sizeof item->name, "%s", name);
    else std::snprintf(item->name, sizeof item->name, "%s %u", kind <= kind_room ? kind_names[kind] : "None", same);
    item->x = layout_cursor.x, item->y = layout_cursor.y + 1, item->z = layout_cursor.z;
    if (kind == kind_truss) item->length = 12, item->width = item->height = 0.52f, item->x = 0;
    if (kind == kind_pipe) item->length = 5, item->width = item->height = 0.05f;
    if (kind == kind_room) item->length = 20, item->width = 20, item->height = 15, item->x = item->y = item->z = 0;
    layout_parent_id = kind == kind_truss || kind == kind_pipe || kind == kind_wall || kind == kind_room ? id : 0;
    layout_item_changed(item);
    items_changed();
    return id;
}

int remove_head_layout_items(uint32_t ch) {
    if (head_morph_active) return 0;
    for (LayoutItem* i = layout_item_list; i;) {
        LayoutItem* next = i->next;
        if (i->type == layout_head && i->channel == ch) delete_layout_item(i);
        i = next;
    }
    items_changed();
    return 1;
}

void rechannel_head_layout_items(uint32_t from, uint32_t to) {
    for (LayoutItem* i = layout_item_list; i; i = i->next)
        if (i->type == layout_head && i->channel == from) i->channel = to;
}

int set_layout_item_parent(LayoutItem* item, uint32_t parent_id) {
    if (!item) return 0;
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
    while (layout_item_list) {
        LayoutItem* next = layout_item_list->next;
        free_layout_item(layout_item_list);
        layout_item_list = next;
    }
    last_layout_item_id = 1;
    layout_parent_id = 0;
    layout_change_flags = 0;
    layout_cursor = LayoutCursor{};
}
