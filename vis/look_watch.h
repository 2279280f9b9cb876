#pragma once
// Whether a room's pass could change what its views show, so that they draw only then: the DMX
// image the pass decoded differs from the one decoded last, the pass changed the room otherwise
// (rebuilt it, moved objects, the selection or the trackers), or something in the room goes on
// changing by itself (a turning gobo, a strobe, a head still on its way). Each room keeps one, used
// on the GUI thread under the room's mutex.
#include <cstdint>
#include <vector>

#include "vis/dmx_image.h"

namespace Vis {

class Room;

class LookWatch {
public:
    // After a pass that decoded `image` into the room: true when its views should draw again. While nothing changes by itself the room's element
    // clock rests, so a head that sets off later moves from then on, not from the last frame.
    bool passDone(Room& room, VisImage image, bool otherChange);

private:
    std::vector<uint8_t> lastImage;
    bool decoded = false;
};

}  // namespace Vis
