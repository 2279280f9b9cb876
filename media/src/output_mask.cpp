#include "media/src/output_mask.h"

#include "media/src/gl_checks.h"
#include "media/src/media_log.h"

Mask::Mask(const LayerContext& context, const TextureFormat& format, bool nearest)
    : Shader(context, "mask", ":/glsl/Mask.vert", ":/glsl/Mask.frag"),
      in_position_(program_, "in_Position", ShaderVariable::ATTRIBUTE),
      in_texture_(program_, "in_Texture", ShaderVariable::ATTRIBUTE), vertical_flip_(program_, "verticalFlip", 0),
      invert_(program_, "invertMask", 0) {
    if (!usable()) return;
    // Clamped to its border: around the picture the mask is opaque black.
    texture_ = std::make_unique<Texture>(context_, "Mask tex", format, nearest, false, program_, "tex", 0);
    program_->release();
    // Ten times the output each way, so the border covers whatever the placement leaves bare.
    setupMeshes(in_position_.location(), in_texture_.location(), 1, 10);
    texture_->clear();
    CHECK_GL(180);
}

Mask::~Mask() {
    if (context_.render) context_.render->makeCurrent();
    texture_.reset();
}

void Mask::loadMask(const QString& path) {
    setEnabled(!path.isEmpty());
    if (texture_) texture_->loadFromFile(path, false);
}

void Mask::render(const QMatrix4x4& matrix, SequenceNumber sequence) { Shader::render(matrix * placement_.matrix(), sequence); }

void Mask::setUniforms() {
    vertical_flip_.apply();
    invert_.apply();
    texture_->bind();
}

Overlay::Overlay(const LayerContext& context, bool nearest) : Mask(context, texture_format_bgra, nearest) {
    vertical_flip_.i = 1;
}

void Overlay::setSize(const QSize& size) {
    size_ = size;
    // An overlay switched on before it had a size gets its image now.
    if (!image_.isNull() || isEnabled()) allocate();
}

void Overlay::setEnabled(bool on) {
    if (on && image_.isNull()) allocate();
    Mask::setEnabled(on);
}

void Overlay::allocate() {
    if (size_.width() <= 0 || size_.height() <= 0 || !texture_) return;
    // The texture is GL work: it needs the output's context, whoever asked for the image.
    if (context_.render) context_.render->makeCurrent();
    texture_->resize(size_);
    image_ = QImage(size_, QImage::Format_ARGB32);
    image_.fill(Qt::transparent);
}

void Overlay::redraw() {
    if (image_.isNull() || !texture_) {
        media_log_tagged(LogCategory::E, context_.letter, "Overlay draw witn no pixels");
        return;
    }
    {
        QPainter painter(&image_);
        paint(painter);
    }
    if (context_.render) context_.render->makeCurrent();
    texture_->upload(image_.constBits(), int(image_.bytesPerLine()));
}
