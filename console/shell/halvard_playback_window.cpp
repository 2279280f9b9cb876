/*
 * Builds and lays out the playback screen on monitor 1. The constructor creates the buttons and
 * the status display and registers them by id, and takes over the monitor's box container;
 * layoutContents() later finds them by id and places them with the rectangles that
 * halvard_playback_geometry() works out from plain numbers. A resize or a changed menubar height
 * runs the layout again. Mouse and paint events go on to the panel functions, since the panel's
 * controls are drawn on the window itself.
 */
#include "console/shell/halvard_playback_window.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include "console/shell/panel_input.h"
#include "console/shell/panel_layouts.h"
#include "console/shell/panel_modes.h"
#include "console/shell/panel_painting.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button.h"
#include "console/windows/crossfade_status_button.h"
#include "console/windows/window_widgets.h"
#include "core/input/mouse_pan_tilt.h"

namespace {

constexpr int mirror_first_id = 220, playback_first_id = 300, fader_page_id = 600, button_page_id = 601;
constexpr int status_id = 111;
constexpr uint32_t mirror_kind = 4096, playback_kind = 8192, page_kind = 0x10000;
constexpr int panel_band_mode = 18, panel_band_height = 260;
constexpr int playback_monitor = 1;

// Registers the widget under its id, deleting what was registered there before.
void register_widget(int id, QWidget* widget) {
    // Registering the same widget twice must not delete it, hence the comparison.
    if (QWidget* old = window_widget(id); old && old != widget) delete old;
    set_window_widget(id, widget);
}

// Both corners belong to the rectangle: x from 0 to 107 is 108 pixels wide.
QRect inclusive(int x0, int y0, int x1, int y1) { return QRect(QPoint(x0, y0), QPoint(x1, y1)); }

}  // namespace

// For W=1920, H=1080, M=24, S=60, B=120 without the band, c is 1850/17 = 108 and e is 960: the
// upper row takes y 960 to 1019, the lower 1020 to 1079. With the band everything moves up by 260,
// so e is 700 and the rows from 820 down stay free for the panel.
HalvardPlaybackGeometry halvard_playback_geometry(int W, int H, int M, int S, int B, bool panel_band) {
    HalvardPlaybackGeometry g;
    g.strip = QRect(0, M, W, S);
    const int E = panel_band ? panel_band_height : 0;
    const int e = H - B - E;
    const int c = (W - 70) / 17;
    int x = 0;
    for (int i = 0; i < 15; ++i) {
        g.top_buttons[i] = inclusive(x, e, x + c - 1, e + 59);
        g.bottom_buttons[i] = inclusive(x, e + 60, x + c - 1, e + B - 1);
        x += c;
        if (i % 5 == 4) x += 20;   // a gap after every fifth column
    }
    // Taken from the last button and not from x, which already includes the gap added after the
    // fifteenth column. In the example L is 1660, the page buttons end at 1719 and the status
    // display gets 1720 to 1917.
    const int L = g.top_buttons[14].right() + 1;
    g.button_page = inclusive(L, e, L + 59, e + 59);
    g.fader_page = inclusive(L, e + 60, L + 59, e + B - 1);
    g.status = inclusive(L + 60, e, W - 3, e + B - 1);
    // With a strip shown, the container starts on the strip's last pixel row: 83 in the example,
    // where the strip covers 24 to 83.
    g.container = inclusive(0, S > 0 ? M + S - 1 : M, W - 1, H - 1 - B - E);
    return g;
}

HalvardPlaybackWindow::HalvardPlaybackWindow(QWidget* parent) : RootWindow(playback_monitor, parent) {
    strip_ = new QWidget(this);
    auto* row = new QHBoxLayout(strip_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    setWindowTitle(QStringLiteral("Corvane - Halvard Playback Screen"));
    for (int i = 0; i < soft_button_count; ++i) {
        auto* mirror = new SoftButton(strip_, mirror_first_id + i, mirror_kind);
        mirror->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        mirror->setContentsMargins(0, 0, 0, 0);
        mirror->setMonitor(playback_monitor);
        row->addWidget(mirror);
        register_widget(mirror_first_id + i, mirror);
    }
    // These buttons are in no Qt layout; until layoutContents() runs they have no place of their
    // own.
    for (int i = 0; i < 30; ++i) register_widget(playback_first_id + i, new SoftButton(this, playback_first_id + i, playback_kind));
    // The crossfade and tempo display moves here from the main window; the status line stays.
    delete window_widget(status_id);
    register_widget(status_id, new StatusButton3(this));
    register_widget(fader_page_id, new SoftButton(this, fader_page_id, page_kind));
    register_widget(button_page_id, new SoftButton(this, button_page_id, page_kind));
    // Monitor 1's console windows show on this screen.
    if (BoxContainer* container = boxContainer()) container->setParent(this);
}

void HalvardPlaybackWindow::layoutContents() {
    const PanelMetrics& m = panel_metrics;
    const HalvardPlaybackGeometry g = halvard_playback_geometry(width(), height(), menubar_height, m.button_row_height,
                                                                m.lower_row_height, get_panel_mode() == panel_band_mode);
    strip_->setGeometry(g.strip);
    // From the second layout on, the strip still carries its old fixed size, which limits what
    // setGeometry() can do; this call brings in the new size.
    strip_->setFixedSize(g.strip.size());
    for (int i = 0; i < 15; ++i) {
        // The widgets are looked up by id each time, as a registered one may have been replaced or
        // removed since the constructor ran.
        if (QWidget* w = window_widget(playback_first_id + 15 + i)) w->setGeometry(g.top_buttons[i]);
        if (QWidget* w = window_widget(playback_first_id + i)) w->setGeometry(g.bottom_buttons[i]);
    }
    if (QWidget* w = window_widget(button_page_id)) w->setGeometry(g.button_page);
    if (QWidget* w = window_widget(fader_page_id)) w->setGeometry(g.fader_page);
    if (QWidget* w = window_widget(status_id)) w->setGeometry(g.status);
    if (BoxContainer* container = boxContainer()) container->setGeometry(g.container);
    build_panel_items(get_panel_mode());
}

void HalvardPlaybackWindow::setMainWindowMenubarHeight(int height) {
    // An unchanged height skips the layout and the rebuilding of the panel items. Until a first
    // height arrives it is 0 and the strip sits at the top edge.
    if (height == menubar_height) return;
    menubar_height = height;
    layoutContents();
}

void HalvardPlaybackWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) panel_press(event->pos().x(), event->pos().y(), 1);
    // The right button holds the mouse for the selected heads' pan and tilt.
    else if (event->button() == Qt::RightButton) start_mouse_pan_tilt(1);
}

void HalvardPlaybackWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) panel_release(event->pos().x(), event->pos().y(), 1);
    else if (event->button() == Qt::RightButton) start_mouse_pan_tilt(0);
}

// Moves are passed on whichever button is held; there is no test for the left one as in press and
// release.
void HalvardPlaybackWindow::mouseMoveEvent(QMouseEvent* event) { panel_drag(event->pos().x(), event->pos().y(), 1); }

void HalvardPlaybackWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paint_panel(painter, event->rect(), event->region(), 1);
}

void HalvardPlaybackWindow::resizeEvent(QResizeEvent* event) {
    // The window already has its new size when Qt delivers this event, so width() and height() are
    // current.
    layoutContents();
    RootWindow::resizeEvent(event);
}
