#include "media/src/frame_buffer_layer.h"

#include "media/src/gl_checks.h"
#include "media/src/media_log.h"

#include <QImage>

FrameBufferLayer::FrameBufferLayer(const LayerContext& context, int width, int height)
    : Shader(context, "fbo", ":/glsl/FrameBufferLayer.vert", ":/glsl/FrameBufferLayer.frag"),
      in_position_(program_, "in_Position", ShaderVariable::ATTRIBUTE),
      in_texture_(program_, "in_Texture", ShaderVariable::ATTRIBUTE), intensity_(program_, "outputIntensity", 1.0f),
      red_scale_(program_, "redScale", 1.0f), green_scale_(program_, "greenScale", 1.0f),
      blue_scale_(program_, "blueScale", 1.0f), colour_fx_(program_, "colourFx", 0), param1_(program_, "param1", 255),
      param2_(program_, "param2", 255), param3_(program_, "param3", 255), proj_(program_, "proj", 0.0f),
      physical_fx_(program_, "physicalFx", 0), phys_param1_(program_, "physParam1", 0.0f),
      phys_param2_(program_, "physParam2", 0.0f), phys_param3_(program_, "physParam3", 0.0f),
      physical_(&phys_param1_, &phys_param2_, &phys_param3_) {
    if (!usable()) return;
    program_->release();
    setupMeshes(in_position_.location(), in_texture_.location(), 1, 1);
    resize(width, height);
}

FrameBufferLayer::~FrameBufferLayer() {
    if (context_.render) context_.render->makeCurrent();
    texture_.reset();
    fbo_.reset();
}

void FrameBufferLayer::resize(int width, int height) {
    if (!usable()) return;
    fbo_ = std::make_unique<QOpenGLFramebufferObject>(QSize(width, height), QOpenGLFramebufferObject::NoAttachment,
                                                      GL_TEXTURE_2D, GL_RGBA8);
    program_->bind();
    texture_ = std::make_unique<Texture>(context_, "tex", fbo_->texture(), false, true, program_, "tex", 0);
    program_->release();
}

void FrameBufferLayer::setColourFx(float red, float green, float blue, int fx, int p1, int p2, int p3) {
    red_scale_.f = red;
    green_scale_.f = green;
    blue_scale_.f = blue;
    colour_fx_.i = fx;
    param1_.i = p1;
    param2_.i = p2;
    param3_.i = p3;
}

void FrameBufferLayer::setIntensity(float x) {
    intensity_.f = x;
    emit playbackStatus(context_.index, PlaybackStatus(), x);
}

void FrameBufferLayer::setPhysicalFx(int fx, int p1, int p2, int p3) {
    physical_.set(fx, p1, p2, p3);
    physical_fx_.i = fx;
}

void FrameBufferLayer::requestSave(const QString& path) {
    save_requested_ = true;
    save_path_ = path;
}

void FrameBufferLayer::begin() {
    if (!fbo_) return;
    fbo_->bind();
    glViewport(0, 0, fbo_->width(), fbo_->height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void FrameBufferLayer::end() {
    if (!fbo_) return;
    if (save_requested_) {
        save_requested_ = false;
        const QByteArray path = save_path_.toUtf8();
        if (fbo_->toImage(true).save(save_path_))
            media_log(LogCategory::D, "FrameBufferLayer save(%s)", path.constData());
        else
            media_log(LogCategory::E, "FrameBufferLayer save(%s) failed", path.constData());
    }
    fbo_->release();
}

void FrameBufferLayer::render(const QMatrix4x4& matrix, SequenceNumber sequence) {
    Shader::render(matrix * physical_.shakeMatrix(), sequence);
}

void FrameBufferLayer::setUniforms() {
    if (texture_) texture_->bind();
    for (const ShaderVariable* v : {&intensity_, &red_scale_, &green_scale_, &blue_scale_, &colour_fx_, &param1_,
                                    &param2_, &param3_, &proj_, &physical_fx_, &phys_param1_, &phys_param2_,
                                    &phys_param3_})
        v->apply();
    blend_.apply();
}
