/*
 * Wakes resting channels in bulk: a playback's channels lose their marks one by one, while waking
 * everything just moves the epoch on, after which no stored tag matches.
 */
#include "core/engine/engine_rest.h"

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {
// rest_tag() shifts the epoch left by 8 to make room for the byte, so 24 bits are the largest
// epoch that fits.
constexpr uint32_t last_epoch = 0xffffff;
}

void wake_playback_channels(const EnginePlayback& p) {
    if (!es.rest_marks || !p.channels) return;
    for (const PlaybackChannel* r = p.active_channels; r; r = r->next) {
        const uint32_t number = uint32_t(r - p.channels);
        if (number <= es.channel_count) wake_channel(es.live_channels[number]);
    }
}

void wake_all_channels() {
    if (!es.rest_marks) return;
    if (es.rest_epoch >= last_epoch) {
        // The epoch wraps: old marks could match it again, so they go.
        std::memset(es.rest_marks, 0, sizeof(uint32_t) * (size_t(es.universe_capacity) * universe_size + 1));
        es.rest_epoch = 0;
    }
    ++es.rest_epoch;
}

namespace {
bool& resting_check() {
    static bool on = std::getenv("CORVANE_CHECK_RESTING") != nullptr;
    return on;
}
}  // namespace

bool resting_check_enabled() { return resting_check(); }
void set_resting_check(bool on) { resting_check() = on; }

}  // namespace engine
