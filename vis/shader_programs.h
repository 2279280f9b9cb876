#pragma once
// The shader path's programs, built from the GLSL 330 sources under ":/shaders/", and the GL
// objects every shader-path renderer of one view shares. Render thread only, with the context
// current.
#include <array>
#include <memory>

#include <QElapsedTimer>
#include <QString>

#include "core/services/text_template.h"
#include "vis/frame_rate.h"
#include "vis/gl_resources.h"
#include "vis/texture_array.h"
#include "vis/texture_store.h"

class QOpenGLShaderProgram;
class QOpenGLContext;
class QOpenGLFunctions_3_3_Core;

namespace Vis {

class PreviewImageMap;

// Uniform block bindings, the same in every program that declares the block.
constexpr unsigned beam_data_binding = 1;
constexpr unsigned static_beam_data_binding = 2;
constexpr unsigned object_data_binding = 3;
constexpr unsigned static_object_data_binding = 4;

// True when the current context offers the extension; `name` is given without its "GL_" prefix,
// as the driver's list always carries it.
bool has_gl_extension(const QOpenGLContext& context, const char* name);

// The markers a shader source may hold: "@SHADOWDEF@" and each tuning value's placeholder between
// at signs, which becomes the value in force (the default unless a configuration says otherwise),
// so the sources and the renderer share one set of numbers.
TextReplacements shader_source_replacements(bool shadows);

// The programs, in the order they are built. The object wire and select-only, depth-map, normal-map
// and copy programs are built with the rest, though no frame draws them.
enum class ShaderProgram {
    BeamRay, BeamMerge, BeamRayShadows, BeamWire, Blur, CreateSelectGlow, Depth, DepthMap, Lens, LensBlurMerge,
    LensWire, LensSelect, Line, NormalMap, Object, ObjectSecondPass, ObjectSelect, ObjectWire, OverlayCopy,
    OverlayLogo, Projected, ProjectedShadows, SelectBlurMerge, Shadow, SmoothLines, WireLine
};
constexpr size_t shader_program_count = 26;

struct SharedRenderDataGL3 {
    SharedRenderDataGL3();
    // Kept by the renderers after each frame, read by the render worker.
    FrameRate frameRate;
    ~SharedRenderDataGL3();
    SharedRenderDataGL3(const SharedRenderDataGL3&) = delete;
    SharedRenderDataGL3& operator=(const SharedRenderDataGL3&) = delete;

    // Makes the shared textures and the beam and lens shapes' array in the upload format, and marks
    // the data initialised; the programs are built apart (buildPrograms).
    bool initialise(int textureFormat = texture_format_rgba);
    // Frees the programs and the GL objects; the initialised flag stays as it was.
    void deleteAll();

    // Compiles and links the programs alone (every one of them, whatever fails); false when any
    // fails, with the compiler's or linker's words in `error`. A failed program's slot stays empty.
    bool buildPrograms();
    void deletePrograms();
    QOpenGLShaderProgram* program(ShaderProgram p) const { return programs[size_t(p)].get(); }
    bool allProgramsBuilt() const;

    std::array<std::unique_ptr<QOpenGLShaderProgram>, shader_program_count> programs;
    // The element passes' uniform locations, looked up once the programs are built (-1 without):
    // the select-id program's mvpMatrix and uvec4 selectId, the outline program's mvpMatrix and
    // uint selectId, the lens program's mvpMatrix, goboTex, colour and uvec4 selectId.
    struct ElementPassUniforms {
        int selectMvpMatrix = -1, selectId = -1;
        int outlineMvpMatrix = -1, outlineSelectId = -1;
        int lensMvpMatrix = -1, lensGoboTex = -1, lensColour = -1, lensSelectId = -1;
    } elementUniforms;
    // How far the focus line's marks have moved (pixels): one a "FocusLine Speed" of milliseconds.
    float focusLineOffset() const;
    QElapsedTimer clock;
    unsigned shadowMap = 0;           // depth texture, compared by hand in the shader
    int shadowMapSize = 0;            // its side
    // A square of half the view's larger side (at least 1), reallocated only when that changes.
    void setShadowMapSize(QOpenGLFunctions_3_3_Core& gl, int viewWidth, int viewHeight);
    unsigned shadowFramebuffer = 0;
    // Eleven 512 x 512 layers: the spot, the rings of four, three and two, and plain white.
    TextureArray beamTextures{11, 512, 512};
    // The post passes' targets, at the size of the view drawn: the edge smoothing reads its copy of
    // the picture from the first texture of the first pair.
    RenderTargetPair renderTargets[2];
    // Before a view's frame is drawn; a size already held allocates nothing.
    void resizeRenderTargets(const QSize& viewSize);
    unsigned whiteTexture = 0;   // what untextured objects sample
    // The beams' haze: a cube of value noise, RGBA8 whatever the driver prefers, on unit 5.
    unsigned noiseTexture = 0;
    static constexpr int noise_size = 32;
    void createNoiseTexture(QOpenGLFunctions_3_3_Core& gl);
    bool ready = false;
    QString error;

    // The frame being drawn, set by its renderer before the passes: the object-data uniform
    // buffer with its record stride, and the render worker's pictures and previews.
    unsigned objectBuffer = 0;
    uint32_t objectStride = 0;
    TextureStore* textures = nullptr;
    PreviewImageMap* previews = nullptr;
};

}  // namespace Vis
