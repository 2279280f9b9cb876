#pragma once
// The dimmer-curve record of the show from what the operator drew in the curve editor: its
// handles, the output sampled at each input level 0 to 254, and its name.
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>

struct Curve;

struct CurveEditorHandle {
    double x = 0, y = 0;
    uint8_t type = 0;
};

// What the curve box hands over when a curve is stored: the handles in editor order, the name,
// and the editor's curve rebuilt from those handles (output at an input level).
struct CurveEditorContents {
    QVector<CurveEditorHandle> handles;
    QString name;
    std::function<double(double)> value_at;
};

// The record holds 256 handles: more are not stored.
inline constexpr int curve_handle_capacity = 256;

// Clears the record (its id stays: it names the curve's slot) and fills it; the same record.
Curve& fill_curve_from_editor(Curve& curve, const CurveEditorContents& editor);
