#include "media/src/hud_grid.h"

#include <QPainter>

void HUDGrid::allocate() {
    Overlay::allocate();
    if (!image().isNull()) redraw();
}

void HUDGrid::paint(QPainter& painter) { paint_hud_grid(painter, image().width(), image().height()); }

void paint_hud_grid(QPainter& p, int w, int h) {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(0, 0, w, h, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(Qt::white);
    const int dx = std::max(w / 16, 1), dy = std::max(h / 16, 1);
    for (int x = 0; x < w / 2; x += dx) p.drawLine(x, 0, x, h);
    for (int x = w - 1; x > w / 2; x -= dx) p.drawLine(x, 0, x, h);
    for (int x : {w / 2 - 1, w / 2}) {
        p.drawLine(x, 0, x, 7 * h / 16);
        p.drawLine(x, 9 * h / 16, x, h);
    }
    for (int y = 0; y < h / 2; y += dy) p.drawLine(0, y, w, y);
    for (int y = h - 1; y > h / 2; y -= dy) p.drawLine(0, y, w, y);
    for (int y : {h / 2 - 1, h / 2}) {
        p.drawLine(0, y, 7 * w / 16, y);
        p.drawLine(9 * w / 16, y, w, y);
    }
    for (int y : {h / 2 - 1, h / 2}) p.drawLine(w / 2 - w / 32, y, w / 2 - 1 + w / 32, y);
    for (int x : {w / 2 - 1, w / 2}) p.drawLine(x, h / 2 - h / 32, x, h / 2 - 1 + h / 32);
    p.drawLine(0, 0, w, h);
    p.drawLine(0, h, w, 0);
}
