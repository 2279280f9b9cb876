/*
 * Compiles the view's shader programs from a table of recipes, and creates, resizes and frees the
 * GL objects its renderers share. buildPrograms() turns each recipe into a linked program: the
 * GLSL text first passes through shader_source_replacements(), so tuning values are baked in at
 * compile time, and block bindings and texture units are set right after linking. initialise()
 * makes the textures and the shadow framebuffer without touching the programs, so the two steps
 * can fail separately. Both report through the shared `error` string and need a current GL
 * context. After deleteAll() the ids are zero and the program slots empty.
 */
#include "vis/shader_programs.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>

#include "core/input/console_log.h"
#include "core/services/text_template.h"
#include "vis/render_config.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a global function and does not
// work inside one. Both initialise() and buildPrograms() call it, so the resources are registered
// whichever runs first.
static void init_vis_shader_resources() { Q_INIT_RESOURCE(vis_shaders); }

namespace Vis {

namespace {

struct Sampler {
    const char* name;
    // The plain unit number, as a sampler uniform takes it: 5 here, not GL_TEXTURE5.
    int unit;
};

// How each program is put together: its sources, whether the fragment source is compiled with
// shadows, which attributes it reads besides the positions, its uniform blocks and its samplers'
// texture units.
struct ProgramRecipe {
    // Only labels the error text; programs are found by their place in the table.
    const char* name;
    const char* vertex;
    const char* fragment;   // none: depth only
    bool shadows;
    bool texCoords, normals;
    // Binding numbers from the header, which also serve as indexes into block_names.
    std::initializer_list<unsigned> blocks;
    std::initializer_list<Sampler> samplers;
};

// Indexed by binding number. Bindings start at 1, so entry 0 only fills the place; a new binding
// needs its name added at the same position.
const char* const block_names[] = {"", "beamData", "staticBeamData", "objectData", "staticObjectData"};

// The enum's value is the row number, so the rows must stay in the order of ShaderProgram: Lens,
// for example, is value 8 and the ninth row. A row put in the wrong place compiles without
// complaint and hands out another program. The table is static, which also keeps the arrays behind
// its initializer lists alive for the returned reference.
const ProgramRecipe& recipe(ShaderProgram p) {
    static const ProgramRecipe recipes[shader_program_count] = {
        {"BeamRay", "visbeam.vert", "visbeamray.frag", false, true, false, {beam_data_binding}, {{"goboTex", 0}, {"depths", 2}}},
        {"BeamMerge", "visblur.vert", "visbeammerge.frag", false, false, false, {}, {{"beamTex", 0}, {"sharpTex", 1}}},
        {"BeamRayShadows", "visbeam.vert", "visbeamray.frag", true, true, false, {beam_data_binding},
         {{"goboTex", 0}, {"shadowMap", 1}, {"depths", 2}}},
        {"BeamWire", "visbeamwire.vert", "visbeamwire.frag", false, false, false, {beam_data_binding, static_beam_data_binding},
         {}},
        {"Blur", "visblur.vert", "visblur.frag", false, false, false, {}, {{"tex", 0}}},
        {"CreateSelectGlow", "visblur.vert", "viscreateselectglow.frag", false, false, false, {}, {{"selectIds", 0}}},
        {"Depth", "visdepth.vert", nullptr, false, false, false, {object_data_binding}, {}},
        {"DepthMap", "visoverlay.vert", "visdepthmap.frag", false, false, false, {}, {{"depthTex", 0}}},
        {"Lens", "vislens.vert", "vislens.frag", false, true, false, {}, {{"tex", 0}, {"depths", 2}}},
        {"LensBlurMerge", "visblur.vert", "vislensblurmerge.frag", false, false, false, {},
         {{"projectedTex", 2}, {"lensTex", 1}, {"blurredTex", 0}}},
        {"LensWire", "vismvp.vert", "vislenswire.frag", false, false, false, {}, {}},
        {"LensSelect", "vismvp.vert", "vislensselect.frag", false, false, false, {}, {}},
        {"Line", "vismvp.vert", "visline.frag", false, false, false, {}, {}},
        {"NormalMap", "visoverlay.vert", "visnormalmap.frag", false, false, false, {}, {{"normalTex", 6}}},
        {"Object", "visobject.vert", "visobject.frag", false, true, true, {object_data_binding}, {{"tex", 0}}},
        {"ObjectSecondPass", "visoverlay.vert", "visobject2ndpass.frag", false, false, false, {},
         {{"objColourTex", 3}, {"normalTex", 6}}},
        {"ObjectSelect", "visdepth.vert", "visobjectselect.frag", false, false, false, {object_data_binding}, {}},
        {"ObjectWire", "visdepth.vert", "visobjectwire.frag", false, false, false, {object_data_binding}, {}},
        {"OverlayCopy", "visoverlay.vert", "visoverlay.frag", false, false, false, {}, {{"tex", 0}}},
        {"OverlayLogo", "visoverlaylogo.vert", "visoverlaylogo.frag", false, true, false, {}, {{"tex", 0}}},
        {"Projected", "visprojected.vert", "visprojected.frag", false, false, false, {beam_data_binding},
         {{"goboTex", 0}, {"shadowMap", 1}, {"depths", 2}, {"objColourTex", 3}, {"surfaces", 6}}},
        {"ProjectedShadows", "visprojected.vert", "visprojected.frag", true, false, false, {beam_data_binding},
         {{"goboTex", 0}, {"shadowMap", 1}, {"depths", 2}, {"objColourTex", 3}, {"surfaces", 6}}},
        {"SelectBlurMerge", "visblur.vert", "visselectblurmerge.frag", false, false, false, {},
         {{"blurredTex", 0}, {"selectGlowTexture", 1}}},
        {"Shadow", "visshadow.vert", "visnull.frag", false, false, false, {object_data_binding}, {}},
        {"SmoothLines", "visoverlay.vert", "vissmoothlines.frag", false, false, false, {}, {{"scene", 0}}},
        {"WireLine", "vismvp.vert", "viswireline.frag", false, false, false, {}, {}},
    };
    return recipes[size_t(p)];
}

// Compiles, links and wires up one program, or returns null. `number` is both the recipe's row and
// the figure in the link log. `error` is shared by the whole build and is written only while
// empty, so it keeps the first failure; later ones are found in the log.
std::unique_ptr<QOpenGLShaderProgram> build_program(QOpenGLFunctions_3_3_Core& gl, int number, QString& error) {
    const ProgramRecipe& r = recipe(ShaderProgram(number));
    auto p = std::make_unique<QOpenGLShaderProgram>();
    // Attribute locations take effect at link time, so they are bound before link(). With the same
    // numbers in every program, 0 for positions, 1 for texCoords and 2 for normals, one vertex
    // layout can serve them all.
    p->bindAttributeLocation("positions", 0);
    if (r.texCoords) p->bindAttributeLocation("texCoords", 1);
    if (r.normals) p->bindAttributeLocation("normals", 2);
    const QString shaders = QStringLiteral(":/shaders/");
    // A shader that does not compile names its resource and the driver's log in the run log.
    const auto compile = [&p](QOpenGLShader::ShaderType type, const QString& resource, bool shadows) {
        if (p->addShaderFromSourceCode(type, text_template_bytes(resource, shader_source_replacements(shadows)))) return true;
        log_printf_plain("Compile Shader: %s - %s", resource.toUtf8().constData(), p->log().toUtf8().constData());
        return false;
    };
    // The vertex source is compiled without shadows whatever the recipe says, so HAS_SHADOWS can
    // only be defined in a fragment source.
    bool ok = compile(QOpenGLShader::Vertex, shaders + r.vertex, false);
    // A recipe without a fragment source links with the vertex stage alone, which still writes
    // depth. After a failed vertex stage neither the fragment stage nor the link is tried.
    if (ok && r.fragment) ok = compile(QOpenGLShader::Fragment, shaders + r.fragment, r.shadows);
    if (ok && !p->link()) {
        log_printf_plain("Link Program: %i - %s", number, p->log().toUtf8().constData());
        ok = false;
    }
    if (!ok) {
        if (error.isEmpty()) error = QString("%1: %2").arg(r.name, p->log());
        return nullptr;
    }
    // GLSL 330 cannot state a block's binding in the source, so it is assigned here from the
    // linked program.
    for (unsigned binding : r.blocks) {
        const GLuint index = gl.glGetUniformBlockIndex(p->programId(), block_names[binding]);
        // A block the linker found unused has no index, and passing GL_INVALID_INDEX on would
        // raise a GL error; skipping it is harmless.
        if (index != GL_INVALID_INDEX) gl.glUniformBlockBinding(p->programId(), index, binding);
    }
    // setUniformValue() writes to the bound program, hence the bind. The units are part of the
    // program's state and last until it is linked again, so drawing code need not repeat them.
    p->bind();
    for (const Sampler& s : r.samplers) p->setUniformValue(s.name, s.unit);
    p->release();
    return p;
}

// A fixed sequence, so every run draws the same haze.
void fill_noise(std::vector<unsigned char>& bytes) {
    uint32_t state = 0x9E3779B9u;
    for (unsigned char& b : bytes) {
        // A linear congruential step; the unsigned 32-bit product wraps modulo 2^32 by design.
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a sequence repeat quickly: with an odd
        // factor and an odd increment the lowest bit merely alternates.
        b = static_cast<unsigned char>(state >> 24);
    }
}

}  // namespace

// Builds the marker list anew on each call, from the configuration then in force. A changed
// setting therefore reaches the shaders only when the programs are built again.
TextReplacements shader_source_replacements(bool shadows) {
    TextReplacements list{{QStringLiteral("@SHADOWDEF@"), shadows ? QStringLiteral("#define HAS_SHADOWS") : QString()}};
    // The position in configFloatInfo is cast to the ConfigFloat value, so table and enum must
    // keep the same order; the bool table below follows the same rule. Entries without a
    // placeholder are not meant for shaders. Numbers get six significant digits and a point
    // whatever the locale: 0.1234567 becomes 0.123457, and 8 becomes a bare 8.
    for (const ConfigFloatInfo& f : configFloatInfo)
        if (f.placeholder)
            list.append({QStringLiteral("@%1@").arg(QLatin1String(f.placeholder)),
                         QString::number(double(render_config_float(ConfigFloat(&f - configFloatInfo))), 'g', 6)});
    // Held for the whole loop so that every switch is read from one configuration object; without
    // one, the table's defaults apply.
    const std::shared_ptr<RenderConfig> config = vis_render_config();
    for (const ConfigBoolInfo& b : configBoolInfo)
        if (b.placeholder) {
            const bool on = config ? config->boolValue(ConfigBool(&b - configBoolInfo)) : b.defaultValue;
            list.append({QStringLiteral("@%1@").arg(QLatin1String(b.placeholder)),
                         on ? QStringLiteral("#define %1").arg(QLatin1String(b.placeholder)) : QString()});
        }
    return list;
}

// Fills a 32 x 32 x 32 cube with four noise bytes a texel, 131072 bytes in all. An existing
// texture id is kept and its image replaced, so calling this again leaks nothing. It ends with
// unit 5 unbound and unit 0 active, so drawing code has to bind the cube itself.
void SharedRenderDataGL3::createNoiseTexture(QOpenGLFunctions_3_3_Core& gl) {
    std::vector<unsigned char> bytes(size_t(noise_size) * noise_size * noise_size * 4);
    fill_noise(bytes);
    if (!noiseTexture) gl.glGenTextures(1, &noiseTexture);
    gl.glActiveTexture(GL_TEXTURE5);
    gl.glBindTexture(GL_TEXTURE_3D, noiseTexture);
    // Only level 0 is uploaded; the default minifying filter expects mipmaps and would leave the
    // texture incomplete.
    gl.glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Repeating on all three axes lets the cube tile through space beyond its own extent.
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R}) gl.glTexParameteri(GL_TEXTURE_3D, wrap, GL_REPEAT);
    // Always RGBA8: an unsized format lets the driver pick a layout the shaders' sampling never expects.
    gl.glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, noise_size, noise_size, noise_size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                    bytes.data());
    gl.glBindTexture(GL_TEXTURE_3D, 0);
    gl.glActiveTexture(GL_TEXTURE0);
}

