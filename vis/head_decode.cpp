/*
 * Takes the DMX bytes of each head in the layout and applies them to the room. vis_decode_head_dmx
 * finds where a head's bytes start and picks one of three paths: a head with a room object sets
 * its elements' attributes, a generic camera is driven, and a generic movement head moves its
 * parent object. The functions at the end run this over the layout list, differing in image and
 * offset.
 */
#include "vis/head_decode.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/heads/personality.h"
#include "core/show/channel_slots.h"
#include "core/show/layout_items.h"
#include "vis/fixture_templates.h"
#include "vis/room.h"
#include "vis/settings.h"
#include "vis/vis_hooks.h"

namespace {

// The bytes of one head: straight from the image when they all lie inside it, else a zero-padded
// copy of the part that does.
const uint8_t* head_bytes(VisImage image, int64_t start, uint32_t span, std::vector<uint8_t>& scratch) {
    // The sum is done in 64 bits so it cannot wrap, and start can be negative. A result in scratch
    // lasts only until scratch is next filled.
    if (start >= 0 && start + int64_t(span) <= int64_t(image.size)) return image.data + start;
    scratch.assign(span, 0);
    for (uint32_t k = 0; k < span; ++k) {
        const int64_t at = start + k;
        if (at >= 0 && at < int64_t(image.size)) scratch[k] = image.data[at];
    }
    return scratch.data();
}

bool generic_maker(const Personality* p) {
    return strncasecmp(p->manufacturer, "generic", sizeof p->manufacturer) == 0;
}

// Two bytes, high one first, with the middle at 0: bytes 128, 0 give 0 and 192, 0 give 16384. The
// range is -32768 to 32767.
int32_t centred(const uint8_t* h, int a) { return int32_t(h[a] * 256 + h[a + 1]) - 32768; }
int32_t whole(const uint8_t* h, int a) { return int32_t(h[a] * 256 + h[a + 1]); }

// A DMX camera: what the head's channels say of where it is and where it looks.
void drive_camera(Vis::CameraState& c, const QVector3D& D, const uint8_t* h) {
    const uint32_t k = c.kind;
    auto s = [&](int a) { return float(centred(h, a)); };
    auto w = [&](int a) { return float(whole(h, a)); };
    c.active = k == 1 ? h[19] != 0 : h[14] != 0;
    if (k == 1) {
        static const uint32_t modes[4] = {0, 1, 3, 2};
        // Byte values 2 and 3 swap places, and 4 or more falls back to mode 1.
        c.mode = h[14] < 4 ? modes[h[14]] : 1;
    } else {
        // Byte 14 also switches these kinds on: 1 selects mode 0, any other value the kind's own
        // mode.
        c.mode = h[14] == 1 ? 0 : (k == 2 ? 1 : 2);
    }
    // Runs from 40 at 0 down to just above 1 at full; the middle, 32768, gives 20.5.
    c.fieldOfView = 40 - w(15) / 65536 * 39;
    c.extra1 = w(17) / 65536;
    c.extra2 = w(12) / 65536;
    // The ends of a channel reach about 0.75 of the room dimension to either side of 0.
    auto scaled = [&](int a, int b, int cc) {
        return QVector3D(s(a) * D.x() * 1.5f, s(b) * D.y() * 1.5f, s(cc) * D.z() * 1.5f) / 65536;
    };
    if (k == 3) {
        c.target = scaled(0, 2, 4);
        c.orbitYaw = s(6) * 360 / 65536;
        c.orbitPitch = s(8) * -180 / 65536;
        c.orbitDistance = w(10) * -200 / 65536;
    } else {
        if (c.mode == 2 || c.mode == 3) c.target = scaled(6, 8, 10);
        // Height is not centred like the other two: 16384 is 0, and the range runs from -64 to
        // almost 192.
        if (k == 2) c.position = QVector3D(s(0) / 512, s(2) / 512, (w(4) - 16384) / 256);
        else if (c.mode != 2) c.position = QVector3D(s(0) / 512, s(2) / 512, (w(4) - 8192) / 128);
        if (c.mode == 0 || c.mode == 1) c.rotation = QVector3D(s(6) * 360, s(8) * 360, s(10) * 360) / 65536;
        // In this mode the channels that otherwise hold a position, 0 to 5, are read as yaw, pitch
        // and distance.
        if (c.mode == 2) {
            c.orbitYaw = s(0) * 360 / 65536;
            c.orbitPitch = s(2) * -180 / 65536;
            c.orbitDistance = w(4) * -200 / 65536;
        }
    }
    c.finish(D);
}

void move_object(Vis::Room& room, const LayoutItem& head, const uint8_t* h) {
    Vis::RoomObject* o = room.object(head.parent_id);
    if (!o) return;
    const QVector3D offset(centred(h, 0) / 512.0f, centred(h, 2) / 512.0f, centred(h, 4) / 512.0f);
    // Whole degrees from -180 to 179, as the shift drops the fraction: 32768 gives 0 and 65535
    // gives 179.
    auto angle = [&](int a) { return float(((whole(h, a) * 360) >> 16) - 180); };
    const QMatrix4x4 m = o->moveTransform({offset, QVector3D(angle(6), angle(8), angle(10))});
    // Attached objects take the new transform as their parent's; ids without an object are
    // skipped.
    for (uint32_t id : o->attachedIds)
        if (Vis::RoomObject* child = room.object(id)) child->setParentTransform(m);
}

}  // namespace

