/*
 * Decides which stretch of a long text its texture covers as the window scrolls. The setters turn
 * pixel sizes into columns and lines and size the texture; scrollTo then moves the texture's
 * origin on an axis where the window has left it, and otherwise changes just the translation. The
 * setters leave origin and translation alone, so scrollTo has to follow them before the results
 * are used.
 */
#include "media/src/text_position.h"

#include "media/src/media_log.h"

#include <cmath>

namespace {

int round_half_up(double x) { return int(std::floor(x + 0.5)); }

// One axis of a texture that no longer holds the window: forwards the texture starts at the
// window, backwards it ends there.
double place_origin(double scroll, double origin, double texture, double window, double text) {
    // With text 100, texture 28 and window 20, moving forwards to 50 gives 50, and back to 45
    // gives 45 - 8 = 37. At 80 the texture would pass the end, so it gets 72; going back to 5
    // gives -3, held at 0.
    if (text <= texture) return 0;
    const double candidate = scroll < origin ? scroll - (texture - window) : scroll;
    if (scroll + texture > text) return text - texture;
    return candidate < 0 ? 0 : candidate;
}

}  // namespace

void TextPosition::setTextExtent(int columns, int lines, int pixelWidth, int pixelHeight) {
    text_columns = columns;
    text_lines = lines;
    text_width = pixelWidth;
    text_height = pixelHeight;
    // Empty text gets a scale of 1, so that the divisions by it in the update methods stay
    // defined.
    if (columns <= 0 || lines <= 0) {
        pixels_per_column = pixels_per_line = 1.0;
    } else {
        pixels_per_column = double(pixelWidth) / columns;
        pixels_per_line = double(pixelHeight) / lines;
    }
    updateWindowUnits();
    updateTextureSize();
}

void TextPosition::setWindowSize(int width, int height) {
    window_width = width;
    window_height = height;
    updateWindowUnits();
}

void TextPosition::setScreenSize(int width, int height) {
    screen_width = width;
    screen_height = height;
    updateTextureSize();
}

void TextPosition::updateWindowUnits() {
    window_columns = window_width / pixels_per_column;
    window_lines = window_height / pixels_per_line;
}

void TextPosition::updateTextureSize() {
    if (screen_width <= 0 || screen_height <= 0) {
        texture_width = texture_height = 1;
        texture_columns = texture_lines = 0;
        return;
    }
    const float limit_x = oversize * float(screen_width), limit_y = oversize * float(screen_height);
    // One oversized direction sets both to the limit: on a 1000 x 500 screen a 1200 x 5000 text
    // gets 1400 x 700, and place_origin then answers 0 for columns.
    if (float(text_width) > limit_x || float(text_height) > limit_y) {
        texture_width = int(std::lround(limit_x));
        texture_height = int(std::lround(limit_y));
    } else {
        texture_width = text_width;
        texture_height = text_height;
    }
    texture_columns = texture_width / pixels_per_column;
    texture_lines = texture_height / pixels_per_line;
}

void TextPosition::scrollTo(double column, double line) {
    scroll_column = column;
    scroll_line = line;
    const bool columns_inside = column >= origin_column && origin_column + texture_columns >= column + window_columns;
    const bool lines_inside = line >= origin_line && origin_line + texture_lines >= line + window_lines;
    if (!columns_inside || !lines_inside) {
        if (media_log_enabled(LogCategory::T))
            media_log(LogCategory::T, "TextPosition::scrollTo() %f,%f %fx%f doesn't contain %f,%f %fx%f", origin_column,
                      origin_line, texture_columns, texture_lines, column, line, window_columns, window_lines);
        if (!columns_inside) {
            origin_column = place_origin(column, origin_column, texture_columns, window_columns, text_columns);
            origin_x = -round_half_up(origin_column * pixels_per_column);
        }
        if (!lines_inside) {
            origin_line = place_origin(line, origin_line, texture_lines, window_lines, text_lines);
            origin_y = -round_half_up(origin_line * pixels_per_line);
        }
    }
    // A fraction of the texture, not of the text: column 45 with origin 37 and 28 columns gives 8
    // / 28, about 0.29. The size is zero while there is no screen.
    translation_x = texture_columns > 0 ? (column - origin_column) / texture_columns : 0;
    translation_y = texture_lines > 0 ? (line - origin_line) / texture_lines : 0;
}
