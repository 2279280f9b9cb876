// MEDIA's painted parts: the header strip with one column per layer of the chosen head's server
// (its picture and level), the chosen server's picture, and in the OUTPUTS view the overview of
// every server slot. Pictures come from what the console itself holds: a pixel mapper's grid drawn
// from the output values, and the bank files of the show folder.
#include <cstdio>
#include <cstring>

#include "core/files/settings_record.h"
#include "core/show/attribute_ranges.h"
#include "core/heads/personality.h"
#include "core/programmer/media_items.h"
#include "core/programmer/programmer_services.h"
#include "core/show/display_times.h"
#include "core/show/grid_store.h"
#include "core/show/channel_slots.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/media_lookups.h"
#include "console/media/media_servers.h"
#include "console/patch/media_window.h"
#include "console/windows/drawing_helpers.h"
#include "console/windows/icon_cache.h"
#include "console/windows/icon_library.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_records.h"

#include <QImage>
#include <QPainter>
#include <QString>

namespace {

constexpr int tile_width = 120, tile_height = 130, layer_columns = 32;
constexpr uint32_t attr_intensity = 0, attr_file = 8, attr_bank = 9, attr_text_image = 28, attr_text_page = 29,
                   attr_name = 36;
constexpr uint32_t grid_channel_offset = 29;   // a pixel-map layer head's grid number
constexpr uint16_t cell_empty = 0x4, cell_no_intensity = 0x8;

uint8_t output_value(uint32_t ch) { return ch ? uint8_t((channel_readback_values(ch) >> 8) & 0xFF) : 0; }

// The head's first coarse channel of the attribute, 0 when it has none.
uint32_t attribute_channel(uint32_t head, uint32_t attribute) {
    const Personality* p = valid_channel(head) ? channel_slot_table[head].personality : nullptr;
    if (!p || attribute >= 64) return 0;
    const uint16_t offset = p->coarse_channel_of[attribute];
    return offset != no_channel_index && offset < p->channel_count ? head + offset : 0;
}

// A pixel mapper's picture: its grid's cells in their output colours.
QImage grid_image(int w, int h, uint32_t head) {
    const Personality* p = valid_channel(head) ? channel_slot_table[head].personality : nullptr;
    if (!p || p->channel_count <= grid_channel_offset || w <= 0 || h <= 0) return {};
    const uint32_t number = output_value(head + grid_channel_offset);
    const Grid* grid = number >= 1 && number <= max_grid_number ? grid_table[number] : nullptr;
    if (!grid || !grid->cells || !grid->width || !grid->height) return {};
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const uint32_t row = uint32_t(y) * grid->height / uint32_t(h);
        for (int x = 0; x < w; ++x) {
            const uint32_t column = uint32_t(x) * grid->width / uint32_t(w);
            const GridCell& c = grid->cells[row * grid->width + column];
            QRgb rgb = qRgb(0, 0, 0);
            if (c.flags & cell_empty) rgb = qRgb(255, 255, 255);
            else if (c.colour[0] || c.colour[1] || c.colour[2])
                rgb = qRgb(output_value(c.colour[0]), output_value(c.colour[1]), output_value(c.colour[2]));
            else if (c.intensity && !(c.flags & cell_no_intensity)) {
                const uint8_t v = output_value(c.intensity);
                rgb = qRgb(v, v, v);
            }
            image.setPixel(x, y, rgb);
        }
    }
    return image;
}

uint32_t server_head(uint32_t server, int layer) { return media_layer_head(server, layer < 0 ? 0 : uint32_t(layer)); }

// The show's bank file of a pixel-mapper bank (1-4 pictures, 64-67 movies, 68-71 gifs) and file.
QString bank_file(uint8_t bank, uint8_t file) {
    uint32_t v = 0;
    if (bank >= 1 && bank <= 4) v = uint32_t(bank - 1) << 8;
    else if (bank >= 64 && bank <= 71) v = 0x400 + (uint32_t(bank - 64) << 8);
    else return {};
    return QString::fromUtf8(media_item_file_path(0xFFFF8000u + v + file));
}

