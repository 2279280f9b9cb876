#pragma once
// Each tick every head placed in the 3D layout is decoded from a DMX image into its room object:
// ordinary heads through their head type's element templates, the generic "movement" head by
// moving the set object it hangs on with everything attached to it.
#include <cstdint>

#include "vis/dmx_image.h"

struct LayoutItem;
namespace Vis {
class Room;
}

// One head item, reading image bytes from (offset + its first channel - 1). Bytes a head would
// read beyond either end of the image count as 0.
void vis_decode_head_dmx(Vis::Room& room, const LayoutItem& head, VisImage image, uint32_t offset);
// Every head item of the layout, in list order.
void vis_decode_layout_heads(Vis::Room& room, VisImage image, uint32_t offset);
// An extra room of the quad and multi-console views: every head item from this tick's shown
// frame, offset channels on (the block of the console the room shows).
void vis_decode_extra_room_heads(Vis::Room& room, uint32_t offset);
// The split-preview room: every head item from this tick's preview frame, or from the shown frame
// when no preview frame is chosen.
void vis_decode_all_heads(Vis::Room& room);
