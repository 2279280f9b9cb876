#include "media/src/media_placement.h"

#include "media/src/media_log.h"
#include "media/src/media_types.h"

MediaPlacement::MediaPlacement(Space space, int layerIndex) : space_(space), layer_(layerIndex) {}

void MediaPlacement::setLayerPlacement(int index, const MediaPlacement* placement) {
    if (index >= 0 && index < 8 && placement != this) layers_[index] = placement;
}

void MediaPlacement::set(float offsetX, float offsetY, float zoomX, float zoomY, float rotateZ) {
    offset_x_ = offsetX;
    offset_y_ = offsetY;
    zoom_x_ = zoomX;
    zoom_y_ = zoomY;
    rotate_ = rotateZ;
}

void MediaPlacement::setStretchMode(int mode) {
    // A layer cannot take its own scale.
    if (layer_ != no_layer && mode == layer_ + 4) {
        media_log(LogCategory::D, "Strech mode for %d -> STRETCH_FILL_SCREEN", layer_);
        mode = 0;
    }
    stretch_ = mode;
}

QMatrix4x4 MediaPlacement::matrix() {
    QMatrix4x4 m;
    const bool texture = space_ == TEXTURE;
    if (texture) m.translate(0.5f, 0.5f, 0);
    const float k = texture ? 1.0f : 2.0f;
    m.translate(k * offset_x_, k * offset_y_, 0);
    m.rotate(-rotate_, 0, 0, 1);
    m.scale(zoom_x_, zoom_y_, 1);
    if (mirror_ & 1) m.scale(-1, 1, 1);
    if (mirror_ & 2) m.scale(1, -1, 1);
    double sx = 1, sy = 1;
    if (screen_.width() >= 1 && screen_.height() >= 1 && media_.width() >= 1 && media_.height() >= 1) {
        const double mediaAspect = double(media_.width()) / media_.height();
        const double screenAspect = double(screen_.width()) / screen_.height();
        double r = screenAspect / mediaAspect;
        if (texture) r = 1 / r;
        int mode = stretch_;
        if (mode >= 4 && mode <= 11) {
            if (const MediaPlacement* p = layers_[mode - 4]) {
                sx = p->scale_x_;
                sy = p->scale_y_;
            }
        } else {
            if (mode != 1 && mode != 2 && mode != 3) mode = mediaAspect > screenAspect ? 1 : 2;
            if (mode == 1) sy = r;
            if (mode == 2) sx = 1 / r;
        }
        m.scale(float(sx), float(sy), 1);
    }
    scale_x_ = sx;
    scale_y_ = sy;
    if (texture) m.translate(-0.5f, -0.5f, 0);
    return m;
}
