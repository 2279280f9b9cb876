#pragma once
// Text in a box of the console's windows (tabs, cells, headings, encoder legends): wrapped at its
// blanks only, and smaller when that is what keeps it whole, so a label never reads
// "Keypad E / ncoders" or "Safe/Norma".
#include <QString>

class QPainter;
class QRect;

// The smallest pixel size a label steps down to before it may break inside a word.
constexpr int smallest_whole_word_pixels = 8;

// Sets the largest pixel size from `pixels` down to `smallest` at which the text, wrapped at its
// blanks, fits the area with every word on one line; false (the size left at `smallest`) when none does.
bool fit_whole_words(QPainter& painter, const QRect& area, const QString& text, int pixels,
                     int smallest = smallest_whole_word_pixels);

// Draws the text with the alignment, wrapped at its blanks, at the painter's size or the largest
// smaller one at which every word is whole; only text too long even then breaks inside its words.
// The painter's font is as before afterwards.
void draw_whole_words(QPainter& painter, const QRect& area, int alignment, const QString& text);

// Draws one line of text with the alignment, smaller (down to the smallest size) when it is wider
// than the area, so it is not cut off at the area's edge; a text too long even then ends in "…"
// where it is cut. The painter's font is as before afterwards.
void draw_whole_line(QPainter& painter, const QRect& area, int alignment, const QString& text);

// The blank a heading or message keeps before whatever stands right of its area, so that two
// texts side by side never run together.
constexpr int text_gap_pixels = 4;
// The area less that blank at its right.
QRect text_area_before_gap(const QRect& area);

// One line drawn as it is, with the alignment: cut at the area's edge when wider.
void draw_plain_line(QPainter& painter, const QRect& area, int alignment, const QString& text);
// Text at the painter's size, wrapped at its blanks, and inside a word only where a word is wider
// than the area.
void draw_wrapped_text(QPainter& painter, const QRect& area, int alignment, const QString& text);
