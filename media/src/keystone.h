#pragma once
// Keystone correction: the four corners of the output picture, from the output layer's Keystone
// channels, turned into a 32 x 32 cell mesh that maps the picture onto the quadrilateral with
// correct perspective, and an error grid overlay shown while the corners form no usable
// quadrilateral (the mesh then keeps its last valid shape).
#include "media/src/grid_mesh.h"
#include "media/src/layer_controllers.h"
#include "media/src/output_mask.h"

#include <QLineF>
#include <QPointF>
#include <memory>
#include <vector>

// Four corners p0 to p3 and the edges p0-p1, p1-p2, p2-p3, p3-p0.
class KeystoneQuad {
public:
    KeystoneQuad(QPointF p0, QPointF p1, QPointF p2, QPointF p3);
    // Every corner turns by 1 to 179 degrees.
    bool isConvex() const;
    bool cornerValid(int corner) const;
    const QPointF& point(int n) const { return p_[n]; }
    QLineF edge(int n) const { return {p_[n], p_[(n + 1) % 4]}; }

private:
    QPointF p_[4];
};

// 0: the lines are parallel; 1: the segments cross; 2: only the lines do. The crossing of the
// lines is written to at when one is given.
int intersect_segments(const QLineF& s1, const QLineF& s2, QPointF* at);

class KeystoneMesh : public Keystonable {
public:
    static constexpr unsigned cells = 32;
    KeystoneMesh();
    void setCorners(float a, float b, float c, float d, float e, float f, float x, float y) override;
    // False when the corners were refused and the mesh kept.
    bool computeMesh(float a, float b, float c, float d, float e, float f, float x, float y);
    void addUser(MeshUser* user) { users_.push_back(user); }
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }

private:
    void subdivide(unsigned r, unsigned c, unsigned s);

    std::shared_ptr<Mesh> mesh_;
    std::vector<MeshUser*> users_;
};

// The rectangle in which a label is drawn centred on (x, y).
QRect centred_text_rect(QPainter& painter, int x, int y, const QString& text);
// Pushes the four labels (at p0, p1, p2, p3) apart until a pass moves none, keeping each inside
// the w x h image.
void separate_labels(QRect labels[4], int w, int h);

class KeystoneErrorGrid : public Overlay, public Keystonable {
    Q_OBJECT
public:
    // Holds the unit corners in the image's pixels from the start.
    KeystoneErrorGrid(const LayerContext& context, const QSize& image);
    void setCorners(float a, float b, float c, float d, float e, float f, float x, float y) override;
    const KeystoneQuad& corners() const { return quad_; }

protected:
    void paint(QPainter& painter) override;

private:
    KeystoneQuad quad_;
};