void draw_file(QPainter& painter, const QRect& box, const QString& path) {
    if (path.isEmpty()) return;
    const QByteArray name = path.toUtf8();
    if (path.endsWith(".vzf", Qt::CaseInsensitive)) {
        draw_movie_thumbnail(painter, box.x(), box.y(), box.width(), box.height(), name.constData());
    } else if (path.endsWith(".gif", Qt::CaseInsensitive)) {
        draw_gif_frame(painter, box.x(), box.y(), box.width(), box.height(), name.constData());
    } else {
        const QImage image(path);
        if (!image.isNull()) painter.drawImage(box, image);
    }
}

// A pixel-mapper layer's picture box: its grid while lit, else what its media channels name.
void pixmap_layer(QPainter& painter, const QRect& box, uint32_t head) {
    if (output_value(attribute_channel(head, attr_intensity))) {
        const QImage image = grid_image(box.width(), box.height(), head);
        if (!image.isNull()) {
            painter.drawImage(box.topLeft(), image);
            return;
        }
    }
    painter.fillRect(box, Qt::white);
    painter.setPen(Qt::black);
    const uint32_t name_ch = attribute_channel(head, attr_name);
    if (const uint8_t v = output_value(name_ch)) {
        int32_t range_value = 0;
        const char* name = channel_range_name(name_ch, v, &range_value, false);
        painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8(name ? name : ""));
        return;
    }
    if (output_value(attribute_channel(head, attr_text_page)) || output_value(attribute_channel(head, attr_text_image)))
        return;   // the text pages are drawn by the server's own text entries, which the console keeps none of
    const uint32_t bank_ch = attribute_channel(head, attr_bank);
    uint8_t bank = output_value(bank_ch);
    if (bank_ch && channel_range_count(bank_ch)) {   // a bank is named by the start of its range
        int applies = 0;
        const AttributeRange* r = channel_range_entry(bank_ch, channel_range_position(bank_ch, bank), &applies);
        if (r && applies && bank >= r->low && bank <= r->high) bank = r->low;
    }
    const uint8_t file = output_value(attribute_channel(head, attr_file));
    if (bank >= 128) {
        const uint32_t icon = file | (uint32_t(bank - 128) << 24);
        draw_icon(painter, box.center() - QPoint(16, 16), 32, 32, find_cached_icon(icon), false, false, false);
    } else if (bank >= 1) {
        draw_file(painter, box, bank_file(bank, file));
    }
}

// The thumbnail the server sent for what a layer head shows (its bank and file outputs), from the
// server's thumbnail folder; none when the server keeps no folder or the file is not there.
QImage layer_thumbnail(int server, uint32_t head, int width, int height) {
    QString folder;
    if (!head || !media_server_thumb_folder(server, &folder) || folder.isEmpty()) return {};
    const std::string name = media_thumbnail_name(server, output_value(attribute_channel(head, attr_bank)),
                                                  output_value(attribute_channel(head, attr_file)));
    if (name.empty()) return {};
    const QImage image(folder + "/" + QString::fromStdString(name));
    return image.isNull() ? image : image.scaled(width, height);
}

void frame(QPainter& painter, const QRect& r) {
    painter.setPen(scheme_colour(SchemeRole::foreground));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
}

}  // namespace

QImage media_thumbnail_image(int width, int height, int server, int layer, bool live) {
    if (server < 0 || server >= media_server_count || width <= 0 || height <= 0) return {};
    if (media_server_type(uint32_t(server)) == media_type_pixmap)
        return grid_image(width, height, server_head(uint32_t(server), layer));
    // Other servers: the latest image the media thread received (and a new one asked for).
    const QImage image = media_server_live_image(server, layer < 0 ? 0xffffu : uint32_t(layer), live ? 1u : 0u);
    if (!image.isNull()) return image.scaled(width, height);
    // Without one, the thumbnail of what the layer shows; for the whole output the first layer's found.
    if (media_server_type(uint32_t(server)) == 0 || media_server_type(uint32_t(server)) == media_type_live_feed) return {};
    if (layer >= 0) return layer_thumbnail(server, media_layer_head(uint32_t(server), uint32_t(layer)), width, height);
    for (uint32_t l = 0; l < uint32_t(layer_columns); ++l) {
        const QImage thumb = layer_thumbnail(server, media_layer_head(uint32_t(server), l), width, height);
        if (!thumb.isNull()) return thumb;
    }
    return {};
}

int draw_media_thumbnail(QPainter& painter, int x, int y, int width, int height, int server, int layer, bool live) {
    const QImage image = media_thumbnail_image(width, height, server, layer, live);
    if (image.isNull()) return 0;
    painter.drawImage(x, y, image);
    return 1;
}

