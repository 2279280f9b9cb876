#pragma once
// A picture laid over what was drawn before it, through a placement: the output window's cut-out
// mask (a black-and-white picture that blacks out parts of the output) and, as Overlay, pictures
// painted by code such as the keystone error grid.
#include "media/src/media_placement.h"
#include "media/src/shader.h"
#include "media/src/texture.h"

#include <QImage>
#include <QMatrix4x4>
#include <QPainter>
#include <memory>

class Mask : public Shader {
    Q_OBJECT
public:
    Mask(const LayerContext& context, const TextureFormat& format, bool nearest);
    ~Mask() override;

    // Enabled exactly when the path is not empty, even when the file cannot be loaded.
    void loadMask(const QString& path);
    void setInvert(bool on) { invert_.i = on; }
    bool inverted() const { return invert_.i != 0; }
    // Where the picture sits on the output; its defaults cover the whole output.
    MediaPlacement& placement() { return placement_; }
    void render(const QMatrix4x4& matrix, SequenceNumber sequence) override;
    Texture& texture() { return *texture_; }

protected:
    void setUniforms() override;
    ShaderVariable in_position_, in_texture_, vertical_flip_, invert_;
    std::unique_ptr<Texture> texture_;
    MediaPlacement placement_{MediaPlacement::SCREEN, no_layer};
};

class Overlay : public Mask {
    Q_OBJECT
public:
    Overlay(const LayerContext& context, bool nearest);
    void setSize(const QSize& size);
    // The pixel size given by setSize; invalid until then.
    QSize size() const { return size_; }
    void setEnabled(bool on) override;
    virtual void allocate();
    // Paints the image and uploads it.
    void redraw();
    const QImage& image() const { return image_; }

protected:
    virtual void paint(QPainter& painter) = 0;

private:
    QImage image_;
    QSize size_{-1, -1};
};
