#include "media/src/media_types.h"

#include "core/platform/clock.h"

char layer_letter(LayerIndex index) {
    // Media layers 1-8, the text layer, the output, index 10 (no layer of the player) and the HUD.
    static const char letters[] = "12345678to#h";
    return index >= 0 && index < LayerIndex(sizeof letters - 1) ? letters[index] : '-';
}

LayerContext media_layer_context(LayerIndex index) {
    static const char* const names[] = {"layer 1", "layer 2", "layer 3", "layer 4", "layer 5", "layer 6",
                                        "layer 7", "layer 8", "text",    "output",  "",        "HUD"};
    LayerContext context;
    context.index = index;
    context.letter = layer_letter(index);
    context.name = index >= 0 && index <= 11 ? names[index] : "";
    return context;
}

ElapsedTimeSource::ElapsedTimeSource() : start_ms_(platform::monotonic_ms()) {}

TimeSource::TimeMs ElapsedTimeSource::timeMs() { return TimeMs(platform::monotonic_ms() - start_ms_); }
