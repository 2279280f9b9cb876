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

namespace {

// The bytes of one head: straight from the image when they all lie inside it, else a zero-padded
// copy of the part that does.
const uint8_t* head_bytes(VisImage image, int64_t start, uint32_t span, std::vector<uint8_t>& scratch) {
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

int32_t centred(const uint8_t* h, int a) { return int32_t(h[a] * 256 + h[a + 1]) - 32768; }
int32_t whole(const uint8_t* h, int a) { return int32_t(h[a] * 256 + h[a + 1]); }

void move_object(Vis::Room& room, const LayoutItem& head, const uint8_t* h) {
    Vis::RoomObject* o = room.object(head.parent_id);
    if (!o) return;
    const QVector3D offset(centred(h, 0) / 512.0f, centred(h, 2) / 512.0f, centred(h, 4) / 512.0f);
    auto angle = [&](int a) { return float(((whole(h, a) * 360) >> 16) - 180); };
    const QMatrix4x4 m = o->moveTransform(offset, QVector3D(angle(6), angle(8), angle(10)));
    for (uint32_t id : o->attachedIds)
        if (Vis::RoomObject* child = room.object(id)) child->setParentTransform(m);
}

}  // namespace

void vis_decode_head_dmx(Vis::Room& room, const LayoutItem& head, VisImage image, uint32_t offset) {
    static thread_local std::vector<uint8_t> scratch;
    const uint32_t c = head.channel;
    if (!image.data || c == 0 || c > patch_channel_count() || uint64_t(c) + offset > patch_channel_count()) return;
    const Personality* p = channel_slot_table[c].personality;
    if (!p) return;
    int64_t start = int64_t(offset) + c - 1;
    if (p->options & person_elements_before) start -= int64_t(p->element_count) * p->part_channels;

    if (Vis::RoomObject* o = room.object(head.id)) {
        const uint32_t n = room.elementTemplateCount(p->id);
        const uint8_t* h = head_bytes(image, start, room.elementTemplateSpan(p->id), scratch);
        Vis::ElementOverrides overrides;
        for (uint32_t i = 0; i < n; ++i) {
            Vis::Element* e = o->elementByNumber(i);
            Vis::AttributeState s = e ? e->state : Vis::AttributeState{};
            room.applyElementTemplate(p->id, i, h, s);
            room.applyAttributeState(head.id, i, s, overrides);
        }
        return;
    }
    if (!generic_maker(p)) return;
    if (Vis::CameraState* camera = room.camera(head.id)) {
        // Cameras follow DMX only with the visualiser settings, which this program does not keep yet.
        camera->active = 0;
        return;
    }
    if (vis_is_generic(p, "movement")) move_object(room, head, head_bytes(image, start, 12, scratch));
}

void vis_decode_layout_heads(Vis::Room& room, VisImage image, uint32_t offset) {
    for (const LayoutItem* item = layout_item_list; item; item = item->next)
        if (item->type == layout_head) vis_decode_head_dmx(room, *item, image, offset);
}
