#include "console/windows/whole_words.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QStringList>

namespace {

void set_pixel_size(QPainter& painter, int pixels) {
    QFont font = painter.font();
    font.setPixelSize(pixels);
    painter.setFont(font);
}

}  // namespace

bool fit_whole_words(QPainter& painter, const QRect& area, const QString& text, int pixels, int smallest) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int size = pixels; size >= smallest; --size) {
        set_pixel_size(painter, size);
        const QFontMetrics metrics = painter.fontMetrics();
        bool words_fit = true;
        for (const QString& word : words) words_fit = words_fit && metrics.horizontalAdvance(word) <= area.width();
        const QRect needed = metrics.boundingRect(area, Qt::TextWordWrap, text);
        if (words_fit && needed.height() <= area.height()) return true;
    }
    return false;
}

void draw_whole_words(QPainter& painter, const QRect& area, int alignment, const QString& text) {
    const QFont kept = painter.font();
    const int pixels = kept.pixelSize() > 0 ? kept.pixelSize() : painter.fontMetrics().height();
    const int wrap = fit_whole_words(painter, area, text, std::max(pixels, smallest_whole_word_pixels))
                         ? Qt::TextWordWrap
                         : Qt::TextWordWrap | Qt::TextWrapAnywhere;
    painter.drawText(area, alignment | wrap, text);
    painter.setFont(kept);
}
