#pragma once
// The text layer's text: its font, fitted to a line height, and its measured extent in pixels
// and in characters and lines.
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

class TextBlock {
public:
    TextBlock();
    void setText(const QString& text);
    // One of the 24 fonts (4 x family + bold + 2 x italic); above 23 nothing changes.
    void setFont(int index);
    // Fits the font so that its line spacing is at most pixels.
    void setLineHeight(int pixels);
    void draw(QPainter& painter, const QRect& rect) const;

    const QString& text() const { return text_; }
    const QFont& font() const { return font_; }
    int requestedPixelHeight() const { return requested_height_; }
    int extentWidth() const { return extent_width_; }
    int extentHeight() const { return extent_height_; }
    int longestLine() const { return longest_line_; }
    int lineCount() const { return line_count_; }

private:
    void measure();
    void countLines();

    QString text_;
    QFont font_;
    int requested_height_ = 30;
    int extent_width_ = -1, extent_height_ = -1;
    int longest_line_ = -1, line_count_ = -1;
};

// The lines of a text: split at CR LF, LF CR, LF, CR and form feed, empty parts kept.
QStringList text_lines(const QString& text);
// The pixel height of one line when lines lines fill height pixels; 0 for no lines.
int text_line_height(int height, int lines);
