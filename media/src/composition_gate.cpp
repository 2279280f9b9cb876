/*
 * Counts down the frames still to compose: after the last live frame three more calls return true,
 * the fourth false.
 */
#include "media/src/composition_gate.h"

bool CompositionGate::due(bool live) {
    if (changed_.exchange(false, std::memory_order_acq_rel)) settle_ = settle_frames;
    if (live) {
        was_live_ = true;
        return true;
    }
    if (was_live_) {
        was_live_ = false;
        settle_ = settle_frames;
    }
    if (settle_ == 0) return false;
    --settle_;
    return true;
}
