/*
 * Keeps the last decoded DMX bytes and compares each new image with them to decide whether a
 * redraw is due.
 */
#include "vis/look_watch.h"

#include <cstring>

#include "vis/room.h"

namespace Vis {

bool LookWatch::passDone(Room& room, VisImage image, bool otherChange) {
    // Equal sizes are checked first, so memcmp stays within both buffers.
    const bool sameImage = decoded && image.size == lastImage.size() &&
                           (image.size == 0 || std::memcmp(image.data, lastImage.data(), image.size) == 0);
    if (!sameImage) {
        lastImage.assign(image.data, image.data + image.size);
        decoded = true;
    }
    const bool moving = room.changesByItself();
    if (!moving) room.restElementClock();
    return !sameImage || otherChange || moving;
}

}  // namespace Vis
