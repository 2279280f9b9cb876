#pragma once
// A rectangle of the output rendered into a frame buffer of its own at a fixed pixel size (a pixel
// fixture's resolution), or a fixed picture of that size standing in for one frame; its picture
// can be copied back into its rectangle of another frame buffer.
#include "media/src/pixmap_output.h"
#include "media/src/render_target.h"

#include <QImage>
#include <QMatrix4x4>
#include <QOpenGLFramebufferObject>
#include <QPixmap>
#include <memory>

class FramebufferPixmap : public RenderTarget {
public:
    FramebufferPixmap(const LayerContext& context, const PixmapArea& area);
    FramebufferPixmap(const LayerContext& context, double left, double top, double width, double height,
                      int pixelWidth, int pixelHeight);
    ~FramebufferPixmap() override;

    void createFramebuffer();
    void deleteFramebuffer();
    void setPixelSize(int width, int height);
    void begin() override;
    void end() override;
    const LayerContext& context() const override { return context_; }
    // Stands in for the rendered picture until the next begin; refused unless of the pixel size.
    void setFixedPixmap(QPixmap* pixmap);
    QImage image() const;
    // The picture into the area's rectangle of target, nearest filtering.
    void blitInto(QOpenGLFramebufferObject* target);

    const PixmapArea& area() const { return area_; }
    // Maps the area of the output onto the whole frame buffer.
    const QMatrix4x4& matrix() const { return matrix_; }
    QOpenGLFramebufferObject* frameBuffer() const { return fbo_.get(); }

private:
    void layOut();

    PixmapArea area_;
    QMatrix4x4 matrix_;
    std::unique_ptr<QOpenGLFramebufferObject> fbo_;
    LayerContext context_;
    QPixmap* fixed_ = nullptr;
};
