/*
 * Draws pictures from several sources into a painter or a show bitmap: a movie file's first frame,
 * a rendered pattern, a running GIF and a cached icon. Show bitmaps hold red and blue the other
 * way round from Qt's 32-bit images, so pixels pass through one swap whichever way they go. The
 * movie and pattern functions make a temporary bitmap, let a QImage borrow its pixels for the
 * drawing and then free it. Another function makes a cached icon from a picture file and writes it
 * to disk, and the last two turn on antialiasing for fractional screen scales.
 */
#include "console/windows/drawing_helpers.h"

// Ahead of Qt's headers: a show record has a member named like Qt's "slots" keyword.
#include "core/engine/pixel_map_shapes.h"
#include "core/input/show_bitmap.h"
#include "core/services/vzf_format.h"
#include "core/services/file_access.h"
#include "core/input/command_line_messages.h"
#include "core/show/object_store.h"
#include "core/files/icon_files.h"

#include "console/windows/colour_schemes.h"
#include "console/windows/icon_cache.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMovie>
#include <QPainter>
#include <QWidget>
#include <memory>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Alpha and green stay in place: 0xFF112233 becomes 0xFF332211. Applying it twice gives the first
// value back, so it serves both directions.
uint32_t swap_red_blue(uint32_t p) { return (p & 0xff00ff00u) | (p & 0xff) << 16 | (p >> 16 & 0xff); }

// The tolerance grows with the larger value, and two zeros count as equal because the comparison
// includes equality.
bool same_ratio(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)); }

}  // namespace

// Returns 1 only when a frame was drawn. A file that opens but has no usable header gets a
// placeholder and still returns 0.
int draw_movie_thumbnail(QPainter& painter, int x, int y, int w, int h, const char* path) {
    if (w == 0 || h == 0 || !path) return 0;
    FILE* f = fopen_utf8(path, "rb");
    if (!f) return 0;
    uint8_t header[bmp_header_size] = {};
    const size_t got = std::fread(header, 1, sizeof header, f);
    PixelMapMovie movie;
    if (!read_pixel_map_movie_header(header, got, &movie) || std::fseek(f, long(movie.dataOffset), SEEK_SET) != 0) {
        std::fclose(f);
        // A QRect made from two points includes both: x 10 and w 50 give columns 12 to 58.
        const QRect box(QPoint(x + 2, y + 2), QPoint(x + w - 2, y + h - 2));
        painter.fillRect(box, Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("X"));
        return 0;
    }
    const uint32_t width = movie.width, height = movie.height;
    ShowBitmap* frame = new_show_bitmap(0, uint16_t(width), uint16_t(height), 0);
    if (!frame) {
        std::fclose(f);
        return 0;
    }
    std::snprintf(frame->file_name, sizeof frame->file_name, "%s", path);
    // A file that ends inside the frame leaves the rest black.
    const size_t pixels = size_t(width) * height;
    (void)std::fread(frame->pixels, 4, pixels, f);
    std::fclose(f);
    // The alpha byte is forced to opaque, whatever the file holds there.
    for (size_t i = 0; i < pixels; ++i) frame->pixels[i] = swap_red_blue(frame->pixels[i]) | 0xff000000u;
    // The QImage only borrows the pixels, so the bitmap may be freed only after drawImage().
    const QImage image(reinterpret_cast<const uchar*>(frame->pixels), int(width), int(height), int(width) * 4,
                       QImage::Format_RGB32);
    painter.drawImage(QRect(x, y, w, h), image);
    free_show_bitmap(frame);
    return 1;
}

int draw_show_bitmap(QPainter& painter, const QRect& rect, int w, int h, int pattern) {
    // Bitmap sizes are 16-bit, so a larger w or h would be cut by the casts below. The result is 1
    // even when nothing is drawn.
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return 1;
    ShowBitmap* bitmap = new_show_bitmap(uint16_t(pattern), uint16_t(w), uint16_t(h), 0);
    if (!bitmap) return 1;
    engine::render_pattern_bitmap(*bitmap, uint16_t(w), uint16_t(h), pattern);
    const size_t pixels = size_t(w) * size_t(h);
    for (size_t i = 0; i < pixels; ++i) bitmap->pixels[i] = swap_red_blue(bitmap->pixels[i]) | 0xff000000u;
    const QImage image(reinterpret_cast<const uchar*>(bitmap->pixels), w, h, w * 4, QImage::Format_RGB32);
    // Only the top left corner of rect counts; the picture is drawn at w by h without scaling or
    // clipping to rect.
    painter.drawImage(QRect(rect.left(), rect.top(), w, h), image);
    free_show_bitmap(bitmap);
    return 1;
}

