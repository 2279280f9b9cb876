/*
 * Moves icon entries between files and memory, derives the pictures a file lacks and paints the
 * result. Plain fields pass through IconFields and the pictures through a separate byte block,
 * which the helpers at the top convert to and from an IconEntry. Readers gather everything in
 * locals and copy it over only after reading has succeeded, so a refused block does not leave an
 * entry half changed. draw_icon loads an entry when it is first painted, while the functions for
 * snapshots and textures work on an entry of their own.
 */
#include "console/windows/icon_library.h"

#include "core/engine/engine_clock.h"
#include "core/files/icon_files.h"
#include "core/input/setup_options.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

// Together with take_fields this carries id, disc, keep_colours and name. The pictures travel
// separately, and last_used and loaded_from_picture are not copied in either direction.
IconFields fields_of(const IconEntry& e) {
    IconFields f;
    f.id = e.id;
    f.disc = e.disc;
    f.keep_colours = e.keep_colours;
    f.name = e.name;
    return f;
}

void take_fields(IconEntry& e, const IconFields& f) {
    e.id = f.id;
    e.disc = f.disc;
    e.keep_colours = f.keep_colours;
    e.name = f.name;
}

// The pictures part of an item stream: icon, has_selected, selected icon when it is set.
bool read_pictures(const QByteArray& bytes, QIcon& icon, QIcon& selected) {
    // Must read in the order pictures_of writes and with the same stream version. On failure the
    // icon may already have been overwritten, so callers pass locals and use them only after true.
    QDataStream in(bytes);
    in.setVersion(icon_stream_version);
    bool has_selected = false;
    in >> icon >> has_selected;
    selected = QIcon();
    if (has_selected) in >> selected;
    return in.status() == QDataStream::Ok;
}

QByteArray pictures_of(const IconEntry& e) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(icon_stream_version);
    // The flag goes out ahead of the second icon so the reader knows whether one follows.
    const bool has_selected = !e.selected_icon.isNull();
    out << e.icon << has_selected;
    if (has_selected) out << e.selected_icon;
    return bytes;
}

QIcon icon_from_text_file(const QString& path, uint32_t id) {
    IconTextPicture picture;
    // A file that carries another id than the one asked for counts as unreadable and gives a null
    // icon.
    if (!read_icon_text_file(path, picture, true) || picture.id != id) return {};
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    // argb holds the picture row by row: in a picture 32 wide, x 3 and y 2 is element 2 * 32 + 3 =
    // 67.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) image.setPixel(x, y, picture.argb[size_t(y) * picture.width + x]);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
    return icon;
}

}  // namespace

bool read_icon_data(IconEntry& entry, const QByteArray& data, bool with_pixels) {
    IconFields fields = fields_of(entry);
    QByteArray pictures;
    if (!read_icon_data(fields, data, &pictures)) return false;
    QIcon icon, selected;
    // Without with_pixels the picture bytes are not decoded, and the entry keeps the icons it has.
    if (with_pixels && !read_pictures(pictures, icon, selected)) return false;
    take_fields(entry, fields);
    if (with_pixels) {
        entry.icon = icon;
        entry.selected_icon = selected;
    }
    return true;
}

QByteArray serialize_icon_entry(const IconEntry& entry) { return serialize_icon_data(fields_of(entry), pictures_of(entry)); }

void add_disabled_icon_variants(QIcon& icon) {
    // Disabled pictures that are already there, for example ones read from the file, are kept, so
    // repeated calls add nothing.
    if (icon.isNull() || !icon.availableSizes(QIcon::Disabled, QIcon::Off).isEmpty()) return;
    for (const QSize& size : icon.availableSizes(QIcon::Normal, QIcon::Off)) {
        QPixmap pixmap = icon.pixmap(size, QIcon::Normal, QIcon::Off);
        {
            // The inner block ends the painter before addPixmap takes the pixmap it was drawing
            // on.
            QPainter p(&pixmap);
            // Black at alpha 128 of 255 roughly halves a colour: 200 becomes about 100.
            // Transparent pixels are covered too and turn half-opaque black.
            p.setBrush(QColor(0, 0, 0, 128));
            p.drawRect(QRect(QPoint(0, 0), QPoint(pixmap.width() - 1, pixmap.height() - 1)));
        }
        icon.addPixmap(pixmap, QIcon::Disabled, QIcon::Off);
    }
}

