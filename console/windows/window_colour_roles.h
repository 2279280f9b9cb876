#pragma once
// The colour roles window painting speaks of, each one slot of the current colour scheme.
#include <QColor>

enum class SchemeRole : int {
    background,      // window background and empty cells
    foreground,      // outlines and numbers drawn over faces
    text,            // header, heading and tab text
    cell_face,       // face of a plain cell
    cell_text,
    light_face,      // message band, heading strip, inactive tabs
    alert_face,
    alert_text,
    dim_face,
    dim_text,
    accent_face,     // active tabs
    accent_text,
    selected_face,
    selected_text,
};

QColor scheme_colour(SchemeRole role);
// The black schemes, which draw flat frames.
bool scheme_is_dark();
