/*
 * Supplies the gel swatches and draws them as a scrolling grid. ColourGelList holds one list per
 * maker and answers by cell index; ColourGelFilter stands in front of it and maps its own indices
 * onto that list, and ColourGels reads its cells through ColourListModel. Painting sets the column
 * count and the clickable cells that the key and mouse handlers work from, so a page must be
 * painted before it reacts. Wheel and pan movements become arrow key presses.
 */
#include "console/tools/colour_gels.h"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cstdlib>

#include "console/windows/button_painting.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/panel_layout.h"
#include "core/heads/gel_table.h"

QColor screen_colour(const Colour& c) { return QColor::fromHsvF(c.hueF() >= 1 ? 0 : c.hueF(), c.saturationF(), c.intensityF()); }

std::vector<ColourGelList::GelEntry> ColourGelList::build(int type) {
    // A type outside 1 to 4 reads series 0.
    const int series = type >= 1 && type <= 4 ? type : 0;
    std::vector<GelEntry> out;
    for (int n = 0; n < 999; ++n) {
        // The A series' catalogue numbers are ten times their place.
        const int catalogue = series == 4 ? n * 10 : n;
        if (!gel_exists(series, catalogue)) continue;
        // 0xAARRGGBB: the picker reads the packed 0xRRGGBB below the alpha.
        const Colour c(gel_qcolor(series, catalogue) & 0xffffffu);
        // Greys are left out, so a cell's index and its gel number differ; entry() leads from one
        // to the other.
        if (c.isGrey()) continue;
        out.push_back({n, c});
    }
    return out;
}

void ColourGelList::buildAll() {
    for (int t = 0; t < 5; ++t) lists[t] = build(t);
}

void ColourGelList::setType(int type) {
    // Qt reads at most two digits after the percent sign, so the last format is marker %11
    // followed by a plain 0: place 12 is padded to 012 and shown as A0120, catalogue number 120.
    static const char* const formats[] = {"%1", "L%1", "R%1", "G%1", "A%110"};
    // An unknown type changes only the label format; the list on show stays that of the last valid
    // type.
    if (type < 0 || type > 4) {
        format = "%1";
        return;
    }
    gelType = type;
    format = formats[type];
}

// Null past the end of the list. The pointer leads into lists, so it holds only until buildAll()
// replaces them. A typed number this maker lacks falls through to the plain list.
const ColourGelList::GelEntry* ColourGelList::entry(unsigned i) {
    const std::vector<GelEntry>& l = lists[gelType];
    // The typed gel stands in cell 0; other cells keep their own gel, so a filter built before the
    // number was typed still finds the gels it kept.
    if (requested != 0 && i == 0) {
        for (const GelEntry& g : l)
            if (g.number == requested) return &g;
    }
    return i < l.size() ? &l[i] : nullptr;
}

unsigned ColourGelList::count() {
    // The gel file may be read after the picker was made: build again until gels appear.
    bool none = true;
    for (const auto& l : lists) none = none && l.empty();
    if (none) buildAll();
    const std::vector<GelEntry>& l = lists[gelType];
    // Must agree with entry(): a typed gel that is found leaves one cell, one that is not found
    // leaves the whole list.
    if (requested != 0)
        for (const GelEntry& g : l)
            if (g.number == requested) return 1;
    return unsigned(l.size());
}

QString ColourGelList::name(unsigned i) {
    const GelEntry* g = entry(i);
    if (!g || g->number == 0) return QString();
    return format.arg(g->number, 3, 10, QChar('0'));
}

// The null colour past the end also answers the filter's ~0u index.
Colour ColourGelList::colour(unsigned i) {
    const GelEntry* g = entry(i);
    return g ? g->colour : Colour();
}

void ColourGelFilter::setEnabled(bool on) {
    enabled = on;
    if (on) rebuild();
}

void ColourGelFilter::setReference(const Colour& c) {
    reference = c;
    if (enabled) rebuild();
}

void ColourGelFilter::rebuild() {
    // kept holds indices into the list as it stands now, so a change of maker or typed number
    // needs another rebuild.
    kept.clear();
    const unsigned n = list->count();
    // Hue differences are in hundredths of a degree, so 1000 is ten degrees: a gel 9.99 degrees
    // away stays, one 10.00 away goes.
    for (unsigned i = 0; i < n; ++i)
        if (std::abs(list->colour(i).hueDifference(reference)) < 1000) kept.push_back(i);
}

unsigned ColourGelFilter::count() { return filtering() ? unsigned(kept.size()) : list->count(); }

