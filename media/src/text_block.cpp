/*
 * Splits a text into lines, fits a font to a requested line height, and measures and paints the
 * result. A change of text recounts and remeasures; a change of font goes through the height
 * fitting again, which ends in a new measurement, so the extents follow both.
 */
#include "media/src/text_block.h"

#include "media/src/media_log.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

namespace {

// Four consecutive font indices share one entry, so reordering the list changes what existing
// indices select.
const char* const font_families[] = {"Arial", "Courier", "Times New Roman", "Script", "Georgia", "Impact"};
constexpr int text_drawing_flags = Qt::AlignLeft | Qt::AlignTop;

}  // namespace

// "a\r\n\nb" gives "a", "" and "b": the pair is one break and the second LF another. Even an empty
// text gives one empty line, so the count is at least 1.
QStringList text_lines(const QString& text) {
    QStringList lines;
    QString current;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool pair = i + 1 < text.size() && ((c == '\r' && text[i + 1] == '\n') || (c == '\n' && text[i + 1] == '\r'));
        if (c == '\r' || c == '\n' || c == '\f') {
            lines << current;
            current.clear();
            if (pair) ++i;
        } else {
            current += c;
        }
    }
    lines << current;
    return lines;
}

int text_line_height(int height, int lines) { return lines > 0 ? height / lines : 0; }

TextBlock::TextBlock() : font_("Arial", 30) {}

void TextBlock::setText(const QString& text) {
    text_ = text;
    countLines();
    measure();
}

void TextBlock::countLines() {
    const QStringList lines = text_lines(text_);
    line_count_ = int(lines.size());
    longest_line_ = 0;
    for (const QString& line : lines) longest_line_ = std::max(longest_line_, int(line.size()));
}

void TextBlock::measure() {
    const QRect r = QFontMetrics(font_).boundingRect(QRect(0, 0, 0, 0), text_drawing_flags, text_);
    extent_width_ = r.right() - r.left() + 1;
    extent_height_ = r.bottom() - r.top() + 1;
}

// Index 7 is 7 / 4 = 1, Courier, with bit 0 set for bold and bit 1 for italic.
void TextBlock::setFont(int index) {
    if (index < 0 || index > 23) return;
    const char* family = font_families[index / 4];
    font_.setFamily(family);
    font_.setWeight(index & 1 ? 75 : 50);
    font_.setStyle(index & 2 ? QFont::StyleItalic : QFont::StyleNormal);
    const QString used = QFontInfo(font_).family();
    if (used != family)
        media_log(LogCategory::W, "Couldn't find font %s: used %s instead", family, used.toUtf8().constData());
    setLineHeight(requested_height_);
}

// Scales the size down by requested height over line spacing until it fits. If 30 pixels gave a
// spacing of 35, the next try would be int(30.0 / 35 * 30) = 25. The request is stored, not the
// fitted size, so a later font starts again from the full height. At 0 the font keeps its old
// pixel size, because Qt accepts only positive ones.
void TextBlock::setLineHeight(int pixels) {
    int size = std::max(pixels, 0);
    requested_height_ = size;
    for (;;) {
        if (size > 0) font_.setPixelSize(size);
        const int spacing = QFontMetrics(font_).lineSpacing();
        if (spacing <= requested_height_ || size <= 1) break;
        const int smaller = int(double(requested_height_) / spacing * size);
        // Each pass makes the font smaller; a metric that does not shrink ends the search.
        if (smaller >= size) break;
        size = smaller;
    }
    measure();
}

void TextBlock::draw(QPainter& painter, const QRect& rect) const {
    painter.setFont(font_);
    painter.setPen(Qt::white);
    painter.drawText(rect, text_drawing_flags, text_);
}
