#include "reports/curve_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/show/show_records.h"
#include "media/src/file_utils.h"

namespace {

// Handle inputs are 0..255 and outputs 0..65535, and the record's words are unsigned: a handle
// just below the bottom cut to 16 bits would read back at full, one above the top near zero, so
// both are held at the ends instead.
uint16_t handle_coordinate(double v) {
    if (!(v == v)) return 0;   // not a number
    return uint16_t(std::clamp(std::floor(v), 0.0, 65535.0));
}

}  // namespace

curve_t& fill_curve_from_editor(curve_t& curve, const CurveEditorContents& editor) {
    // Cleared whole, the id too: the curve box gives the record its slot's id.
    std::memset(&curve, 0, sizeof curve);
    curve.point_count = 255;
    const int handles = std::min<int>(editor.handles.size(), curve_handle_capacity);
    curve.handle_count = uint16_t(handles);
    for (int i = 0; i < handles; ++i) {
        const CurveEditorHandle& h = editor.handles[i];
        curve.handle_x[i] = handle_coordinate(h.x);
        curve.handle_value[i] = handle_coordinate(h.y);
        curve.handle_bytes[i] = h.type;
    }
    if (editor.rebuild_curve) editor.rebuild_curve();
    for (int i = 0; i < 255; ++i) {
        double v = editor.value_at ? editor.value_at(i) : 0;
        if (!(v > 0)) v = 0;   // also a value that is not a number
        else if (v >= 65535) v = 65535;
        curve.points[i] = uint16_t(std::lround(v));
    }
    qstring_to_buffer(editor.name, curve.name, int(sizeof curve.name));
    return curve;
}
