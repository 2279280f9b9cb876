#pragma once
// The focus line: one segment in the room that focusing spreads the selected heads along. The
// stage plot and the 3D views move, turn, stretch and mirror it; a change made here can go to the
// peer consoles, and a peer's line can be applied here. One instance per program.
#include <cstdint>

#include <QObject>
#include <QVector3D>

// The record peer consoles exchange.
struct FocusLineRecord {
    uint32_t active = 0;
    float x = 0, y = 0, z = 0, yRotation = 0, zRotation = 0, length = 0;
};

namespace Vis {

class FocusLineData : public QObject {
    Q_OBJECT
public:
    explicit FocusLineData(QObject* parent = nullptr);
    // When active: lineChanged and recalcLine with the current end points.
    void reannounce();
    // The six value signals with the current position, rotations and length, so that a new
    // editor's value lines show them at once.
    void emitAllValues();
    // The next multiple of the step above (shift) or below the value.
    static float bump(float value, float step, bool shift);

    bool active = false;
    QVector3D position;
    float yRotation = 0, zRotation = 0, length = 5.0f;
    int32_t editors = 0;
    QVector3D lineStart{-2.5f, 0, 0}, lineEnd{2.5f, 0, 0};

Q_SIGNALS:
    void activeChanged(bool on);
    void allChanged(const QVector3D& position, float yRotation, float zRotation, float length);
    void xPositionChanged(float x);
    void yPositionChanged(float y);
    void zPositionChanged(float z);
    void yRotationChanged(float y);
    void zRotationChanged(float z);
    void lengthChanged(float length);
    void lineChanged(const QVector3D& v1, const QVector3D& v2);
    void recalcLine(const QVector3D& v1, const QVector3D& v2);

public Q_SLOTS:
    void setActive(bool on, bool updateVosk = true);
    void setAll(const QVector3D& p, float yRot, float zRot, float len, bool updateVosk = true);
    void resetData();
    void clearData();
    void setPosition(const QVector3D& p) { setAll(p, yRotation, zRotation, length); }
    void setYRotation(float y) { setAll(position, y, zRotation, length); }
    void setZRotation(float z) { setAll(position, yRotation, z, length); }
    void setLength(float l) { setAll(position, yRotation, zRotation, l); }
    void setXPosition(float x) { setAll({x, position.y(), position.z()}, yRotation, zRotation, length); }
    void adjustXPosition(float x) { setXPosition(position.x() + x * 0.25f); }
    void bumpXPosition(bool shift) { setXPosition(bump(position.x(), 2, shift)); }
    void setYPosition(float y) { setAll({position.x(), y, position.z()}, yRotation, zRotation, length); }
    void adjustYPosition(float y) { setYPosition(position.y() + y * 0.25f); }
    void bumpYPosition(bool shift) { setYPosition(bump(position.y(), 2, shift)); }
    void setZPosition(float z) { setAll({position.x(), position.y(), z}, yRotation, zRotation, length); }
    void adjustZPosition(float z) { setZPosition(position.z() + z * 0.25f); }
    void bumpZPosition(bool shift) { setZPosition(bump(position.z(), 2, shift)); }
    void adjustYRotation(float y) { setYRotation(yRotation + y); }
    void bumpYRotation(bool shift) { setYRotation(bump(yRotation, 90, shift)); }
    void adjustZRotation(float z) { setZRotation(zRotation + z); }
    void bumpZRotation(bool shift) { setZRotation(bump(zRotation, 90, shift)); }
    void adjustLength(float l) { setLength(length + l * 0.25f); }
    void bumpLength(bool shift) { setLength(bump(length, 5, shift)); }
    void mirrorLine() { setAll({-position.x(), position.y(), position.z()}, -yRotation, -zRotation, length); }
    void incEditors();
    void decEditors();

private:
    void recompute();
    void send(uint32_t activeWord) const;
};

}  // namespace Vis

Vis::FocusLineData* vis_get_focus_line_data();
// A peer console's focus line.
int vis_set_focus_line_from_console(const FocusLineRecord& record);
// The same from the focus-line message's values: x, y, z, the two rotations and the length.
void vis_set_focus_line_from_values(uint32_t active, const float (&values)[6]);
int vis_clear_focus_line();
// The line as the peer consoles are told it (a program without peers sends nothing).
int vis_send_focus_line(const FocusLineRecord& record);