int draw_server_live_image(QPainter& painter, int x, int y, int width, int height, int server) {
    return draw_media_thumbnail(painter, x, y, width, height, server, -1, true);
}

int paint_media_servers(int window, QPainter* painter) {
    const ConsoleWindow* w = console_window(window);
    if (!w || !painter) return 1;
    QPainter& p = *painter;
    const int width = w->client_width ? w->client_width : w->width;
    const int height = w->height - w->band_height;
    p.fillRect(QRect(0, 0, width, height > 0 ? height : 0), scheme_colour(SchemeRole::background));
    const int per_row = width / tile_width > 0 ? width / tile_width : 1;
    const int tile = width / per_row;
    for (int s = 0; s < media_server_count; ++s) {
        const int row = s / per_row, x = (s % per_row) * tile, y = row * tile_height;
        if (row > 0 && y + tile_height > height) break;
        frame(p, QRect(QPoint(x + 6, y + 17), QPoint(x + 108, y + 118)));
        const SettingsMediaServer& m = settings_record_state.media_servers[s];
        char caption[24];
        if (m.name[0]) std::snprintf(caption, sizeof caption, "%.8s", m.name);
        else std::snprintf(caption, sizeof caption, "Server %i", s + 1);
        p.setPen(scheme_colour(SchemeRole::text));
        p.drawText(QRect(x + 6, y, tile - 6, 16), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(caption));
        if (media_server_type(uint32_t(s)) == media_type_live_feed) draw_server_live_image(p, x + 8, y + 18, 100, 100, s);
        else draw_media_thumbnail(p, x + 8, y + 18, 100, 100, s, -1, false);
    }
    return 1;
}

int media_window_paint(int window, QPainter* painter) {
    const ConsoleWindow* w = console_window(window);
    if (!w || !painter) return 0;
    MediaWindowState& st = get_media_window_state(window);
    if (st.view == media_view_outputs) return paint_media_servers(window, painter);
    QPainter& p = *painter;
    const int v = st.column_width;
    const uint32_t base = w->columns;
    const int layers = base >= 5 ? int(base - 4) : 0;
    p.fillRect(QRect(0, 0, w->client_width ? w->client_width : w->width, w->title_height),
               scheme_colour(SchemeRole::background));
    for (int i = 1; i <= layers; ++i) {
        const int left = 4 * v + (i - 1) * v;
        p.setPen(scheme_colour(SchemeRole::text));
        p.drawText(QRect(left + 9, 0, 41, 15), Qt::AlignLeft | Qt::AlignVCenter, QString("Layer %1").arg(i));
        frame(p, QRect(QPoint(left, 15), QPoint(left + v - 1, 56)));
    }
    uint32_t server = 0, layer = 0;
    if (!st.chosen_channel || !media_head_server(st.chosen_channel, &server, &layer)) return 1;
    const uint32_t type = media_server_type(server);
    for (int i = 0; i < layers && i < layer_columns; ++i) {
        const uint32_t head = media_layer_head(server, uint32_t(i));
        if (!head) continue;
        const int left = 4 * v + i * v;
        const QRect picture(QPoint(left + 3, 17), QPoint(left + v - 3, 54));
        if (type == media_type_pixmap) {
            pixmap_layer(p, picture, head);
        } else if (type != media_type_live_feed) {
            // A Stelmar server's layer shows what it plays now; any server the thumbnail of its media.
            QImage image;
            if (type == media_type_stelmar && !st.preview_output)
                image = media_server_live_image(int(server), uint32_t(i), 1u);
            if (image.isNull()) image = layer_thumbnail(int(server), head, picture.width(), picture.height());
            if (!image.isNull()) p.drawImage(picture, image);
        }
        char level[8];
        std::snprintf(level, sizeof level, "%i%%", int(dmx_percent_table[output_value(attribute_channel(head, attr_intensity))]));
        const QRect box(QPoint(left, 58), QPoint(left + v, 72));
        frame(p, box);
        p.setPen(scheme_colour(SchemeRole::text));
        p.drawText(box, Qt::AlignCenter, QString::fromLatin1(level));
    }
    draw_media_thumbnail(p, 2 * v + 46 - 90, 2, 88, 64, int(server), st.preview_output ? -1 : int(layer), false);
    return 1;
}
