/*
 * Turns four corners into a perspective mesh, or into a picture of what is wrong with them. The
 * mesh and the error grid both take the same eight fractions and put them through the same
 * convexity test: the mesh changes only when it passes, the grid shows only when it fails. The
 * mesh is filled by halving quadrilaterals recursively, using line crossings alone. Fractions and
 * mesh have y pointing up, while the painter's y points down, so painting has to flip it.
 */
#include "media/src/keystone.h"

#include <QFont>
#include <cmath>

namespace {

// Labels crowded into a corner may never settle; this many passes is plenty for four labels.
constexpr int label_pass_limit = 64;

// Stands in for the line to a vanishing point when two opposite edges are parallel and have none:
// it runs through m in their direction.
QLineF through(const QPointF& m, const QLineF& direction) {
    const QPointF half = (direction.p2() - direction.p1()) / 2;
    return {m - half, m + half};
}

// Ignores the result code because crossings outside the segments count as well; parallel lines
// give (0, 0).
QPointF crossing(const QLineF& a, const QLineF& b) {
    QPointF at(0, 0);
    intersect_segments(a, b, &at);
    return at;
}

}  // namespace

KeystoneQuad::KeystoneQuad(QPointF p0, QPointF p1, QPointF p2, QPointF p3) : p_{p0, p1, p2, p3} {}

// angleTo() yields 0 to 360 degrees, so the direction round the outline matters: the full output
// turns by 90 at each corner, its mirror image by 270 and is refused. Two coinciding neighbours
// make an edge without length, whose angle is 0, and are refused too.
bool KeystoneQuad::cornerValid(int corner) const {
    const QLineF arriving = edge((corner + 3) % 4), leaving = edge(corner);
    const float angle = float(arriving.angleTo(leaving));
    return angle >= 1.0f && angle <= 179.0f;   // false for NaN too
}

bool KeystoneQuad::isConvex() const {
    for (int k = 0; k < 4; ++k)
        if (!cornerValid(k)) return false;
    return true;
}

int intersect_segments(const QLineF& s1, const QLineF& s2, QPointF* at) {
    // Differences below a millionth become exactly 0, so that nearly parallel axis-aligned edges
    // count as parallel instead of crossing at a huge distance.
    auto tiny = [](double v) { return std::fabs(v) > 0 && std::fabs(v) < 1e-6 ? 0.0 : v; };
    const double gx = tiny(s1.x2() - s1.x1()), gy = tiny(s1.y2() - s1.y1());
    const double rx = tiny(s2.x1() - s2.x2()), ry = tiny(s2.y1() - s2.y2());
    const double bx = tiny(s1.x1() - s2.x1()), by = tiny(s1.y1() - s2.y1());
    const double v = gy * rx - gx * ry;
    if (v == 0 || !std::isfinite(v)) return 0;
    // t is the place along s1 and u the place along s2, each 0 to 1 within its segment. For
    // (0,0)-(2,0) and (1,-1)-(1,1), v is 4 and both are 0.5, so the crossing is (1, 0) and the
    // result 1.
    const double t = (ry * bx - rx * by) / v;
    // Written before the range tests, since subdivide() needs the crossing of the lines also when
    // the result is 2.
    if (at) *at = QPointF(s1.x1() + gx * t, s1.y1() + gy * t);
    if (t < 0 || t > 1) return 2;
    const double u = (gx * by - gy * bx) / v;
    return u < 0 || u > 1 ? 2 : 1;
}

KeystoneMesh::KeystoneMesh() : mesh_(std::make_shared<Mesh>(cells, cells)) {
    mesh_->resize(cells, cells);
    // Until the first corners arrive: the regular grid over the whole output.
    mesh_->setRect(-1, -1, 2, 2);
}

void KeystoneMesh::setCorners(float a, float b, float c, float d, float e, float f, float x, float y) {
    computeMesh(a, b, c, d, e, f, x, y);
    // Users are told after refused corners as well; the mesh they then find is the unchanged one.
    for (MeshUser* user : users_) user->updateMesh();
}