// A data file, once found, decides the matter. If it cannot be opened the entry is left untouched,
// and if its content is refused the text file is not tried, but the derived pictures are still
// made from whatever the entry already holds.
void IconLibrary::loadIcon(IconEntry& entry, bool with_pixels) {
    const QString path = find_icon_file(entry.id);
    if (!path.isEmpty()) {
        IconFields fields = fields_of(entry);
        QByteArray pictures;
        const IconFileRead read = read_icon_file(path, entry.id, fields, with_pixels ? &pictures : nullptr);
        if (read == IconFileRead::not_opened) return;
        QIcon icon, selected;
        if (read == IconFileRead::read) {
            if (!with_pixels || read_pictures(pictures, icon, selected)) {
                take_fields(entry, fields);
                if (with_pixels) {
                    entry.icon = icon;
                    entry.selected_icon = selected;
                }
            }
        }
    } else {
        const QString text_path = icon_text_file_path(entry.id);
        if (QFileInfo::exists(text_path)) {
            if (with_pixels) {
                const QIcon icon = icon_from_text_file(text_path, entry.id);
                if (!icon.isNull()) {
                    entry.icon = icon;
                    entry.last_used = engine::engine_tick.load(std::memory_order_relaxed);
                    // The flags are looked up by id here, and they must be set before the
                    // inversion test further down reads them.
                    entry.disc = icon_is_disc(entry.id);
                    entry.keep_colours = icon_keeps_colours(entry.id);
                }
            } else {
                char name[16];
                if (read_icon_text_file_name(text_path, name)) entry.name = QString::fromUtf8(name);
            }
        }
    }
    // Discs and icons that keep their colours get no inverted picture. Inverting leaves alpha
    // alone: opaque red (255, 0, 0) becomes (0, 255, 255). From then on it is an ordinary
    // selected_icon, which serialize_icon_entry stores like one read from a file.
    if (entry.selected_icon.isNull() && !entry.disc && !entry.keep_colours && !entry.icon.isNull()) {
        QImage image = entry.icon.pixmap(64, 64, QIcon::Normal, QIcon::Off).toImage().convertToFormat(QImage::Format_ARGB32);
        image.invertPixels(QImage::InvertRgb);
        entry.selected_icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
    }
    // Done last so that a selected picture derived just above gets its darkened version as well.
    add_disabled_icon_variants(entry.icon);
    add_disabled_icon_variants(entry.selected_icon);
}

bool IconLibrary::writeIcon(const IconEntry& entry, const QString& folder) {
    return write_icon_file(icon_file_path_in(folder, entry.id), serialize_icon_entry(entry));
}

void write_picture_icon(uint32_t icon, const QImage& picture) {
    IconEntry entry;
    entry.id = icon;
    entry.icon.addPixmap(QPixmap::fromImage(picture), QIcon::Normal, QIcon::Off);
    QDir().mkpath(QFileInfo(icon_file_path(icon)).absolutePath());
    IconLibrary::writeIcon(entry, QString());
}

QImage icon_texture_picture(uint32_t icon) {
    IconEntry entry;
    entry.id = icon;
    IconLibrary::loadIcon(entry, true);
    if (entry.icon.isNull()) return {};
    // QIcon does not enlarge a pixmap, so a 64 x 64 picture comes back at that size and is
    // stretched below. A picture that is not square loses its proportions.
    const QImage picture = entry.icon.pixmap(512, 512, QIcon::Normal, QIcon::Off).toImage();
    if (picture.isNull() || picture.size() == QSize(512, 512)) return picture;
    return picture.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

uint16_t icon_size_setting() { return uint16_t(setup_value(opt_icon_size)); }

int draw_icon(QPainter& painter, const QPoint& origin, int width, int height, IconEntry* entry, bool selected,
              bool styled, bool disabled) {
    if (icon_size_setting() == 0 || !entry || entry->id == 0) return 0;
    // A failed load is not remembered: while the icon stays null, the next paint looks for the
    // file again.
    if (entry->icon.isNull()) IconLibrary::loadIcon(*entry, true);
    if (entry->icon.isNull()) return 1;
    const QPainter::RenderHints hints = painter.renderHints();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRect r(origin.x(), origin.y(), uint16_t(width), uint16_t(height));
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    if (!styled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRect(r);
        painter.setPen(pen);
        painter.setBrush(brush);
        entry->icon.paint(&painter, r, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    } else if (entry->disc) {
        // The ring lies one pixel inside the rectangle so that its line is not cut off. The
        // disabled argument has an effect only in this branch.
        painter.setPen(QPen(selected ? Qt::black : Qt::white, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::black);
        painter.drawEllipse(r.adjusted(1, 1, -1, -1));
        painter.setPen(pen);
        painter.setBrush(brush);
        entry->icon.paint(&painter, r, Qt::AlignCenter, disabled ? QIcon::Disabled : QIcon::Normal, QIcon::Off);
    } else {
        const QIcon& picture = selected && !entry->selected_icon.isNull() ? entry->selected_icon : entry->icon;
        picture.paint(&painter, r, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
    // setRenderHints with true only adds hints, so everything is switched off first. Otherwise
    // antialiasing would stay on for a caller that had it off.
    painter.setRenderHints(QPainter::RenderHints(~0), false);
    painter.setRenderHints(hints, true);
    return 1;
}
