/*
 * Draws labels into boxes, either shrinking the font until the text fits or keeping the painter's
 * size and letting the text wrap or be cut. The painter's font is the state the functions share:
 * fit_whole_words leaves it at the size it settled on, and draw_whole_words and draw_whole_line
 * save it first and put it back after drawing.
 */
#include "console/windows/whole_words.h"

#include <algorithm>

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QStringList>
#include <QTextOption>

namespace {

void set_pixel_size(QPainter& painter, int pixels) {
    QFont font = painter.font();
    font.setPixelSize(pixels);
    painter.setFont(font);
}

int pixel_size(const QPainter& painter) {
    // A font set in points reports -1 as its pixel size; the font info then gives the size really
    // used.
    return painter.font().pixelSize() > 0 ? painter.font().pixelSize() : painter.fontInfo().pixelSize();
}

}  // namespace

bool fit_whole_words(QPainter& painter, const QRect& area, const QString& text, int pixels, int smallest) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int size = pixels; size >= smallest; --size) {
        set_pixel_size(painter, size);
        const QFontMetrics metrics = painter.fontMetrics();
        bool words_fit = true;
        // The height test alone would miss a word wider than the area, since wrapping at blanks
        // cannot shorten it.
        for (const QString& word : words) words_fit = words_fit && metrics.horizontalAdvance(word) <= area.width();
        const QRect needed = metrics.boundingRect(area, Qt::TextWordWrap, text);
        if (words_fit && needed.height() <= area.height()) return true;
    }
    return false;
}

void draw_whole_words(QPainter& painter, const QRect& area, int alignment, const QString& text) {
    const QFont kept = painter.font();
    // Raising the start to the smallest size makes the search try at least one size.
    const int wrap = fit_whole_words(painter, area, text, std::max(pixel_size(painter), smallest_whole_word_pixels))
                         ? Qt::TextWordWrap
                         : Qt::TextWordWrap | Qt::TextWrapAnywhere;
    painter.drawText(area, alignment | wrap, text);
    painter.setFont(kept);
}

void draw_whole_line(QPainter& painter, const QRect& area, int alignment, const QString& text) {
    const QFont kept = painter.font();
    const int advance = painter.fontMetrics().horizontalAdvance(text);
    // Also keeps the divisor below above zero. At 20 pixels, an advance of 300 in a width of 150
    // gives a first guess of 10.
    if (advance > area.width() && area.width() > 0) {
        // A first guess in proportion to the width, then down a pixel at a time: rounding and
        // kerning do not shrink in proportion.
        int size = std::max(smallest_whole_word_pixels, pixel_size(painter) * area.width() / advance);
        set_pixel_size(painter, size);
        while (size > smallest_whole_word_pixels && painter.fontMetrics().horizontalAdvance(text) > area.width())
            set_pixel_size(painter, --size);
    }
    const QFontMetrics metrics = painter.fontMetrics();
    const QString shown =
        metrics.horizontalAdvance(text) > area.width() ? metrics.elidedText(text, Qt::ElideRight, area.width()) : text;
    painter.drawText(area, alignment, shown);
    painter.setFont(kept);
}

QRect text_area_before_gap(const QRect& area) {
    QRect inner = area;
    // An area narrower than the gap keeps a width of one pixel instead of turning inside out.
    inner.setRight(std::max(area.left(), area.right() - text_gap_pixels));
    return inner;
}

void draw_plain_line(QPainter& painter, const QRect& area, int alignment, const QString& text) {
    painter.drawText(area, alignment, text);
}

void draw_wrapped_text(QPainter& painter, const QRect& area, int alignment, const QString& text) {
    QTextOption option{Qt::Alignment(alignment)};
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(QRectF(area), text, option);
}
