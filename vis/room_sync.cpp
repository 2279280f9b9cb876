/*
 * Brings a room into step with the console's show data. A sync pass either rebuilds the room from
 * the head types, layout list and groups, or keeps its objects and copies over plot flags and, on
 * request, placements. Either way it then decodes DMX while views are open, syncs selection and
 * trackers, and tells the caller whether anything changed. The global vis_update_flags asks for a
 * rebuild, while room.objectsMoved carries moves from one pass to the next, where they make the
 * focus line aim again.
 */
#include "vis/room_sync.h"

#include <cstring>
#include <strings.h>

#include "core/heads/gel_table.h"
#include "core/heads/personality.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/layout_items.h"
#include "core/show/programmer_seam.h"
#include "vis/dmx_image.h"
#include "vis/focus_line.h"
#include "vis/fixture_templates.h"
#include "vis/head_decode.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/settings.h"
#include "vis/vis_hooks.h"

namespace {

// The console's mark of a head shown through another head of the same number.
constexpr uint32_t sel_linked_into_other_head = 0x400000;

// The length is bounded by the field's size, so a name that fills its array with no terminating
// zero is still read whole and not past its end.
QString text_of(const char* s, size_t n) { return QString::fromUtf8(s, int(strnlen(s, n))); }

// Only an exact zero is replaced, which keeps an unset dimension from giving an object no
// thickness; other values pass unchanged.
float at_least(float v) { return v == 0 ? 0.001f : v; }

// Turns one layout item into a room object. The item's kind, then its model code, choose the type
// and how length, width and height map to the size's axes. Kind 7 alters the room itself and adds
// no object; kinds without a case are ignored.
void add_set_object(Vis::Room& room, const LayoutItem& item) {
    const float A = at_least(item.length), B = at_least(item.width), C = at_least(item.height);
    Vis::ObjectDescription d;
    d.name = text_of(item.name, sizeof item.name);
    d.texture = text_of(item.texture, sizeof item.texture);
    d.position = QVector3D(item.x, item.y, item.z);
    d.rotation = QVector3D(item.rx, item.ry, item.rz);
    // By default width lies along x, height along y and length along z; the cases below override
    // this where the length runs along x or an axis is derived differently.
    d.size = QVector3D(B, C, A);
    const uint32_t code = item.model_code;
    switch (item.kind) {
        case 1:
            // Length runs along x here: length 4, width 0.2 and height 0 give (4, 0.2, 0.001),
            // where the default order would give (0.2, 0.001, 4).
            d.size = QVector3D(A, B, C);
            if (code == 0x10001) d.type = 0x10401, d.centredDatum = 1;
            else if (code == 0x10002) d.type = 0x10401;
            else if (code == 0x10003) d.type = 0x10403, d.arcAngle = item.arc;
            else d.type = 0x10000;
            break;
        case 2:
            // Only the length counts for this kind; the cross-section is fixed, whatever width and
            // height the item holds.
            d.size = QVector3D(A, 0.05f, 0.05f);
            if (code == 0x20001) d.type = 0x10402, d.centredDatum = 1;
            else d.type = 0x10000;
            break;
        case 4:
            switch (code) {
                case 0x30002: d.type = 0x502; break;
                // Depth is taken from the width, so the length has no effect: width 2, height 1,
                // length 5 give (2, 1, 2).
                case 0x30003: d.type = 0x503, d.size.setZ(B); break;
                case 0x30004: d.type = 0x504, d.size.setZ(B); break;
                case 0x30005: d.type = 0x506, d.size.setZ(0.001f); break;
                default: d.type = 0x10501; break;
            }
            break;
        case 7: {
            // Reads the item's raw fields rather than A, B and C: there a zero has already become
            // 0.001, and here zero must mean that the room keeps its present dimension.
            QVector3D dims = room.dimensions;
            if (item.width != 0) dims.setX(item.width);
            if (item.height != 0) dims.setY(item.height);
            if (item.length != 0) dims.setZ(item.length);
            room.setDimensionsAndDatum(dims, QVector3D(item.x, item.y, item.z));
            // Remembered because this item gets no room object: vis_apply_layout_placements
            // recognises it by this id when the datum moves.
            room.datumItemId = item.id;
            return;
        }
        default: return;
    }
    room.addLayoutObject(item.id, d);
}

// Returns 0 for anything that is not a camera, including a missing head type; add_head then builds
// a fixture. A non-zero kind goes to setCamera instead.
uint32_t camera_kind(const Personality* p) {
    if (!p || strncasecmp(p->manufacturer, "generic", sizeof p->manufacturer) != 0) return 0;
    if (vis_is_generic(p, "quillon camera") || vis_is_generic(p, "quilloncamera")) return 1;
    if (vis_is_generic(p, "camera")) return strncasecmp(p->mode, "target", sizeof p->mode) == 0 ? 3 : 2;
    return 0;
}

bool has_attribute(const Personality* p, int a) { return p->coarse_channel_of[a] != no_channel_index; }

// The wide zoom limit wins over the narrow one. With neither given, the angle is 10 only for a
// type that lacks attribute 4 but has 6 or 16; all others, and a null type, get 30.
float beam_angle(const Personality* p) {
    if (!p) return 30;
    if (p->zoom_wide != 0) return p->zoom_wide;
    if (p->zoom_narrow != 0) return p->zoom_narrow;
    if (has_attribute(p, 4)) return 30;
    if (!has_attribute(p, 6) && !has_attribute(p, 16)) return 30;
    return 10;
}

// A pan or tilt channel's patch offset in degrees: a fraction of the head type's range (540 and
// 240 when it gives none), 0x8000 half of it.
float patch_offset_degrees(const ChannelSlot& s, uint16_t range, int attribute) {
    const uint32_t v = channel_patch_offset(s);
    if (v == 0) return 0;
    const float r = range ? float(range) : (attribute == 4 ? 540.0f : 240.0f);
    // Values above 32768 are negative offsets. With a range of 540, 16384 gives 135 degrees and
    // 49152 becomes -16384, so -135; 32768 itself stays positive and gives 270.
    const int32_t signed_v = v <= 32768 ? int32_t(v) : int32_t(v) - 65536;
    return float(signed_v) * r / 65536.0f;
}

// Adds the head patched at the item's channel, or sets a camera. Channels count from 1, so 0 means
// unpatched and is skipped, as is a channel beyond the patch. The head type may still be null
// after both lookups, and the code below allows for that.
void add_head(Vis::Room& room, const LayoutItem& item) {
    const uint32_t c = item.channel;
    if (!item.id || !c || c > patch_channel_count()) return;
    const ChannelSlot& slot = channel_slot_table[c];
    if (vis_channel_selection_word(c) & sel_linked_into_other_head) return;
    const Personality* p = slot.personality ? slot.personality : find_personality_by_id(item.head_type_id);
    if (const uint32_t kind = camera_kind(p)) {
        room.setCamera(item.id, kind);
        return;
    }
    Vis::ObjectLayout l;
    l.itemId = item.id;
    l.name = text_of(slot.text, sizeof slot.text);
    l.layoutWord = item.parent_id;
    l.position = QVector3D(item.x, item.y, item.z);
    l.rotation = QVector3D(item.rx, item.ry, item.rz);
    l.headNumber = item.head_number;
    // Splits the running channel number into universes of 512, both counted from 1: channel 512 is
    // address 512 of universe 1, channel 513 is address 1 of universe 2.
    l.dmxAddress = (c - 1) % 512 + 1;
    l.universe = (c - 1) / 512 + 1;
    // The patch window's Angle and Shape columns override the head type's.
    l.beamAngle = head_beam_angle(slot) ? float(head_beam_angle(slot)) : beam_angle(p);
    l.style = vis_shape_style(head_plot_shape(slot));
    // The head's gel tints its beams (gels 1 and 2 are no colour).
    if (slot.gel >= 3 && slot.gel < gel_count && gel_table[slot.gel].colour != 0) {
        // The colour is packed with red in the high byte: 0xFF8000 gives about (1, 0.5, 0).
        const uint32_t rgb = gel_table[slot.gel].colour;
        l.filterColour = QVector3D(float((rgb >> 16) & 0xFF) / 255, float((rgb >> 8) & 0xFF) / 255, float(rgb & 0xFF) / 255);
        l.filterName = text_of(gel_table[slot.gel].name, sizeof gel_table[slot.gel].name);
    }
    if (p) {
        for (int a : {4, 5}) {
            // An offset from the head's first channel, not a channel number. An axis the type
            // lacks, or one that falls on an invalid channel, keeps the layout's default inversion
            // and offset.
            const uint16_t k = p->coarse_channel_of[a];
            if (k == no_channel_index || !valid_channel(c + k)) continue;
            const ChannelSlot& axis = channel_slot_table[c + k];
            (a == 4 ? l.panInvert : l.tiltInvert) = axis.patch_flags & 0x100;
            (a == 4 ? l.panOffset : l.tiltOffset) = patch_offset_degrees(axis, a == 4 ? p->pan_range : p->tilt_range, a);
        }
        uint32_t first = c;
        // For these types the elements' channels lie ahead of the head's own, so the start moves
        // back: 3 elements of 4 channels with the head at 20 start at 8. If there is no room for
        // them, as with the head at 12, first is 0 and no channel pointers are fetched.
        if (p->options & person_elements_before) {
            const uint32_t before = uint32_t(p->element_count) * p->part_channels;
            first = c > before ? c - before : 0;
        }
        if (first) l.channels = room.elementChannelPointers(p->id, first);
    } else {
        // Without a head type there is no channel layout to follow, so the head gets a single
        // element holding just its own channel.
        l.channels = {{c}};
    }
    room.addFixture(p ? p->id : 0, l);
    if (item.flags & 1) room.setColourLink(item.id, l.layoutWord);
}

// Order matters: the room is emptied first, templates come before the heads that refer to them by
// type id, and attachments wait until the objects exist.
void rebuild(Vis::Room& room, uint16_t flags) {
    room.reset();
    // A new show brings its own visualiser settings; the stand-alone visualiser learns each time
    // whether the console it shows is a Pellix.
    if (vis_settings_exists()) {
        std::shared_ptr<Vis::Settings> settings = vis_get_settings();
        // The reset precedes setIsPellix, so the hook's answer is written last and the reset
        // cannot undo it.
        if (flags & layout_new_show) settings->reset();
        if (vis_hooks().show_is_pellix) settings->setIsPellix(vis_hooks().show_is_pellix());
    }
    for (const Personality* p = personality_list; p; p = p->next) vis_build_fixture_template(room, p);
    for (const LayoutItem* item = layout_item_list; item; item = item->next) {
        if (item->type == layout_object && item->id) add_set_object(room, *item);
        else if (item->type == layout_head) add_head(room, *item);
    }
    for (uint32_t g = 1; g <= max_groups; ++g)
        if (const Group* group = group_at(g)) room.storeGroup(g, text_of(group->name, sizeof group->name));
    // A second pass over the list, because an item may come before its parent. Items whose parent
    // has no room object are left unattached.
    for (const LayoutItem* item = layout_item_list; item; item = item->next)
        if (item->parent_id)
            if (Vis::RoomObject* parent = room.object(item->parent_id)) parent->attachedIds.push_back(item->id);
    room.finishBuild(flags & layout_new_show);
    vis_get_focus_line_data()->reannounce();
}

// The spread rules the focus line aims by, as last seen.
uint16_t seen_fan_words[3] = {};

// One tracker's mark: updated within the last 60 engine ticks, stale from 16 on, labelled with
// the tracker's name or its number.
void sync_tracker(Vis::TrackerMark& m, int i) {
    // Needs the tracker_record hook to be set, which sync_trackers checks. Age 15 is fresh, 16 to
    // 59 stale, 60 inactive. An inactive mark keeps its old position and label, so a tracker that
    // stays away does not count as changed again.
    float xyz[3] = {};
    char name[100] = {};
    uint32_t age = 0;
    if (!vis_hooks().tracker_record(i, xyz, name, &age) || age >= 60) {
        m.active = false;
        return;
    }
    m.active = true;
    m.stale = age >= 16;
    m.position = QVector3D(xyz[0], xyz[1], xyz[2]);
    m.label = name[0] ? text_of(name, sizeof name) : QString::number(i);
}

// The age itself is not part of a mark, so a motionless tracker counts as changed only when it
// crosses the stale or inactive limit.
bool same_mark(const Vis::TrackerMark& a, const Vis::TrackerMark& b) {
    return a.active == b.active && a.stale == b.stale && a.position == b.position && a.label == b.label;
}

// The console's position trackers as marks; true when a mark changed.
bool sync_trackers(Vis::Room& room) {
    if (!vis_hooks().tracker_record) return false;
    bool changed = false;
    for (int i = 0; i < 10; ++i) {
        Vis::TrackerMark& m = room.trackers[i];
        const Vis::TrackerMark was = m;
        sync_tracker(m, i);
        // The mark is synced before this test, so all ten are brought up to date even after the
        // first change is found.
        changed = changed || !same_mark(was, m);
    }
    return changed;
}

}  // namespace

