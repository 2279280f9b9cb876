#include "vis/shader_programs.h"

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>

#include "core/services/text_template.h"
#include "vis/render_config.h"

static void init_vis_shader_resources() { Q_INIT_RESOURCE(vis_shaders); }

namespace Vis {

namespace {

struct BlockBinding {
    const char* name;
    unsigned binding;
};

std::unique_ptr<QOpenGLShaderProgram> build_program(const char* name, const char* vertex, const char* fragment,
                                                    bool texCoords, bool normals,
                                                    std::initializer_list<BlockBinding> blocks, QString& error) {
    auto p = std::make_unique<QOpenGLShaderProgram>();
    p->bindAttributeLocation("positions", 0);
    if (texCoords) p->bindAttributeLocation("texCoords", 1);
    if (normals) p->bindAttributeLocation("normals", 2);
    const TextReplacements markers = shader_source_replacements(false);
    if (!p->addShaderFromSourceCode(QOpenGLShader::Vertex, text_template_bytes(QString(":/shaders/") + vertex, markers)) ||
        !p->addShaderFromSourceCode(QOpenGLShader::Fragment, text_template_bytes(QString(":/shaders/") + fragment, markers)) ||
        !p->link()) {
        error = QString("%1: %2").arg(name, p->log());
        return nullptr;
    }
    QOpenGLFunctions_3_3_Core* gl = QOpenGLContext::currentContext()->versionFunctions<QOpenGLFunctions_3_3_Core>();
    for (const BlockBinding& b : blocks) {
        const GLuint index = gl->glGetUniformBlockIndex(p->programId(), b.name);
        if (index != GL_INVALID_INDEX) gl->glUniformBlockBinding(p->programId(), index, b.binding);
    }
    return p;
}

// A fixed sequence, so every run draws the same haze.
void fill_noise(std::vector<unsigned char>& bytes) {
    uint32_t state = 0x9E3779B9u;
    for (unsigned char& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(state >> 24);
    }
}

}  // namespace

TextReplacements shader_source_replacements(bool shadows) {
    TextReplacements list{{QStringLiteral("@SHADOWDEF@"), shadows ? QStringLiteral("#define HAS_SHADOWS") : QString()}};
    for (const ConfigFloatInfo& f : configFloatInfo)
        if (f.placeholder)
            list.append({QStringLiteral("@%1@").arg(QLatin1String(f.placeholder)), QString::number(double(f.defaultValue), 'g', 6)});
    for (const ConfigBoolInfo& b : configBoolInfo)
        if (b.placeholder)
            list.append({QStringLiteral("@%1@").arg(QLatin1String(b.placeholder)),
                         b.defaultValue ? QStringLiteral("#define %1").arg(QLatin1String(b.placeholder)) : QString()});
    return list;
}

void SharedRenderDataGL3::createNoiseTexture(QOpenGLFunctions_3_3_Core& gl) {
    std::vector<unsigned char> bytes(size_t(noise_size) * noise_size * noise_size * 4);
    fill_noise(bytes);
    if (!noiseTexture) gl.glGenTextures(1, &noiseTexture);
    gl.glActiveTexture(GL_TEXTURE5);
    gl.glBindTexture(GL_TEXTURE_3D, noiseTexture);
    gl.glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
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

SharedRenderDataGL3::SharedRenderDataGL3() = default;
SharedRenderDataGL3::~SharedRenderDataGL3() = default;

bool SharedRenderDataGL3::create() {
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
    object = build_program("Object", "visobject.vert", "visobject.frag", true, true,
                           {{"objectData", object_data_binding}}, error);
    if (!object) return false;
    beamRay = build_program("BeamRay", "visbeam.vert", "visbeamray.frag", true, false,
                            {{"beamData", beam_data_binding}}, error);
    if (!beamRay) return false;
    lens = build_program("Lens", "visobject.vert", "vislens.frag", true, true, {{"objectData", object_data_binding}}, error);
    if (!lens) return false;
    shadow = build_program("Shadow", "visshadow.vert", "visshadow.frag", false, false, {{"objectData", object_data_binding}},
                           error);
    if (!shadow) return false;
    projected = build_program("Projected", "visprojected.vert", "visprojected.frag", false, false,
                              {{"beamData", beam_data_binding}}, error);
    if (!projected) return false;
    smoothEdges = build_program("SmoothLines", "visscreen.vert", "vissmooth.frag", false, false, {}, error);
    if (!smoothEdges) return false;
    selectGlow = build_program("SelectGlow", "visscreen.vert", "visselectglow.frag", false, false, {}, error);
    if (!selectGlow) return false;
    line = build_program("Line", "vismvp.vert", "visline.frag", false, false, {}, error);
    if (!line) return false;
    overlayLogo = build_program("OverlayLogo", "visoverlaylogo.vert", "visoverlaylogo.frag", true, false, {}, error);
    if (!overlayLogo) return false;
    blur = build_program("Blur", "visscreen.vert", "visblur.frag", false, false, {}, error);
    if (!blur) return false;
    beamMerge = build_program("BeamMerge", "visscreen.vert", "visbeammerge.frag", false, false, {}, error);
    if (!beamMerge) return false;
    beamRayShadows = build_program("BeamRayShadows", "visbeamshadow.vert", "visbeamshadow.frag", false, false,
                                   {{"beamData", beam_data_binding}}, error);
    if (!beamRayShadows) return false;
    beamRayShadows->bind();
    beamRayShadows->setUniformValue("goboTex", 0);
    beamRayShadows->setUniformValue("shadowMap", 1);
    beamRayShadows->setUniformValue("depths", 2);
    beamRayShadows->setUniformValue("density", 1.6f);   // about as bright as the unshadowed haze
    blur->bind();
    blur->setUniformValue("tex", 0);
    beamMerge->bind();
    beamMerge->setUniformValue("beamTex", 0);
    beamMerge->setUniformValue("sharpTex", 1);
    overlayLogo->bind();
    overlayLogo->setUniformValue("tex", 0);
    clock.start();
    smoothEdges->bind();
    smoothEdges->setUniformValue("scene", 0);
    selectGlow->bind();
    selectGlow->setUniformValue("selectIds", 0);
    projected->bind();
    projected->setUniformValue("depths", 2);
    projected->setUniformValue("surfaces", 6);
    projected->setUniformValue("shadowMap", 1);
    projected->setUniformValue("goboTex", 0);
    object->bind();
    object->setUniformValue("tex", 0);
    beamRay->bind();
    beamRay->setUniformValue("density", 0.35f);
    beamRay->setUniformValue("depths", 2);
    lens->bind();
    lens->setUniformValue("depths", 2);
    lens->setUniformValue("glow", false);
    beamRay->release();
    const unsigned char white[4] = {255, 255, 255, 255};
    gl->glGenTextures(1, &whiteTexture);
    gl->glBindTexture(GL_TEXTURE_2D, whiteTexture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    createNoiseTexture(*gl);
    gl->glGenTextures(1, &shadowMap);
    gl->glBindTexture(GL_TEXTURE_2D, shadowMap);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadow_map_size, shadow_map_size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glGenFramebuffers(1, &shadowFramebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
    gl->glDrawBuffer(GL_NONE);
    gl->glReadBuffer(GL_NONE);
    const GLenum shadowStatus = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (shadowStatus != GL_FRAMEBUFFER_COMPLETE) {
        error = QString("the shadow map is incomplete (status 0x%1)").arg(shadowStatus, 0, 16);
        return false;
    }
    ready = true;
    return true;
}

void SharedRenderDataGL3::destroy() {
    object.reset();
    beamRay.reset();
    lens.reset();
    shadow.reset();
    projected.reset();
    smoothEdges.reset();
    selectGlow.reset();
    line.reset();
    overlayLogo.reset();
    blur.reset();
    beamRayShadows.reset();
    beamMerge.reset();
    if (QOpenGLContext* context = QOpenGLContext::currentContext())
        if (auto* gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>()) {
            for (unsigned* t : {&whiteTexture, &noiseTexture, &shadowMap})
                if (*t) gl->glDeleteTextures(1, t);
            if (shadowFramebuffer) gl->glDeleteFramebuffers(1, &shadowFramebuffer);
        }
    whiteTexture = noiseTexture = shadowMap = shadowFramebuffer = 0;
    ready = false;
}

}  // namespace Vis
