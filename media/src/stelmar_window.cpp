#include "media/src/stelmar_window.h"

#include "media/src/audio_sink.h"
#include "media/src/configuration.h"
#include "media/src/file_utils.h"
#include "media/src/media_log.h"
#include "media/src/player.h"
#include "media/src/screens.h"
#include "media/src/video_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QHostInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr uint32_t menu_with_border = Configuration::CONTROL_HIDDEN;

const char* state_name(Qt::WindowStates state) {
    switch (int(state)) {
    case 0: return "No state";
    case 1: return "Minimized";
    case 2: return "Maximized";
    case 4: return "Full screen";
    case 8: return "Active";
    default: return "unknown";
    }
}

}  // namespace

StelmarWindow::StelmarWindow(QWindow* output, Player* player, Configuration* configuration, int startMode,
                             const QRect& rect, QWidget* parent)
    : QWidget(parent), output_(output), player_(player), configuration_(configuration), menu_bar_(new QMenuBar(this)),
      normal_geometry_(rect), last_saved_geometry_(rect), previous_saved_geometry_(rect) {
    media_log(LogCategory::M, "StelmarWindow widget p=%p, child=%d start=%d", static_cast<void*>(parent), parent ? 1 : 0,
              startMode);
    setContentsMargins(0, 0, 0, 0);
    if (isTopLevelWindow()) {
        setGeometry(rect);
        buildMenus();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(menu_bar_);
    QWidget* container = QWidget::createWindowContainer(output_, this);
    container->setFocusPolicy(Qt::StrongFocus);
    container->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    layout->addWidget(container);
    output_->installEventFilter(this);
    setWindowTitle("Stelmar");
    if (configuration_->isFlagSet(Configuration::ALWAYS_ON_TOP)) setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setGeometry(rect);
    configuration_->setWindowRect(rect.left(), rect.top(), rect.right(), rect.bottom());
    start_full_screen_ = startMode == 0;
}

StelmarWindow::~StelmarWindow() { restoreOverrideCursor(); }

void StelmarWindow::buildMenus() {
    QMenu* file = menu_bar_->addMenu(tr("&File"));
    QAction* about = file->addAction(tr("&About"));
    about->setStatusTip(tr("About Stelmar"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &StelmarWindow::showAbout);

    QMenu* view = menu_bar_->addMenu(tr("&View"));
    QAction* full = view->addAction(tr("&Toggle full Screen"));
    full->setStatusTip(tr("Temporarily switch playback between full screen and fixed size"));
    full->setShortcut(QKeySequence::FullScreen);
    full->setCheckable(true);
    full->setChecked(isFullScreen());
    connect(full, &QAction::toggled, this, [this](bool on) {
        media_log(LogCategory::M, "menu action fullscreen toggled");
        if (on != isFullScreen() && isTopLevelWindow()) toggleFullscreen();
    });
    connect(this, &StelmarWindow::fullScreenChanged, full, &QAction::setChecked);

    QMenu* media = menu_bar_->addMenu(tr("&Media"));
    media_actions_.create(media);
    media_actions_.connectTo(player_);
    media->addSeparator();
    buildAudioDevicesMenu(media);
    menu_bar_->setStyleSheet(
        "QMenuBar, QLabel { background: qlineargradient(x1:0,x2:0,y1:0,y2:1,stop:1 #555555, stop:0.4 black); color: white} "
        "QMenuBar::item{ background-color: transparent; }");
}

// The platform's output devices as read when the menu is built, the configured one checked.
void StelmarWindow::buildAudioDevicesMenu(QMenu* media) {
    const QStringList devices = audio_outputs().available();
    if (devices.isEmpty()) {
        media->addAction(tr("&Audio devices"))->setEnabled(false);
        return;
    }
    QMenu* sub = new QMenu(tr("&Audio devices"), this);
    audio_devices_ = new QActionGroup(this);
    audio_devices_->setExclusive(true);
    const unsigned configured = configuration_->audioDevice();
    for (int i = 0; i < devices.size(); ++i) {
        QAction* entry = sub->addAction(devices[i]);
        entry->setCheckable(true);
        entry->setData(unsigned(i));
        entry->setChecked(unsigned(i) == configured);
        audio_devices_->addAction(entry);
    }
    connect(audio_devices_, &QActionGroup::triggered, this, [this] {
        if (QAction* checked = audio_devices_->checkedAction()) configuration_->setAudioDevice(checked->data().toUInt());
    });
    media->addMenu(sub);
}

void StelmarWindow::showAbout() {
    QMessageBox box;
    box.setWindowTitle(tr("About Stelmar"));
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::RichText);
    auto* video = qobject_cast<VideoWindow*>(output_);
    QString text = "<b>Stelmar Media Player</b><br/>" + version_text() + "<br/><br/>";
    text += QString("<table border=\"0\"><tr><td>OpenGL version&nbsp;</td><td>%1</td></tr><tr><td>Host</td><td>%2</td></tr>"
                    "<tr><td>IP address</td><td>%3</td></tr>")
                .arg(video ? video->glVersion() : QString(), QHostInfo::localHostName(), configuration_->ipAddress().toString());
    text += QString("<tr><td>Art-Net</td><td>Universe %1</td></tr>").arg(configuration_->dmxUniverse());
    text += "</table>";
    box.setText(text);
    box.setInformativeText(tr("Plays media on its outputs under DMX control."));
    box.exec();
}

void StelmarWindow::setServerName(const QString& name) {
    setWindowTitle(name.isEmpty() ? QString("Stelmar") : QString("Stelmar (%1)").arg(name));
}

void StelmarWindow::applyStartState() {
    setBorderAndMenu(!configuration_->isFlagSet(Configuration::NO_BORDER), configuration_->isFlagSet(Configuration::ALWAYS_ON_TOP));
}

void StelmarWindow::toggleFullscreen() {
    media_log(LogCategory::M, "StelmarWindow::toggleFullscreen()");
    if (isFullScreen()) {
        showNormal();
        restoreNormalGeometry();
        configuration_->setFlag(Configuration::FULL_SCREEN, false);
    } else {
        showFullScreen();
        configuration_->setFlag(Configuration::FULL_SCREEN, true);
    }
}

void StelmarWindow::fullScreen(bool on) {
    media_log(LogCategory::M, "StelmarWindow::fullScreen() %s", bool_text(on));
    if (isFullScreen() != on && isTopLevelWindow()) toggleFullscreen();
}

void StelmarWindow::restoreNormalGeometry() {
    const QRect r = configuration_->windowRect();
    if (r.right() >= r.left() && r.bottom() >= r.top()) setGeometry(r);
    normal_geometry_ = last_saved_geometry_ = previous_saved_geometry_ = geometry();
}

void StelmarWindow::hideCursor() {
    if (!isTopLevelWindow() || !isFullScreen() || !mouse_inside_) return;
    if (!cursor_hidden_) {
        media_log(LogCategory::M, "StelmarWindow::hideCursor()");
        QApplication::setOverrideCursor(Qt::BlankCursor);
    }
    cursor_hidden_ = true;
}

void StelmarWindow::restoreOverrideCursor() {
    if (!cursor_hidden_) return;
    media_log(LogCategory::M, "StelmarWindow::restoreOverrideCursor()");
    QApplication::restoreOverrideCursor();
    cursor_hidden_ = false;
}

void StelmarWindow::enterEvent(QEvent*) {
    media_log(LogCategory::M, "StelmarWindow::enterEvent()");
    mouse_inside_ = true;
    if (!menu_shown_by_key_) hideCursor();
}

void StelmarWindow::leaveEvent(QEvent*) {
    media_log(LogCategory::M, "StelmarWindow::leaveEvent()");
    mouse_inside_ = false;
    restoreOverrideCursor();
}

void StelmarWindow::setBorderAndMenu(bool showBorder, bool onTop) {
    Qt::WindowFlags flags = windowFlags();
    if (showBorder) {
        media_log(LogCategory::M, "Showing border & menu");
        menu_bar_->setVisible(configuration_->isFlagSet(menu_with_border));
        flags &= ~Qt::FramelessWindowHint;
    } else {
        media_log(LogCategory::M, "Hiding border & menu");
        menu_bar_->hide();
        flags |= Qt::FramelessWindowHint;
    }
    if (onTop != flags.testFlag(Qt::WindowStaysOnTopHint)) {
        if (onTop) {
            flags |= Qt::WindowStaysOnTopHint;
            flags &= ~Qt::WindowStaysOnBottomHint;
        } else {
            flags &= ~Qt::WindowStaysOnTopHint;
            flags |= Qt::WindowStaysOnBottomHint;
        }
    }
    setWindowFlags(flags);   // hides a shown window; showBorderAndMenu shows it again
}

void StelmarWindow::showBorderAndMenu(bool showBorder, bool onTop) {
    setBorderAndMenu(showBorder, onTop);
    QTimer::singleShot(0, this, [this] { show(); });
    media_log(LogCategory::M, "StelmarWindow::showBorderAndMenu() end");
}

void StelmarWindow::rememberScreenGeometry() {
    if (isFullScreen() || isMaximized()) {
        media_log(LogCategory::M, "StelmarWindow::rememberScreenGeometry() not saving (full=%s, max=%s)", bool_text(isFullScreen()),
                  bool_text(isMaximized()));
        return;
    }
    const QRect g = geometry();
    normal_geometry_ = g;
    QScreen* screen = Screens::screenAt(g);
    // A screen-filling window is an output, not a window the operator placed.
    if (screen && g.size() == screen->geometry().size()) return;
    if (g == last_saved_geometry_) return;
    previous_saved_geometry_ = last_saved_geometry_;
    last_saved_geometry_ = g;
    configuration_->windowGeometryChanged(g);
}

void StelmarWindow::stateChange(Qt::WindowStates state) {
    media_log(LogCategory::M, "StelmarWindow::stateChange() state %s %x isMaximised=%s", state_name(state), unsigned(state),
              bool_text(isMaximized()));
    if (isMaximized()) configuration_->windowGeometryChanged(previous_saved_geometry_);
    const bool full = state == Qt::WindowFullScreen;
    if (full) {
        hideCursor();
        menu_bar_->hide();
    } else {
        restoreOverrideCursor();
        showBorderAndMenu(!configuration_->isFlagSet(Configuration::NO_BORDER), configuration_->isFlagSet(Configuration::ALWAYS_ON_TOP));
    }
    configuration_->fullScreen(full);
    emit fullScreenChanged(full);
}

bool StelmarWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == output_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: mousePressEvent(static_cast<QMouseEvent*>(event)); return true;
        case QEvent::MouseButtonRelease: mouseReleaseEvent(static_cast<QMouseEvent*>(event)); return true;
        case QEvent::MouseMove: mouseMoveEvent(static_cast<QMouseEvent*>(event)); return true;
        case QEvent::KeyPress: keyPressEvent(static_cast<QKeyEvent*>(event)); return true;
        case QEvent::KeyRelease: keyReleaseEvent(static_cast<QKeyEvent*>(event)); return true;
        case QEvent::Enter:
            media_log(LogCategory::M, "event filter: Enter");
            enterEvent(event);
            return true;
        case QEvent::Leave:
            media_log(LogCategory::M, "event filter: Leave");
            leaveEvent(event);
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Dragging anywhere over the output moves the window by the mouse's movement.
void StelmarWindow::mousePressEvent(QMouseEvent* event) {
    drag_position_ = event->globalPos();
    dragging_ = true;
}

void StelmarWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    const QPoint at = event->globalPos();
    if (at == drag_position_) return;
    move(pos() + (at - drag_position_));
    drag_position_ = at;
}

