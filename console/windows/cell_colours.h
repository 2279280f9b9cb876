#pragma once
// The face and text colours a cell's colour code stands for, in the current colour scheme.
#include <QColor>
#include <cstdint>

struct CellColours {
    QColor face;
    QColor text;
};

// Codes 1-9 and 16-112 name fixed pairs, other codes >= 0 the scheme's cell colours; a negative
// code gives the cell face with the scheme's foreground (its custom colour is drawn over it).
CellColours cell_code_colours(int32_t code);
// The custom colour of a negative code: red in bits 0-7, green 8-15, blue 16-23.
QColor custom_cell_colour(int32_t code);
// A text colour that stands out on the colour: its inverse, or, for mid tones, a shifted shade.
QColor contrast_colour(const QColor& colour);