void vis_decode_head_dmx(Vis::Room& room, const LayoutItem& head, VisImage image, uint32_t offset) {
    static thread_local std::vector<uint8_t> scratch;
    const uint32_t c = head.channel;
    // Channels count from 1. The sum is widened to 64 bits so a large offset cannot wrap past the
    // check. Only the first channel is tested; head_bytes pads a head that runs over the end.
    if (!image.data || c == 0 || c > patch_channel_count() || uint64_t(c) + offset > patch_channel_count()) return;
    const Personality* p = channel_slot_table[c].personality;
    if (!p) return;
    int64_t start = int64_t(offset) + c - 1;
    // With its elements patched ahead of it, the head's data begins at the first element: channel
    // 13 with 4 elements of 3 channels starts at byte 0.
    if (p->options & person_elements_before) start -= int64_t(p->element_count) * p->part_channels;

    if (room.object(head.id)) {
        const uint32_t n = room.elementTemplateCount(p->id);
        const uint8_t* h = head_bytes(image, start, room.elementTemplateSpan(p->id), scratch);
        // One overrides object is handed through all elements of the head, in index order.
        Vis::ElementOverrides overrides;
        for (uint32_t i = 0; i < n; ++i) {
            Vis::AttributeState s = room.initialAttributeState(head.id, i);
            room.applyElementTemplate(p->id, i, h, s);
            room.applyAttributeState(head.id, i, s, overrides);
        }
        return;
    }
    if (!generic_maker(p)) return;
    if (Vis::CameraState* camera = room.camera(head.id)) {
        // A camera follows DMX only while the visualiser settings live, and in the stand-alone
        // visualiser only while a console is linked.
        const bool linked = !vis_hooks().console_linked || vis_hooks().console_linked();
        // Switching off leaves the camera's other values as they were last driven.
        if (!vis_settings_exists() || !linked) camera->active = 0;
        else drive_camera(*camera, room.dimensions, head_bytes(image, start, 20, scratch));
        return;
    }
    // Twelve bytes are six 16-bit values: three offsets, then three angles.
    if (vis_is_generic(p, "movement")) move_object(room, head, head_bytes(image, start, 12, scratch));
}

void vis_decode_layout_heads(Vis::Room& room, VisImage image, uint32_t offset) {
    for (const LayoutItem* item = layout_item_list; item; item = item->next)
        if (item->type == layout_head) vis_decode_head_dmx(room, *item, image, offset);
}

void vis_decode_extra_room_heads(Vis::Room& room, uint32_t offset) { vis_decode_layout_heads(room, vis_dmx_image(), offset); }

void vis_decode_all_heads(Vis::Room& room) { vis_decode_layout_heads(room, vis_preview_dmx_image(), 0); }