bool KeystoneMesh::computeMesh(float a, float b, float c, float d, float e, float f, float x, float y) {
    // Fractions 0 to 1 become device coordinates -1 to 1: 0.25 gives -0.5.
    auto device = [](float v) { return 2.0 * v - 1.0; };
    const QPointF topLeft(device(a), device(b)), bottomLeft(device(c), device(d)), topRight(device(e), device(f)),
        bottomRight(device(x), device(y));
    // The corners go round the outline here, unlike the parameter order, because the test compares
    // neighbouring edges. It comes before the first write, so a refusal leaves the mesh whole.
    if (!KeystoneQuad(topLeft, topRight, bottomRight, bottomLeft).isConvex()) return false;
    auto set = [this](unsigned i, unsigned j, const QPointF& p) { mesh_->point(i, j) = {p.x(), p.y()}; };
    set(0, cells, topLeft);
    set(cells, cells, topRight);
    set(0, 0, bottomLeft);
    set(cells, 0, bottomRight);
    // Reads the four corner points set just above and fills in the points between them.
    subdivide(0, 0, cells);
    mesh_->update();
    return true;
}

// Sets the centre and the four edge midpoints of the square of s cells at (r, c), then does the
// same for its quarters. r counts to the right and c upwards, so A is bottom left, B top left, C
// bottom right and D top right.
void KeystoneMesh::subdivide(unsigned r, unsigned c, unsigned s) {
    auto get = [this](unsigned i, unsigned j) { return QPointF(mesh_->point(i, j).x, mesh_->point(i, j).y); };
    auto set = [this](unsigned i, unsigned j, const QPointF& p) { mesh_->point(i, j) = {p.x(), p.y()}; };
    const unsigned h = s / 2;
    const QPointF A = get(r, c), B = get(r, c + s), C = get(r + s, c), D = get(r + s, c + s);
    // The diagonals cross at the centre as perspective shows it. With a bottom edge from -1 to 1
    // and a top edge from -0.5 to 0.5, that is a height of 1/3, not 0.
    const QPointF M = crossing(QLineF(B, C), QLineF(A, D));
    QPointF v;
    // Opposite edges meet in a vanishing point; the line from there through M cuts the other two
    // edges at their perspective midpoints.
    const QLineF L1 = intersect_segments(QLineF(B, D), QLineF(A, C), &v) ? QLineF(v, M) : through(M, QLineF(B, D));
    const QLineF L2 = intersect_segments(QLineF(A, B), QLineF(C, D), &v) ? QLineF(v, M) : through(M, QLineF(A, B));
    set(r, c + h, crossing(QLineF(A, B), L1));
    set(r + s, c + h, crossing(QLineF(C, D), L1));
    set(r + h, c + s, crossing(QLineF(B, D), L2));
    set(r + h, c, crossing(QLineF(A, C), L2));
    set(r + h, c + h, M);
    // Sizes run 32, 16, 8, 4, 2, and at 2 no points are left between. This needs a power of two,
    // or halving would skip points.
    if (h <= 1) return;
    subdivide(r, c, h);
    subdivide(r + h, c, h);
    subdivide(r + h, c + h, h);
    subdivide(r, c + h, h);
}

QRect centred_text_rect(QPainter& painter, int x, int y, const QString& text) {
    QRect box = painter.boundingRect(QRect(), Qt::AlignCenter, text);
    // Puts the box's centre on (x, y): a width of 31 starts 15 pixels to the left of x.
    box.moveTo(x - (box.width() - 1) / 2, y - (box.height() - 1) / 2);
    return box;
}

