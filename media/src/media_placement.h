#pragma once
// Where and how large a picture is drawn: position, zoom, rotation, mirror and stretch, with the
// sizes of the screen and of the medium, turned into the model matrix a layer draws with.
#include <QMatrix4x4>
#include <QSize>

class MediaPlacement {
public:
    enum Space { TEXTURE = 0, SCREEN = 1 };
    MediaPlacement(Space space, int layerIndex);

    void setScreenSize(const QSize& s) { screen_ = s; }
    void setMediaSize(const QSize& s) { media_ = s; }
    // Links another layer's placement for the Layer-n stretch modes (0 to 7).
    void setLayerPlacement(int index, const MediaPlacement* placement);
    void set(float offsetX, float offsetY, float zoomX, float zoomY, float rotateZ);
    void setMirror(unsigned mirror) { mirror_ = mirror & 15; }
    void setStretchMode(int mode);
    QMatrix4x4 matrix();
    double scaleX() const { return scale_x_; }
    double scaleY() const { return scale_y_; }

private:
    Space space_;
    int layer_;
    QSize screen_, media_;
    float offset_x_ = 0, offset_y_ = 0, zoom_x_ = 1, zoom_y_ = 1, rotate_ = 0;
    unsigned mirror_ = 0;
    int stretch_ = 0;
    double scale_x_ = 1, scale_y_ = 1;
    const MediaPlacement* layers_[8] = {};
};
