#pragma once
// Which part of the text the text layer's texture holds: the texture is at most 1.4 screens in
// each direction, and a scroll position (in columns and lines) maps to an origin of the text in
// the texture and a translation of the texture.
#include <QSize>

struct TextPosition {
    static constexpr float oversize = 1.4f;

    int text_width = 0, text_height = 0;       // pixels
    int screen_width = 0, screen_height = 0;
    int texture_width = 1, texture_height = 1;
    int window_width = 0, window_height = 0;
    int text_columns = 0, text_lines = 0;
    double texture_columns = 0, texture_lines = 0;
    double window_columns = 0, window_lines = 0;
    double pixels_per_line = 1.0, pixels_per_column = 1.0;
    double scroll_column = 0, scroll_line = 0;
    double translation_x = 0, translation_y = 0;
    double origin_column = 0, origin_line = 0;
    int origin_x = 0, origin_y = 0;            // negated pixel origin: where the text is drawn

    void setTextExtent(int columns, int lines, int pixelWidth, int pixelHeight);
    void setWindowSize(int width, int height);
    void setScreenSize(int width, int height);
    void scrollTo(double column, double line);
    QSize textureSize() const { return QSize(texture_width, texture_height); }

private:
    void updateWindowUnits();
    void updateTextureSize();
};
