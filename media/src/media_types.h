#pragma once
// The small types every part of the media engine passes around.
#include <cstdint>

// An output frame's number, printed "~%lld".
using SequenceNumber = uint64_t;
// A layer number: 0 to 7 media layers, 8 the text layer, 9 the output, 11 the HUD.
using LayerIndex = int32_t;
// A frame index within a medium, printed "[%u]".
using FrameNumber = uint32_t;

constexpr LayerIndex no_layer = 9999;

// Who a line of the log or a clock slot belongs to.
struct LayerContext {
    LayerIndex index = no_layer;
    char letter = '-';
    const char* name = "";
};

// The letter of a layer index: '1' to '8' for the media layers, 't' text, 'o' output, 'h' HUD.
char layer_letter(LayerIndex index);
LayerContext media_layer_context(LayerIndex index);

// Milliseconds from some start; the frame clock and the scroller read time only through it.
class TimeSource {
public:
    using TimeMs = int64_t;
    virtual ~TimeSource() = default;
    virtual TimeMs timeMs() = 0;
};

// Milliseconds since construction, on the platform's monotonic clock (which tests can replace).
class ElapsedTimeSource : public TimeSource {
public:
    ElapsedTimeSource();
    TimeMs timeMs() override;

private:
    uint64_t start_ms_;
};