void StelmarWindow::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

void StelmarWindow::keyPressEvent(QKeyEvent* event) {
    media_log(LogCategory::M, "StelmarWindow::keyPressEvent() %x %s mod=%x", unsigned(event->key()), event->text().toUtf8().constData(),
              unsigned(event->modifiers()));
    const QKeySequence sequence(int(event->modifiers()) | event->key());
    const QList<QKeySequence> full = QKeySequence::keyBindings(QKeySequence::FullScreen);
    if (full.contains(sequence) || sequence == QKeySequence("shift+ctrl+F")) {
        if (isTopLevelWindow()) toggleFullscreen();
    } else if (menu_bar_->isHidden() && event->key() == Qt::Key_Alt && event->modifiers() == Qt::AltModifier) {
        menu_bar_->show();
        showing_menu_key_ = event->key();
        media_log(LogCategory::M, "Showing menu. showingMenuKey=%x", unsigned(showing_menu_key_));
        menu_shown_by_key_ = true;
        restoreOverrideCursor();
    }
    QWidget::keyPressEvent(event);
}

void StelmarWindow::keyReleaseEvent(QKeyEvent* event) {
    media_log(LogCategory::M, "StelmarWindow::keyReleaseEvent() %x %s mod=%x", unsigned(event->key()),
              event->text().toUtf8().constData(), unsigned(event->modifiers()));
    if (event->key() == showing_menu_key_) {
        media_log(LogCategory::M, "Hiding menu again");
        showing_menu_key_ = 0x1FFFFFF;
        menu_bar_->hide();
        if (menu_shown_by_key_) {
            menu_shown_by_key_ = false;
            if (mouse_inside_) hideCursor();
        }
    }
}

