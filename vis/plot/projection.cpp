/*
 * Turns room coordinates into plot coordinates and supplies the colours, pens and fonts of the two
 * themes. A point passes through the attach translation, the attach rotation, the elevation and
 * finally the landscape turn, all multiplied into fullMatrix. Choosing a kind or the landscape
 * turn resets the attach frame, so a caller that needs one must set it again afterwards, rotation
 * before translation.
 */
#include "vis/plot/projection.h"

#include <QCoreApplication>

namespace Plot {

namespace {

QPen make_frame_pen(const QColor& c) {
    QPen p(c, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // A cosmetic pen keeps its width on the device at any zoom; in scene units the line would grow
    // with the plot.
    p.setCosmetic(true);
    return p;
}

}  // namespace

QPen PrintTheme::framePen() const {
    // Made on the first call and shared by all objects of the class, which holds only while
    // frameColour() is a constant.
    static const QPen pen = make_frame_pen(frameColour());
    return pen;
}

QFont PrintTheme::scaleFont(const QFont& base) const {
    QFont f(base);
    // Points follow the printer's resolution and keep their size on paper, while the screen theme
    // counts pixels.
    f.setPointSize(4);
    f.setStyle(QFont::StyleNormal);
    return f;
}

QPen ScreenTheme::framePen() const {
    static const QPen pen = make_frame_pen(frameColour());
    return pen;
}

QFont ScreenTheme::scaleFont(const QFont& base) const {
    QFont f(base);
    f.setPixelSize(8);
    f.setStyle(QFont::StyleNormal);
    return f;
}

// The first match wins: flags of 3 give red, not orange, and hovering alters neither of these two.
QColor ScreenTheme::elementColour(uint32_t flags, bool hovered, bool marked, bool selected) const {
    if (flags & 1) return {255, 0, 0};
    if (flags & 2) return {255, 160, 0};
    if (selected) return hovered ? QColor(80, 240, 255) : QColor(0, 160, 255);
    if (marked) return hovered ? QColor(80, 80, 255) : QColor(40, 40, 240);
    return hovered ? QColor(250, 250, 250) : QColor(170, 170, 170);
}

QColor ScreenTheme::objectColour(bool marked, bool selected, bool hovered) const {
    if (selected) return hovered ? QColor(80, 240, 255) : QColor(0, 160, 255);
    if (marked) return hovered ? QColor(80, 80, 255) : QColor(40, 40, 240);
    return hovered ? QColor(190, 190, 190) : QColor(140, 140, 140);
}

QColor ScreenTheme::labelColour(uint32_t flags, DisplayMode mode) const {
    const bool order = mode == DisplayHeadNumbersAndOrder || mode == DisplaySelectionOrder;
    return order && (flags & 2) ? QColor(0, 255, 255) : QColor(255, 255, 255);
}

Projection::Projection() {
    setKind(1);
    setTheme(ThemePrint);
}

// Room point (2, 5, 3) lands at (2, 3) in kind 1, (2, -5) in kind 2 and (3, -5) in kind 3. Height
// is negated because scene y grows downwards.
void Projection::setKind(int k) {
    kind = k;
    attachTranslation.setToIdentity();
    attachRotation.setToIdentity();
    viewMatrix.setToIdentity();
    // Stands on the left of the product, so it turns the finished elevation: (2, 3) becomes (3,
    // -2).
    if (landscape) viewMatrix = QMatrix4x4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    switch (k) {
        case 1: viewMatrix = viewMatrix * QMatrix4x4(1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1); break;
        case 2: viewMatrix = viewMatrix * QMatrix4x4(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); break;
        case 3: viewMatrix = viewMatrix * QMatrix4x4(0, 0, 1, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1); break;
        default: break;
    }
    viewMatrix.optimize();
    inverseViewMatrix = viewMatrix.inverted();
    recomputeAttach();
}

void Projection::setLandscape(bool on) {
    landscape = on;
    setKind(kind);
}

void Projection::setAttachRotation(const QMatrix4x4& m) {
    attachRotation = m;
    attachRotation.optimize();
    // An old translation belongs to the old frame, so the new one has to be set after this call.
    attachTranslation.setToIdentity();
    recomputeAttach();
}

void Projection::setAttachTranslation(const QMatrix4x4& m) {
    attachTranslation = m;
    attachTranslation.optimize();
    recomputeAttach();
}

// viewAttachMatrix leaves the translation out and serves directions and orientations; fullMatrix
// serves points.
void Projection::recomputeAttach() {
    viewAttachMatrix = viewMatrix * attachRotation;
    viewAttachMatrix.optimize();
    fullMatrix = viewAttachMatrix * attachTranslation;
    fullMatrix.optimize();
}

// Any type but ThemeScreen gives the print theme. The old theme is destroyed, so pointers to it
// must not be kept.
void Projection::setTheme(int type) {
    if (type == ThemeScreen) theme = std::make_unique<ScreenTheme>();
    else theme = std::make_unique<PrintTheme>();
}

const char* elevationName(int e) {
    static const char* names[] = {"Plan", "Front", "Side", "Custom"};
    return e >= 0 && e < 4 ? names[e] : "";
}

const char* filterName(int f) {
    static const char* names[] = {"All", "Flown", "Floor", "Selected", "Attach Object", "Group"};
    return f >= 0 && f < 6 ? names[f] : "";
}

QString viewTypeName(int v) {
    static const char* names[] = {"Plan Elevation", "Flown Plan Elevation", "Floor Plan Elevation",
                                  "Front Elevation", "Flown Rigging Plan Elevation",
                                  "Floor Rigging Plan Elevation", "Rigging Front Elevation",
                                  "Rigging Side Elevation", "Position"};
    return v >= 0 && v < 9 ? QCoreApplication::translate("Plot::Scene", names[v]) : QString();
}

QString displayModeName(int m) {
    static const char* names[] = {"Head Nos", "DMX Addrs", "Heads Nos + Order", "Sel Order", "Gels"};
    return m >= 0 && m < 5 ? QCoreApplication::translate("Plot::Scene", names[m]) : QString();
}

}  // namespace Plot
