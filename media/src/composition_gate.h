#pragma once
// Whether a frame of the clock composes the output again. A still output (nothing playing, no
// overlay shown, no control value moving) is composed once and then left as it is: its frame
// buffer keeps the picture for those who read it, and the window keeps what it last showed.
#include <atomic>

class CompositionGate {
public:
    // A change is composed for this many frames: what it set may reach the layers a little later
    // (queued to their thread), and the frame after a last live one clears what it drew.
    static constexpr int settle_frames = 3;

    // From any thread: what the output shows may have changed.
    void markChanged() { changed_.store(true, std::memory_order_release); }
    // On the composing thread, once a frame: live is something drawn that moves by itself
    // (a playing layer, an overlay, an effect in motion, a target drawn for someone else).
    bool due(bool live);

private:
    std::atomic<bool> changed_{true};
    bool was_live_ = false;
    int settle_ = 0;
};