int draw_gif_frame(QPainter& painter, int x, int y, int w, int h, const char* path) {
    // One running movie per file, so each paint shows the frame it has reached.
    // Kept to the end of the program: a movie must not outlive the application object.
    static auto* movies = new QHash<QString, std::shared_ptr<QMovie>>;
    const QRect r(x, y, w, h);
    // The face colour is laid down first, so it shows through transparent parts and stands alone
    // while the movie has no frame.
    painter.fillRect(r, scheme_slot_colour(scheme_button_face));
    const QString name = QString::fromUtf8(path ? path : "");
    std::shared_ptr<QMovie>& movie = (*movies)[name];
    if (!movie) {
        movie = std::make_shared<QMovie>(name);
        movie->start();
    }
    const QPixmap frame = movie->currentPixmap();
    if (!frame.isNull()) painter.drawPixmap(r, frame);
    return 1;
}

// Fills the caller's bitmap and returns that same pointer, or null with the bitmap unchanged when
// the icon is not cached, cannot be loaded or does not fit.
ShowBitmap* render_icon_picture(uint32_t icon_id, ShowBitmap* bitmap, int w, int h) {
    IconEntry* entry = bitmap ? find_cached_icon(icon_id) : nullptr;
    if (!entry) return nullptr;
    if (entry->icon.isNull()) IconLibrary::loadIcon(*entry, true);
    if (entry->icon.isNull()) return nullptr;
    QImage image = entry->icon.pixmap(w, h).toImage().convertToFormat(QImage::Format_RGB32);
    // On a scaled screen the pixmap may come back in device pixels, for example 128 wide for a
    // requested 64, so it is brought back to w by h.
    if (qGuiApp && qGuiApp->devicePixelRatio() != 1) image = image.scaled(w, h);
    // The bitmap was made for its own size: a larger picture would run past its pixels.
    const size_t room = size_t(bitmap->width) * bitmap->height * (bitmap->frames ? bitmap->frames : 1);
    // A bitmap of 32 by 32 with one frame has room for 1024 pixels, so a 40 by 40 picture with
    // 1600 is refused.
    if (size_t(image.width()) * image.height() > room) return nullptr;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Rows are packed at the picture's width, not the bitmap's former one, which is why width
        // and height are updated after the loop.
        for (int x = 0; x < image.width(); ++x) bitmap->pixels[size_t(y) * image.width() + x] = swap_red_blue(row[x]);
    }
    bitmap->width = uint16_t(image.width());
    bitmap->height = uint16_t(image.height());
    return bitmap;
}

int save_icon_from_image(const char* path, uint32_t icon_id, const char* name) {
    // An icon already in the cache is never replaced; the call returns 0 and posts no message.
    if (find_cached_icon(icon_id)) return 0;
    // A file that is no picture makes no entry.
    const QImage picture(QString::fromUtf8(path ? path : ""));
    if (picture.isNull()) return 0;
    IconEntry* entry = touch_icon_cache_entry(icon_id);
    if (!entry) return 0;
    // Stretched to 64 by 64 whatever its proportions: a 128 by 64 picture is squeezed to half its
    // width.
    const QPixmap pixmap = QPixmap::fromImage(picture.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    entry->icon = QIcon(pixmap);
    entry->selected_icon = QIcon();
    entry->loaded_from_picture = true;
    entry->name = QString::fromUtf8(name ? name : "");
    // The show's icon folder may not exist yet; a file that could not be written is said so.
    QDir().mkpath(QFileInfo(icon_file_path(icon_id)).absolutePath());
    if (!IconLibrary::writeIcon(*entry, QString())) {
        post_command_line_message("Unable to save icon to file", true);
        return 0;
    }
    post_command_line_message("Saved icon to file", false);
    return 1;
}

void set_fractional_dpi_antialiasing(double ratio, QPainter& painter) {
    // Ratios 1 and 2 leave the painter as it was, while 1.25 or 1.5 turns the hint on. It is never
    // turned off here, so it lasts until the caller resets or restores the painter.
    if (ratio == 0 || same_ratio(ratio, 1) || same_ratio(ratio, 2)) return;
    painter.setRenderHint(QPainter::Antialiasing, true);
}

void set_fractional_dpi_antialiasing(const QWidget& widget, QPainter& painter) {
    set_fractional_dpi_antialiasing(widget.devicePixelRatioF(), painter);
}