bool has_gl_extension(const QOpenGLContext& context, const char* name) {
    return context.hasExtension(QByteArray("GL_") + name);
}

// The constructor and destructor are defined here because the header only forward-declares
// QOpenGLShaderProgram, and the unique_ptr array needs the full type to destroy its programs.
SharedRenderDataGL3::SharedRenderDataGL3() = default;

// Milliseconds since initialise() started the clock, divided by the milliseconds per pixel: 500 ms
// at a speed of 50 gives 10 pixels. The lower bound of 1 rules out a division by zero. The clock
// must have been started first.
float SharedRenderDataGL3::focusLineOffset() const {
    return float(clock.elapsed()) / std::max(1.0f, render_config_float(FocusLineSpeed));
}
// Destroys the programs still held, but the texture and framebuffer ids are plain numbers that it
// does not free; deleteAll() has to run before, with the context current.
SharedRenderDataGL3::~SharedRenderDataGL3() = default;

// Creates the shared objects in order and sets `ready` only at the very end. If the shadow
// framebuffer turns out incomplete, the objects made so far stay in their fields for deleteAll()
// to free. Run deleteAll() before initialising again, as most ids are generated afresh.
bool SharedRenderDataGL3::initialise(int textureFormat) {
    init_vis_shader_resources();
    ready = false;
    error.clear();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !context->versionFunctions<QOpenGLFunctions_3_3_Core>()) {
        error = "no OpenGL 3.3 core context";
        return false;
    }
    QOpenGLFunctions_3_3_Core* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>();
    gl->initializeOpenGLFunctions();
    clock.start();
    // A single white texel with nearest filtering reads as full white at every texture coordinate.
    const unsigned char white[4] = {255, 255, 255, 255};
    gl->glGenTextures(1, &whiteTexture);
    gl->glBindTexture(GL_TEXTURE_2D, whiteTexture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    createNoiseTexture(*gl);
    beamTextures.create(*gl, textureFormat);
    loadBeamTextures(*gl, beamTextures);
    for (RenderTargetPair& t : renderTargets) t.create(*context->functions());
    gl->glGenTextures(1, &shadowMap);
    gl->glBindTexture(GL_TEXTURE_2D, shadowMap);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    // Zero matches no possible side, so the next call is certain to allocate. The 8 x 8 view gives
    // a 4 x 4 map, a small start until a real view size is set; the storage must exist before the
    // texture is attached, or the framebuffer would be incomplete.
    shadowMapSize = 0;
    setShadowMapSize(*gl, 8, 8);
    gl->glGenFramebuffers(1, &shadowFramebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
    // The framebuffer has a depth attachment and no colour, so drawing and reading colour are
    // switched off; OpenGL 3.3 would otherwise report it incomplete.
    gl->glDrawBuffer(GL_NONE);
    gl->glReadBuffer(GL_NONE);
    const GLenum shadowStatus = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Unbound before the status is judged, so the failing path leaves no shadow framebuffer bound
    // either.
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (shadowStatus != GL_FRAMEBUFFER_COMPLETE) {
        error = QString("the shadow map is incomplete (status 0x%1)").arg(shadowStatus, 0, 16);
        return false;
    }
    ready = true;
    return true;
}

void SharedRenderDataGL3::setShadowMapSize(QOpenGLFunctions_3_3_Core& gl, int viewWidth, int viewHeight) {
    // A 1920 x 1080 view gives a side of 960, and so does 1920 x 1200, which then reallocates
    // nothing. A 0 x 0 view gives 1.
    const int side = std::max(1, int(float(std::max(viewWidth, viewHeight)) * 0.5f));
    // Without a texture id there is nothing to size, as before initialise() or after deleteAll().
    if (side == shadowMapSize || !shadowMap) return;
    shadowMapSize = side;
    gl.glBindTexture(GL_TEXTURE_2D, shadowMap);
    // Respecifies the same texture, so its attachment to shadowFramebuffer stays in place. The new
    // depths are undefined until a shadow pass has drawn them.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, side, side, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    gl.glBindTexture(GL_TEXTURE_2D, 0);
}

// Replaces every slot, freeing the program it held, then sets the constant uniforms and looks up
// the element passes' locations. Those steps skip empty slots, so one failed program does not stop
// the rest from being prepared. It does not change `ready`.
bool SharedRenderDataGL3::buildPrograms() {
    init_vis_shader_resources();
    error.clear();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    QOpenGLFunctions_3_3_Core* gl = context ? context->versionFunctions<QOpenGLFunctions_3_3_Core>() : nullptr;
    if (!gl || !gl->initializeOpenGLFunctions()) {
        error = "no OpenGL 3.3 core context";
        return false;
    }
    // A program that fails is logged and its slot stays empty; the others are built all the same.
    for (size_t i = 0; i < shader_program_count; ++i) programs[i] = build_program(*gl, int(i), error);
    // The haze's density, one for both forms: they march the same ray, with or without shadows.
    for (const ShaderProgram p : {ShaderProgram::BeamRay, ShaderProgram::BeamRayShadows})
        if (program(p)) {
            program(p)->bind();
            program(p)->setUniformValue("density", 0.9f);
        }
    if (program(ShaderProgram::Lens)) {
        program(ShaderProgram::Lens)->bind();
        program(ShaderProgram::Lens)->setUniformValue("glow", false);
    }
    // Locations belong to one link of one program, so the old ones are dropped first; a program
    // that failed this time leaves its entries at -1, which GL ignores when setting uniforms.
    elementUniforms = {};
    if (QOpenGLShaderProgram* ids = program(ShaderProgram::LensSelect)) {
        elementUniforms.selectMvpMatrix = ids->uniformLocation("mvpMatrix");
        elementUniforms.selectId = ids->uniformLocation("selectId");
    }
    if (QOpenGLShaderProgram* outlines = program(ShaderProgram::LensWire)) {
        elementUniforms.outlineMvpMatrix = outlines->uniformLocation("mvpMatrix");
        elementUniforms.outlineSelectId = outlines->uniformLocation("selectId");
    }
    if (QOpenGLShaderProgram* lens = program(ShaderProgram::Lens)) {
        elementUniforms.lensMvpMatrix = lens->uniformLocation("mvpMatrix");
        elementUniforms.lensGoboTex = lens->uniformLocation("goboTex");
        elementUniforms.lensColour = lens->uniformLocation("colour");
        elementUniforms.lensSelectId = lens->uniformLocation("selectId");
    }
    // The binds above leave the last of those programs in use; callers get the context back with
    // none.
    gl->glUseProgram(0);
    return allProgramsBuilt();
}

// Also false before the first build and after deletePrograms(), when the slots are all empty.
bool SharedRenderDataGL3::allProgramsBuilt() const {
    for (const auto& p : programs)
        if (!p) return false;
    return true;
}

void SharedRenderDataGL3::deletePrograms() {
    for (auto& p : programs) p.reset();
    elementUniforms = {};
}

// Does nothing without a current context, so the targets then keep their former size.
void SharedRenderDataGL3::resizeRenderTargets(const QSize& viewSize) {
    if (QOpenGLContext* context = QOpenGLContext::currentContext())
        for (RenderTargetPair& t : renderTargets) t.resize(*context->functions(), viewSize);
}

// Programs go first, then the GL objects. The ids are cleared even when no context is current,
// though nothing is deleted through GL then. Zero ids make a second call harmless and make
// createNoiseTexture() generate a new texture.
void SharedRenderDataGL3::deleteAll() {
    deletePrograms();
    if (QOpenGLContext* context = QOpenGLContext::currentContext())
        if (auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>()) {
            beamTextures.destroy(*gl);
            for (RenderTargetPair& t : renderTargets) t.destroy(*context->functions());
            for (unsigned* t : {&whiteTexture, &noiseTexture, &shadowMap})
                if (*t) gl->glDeleteTextures(1, t);
            if (shadowFramebuffer) gl->glDeleteFramebuffers(1, &shadowFramebuffer);
        }
    whiteTexture = noiseTexture = shadowMap = shadowFramebuffer = 0;
    shadowMapSize = 0;
}

}  // namespace Vis
