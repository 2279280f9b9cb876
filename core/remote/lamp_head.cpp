/*
 * Finds the first patched lamp head, then on each update compares its ten levels with the kept
 * ones and refreshes the panel lamps when they differ. Feedback reads only the kept values, so it
 * is as fresh as the last update.
 */
#include "core/remote/lamp_head.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "core/input/status_line.h"
#include "core/remote/control_head_levels.h"
#include "core/show/channel_slots.h"

namespace {

constexpr uint32_t lamp_head_values = 10;

uint32_t channel = 0;
uint8_t values[lamp_head_values] = {};

bool is_lamp_head(const ChannelSlot* s) {
    return s && s->personality && s->head_offset == 0 && strcasecmp(s->personality->manufacturer, "generic") == 0 &&
           strcasecmp(s->personality->short_name, "cvlamps") == 0;
}

}  // namespace

void find_lamp_head() {
    channel = 0;
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (is_lamp_head(s)) {
            channel = s->channel;
            return;
        }
}

uint32_t lamp_head_channel() { return channel; }

void update_lamp_head() {
    if (channel == 0) return;
    // Once the head is gone the channel stays 0 until the patched list is searched again.
    if (!is_lamp_head(slot_of(channel))) {
        channel = 0;
        std::memset(values, 0, sizeof values);
        update_panel_lamps();
        return;
    }
    uint8_t now[lamp_head_values];
    for (uint32_t k = 0; k < lamp_head_values; ++k) now[k] = control_head_level(channel + k);
    // Posted after the read above, so the levels just compared come from earlier answers. With 512
    // channels and a head at 508, the request stops at 512 instead of 517.
    request_control_head_levels(std::min(channel + lamp_head_values - 1, patch_channel_count()));
    if (std::memcmp(now, values, sizeof now) == 0) return;
    std::memcpy(values, now, sizeof now);
    update_panel_lamps();
}

bool lamp_head_feedback(uint8_t* out, size_t size) {
    // At most nine values are written; a larger out keeps its remaining bytes.
    if (channel == 0 || values[0] != 255 || !out) return false;
    // The head's second value is the master, then white, blue, backlight and LEDs.
    for (size_t i = 0; i < size && i + 1 < lamp_head_values; ++i) out[i] = values[i + 1];
    return true;
}
