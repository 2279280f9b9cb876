#include "console/shell/root_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "console/windows/boxs.h"
#include "console/windows/key_forwarding.h"
#include "console/windows/panel_widgets.h"
#include "console/windows/screen_table.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"

namespace {

constexpr int last_console_window = 42;
constexpr int setup_window = 4;

bool valid_monitor(int m) { return m >= 0 && m < screen_table_size; }

QList<Boxs*> child_boxes(QWidget* w) { return w->findChildren<Boxs*>(QString(), Qt::FindDirectChildrenOnly); }

}  // namespace

BoxContainer::BoxContainer(int monitor, QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    setMonitor(monitor);
}

BoxContainer::~BoxContainer() {
    // Console windows outlive the monitor window that showed them: back to the panel, hidden.
    QWidget* panel = panel_widget();
    for (Boxs* box : child_boxes(this)) {
        box->setParent(panel);
        QPointer<Boxs> guard(box);
        QTimer::singleShot(0, box, [guard] {
            if (guard) guard->hide_window();
        });
    }
}

void BoxContainer::setMonitor(int i) {
    if (i == monitor) return;
    monitor = i;
    if (valid_monitor(i)) {
        screen_table[i].flags = uint16_t((screen_table[i].flags | monitor_served) & ~monitor_unclaimed);
        for (int id = 1; id <= last_console_window; ++id) {
            const ConsoleWindow& w = console_window_table[id];
            if (!(w.state & window_off_main_screen) || w.screen != i) continue;
            if (QWidget* widget = window_widget(id)) widget->setParent(this);
        }
        for (Boxs* box : child_boxes(this)) set_window_screen(box->windowId, i);
    }
    relayoutWindows();
}

void BoxContainer::addWindow(int windowId) {
    for (Boxs* box : child_boxes(this))
        if (box->windowId == windowId) return;
    auto* box = qobject_cast<Boxs*>(window_widget(windowId));
    if (!box) return;
    box->setParent(this);
    box->show();
}

void BoxContainer::relayoutWindows() {
    for (Boxs* box : child_boxes(this)) {
        const int id = box->windowId;
        compute_window_geometry(id, true);
        const ConsoleWindow& w = console_window_table[id];
        place_widget(id, w.x, w.y, w.width, w.height);
    }
}

void BoxContainer::keyPressEvent(QKeyEvent* event) { forward_key_event(event, true); }
void BoxContainer::keyReleaseEvent(QKeyEvent* event) { forward_key_event(event, false); }

void BoxContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayoutWindows();
}

RootWindow::RootWindow(int monitor, QWidget* parent) : QWidget(parent) {
    container = new BoxContainer(monitor, this);
    QPalette p = palette();
    p.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::black));
    setPalette(p);
    setAutoFillBackground(true);
    setMinimumSize(800, 600);
    setMonitorNumber(monitor);
}

void RootWindow::setMonitorNumber(int monitor) {
    if (container) container->setMonitor(monitor);
    if (!valid_monitor(monitor)) return;
    const ScreenEntry& e = screen_table[monitor];
    if (e.width <= 800 || e.height <= 600) return;
    setGeometry(e.x, e.y, e.width, e.height);
    QTimer::singleShot(200, this, &RootWindow::checkPosition);
}

void RootWindow::checkPosition() {
    if (QGuiApplication::screenAt(geometry().center())) return;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        move(primary->geometry().topLeft() + QPoint(100, 100));
}

void RootWindow::keyPressEvent(QKeyEvent* event) { forward_key_event(event, true); }
void RootWindow::keyReleaseEvent(QKeyEvent* event) { forward_key_event(event, false); }

void RootWindow::recordGeometry(bool with_size) {
    if (!container || !valid_monitor(container->monitorNumber())) return;
    ScreenEntry& e = screen_table[container->monitorNumber()];
    if (isFullScreen() || isMaximized()) {
        e.flags |= monitor_maximised;
    } else {
        e.flags &= uint16_t(~monitor_maximised);
        const QRect client = geometry();
        e.x = int16_t(client.x());
        e.y = int16_t(client.y());
        if (with_size) {
            e.width = uint16_t(client.width());
            e.height = uint16_t(client.height());
        }
    }
    mark_window_dirty(setup_window);
}

void RootWindow::moveEvent(QMoveEvent* event) {
    recordGeometry(false);
    QWidget::moveEvent(event);
}

void RootWindow::resizeEvent(QResizeEvent* event) {
    recordGeometry(true);
    QWidget::resizeEvent(event);
}

void RootWindow::closeEvent(QCloseEvent* event) {
    // Top-level windows never close themselves: the console's quit handling decides.
    emit quitRequested();
    event->ignore();
}

void RootWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && container && valid_monitor(container->monitorNumber())) {
        ScreenEntry& e = screen_table[container->monitorNumber()];
        const Qt::WindowStates s = windowState();
        if (s == Qt::WindowMaximized || s == Qt::WindowFullScreen) e.flags |= monitor_maximised;
        else if (s == Qt::WindowMinimized) e.flags &= uint16_t(~monitor_maximised);
    }
    QWidget::changeEvent(event);
}

MonitorWindow::MonitorWindow(int monitor, QWidget* parent) : RootWindow(monitor, parent) {
    setWindowTitle(QStringLiteral("Corvane - Monitor %1").arg(monitor));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(boxContainer());
}