void StelmarWindow::moveEvent(QMoveEvent* event) {
    media_log(LogCategory::M, "StelmarWindow::moveEvent() frame: %d,%d geometry: %d,%d", frameGeometry().x(), frameGeometry().y(),
              geometry().x(), geometry().y());
    rememberScreenGeometry();
    QWidget::moveEvent(event);
}

void StelmarWindow::resizeEvent(QResizeEvent* event) {
    media_log(LogCategory::M, "StelmarWindow::resizeEvent() frame: %dx%d geometry: %dx%d", frameGeometry().width(),
              frameGeometry().height(), width(), height());
    rememberScreenGeometry();
    QWidget::resizeEvent(event);
}

void StelmarWindow::closeEvent(QCloseEvent*) { emit closing(); }

void StelmarWindow::showEvent(QShowEvent* event) {
    if (first_show_) {
        if (start_full_screen_) fullScreen(true);
        else setGeometry(configuration_->windowRect());
        first_show_ = false;
    }
    emit visibleChanged(true);
    QWidget::showEvent(event);
}

void StelmarWindow::hideEvent(QHideEvent* event) {
    emit visibleChanged(false);
    QWidget::hideEvent(event);
}

void StelmarWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) stateChange(windowState());
    QWidget::changeEvent(event);
}