void vis_apply_layout_flags(Vis::Room& room) {
    for (const LayoutItem* item = layout_item_list; item; item = item->next)
        if (Vis::RoomObject* o = room.object(item->id)) o->plotFlag = uint8_t(item->flags & 1);
}

// Moves existing objects without a rebuild, so it neither adds nor removes any.
void vis_apply_layout_placements(Vis::Room& room) {
    for (const LayoutItem* item = layout_item_list; item; item = item->next) {
        Vis::RoomObject* o = room.object(item->id);
        if (!o) {
            // The kind 7 item has no object to move; its position is the room's datum, and the
            // dimensions are passed back unchanged.
            if (item->id == room.datumItemId && item->id)
                room.setDimensionsAndDatum(room.dimensions, QVector3D(item->x, item->y, item->z));
            continue;
        }
        const bool a = o->setPosition(QVector3D(item->x, item->y, item->z));
        // Both setters run before the test; joined directly by ||, a changed position would skip
        // the rotation.
        const bool b = o->setRotation(QVector3D(item->rx, item->ry, item->rz));
        if (a || b) {
            Q_EMIT room.objectMoved(item->id);
            room.objectsMoved = true;
        }
    }
}

// Returns true when the pass changed something. The two counters are read before any work, so a
// rebuild or a change made further down shows up as a difference at the end.
bool vis_sync_room_with_console(Vis::Room& room, bool layoutMoved) {
    const uint32_t builds = room.buildCount, changes = room.changeCounter;
    const uint16_t flags = vis_update_flags;
    // A build count of 1 or less forces a rebuild even with no flag set. Without a rebuild the
    // flags stay as they are.
    if ((flags & (layout_items_changed | layout_new_show)) || room.buildCount <= 1) {
        rebuild(room, flags);
        // Only the bits this rebuild saw: a change marked meanwhile still reaches the next pass.
        vis_update_flags &= uint16_t(~flags);
    }
    // The moves of the last pass (or of the build) aim the focus line's heads again below; this
    // pass's moves do at the next one.
    const bool movedBefore = room.objectsMoved;
    // Cleared only after being saved and before placements run, so the result below reports this
    // pass's moves alone.
    room.objectsMoved = false;
    vis_apply_layout_flags(room);
    if (layoutMoved) vis_apply_layout_placements(room);
    if (vis_has_views()) vis_decode_layout_heads(room, vis_dmx_image(), 0);
    const bool selection = room.syncSelection();
    // Other spread rules, or moved heads, aim the focus line's heads again.
    const uint16_t fan[3] = {programmer_fan.fan_group_mode, programmer_fan.fan_block_size, programmer_fan.fan_repeat};
    // The seen words are shared by all rooms: the first room synced after a change reannounces,
    // and later ones find nothing new.
    if (std::memcmp(fan, seen_fan_words, sizeof fan) != 0 || movedBefore) {
        std::memcpy(seen_fan_words, fan, sizeof fan);
        vis_get_focus_line_data()->reannounce();
    }
    const bool trackers = sync_trackers(room);
    return selection || trackers || room.objectsMoved || room.buildCount != builds || room.changeCounter != changes;
}
