// The picture behind the COLOUR window's gel lists.
#include <QImage>
#include <QPainter>

#include "console/patch/colour_window.h"
#include "console/windows/window_records.h"

int colour_window_background(int id, QPainter* painter) {
    const ConsoleWindow* w = console_window(id);
    if (!w || !painter) return 0;
    const uint16_t view = uint16_t(w->view & 0xff);
    if (view == colour_view_palettes || view == colour_view_ranges) return 1;
    const bool extended = view == colour_view_extended;
    // Loaded on every paint and let go afterwards: the window is seldom shown.
    const QImage picture(QStringLiteral(":/gfx/%1.png").arg(extended ? QStringLiteral("full") : QStringLiteral("row")));
    const QRect area(0, 0, w->width + 1, extended ? w->height / 2 + 1 : colour_strip_height + 1);
    if (!picture.isNull()) painter->drawImage(area, picture);
    return 1;
}
