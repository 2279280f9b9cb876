#pragma once
// The small types every part of the media engine passes around.
#include <QMetaType>
#include <cstdint>
#include <memory>

// An output frame's number, printed "~%lld".
using SequenceNumber = uint64_t;
// A layer number: 0 to 7 media layers, 8 the text layer, 9 the output, 11 the HUD.
using LayerIndex = int32_t;
// A frame index within a medium, printed "[%u]".
using FrameNumber = uint32_t;

constexpr LayerIndex no_layer = 9999;

// The output window's GL context and surface, shared by every layer that draws into it.
struct RenderContext;

// Who a line of the log or a clock slot belongs to, and for drawing code the GL context it uses.
// The letter follows the index; the name is at most 20 characters.
struct LayerContext {
    static constexpr int name_limit = 20;
    LayerIndex index = no_layer;
    char letter = '-';
    char name[name_limit + 1] = {};
    std::shared_ptr<RenderContext> render;

    LayerContext() = default;
    LayerContext(LayerIndex index, std::shared_ptr<RenderContext> render);
    LayerContext(LayerIndex index, const char* name);
    // The letter is derived again from the index.
    LayerContext(const LayerContext& other);
    LayerContext& operator=(const LayerContext& other);
    // This context becomes other's index, letter and render context under a name of its own.
    LayerContext& assignNamed(const LayerContext& other, const char* newName);

private:
    void setName(const char* newName);
};

// Contexts travel with the layers' speed changes through queued signals.
Q_DECLARE_METATYPE(LayerContext)

// The letter of a layer index: '1' to '8' for the media layers, 't' text, 'o' output, '#' index 10,
// 'h' HUD, '-' any other.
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
