// Any datagram on the tracker port, read as the text form and as chunks.
#include <cstddef>
#include <cstdint>

#include "core/remote/position_tracker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    take_cv_track_datagram(data, size);
    take_spot_datagram(data, size);
    for (int i = 0; i < tracker_count; ++i) {
        const TrackerPosition t = tracker_position(i);
        if (t.name[sizeof t.name - 1] != 0) __builtin_trap();
    }
    return 0;
}
