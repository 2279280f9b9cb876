/*
 * Gives layers their identity for logging and drawing, and supplies an elapsed-time clock. A
 * LayerContext derives its letter from the index when built and holds its name in a fixed buffer
 * filled through setName, while copies share one render context. media_layer_context builds the
 * standard contexts, without a render context.
 */
#include "media/src/media_types.h"

#include "core/platform/clock.h"

#include <cstring>

char layer_letter(LayerIndex index) {
    // Media layers 1-8, the text layer, the output, index 10 (no layer of the player) and the HUD.
    static const char letters[] = "12345678to#h";
    // The size less one leaves out the terminating zero, so index 12 gives '-' and not a zero
    // character.
    return index >= 0 && index < LayerIndex(sizeof letters - 1) ? letters[index] : '-';
}

LayerContext::LayerContext(LayerIndex i, std::shared_ptr<RenderContext> r)
    : index(i), letter(layer_letter(i)), render(std::move(r)) {}

LayerContext::LayerContext(LayerIndex i, const char* newName) : index(i), letter(layer_letter(i)) { setName(newName); }

LayerContext::LayerContext(const LayerContext& other)
    : index(other.index), letter(layer_letter(other.index)), render(other.render) {
    setName(other.name);
}

LayerContext& LayerContext::operator=(const LayerContext& other) {
    if (this == &other) return *this;
    index = other.index;
    letter = other.letter;
    std::memcpy(name, other.name, sizeof name);
    render = other.render;
    return *this;
}

LayerContext& LayerContext::assignNamed(const LayerContext& other, const char* newName) {
    index = other.index;
    letter = other.letter;
    render = other.render;
    setName(newName);
    return *this;
}

void LayerContext::setName(const char* newName) {
    // The source may be this context's own name.
    char cut[sizeof name] = {};
    // strncpy adds no terminator to a name of 20 characters or more; the zeroed 21st byte of cut
    // ends it. Null gives an empty name.
    if (newName) std::strncpy(cut, newName, name_limit);
    std::memcpy(name, cut, sizeof name);
}

LayerContext media_layer_context(LayerIndex index) {
    // The empty entry for index 10 keeps the HUD at 11.
    static const char* const names[] = {"layer 1", "layer 2", "layer 3", "layer 4", "layer 5", "layer 6",
                                        "layer 7", "layer 8", "text",    "output",  "",        "HUD"};
    return LayerContext(index, index >= 0 && index <= 11 ? names[index] : "");
}

ElapsedTimeSource::ElapsedTimeSource() : start_ms_(platform::monotonic_ms()) {}

TimeSource::TimeMs ElapsedTimeSource::timeMs() { return TimeMs(platform::monotonic_ms() - start_ms_); }