void separate_labels(QRect labels[4], int w, int h) {
    // The pairs (C,D)-(A,B), (E,F)-(A,B), (X,Y)-(C,D), (X,Y)-(E,F), (X,Y)-(A,B), (E,F)-(C,D).
    const int pairs[6][2] = {{3, 0}, {1, 0}, {2, 3}, {2, 1}, {2, 0}, {1, 3}};
    for (int pass = 0; pass < label_pass_limit; ++pass) {
        bool moved = false;
        for (const auto& pair : pairs) {
            QRect& first = labels[pair[0]];
            QRect& second = labels[pair[1]];
            const QRect overlap = first.intersected(second);
            if (overlap.isEmpty()) continue;
            const int dx = first.center().x() - second.center().x(), dy = first.center().y() - second.center().y();
            // Labels part along the axis on which their centres are closer, each by half the
            // overlap. Labels on the very same spot go left and right, as a distance of 0 counts
            // as negative.
            if (std::abs(dy) < std::abs(dx)) {
                const int step = overlap.height() / 2;
                first.translate(0, dy <= 0 ? -step : step);
                second.translate(0, dy <= 0 ? step : -step);
                // An overlap of one pixel halves to 0 and is no move; counting it would keep the
                // passes running up to the limit.
                moved = moved || step != 0;
            } else {
                const int step = overlap.width() / 2;
                first.translate(dx <= 0 ? -step : step, 0);
                second.translate(dx <= 0 ? step : -step, 0);
                moved = moved || step != 0;
            }
        }
        // Pushing back inside can make labels overlap again, which the next pass takes up. A label
        // wider than the image ends at the left edge, as that test comes after the right one.
        for (int k = 0; k < 4; ++k) {
            QRect& r = labels[k];
            const QRect before = r;
            if (r.right() >= w) r.moveRight(w - 1);
            if (r.left() < 0) r.moveLeft(0);
            if (r.top() < 0) r.moveTop(0);
            if (r.bottom() >= h) r.moveBottom(h - 1);
            moved = moved || r != before;
        }
        if (!moved) break;
    }
}

KeystoneErrorGrid::KeystoneErrorGrid(const LayerContext& context, const QSize& image)
    : Overlay(context, true),
      quad_({0, double(image.height())}, {double(image.width()), double(image.height())}, {double(image.width()), 0}, {0, 0}) {
    setSize(image);
}

void KeystoneErrorGrid::setCorners(float a, float b, float c, float d, float e, float f, float x, float y) {
    // Corners arrive as fractions of the output: the grid's pixel size turns them into pixels.
    const QSize pixels = size().isValid() ? size() : QSize(1, 1);
    const double w = pixels.width(), h = pixels.height();
    // Same order round the outline as in computeMesh(), with y still pointing up.
    quad_ = KeystoneQuad({w * a, h * b}, {w * e, h * f}, {w * x, h * y}, {w * c, h * d});
    const bool show = !quad_.isConvex();
    setEnabled(show);
    if (show) redraw();
}

void KeystoneErrorGrid::paint(QPainter& painter) {
    const int w = image().width(), h = image().height();
    // Source mode replaces the pixels of the previous painting; blending would let the old lines
    // show through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, w, h, QColor(0, 0, 0, 0xa9));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    bool red[4] = {};
    for (int k = 0; k < 4; ++k)
        if (!quad_.cornerValid(k)) red[k] = red[(k + 3) % 4] = true;   // its leaving and arriving edges
    // The flip covers only the lines. Text drawn under it would be mirrored, so the labels are
    // placed with h - y after the restore.
    painter.save();
    painter.translate(0, h);
    painter.scale(1, -1);
    for (int k = 0; k < 4; ++k) {
        painter.setPen(QPen(red[k] ? Qt::red : Qt::green, 2));
        painter.drawLine(quad_.edge(k));
    }
    painter.restore();

    QFont font("courier");
    font.setPointSize(15);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const char* const texts[4] = {"A,B", "E,F", "X,Y", "C,D"};   // at p0, p1, p2, p3
    QRect labels[4];
    for (int k = 0; k < 4; ++k)
        labels[k] = centred_text_rect(painter, int(quad_.point(k).x()), int(h - quad_.point(k).y()), texts[k]);
    separate_labels(labels, w, h);
    for (int k = 0; k < 4; ++k) painter.drawText(labels[k], Qt::AlignCenter, texts[k]);
}
