#pragma once
// What the curve editor hands over when a curve is stored: the editor's handles, the curve's name
// and the curve rebuilt from those handles. The show's curve record is made from it above the
// tools (window_hooks().fill_curve_from_editor).
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>

struct CurveEditorHandle {
    double x = 0, y = 0;
    uint8_t type = 0;
};

// What the curve box hands over when a curve is stored: the handles in editor order, the name,
// the rebuild of the editor's curve from those handles, and that curve's output at an input level.
struct CurveEditorContents {
    QVector<CurveEditorHandle> handles;
    QString name;
    std::function<void()> rebuild_curve;
    std::function<double(double)> value_at;
};

// The record holds 256 handles: more are not stored.
inline constexpr int curve_handle_capacity = 256;
