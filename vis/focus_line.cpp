/*
 * Holds the focus line and keeps its viewers and the peer consoles in step. Changes of position,
 * rotation or length go through setAll, which ignores a call that changes nothing, signals the
 * changed values, recomputes the end points and then tells the peers and views; clearData writes
 * its defaults directly. The editor count ties visibility to use: the first editor switches the
 * line on, and it stays on until the last one leaves.
 */
#include "vis/focus_line.h"

#include <memory>

#include <cmath>

#include <QMatrix4x4>

#include "vis/vis_hooks.h"

namespace Vis {

namespace {

// Brings an angle into -180 to 180 by taking off the nearest whole number of turns: 270 becomes
// -90. Equal directions then compare equal in setAll.
float wrap(float degrees) { return float(std::remainder(double(degrees), 360.0)); }

}  // namespace

FocusLineData::FocusLineData(QObject* parent) : QObject(parent) { resetData(); }

float FocusLineData::bump(float v, float step, bool shift) {
    if (shift) return step * (std::trunc(v / step) + 1);
    // Subtracting from 9999 keeps the truncated number positive, so truncation rounds the same way
    // for negative values. With step 2, both 3 and 4 go down to 2.
    return step * (9998 - std::trunc(9999 - v / step));
}

void FocusLineData::recompute() {
    // The calls apply to a point in reverse order: a unit segment along x is stretched, turned
    // about y, then about z, and moved last. Scaling after the turns would distort the line.
    QMatrix4x4 m;
    m.translate(position);
    m.rotate(zRotation, 0, 0, 1);
    m.rotate(yRotation, 0, 1, 0);
    m.scale(length, 1, 1);
    lineStart = m.map(QVector3D(-0.5f, 0, 0));
    lineEnd = m.map(QVector3D(0.5f, 0, 0));
}

void FocusLineData::send(uint32_t activeWord) const {
    vis_send_focus_line({activeWord, position.x(), position.y(), position.z(), yRotation, zRotation, length});
}

void FocusLineData::reannounce() {
    if (!active) return;
    Q_EMIT lineChanged(lineStart, lineEnd);
    Q_EMIT recalcLine(lineStart, lineEnd);
}

void FocusLineData::emitAllValues() {
    Q_EMIT xPositionChanged(position.x());
    Q_EMIT yPositionChanged(position.y());
    Q_EMIT zPositionChanged(position.z());
    Q_EMIT yRotationChanged(yRotation);
    Q_EMIT zRotationChanged(zRotation);
    Q_EMIT lengthChanged(length);
}

void FocusLineData::setAll(const QVector3D& p, float yRot, float zRot, float len, bool updateVosk) {
    const float a = wrap(yRot), b = wrap(zRot);
    // Signals connected back to the setters end here, since a repeated value sends nothing.
    if (p == position && len == length && a == yRotation && b == zRotation) return;
    // These go out before the members change, so a receiver must use the value passed to it and
    // not read the object.
    if (p.x() != position.x()) Q_EMIT xPositionChanged(p.x());
    if (p.y() != position.y()) Q_EMIT yPositionChanged(p.y());
    if (p.z() != position.z()) Q_EMIT zPositionChanged(p.z());
    if (len != length) Q_EMIT lengthChanged(len);
    if (a != yRotation) Q_EMIT yRotationChanged(a);
    if (b != zRotation) Q_EMIT zRotationChanged(b);
    position = p, yRotation = a, zRotation = b, length = len;
    recompute();
    if (updateVosk) {
        send(editors != 0);
        if (active) {
            Q_EMIT recalcLine(lineStart, lineEnd);
            Q_EMIT lineChanged(lineStart, lineEnd);
        }
    } else if (active) {
        Q_EMIT lineChanged(lineStart, lineEnd);
    }
    Q_EMIT allChanged(position, yRotation, zRotation, length);
}

void FocusLineData::setActive(bool on, bool updateVosk) {
    if (on) {
        if (active) return;
        active = true;
        if (updateVosk) {
            send(1);
            Q_EMIT recalcLine(lineStart, lineEnd);
        }
        Q_EMIT activeChanged(true);
        Q_EMIT lineChanged(lineStart, lineEnd);
        return;
    }
    // While editors remain, the line cannot be switched off; the peers are told that it is still
    // on.
    if (editors > 0) {
        send(1);
        return;
    }
    // Said also when the line was off already: a peer's "off" reaches every view as it is.
    active = false;
    Q_EMIT activeChanged(false);
}

void FocusLineData::clearData() {
    position = QVector3D();
    yRotation = zRotation = 0;
    length = 5.0f;
    // The end points are written out and must match the default length of 5. The active flag and
    // the editor count are left alone.
    lineStart = QVector3D(-2.5f, 0, 0);
    lineEnd = QVector3D(2.5f, 0, 0);
    Q_EMIT xPositionChanged(0);
    Q_EMIT yPositionChanged(0);
    Q_EMIT zPositionChanged(0);
    Q_EMIT yRotationChanged(0);
    Q_EMIT zRotationChanged(0);
    Q_EMIT lengthChanged(length);
    Q_EMIT allChanged(position, yRotation, zRotation, length);
}

void FocusLineData::resetData() {
    clearData();
    // At construction the line is inactive, so nothing is sent to the peers from there.
    if (!active) return;
    Q_EMIT lineChanged(lineStart, lineEnd);
    Q_EMIT recalcLine(lineStart, lineEnd);
    send(1);
}

void FocusLineData::incEditors() {
    ++editors;
    setActive(true, true);
}

void FocusLineData::decEditors() {
    // A surplus call is ignored, which keeps the count from going negative and blocking a later
    // switch-on by count.
    if (editors <= 0) return;
    if (--editors == 0) setActive(false, true);
}

}  // namespace Vis

Vis::FocusLineData* vis_get_focus_line_data() {
    // Kept until the program ends: rooms and views connect to it for their lifetime.
    static const std::unique_ptr<Vis::FocusLineData> line = std::make_unique<Vis::FocusLineData>();
    return line.get();
}

int vis_set_focus_line_from_console(const FocusLineRecord& r) {
    Vis::FocusLineData* line = vis_get_focus_line_data();
    // The peer's values first: switching the line on tells the peers where it lies, and that must
    // be where the peer put it, not where it lay here before (the peer would jump back there).
    line->setAll({r.x, r.y, r.z}, r.yRotation, r.zRotation, r.length, false);
    // Peers are notified here, unlike above: a line newly switched on is confirmed, and an "off"
    // is answered with "on" while editors remain.
    line->setActive(r.active != 0, true);
    return 1;
}

void vis_set_focus_line_from_values(uint32_t active, const float (&v)[6]) {
    FocusLineRecord r;
    r.active = active;
    r.x = v[0];
    r.y = v[1];
    r.z = v[2];
    r.yRotation = v[3];
    r.zRotation = v[4];
    r.length = v[5];
    vis_set_focus_line_from_console(r);
}

int vis_clear_focus_line() {
    vis_get_focus_line_data()->clearData();
    return 1;
}

int vis_send_focus_line(const FocusLineRecord& r) {
    if (vis_hooks().send_focus_line) vis_hooks().send_focus_line(r);
    return 1;
}
