#pragma once
// A view's frame parameters (camera, viewport, render options) and the matrices the prepare pass
// computes from them, plus the two byte arrays of per-beam and per-object shader records a renderer
// uploads. The view owns one RenderData behind its mutex; every renderer keeps a copy.
#include <cstdint>
#include <cstring>
#include <vector>

#include <QMatrix4x4>
#include <mutex>

#include <QVector3D>

namespace Vis {

// The zoom value a view starts with; the orthographic scale is (fieldOfView / this)^2.
constexpr float initial_field_of_view = 7.8823524f;

struct RenderData {
    int32_t version = 0;
    std::mutex* mutex = nullptr;
    float roomDiagonal = 0;
    QVector3D roomDimensions;
    float beamBrightness = 1;
    float roomBrightness = 1;
    uint32_t renderOptions = 0;
    int32_t viewportWidth = 1, viewportHeight = 1;
    QMatrix4x4 projection, beamProjection, view, viewRotMatrix, vpMatrix, beamVpMatrix;
    uint8_t orthographic = 0;
    QVector3D viewTranslation;
    QVector3D viewAngles;
    float fieldOfView = initial_field_of_view;
    int32_t projectionType = 0;
    QVector3D cameraPos;
    QVector3D nearPlanePos;
    uint8_t previousOrthographic = 0;
    uint8_t dirty = 1;
    uint8_t glPath = 1;   // 0 the fixed-function path, 1 the shader path
    // The focus line while focusing uses it: its middle, its turns about y then z (degrees), its length.
    uint8_t focusLineActive = 0;
    QVector3D focusLinePosition;
    float focusLineYRotation = 0, focusLineZRotation = 0, focusLineLength = 5;

    void setRoomDimensions(const QVector3D& d) {
        roomDimensions = d;
        roomDiagonal = d.length();
    }
};

// Render option bit that hides the selection highlight.
constexpr uint32_t render_option_hide_selection = 0x8000;
// Render option bits of the projected light: none from a beam whose cone is not drawn, no
// shadows, fixtures casting shadows too.
constexpr uint32_t render_option_no_projection_without_beam = 0x100, render_option_no_shadows = 0x1000,
                   render_option_fixtures_cast_shadows = 0x2000;
// Render option bit that leaves the picture's edges as drawn.
constexpr uint32_t render_option_no_smoothing = 0x800;
// Render option bit that sums the beams at the view's full size instead of three quarters, with
// twice the samples along each view ray.
constexpr uint32_t render_option_high_quality_beams = 0x4000;
// Render option bit that waits for the GPU before the beams are merged and at the frame's end.
constexpr uint32_t render_option_extra_gl_finishes = 0x10000;

// Records of a fixed size laid `stride` bytes apart, zero beyond each record.
template <typename Record>
struct RecordArray {
    uint32_t stride = sizeof(Record);
    std::vector<unsigned char> bytes;

    uint32_t size() const { return stride ? uint32_t(bytes.size() / stride) : 0; }
    // Appends a zeroed record; its index.
    uint32_t append() {
        const uint32_t index = size();
        bytes.resize(bytes.size() + stride, 0);
        return index;
    }
    Record* at(uint32_t index) {
        return index < size() ? reinterpret_cast<Record*>(bytes.data() + size_t(index) * stride) : nullptr;
    }
    const Record* at(uint32_t index) const {
        return index < size() ? reinterpret_cast<const Record*>(bytes.data() + size_t(index) * stride) : nullptr;
    }
    void clear() { bytes.clear(); }
};

}  // namespace Vis