ColourGels::ColourGels(ColourListModel* m, QWidget* parent)
    : QFrame(parent), model(m), cellHeight(panel_metrics.button_row_height), cellWidth(int(cellHeight * 1.6)) {
    grabGesture(Qt::PanGesture);
}

void ColourGels::paintEvent(QPaintEvent*) {
    if (!model) return;
    QPainter p(this);
    // A page narrower than one cell still shows one column and one row.
    columns = std::max(1, width() / cellWidth);
    visibleRows = std::max(1, height() / cellHeight);
    // The columns share the full width: 500 pixels with 64-pixel cells make 7 columns of 71, with
    // 3 pixels left over at the right.
    const int b = width() / int(columns);
    p.translate(0, -int(firstRow) * cellHeight);
    cells.clear();
    const unsigned n = model->count();
    for (unsigned i = 0; i < n; ++i) {
        const int row = int(i / columns), col = int(i % columns);
        const QRect r(QPoint(b * col + 2, row * cellHeight + 2), QPoint(b * col + b - 3, row * cellHeight + cellHeight - 3));
        // One row on either side of the visible ones is painted too, so a row cut off by the lower
        // edge still shows.
        if (row + 1 < int(firstRow) || row > int(firstRow + visibleRows)) continue;
        QRect face = r;
        draw_soft_button(p, face, i == current ? 11 : 0, 2);
        const Colour c = model->colour(i), end = model->endColour(i);
        if (!c.isNull && !end.isNull) {
            QLinearGradient g(face.topLeft(), face.bottomRight());
            g.setColorAt(0, screen_colour(c));
            g.setColorAt(1, screen_colour(end));
            p.fillRect(face, g);
        } else {
            p.fillRect(face, c.isNull ? QColor(QRgb(scheme_background)) : screen_colour(c));
        }
        // Black on light colours, white on dark ones; a cell without a colour counts as dark.
        p.setPen(c.intensityF() < 0.8 ? Qt::white : Qt::black);
        p.drawText(r, Qt::AlignCenter, model->name(i));
        const QRect shown = r.translated(0, -int(firstRow) * cellHeight);
        // Stored in widget coordinates, with the scroll taken off, to match mouse positions. A
        // cell that is partly outside the page is painted but takes no clicks.
        if (rect().contains(shown)) cells.emplace_back(shown, i);
    }
}

void ColourGels::mousePressEvent(QMouseEvent* e) {
    for (const auto& [r, i] : cells)
        if (r.contains(e->pos())) {
            current = i;
            update();
            emit gelClicked(i);
            return;
        }
}

void ColourGels::keyPressEvent(QKeyEvent* e) {
    const unsigned n = model ? model->count() : 0, old = current;
    // columns is 0 until the first paint, and the row arithmetic below divides by it.
    if (n == 0 || columns == 0) return QFrame::keyPressEvent(e);
    switch (e->key()) {
        case Qt::Key_Left: if (current > 0) --current; break;
        case Qt::Key_Right: if (current + 1 < n) ++current; break;
        case Qt::Key_Up: if (current >= columns) current -= columns; break;
        // Down from a cell with nothing below it goes to the last cell: with 10 cells in 4
        // columns, 7 + 4 is held to 9.
        case Qt::Key_Down: current = std::min(current + columns, n - 1); break;
        case Qt::Key_Enter: emit gelClicked(current); return;   // the keypad Enter, as the console sends it
        default: return QFrame::keyPressEvent(e);
    }
    if (current != old) {
        const unsigned r = current / columns;
        // The page follows the highlight by at most one row a press, and only once the highlight
        // has left the visible rows.
        if (r < firstRow && firstRow > 0) --firstRow;
        else if (r >= firstRow + visibleRows) ++firstRow;
        update();
    }
}

void ColourGels::stepRows(int n) {
    for (int k = 0; k < std::abs(n); ++k) {
        // Going through keyPressEvent keeps the limits and the scrolling in one place; the
        // highlight moves and the page follows it.
        QKeyEvent key(QEvent::KeyPress, n > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
        keyPressEvent(&key);
    }
}

// A usual wheel notch is 120, which gives one row; 240 gives two.
void ColourGels::wheelEvent(QWheelEvent* e) { stepRows(e->angleDelta().y() / 100); }

bool ColourGels::event(QEvent* e) {
    if (e->type() != QEvent::Gesture) return QFrame::event(e);
    if (auto* pan = static_cast<QPanGesture*>(static_cast<QGestureEvent*>(e)->gesture(Qt::PanGesture)))
        stepRows(int(pan->delta().y()) / cellHeight);
    return true;
}
