#pragma once
// Drawing helpers of the windows, soft buttons and dialogs: movie thumbnails, pictures copied into
// show bitmaps, the painter set-up for fractional screen scales and text turned on its side.
// Show bitmaps hold red in the low byte, QImage::Format_RGB32 blue: every copy swaps the two.
#include <cstdint>

struct ShowBitmap;
class QPainter;
class QRect;
class QWidget;

// The first frame of a ".vzf" movie scaled into (x, y, w, h); 1 when drawn. A header that is
// short or out of range gives a white box with a black "X" and 0.
int draw_movie_thumbnail(QPainter& painter, int x, int y, int w, int h, const char* path);
// Built-in pixel-map pattern `pattern` rendered at w x h and drawn w x h pixels at the rectangle's
// top-left corner; 1, and nothing drawn when its bitmap cannot be had.
int draw_show_bitmap(QPainter& painter, const QRect& rect, int w, int h, int pattern);
// The show bitmap a cell or button media reference in 0xFFFF4000-0xFFFF7FFF names (0 to 16383).
inline bool show_bitmap_reference(uint32_t media) { return media >= 0xFFFF4000u && media <= 0xFFFF7FFFu; }
inline int show_bitmap_number(uint32_t media) { return int((media + 0xC000u) & 0xFFFFu); }
// The current frame of an animated picture (kept running per file) scaled into (x, y, w, h) over
// the window background; 1.
int draw_gif_frame(QPainter& painter, int x, int y, int w, int h, const char* path);
// The cached icon drawn at w x h into an existing show bitmap, whose size becomes the picture's.
// Null without a bitmap, for an id the icon cache does not hold, an icon without a picture, or a
// picture larger than the bitmap's pixels.
ShowBitmap* render_icon_picture(uint32_t icon_id, ShowBitmap* bitmap, int w, int h);
// A new 64 x 64 icon from a picture file, named name (none when null), written to its icon file
// with "Saved icon to file"; 0 when the id is cached already, the cache is full or the file is no
// picture.
int save_icon_from_image(const char* path, uint32_t icon_id, const char* name = nullptr);
// Antialiasing for device pixel ratios other than 1 and 2.
void set_fractional_dpi_antialiasing(const QWidget& widget, QPainter& painter);
void set_fractional_dpi_antialiasing(double ratio, QPainter& painter);
