/*
 * Hosts the output window in a native container under a menu bar and turns operator input into
 * window state. The output window receives the mouse and keys itself, so an event filter passes
 * them to this widget's handlers. Border, on-top, full-screen and geometry changes meet in a few
 * methods: setBorderAndMenu() for the window flags, stateChange() for what the window system
 * reports, and rememberScreenGeometry() for the position to keep. The configuration holds the
 * lasting state, and signals keep the check marks of two menu copies, the window's own and the
 * control window's, in step with it. The first show applies the start mode.
 */
#include "media/src/stelmar_window.h"

#include "core/output/output_seams.h"
#include "media/library/msex_service.h"
#include "media/src/audio_sink.h"
#include "media/src/configuration.h"
#include "media/src/file_utils.h"
#include "media/src/media_log.h"
#include "media/src/player.h"
#include "media/src/media_helpers.h"
#include "media/src/screens.h"
#include "media/src/sm_control_dialog.h"
#include "media/src/sm_settings_dialog.h"
#include "media/src/thumbnail.h"
#include "media/src/video_window.h"
#include "media/src/window_size_dialog.h"

#include <QAction>
#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>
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
#include <functional>
#include <memory>

namespace {

// This one flag decides where the menus are: with a border, the window's own bar shows only while
// the control window is hidden.
constexpr uint32_t menu_with_border = Configuration::CONTROL_HIDDEN;

// Matches whole values, not single bits: 2 gives "Maximized", but maximized and active together, 2
// + 8 = 10, gives "unknown". It serves the log only.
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

StelmarWindow::StelmarWindow(QWindow* output, Player* player, Configuration* configuration, QScreen* screen, int startMode,
                             const QRect& rect, QWidget* parent)
    : QWidget(parent), outputWindow(output), menu_bar_(new QMenuBar(this)), player_(player), configuration_(configuration),
      normalGeometry(rect), lastSavedGeometry(rect), previousSavedGeometry(rect), screen_(screen) {
    media_log(LogCategory::M, "StelmarWindow widget p=%p, child=%d start=%d halvard=%d", static_cast<void*>(parent),
              parent ? 1 : 0, startMode, player_halvard_wing_mode());
    setContentsMargins(0, 0, 0, 0);
    // The console's Halvard wing mode keeps its own menus: the player window there has none.
    if (isTopLevelWindow() && player_halvard_wing_mode() == 0) {
        setGeometry(rect);
        buildMenus(this, menu_bar_);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(menu_bar_);
    // The container takes ownership of the output window, so the output goes when this widget's
    // children are deleted.
    container_ = QWidget::createWindowContainer(outputWindow, this);
    container_->setFocusPolicy(Qt::StrongFocus);
    container_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    layout->addWidget(container_);
    // Input over the picture goes to the embedded window and not to this widget; without the
    // filter, dragging, shortcuts and cursor hiding would not work there.
    outputWindow->installEventFilter(this);
    set_stelmar_icon_and_title(this);
    if (auto* video = qobject_cast<VideoWindow*>(outputWindow)) video->setMainWindow(this);
    if (configuration_->isFlagSet(Configuration::ALWAYS_ON_TOP)) setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setGeometry(rect);
    // QRect's right and bottom are the last pixels inside: a rect at x 0 with width 640 is stored
    // with right 639. restoreNormalGeometry() reads the edges the same way.
    configuration_->setWindowRect(rect.left(), rect.top(), rect.right(), rect.bottom());
    // Only noted here; showEvent() acts on it at the first show.
    startFullScreen = startMode == 0;
}

void open_web_site() { QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + QLatin1String(stelmar_web_host))); }

StelmarWindow::~StelmarWindow() { restoreOverrideCursor(); }

// Called for the window's own bar and again for the control window's. Each call makes its own set
// of actions, so check marks have to be kept equal through signals rather than through shared
// actions.
void StelmarWindow::buildMenus(QWidget* owner, QMenuBar* bar) {
    buildFileMenu(owner, bar);
    // Border, size and full screen concern a top-level window only, so an embedded one gets no
    // View menu.
    if (owner->parentWidget() == nullptr) buildViewMenu(owner, bar);
    if (player_is_stand_alone()) {
        auto* web = new QPushButton(QString::fromLatin1(stelmar_web_host), bar);
        web->setFlat(true);
        connect(web, &QPushButton::clicked, this, &open_web_site);
        bar->setCornerWidget(web, Qt::TopRightCorner);
    }
    buildMediaMenu(owner, bar);
    bar->setStyleSheet(
        "QMenuBar, QLabel { background: qlineargradient(x1:0,x2:0,y1:0,y2:1,stop:1 #555555, stop:0.4 black); color: white} "
        "QMenuBar::item{ background-color: transparent; }");
}

void StelmarWindow::buildFileMenu(QWidget* owner, QMenuBar* bar) {
    const bool standAlone = player_is_stand_alone();
    QMenu* file = bar->addMenu(tr("&File"));
    if (standAlone) {
        QAction* settings = new QAction(tr("&Settings"), owner);
        settings->setStatusTip(tr("Change Stelmar settings"));
        settings->setShortcut(QKeySequence::Preferences);
        // On macOS the menu roles move Settings, About and Exit into the application menu; on
        // other platforms they stay under File.
        settings->setMenuRole(QAction::PreferencesRole);
        connect(settings, &QAction::triggered, this, &StelmarWindow::openSettings);
        file->addAction(settings);
        file->addSeparator();
    }
    QAction* about = new QAction(tr("&About"), owner);
    about->setStatusTip(tr("About Stelmar"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &StelmarWindow::showAbout);
    file->addAction(about);
    if (standAlone) {
        file->addSeparator();
        QAction* exit = new QAction(tr("E&xit"), owner);
        exit->setStatusTip(tr("Quit Stelmar"));
        exit->setShortcut(QKeySequence::Quit);
        exit->setMenuRole(QAction::QuitRole);
        // Exit takes the same way as the window's close button, through closeEvent() and its
        // closing signal.
        connect(exit, &QAction::triggered, this, &QWidget::close);
        file->addAction(exit);
    }
}

void StelmarWindow::buildViewMenu(QWidget* owner, QMenuBar* bar) {
    QMenu* view = bar->addMenu(tr("&View"));
    QAction* window = new QAction(tr("&Window..."), owner);
    window->setStatusTip(tr("Control window size and appearance"));
    window->setShortcut(QKeySequence("ctrl+w"));
    connect(window, &QAction::triggered, this, &StelmarWindow::openWindowDialog);
    view->addAction(window);
    if (player_is_stand_alone()) {
        QAction* separate = new QAction(tr("&Output on separate window"), owner);
        separate->setCheckable(true);
        separate->setChecked(control_window_shown_);
        separate->setShortcut(QKeySequence("ctrl+o"));
        // triggered does not fire for setChecked(), so the controlWindowOpen signal below can set
        // the mark in both menus without calling showControlWindow() again.
        connect(separate, &QAction::triggered, this, &StelmarWindow::showControlWindow);
        connect(this, &StelmarWindow::controlWindowOpen, separate, &QAction::setChecked);
        view->addAction(separate);
    }
    QAction* full = new QAction(tr("&Toggle full Screen"), owner);
    full->setStatusTip(tr("Temporarily switch playback between full screen and fixed size"));
    full->setShortcut(QKeySequence::FullScreen);
    full->setCheckable(true);
    full->setChecked(isFullScreen());
    // toggled, unlike triggered, also fires when fullScreenChanged sets the mark from outside.
    // Comparing with isFullScreen() stops such an update from switching the window a second time.
    connect(full, &QAction::toggled, this, [this](bool on) {
        media_log(LogCategory::M, "menu action fullscreen toggled");
        if (on != isFullScreen() && isTopLevelWindow()) toggleFullscreen();
    });
    connect(this, &StelmarWindow::fullScreenChanged, full, &QAction::setChecked);
    view->addAction(full);
}

void StelmarWindow::buildMediaMenu(QWidget*, QMenuBar* bar) {
    QMenu* media = bar->addMenu(tr("&Media"));
    MediaMenuActions actions;
    actions.create(media);
    actions.connectTo(player_);
    media->addSeparator();
    buildAudioDevicesMenu(media);
}

// The platform's output devices as read when the menu is built, the configured one checked.
void StelmarWindow::buildAudioDevicesMenu(QMenu* media) {
    const QStringList devices = availableAudioOutputDevices();
    if (devices.isEmpty()) {
        // A disabled entry keeps the item visible when the platform reports no output device.
        media->addAction(tr("&Audio devices"))->setEnabled(false);
        return;
    }
    QMenu* sub = new QMenu(tr("&Audio devices"), this);
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    audio_device_group_ = group;
    // A device is known by its place in the list: with 1 configured, the second entry is checked.
    // The menu keeps the order in which the devices were read, since that index is what goes back
    // to the configuration.
    const unsigned configured = configuration_->audioDevice();
    for (int i = 0; i < devices.size(); ++i) {
        QAction* entry = sub->addAction(devices[i]);
        entry->setCheckable(true);
        entry->setData(unsigned(i));
        entry->setChecked(unsigned(i) == configured);
        group->addAction(entry);
    }
    // The mark stays on the device in use: after a refused choice, and in the other window's copy
    // of the menu (the control window carries one too).
    auto mark = [group](unsigned inUse) {
        // setChecked() does not emit the group's triggered signal, so marking never counts as a
        // new choice. A number that fits no entry leaves the whole group unmarked.
        for (QAction* entry : group->actions()) entry->setChecked(entry->data().toUInt() == inUse);
    };
    // With the group as context, the connection ends when the group is deleted, so the lambda's
    // pointer cannot outlive it.
    connect(configuration_, &Configuration::audioDeviceChanged, group, mark);
    connect(group, &QActionGroup::triggered, this, [this, group, mark] {
        QAction* checked = group->checkedAction();
        if (!checked) return;
        // The click has already moved the mark. The device is therefore read back from the
        // configuration afterwards, which puts the mark back on the old entry if the choice was
        // not taken.
        configuration_->setAudioDevice(checked->data().toUInt());
        mark(configuration_->audioDevice());
    });
    media->addMenu(sub);
}

void StelmarWindow::showAbout() {
    QMessageBox box;
    box.setWindowTitle(tr("About Stelmar"));
    box.setWindowIcon(stelmar_icon());
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::RichText);
    auto* video = qobject_cast<VideoWindow*>(outputWindow);
    QString text = "<b>Stelmar Media Player</b><br/>" + version_text() + "<br/><br/>";
    // The arg() overload with several strings fills all places in one pass, so a percent sign and
    // digit inside a version or host name is not taken for another place. Without a VideoWindow
    // the version cell stays empty.
    text += QString("<table border=\"0\"><tr><td>OpenGL version&nbsp;</td><td>%1</td></tr><tr><td>Host</td><td>%2</td></tr>"
                    "<tr><td>IP address</td><td>%3</td></tr>")
                .arg(video ? video->glVersion() : QString(), QHostInfo::localHostName(), configuration_->ipAddress().toString());
    if (player_is_stand_alone()) {
        const DmxInputProtocol& protocol = dmx_input_protocol(configuration_->dmxProtocol());
        // The universe is stored with the protocol's offset included and shown without it: with an
        // offset of 1, a stored 5 reads "Universe 4".
        text += QString("<tr><td>%1</td><td>Universe %2</td></tr>").arg(protocol.name).arg(int(configuration_->dmxUniverse()) - protocol.offset);
    } else if (MSEXServer::playerServerId() != no_player_server_id) {
        // The console's own player: its place in the console's media-server table, counted from 1.
        text += QString("<tr><td>Server</td><td>%1</td></tr>").arg(MSEXServer::playerServerId() + 1);
    }
    text += "</table>";
    box.setText(text);
    box.setInformativeText(tr("Plays media on its outputs under DMX control."));
    box.exec();
}

void StelmarWindow::setServerName(const QString& name) {
    // Kept because the control window may not exist yet; createControlWindow() shows the name when
    // it is made.
    server_name_ = name;
    setWindowTitle(name.isEmpty() ? stelmar_product_name() : QString("%1 (%2)").arg(stelmar_product_name(), name));
    if (control_window_) control_window_->setInfoText(name);
}

// Called on the first request to show the control window. The window is a child of this one and is
// afterwards hidden and shown again, not rebuilt, so its menus are filled once.
void StelmarWindow::createControlWindow() {
    media_log(LogCategory::M, "Creating control window");
    control_window_ = new SmControlDialog(this);
    set_stelmar_icon_and_title(control_window_);
    control_window_->setInfoText(server_name_);
    // At this point control_window_shown_ is still false, so the new "separate window" entry
    // starts unchecked; controlWindowOpen, emitted at the end of showControlWindow(), then checks
    // it.
    buildMenus(this, control_window_->menuBar());
    control_window_->move(Screens::centredPosition(QGuiApplication::primaryScreen(), control_window_->geometry()));
    // Closing the control window closes the player window.
    connect(control_window_, &QDialog::finished, this, &QWidget::close);
}

void StelmarWindow::showControlWindow(bool show) {
    // Set before setBorderAndMenu() below, which reads this flag to decide whether the window's
    // own menu bar is visible.
    configuration_->setFlag(Configuration::CONTROL_HIDDEN, !show);
    if (show) {
        if (!control_window_) createControlWindow();
        media_log(LogCategory::M, "Showing control window");
        control_window_->show();
        control_window_shown_ = true;
    } else if (control_window_) {
        media_log(LogCategory::M, "Hiding control window");
        control_window_->hide();
        control_window_shown_ = false;
    }
    // New window flags hide a shown window: the output stays on screen.
    const bool shown = isVisible();
    setBorderAndMenu(!configuration_->isFlagSet(Configuration::NO_BORDER), configuration_->isFlagSet(Configuration::ALWAYS_ON_TOP));
    if (shown) QWidget::show();
    emit controlWindowOpen(show);
}

// A status that arrives before the control window exists is dropped, unlike the server name, which
// is kept for later.
void StelmarWindow::setControlStatus(const QString& text, bool error) {
    if (control_window_) control_window_->showStatus(text, error);
}

void StelmarWindow::onDmxData(bool changed) {
    if (control_window_) control_window_->dmxReceived(changed);
}

void move_widget_on_screen(QWidget* widget, int x, int y) {
    // The widget's full size goes into the placement, but only the resulting corner is used: the
    // widget is moved and never resized.
    widget->move(Screens::windowRect(QRect(QPoint(x, y), widget->size())).topLeft());
}

void StelmarWindow::applyGeometry(const QRect& rect) {
    // Full screen has to be left first: leaving it restores the configured rectangle, which would
    // overwrite the new one if it came later.
    if (isFullScreen()) toggleFullscreenIfTopLevel();
    setGeometry(rect);
    // Move and resize events may have saved the same geometry already; an unchanged one is dropped
    // there, so this call does not report it twice.
    rememberScreenGeometry();
}

void StelmarWindow::openWindowDialog() {
    // A live thumbnail of the output for the dialog's picture, dropped once the dialog (made after
    // it) has gone.
    Thumbnail* made = player_ ? player_->createThumbnail(100, 100, 10) : nullptr;
    // The deleter uses player_ without a check. That holds because a missing player gives a null
    // thumbnail, and unique_ptr does not call its deleter for null.
    const std::unique_ptr<Thumbnail, std::function<void(Thumbnail*)>> thumbnail(
        made, [player = player_](Thumbnail* t) { player->deleteThumbnail(t); });
    const bool noBorder = configuration_->isFlagSet(Configuration::NO_BORDER);
    const bool onTop = configuration_->isFlagSet(Configuration::ALWAYS_ON_TOP);
    const QRect before = geometry();
    // Starts from the last normal geometry rather than the current one, so a dialog opened in full
    // screen offers the windowed size.
    WindowSizeDialog dialog(normalGeometry, made);
    dialog.setWindowIcon(stelmar_icon());
    dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
    dialog.setNoBorder(noBorder);
    dialog.setFixedSize(configuration_->isFlagSet(Configuration::WINDOW_START));
    dialog.setAlwaysOnTop(onTop);
    dialog.adjustSize();
    QPoint at = Screens::centredPosition(QGuiApplication::primaryScreen(), dialog.geometry());
    // Opens beside the control window if there is one: with its corner at 200, 150 the dialog goes
    // to 300, 250, then is moved as needed to fit a screen.
    if (control_window_) at = control_window_->geometry().topLeft() + QPoint(100, 100);
    move_widget_on_screen(&dialog, at.x(), at.y());
    bool changed = false;
    // The three signals preview a choice on the real window while the dialog is open. The border
    // and on-top flags are not written to the configuration here, only after the dialog closes.
    // Each handler takes the other setting from the dialog, so one preview does not undo another.
    connect(&dialog, &WindowSizeDialog::border, this, [this, &dialog, &changed](bool withBorder) {
        changed = true;
        showBorderAndMenu(withBorder, dialog.alwaysOnTop());
    });
    connect(&dialog, &WindowSizeDialog::onTop, this, [this, &dialog, &changed](bool on) {
        changed = true;
        showBorderAndMenu(!dialog.noBorder(), on);
    });
    connect(&dialog, &WindowSizeDialog::windowGeometry, this, [this, &changed](const QRect& r) {
        changed = true;
        applyGeometry(r);
    });
    if (dialog.exec() == QDialog::Accepted) {
        applyGeometry(dialog.windowRect());
        // Applying the flags hides the window for a moment and shows it again, so this is done
        // only when one of them differs from the state at opening.
        if (dialog.noBorder() != noBorder || dialog.alwaysOnTop() != onTop) {
            configuration_->setFlag(Configuration::NO_BORDER, dialog.noBorder());
            configuration_->setFlag(Configuration::ALWAYS_ON_TOP, dialog.alwaysOnTop());
            showBorderAndMenu(!dialog.noBorder(), dialog.alwaysOnTop());
        }
        configuration_->setFlag(Configuration::WINDOW_START, dialog.fixedSize());
    } else if (changed) {
        setGeometry(before);
        configuration_->setFlag(Configuration::NO_BORDER, noBorder);
        configuration_->setFlag(Configuration::ALWAYS_ON_TOP, onTop);
        showBorderAndMenu(!noBorder, onTop);
    }
}

void StelmarWindow::openSettings() {
    SmSettingsDialog dialog(this);
    dialog.setUniverse(int(configuration_->dmxUniverse()));
    dialog.setProtocol(configuration_->dmxProtocol());
    // The address is only displayed; after acceptance this method writes back the universe and the
    // protocol.
    dialog.setIpAddressText(configuration_->ipAddress().toString());
    if (control_window_shown_ && control_window_) {
        const QPoint at = control_window_->geometry().topLeft() + QPoint(100, 100);
        move_widget_on_screen(&dialog, at.x(), at.y());
    }
    if (dialog.exec() != QDialog::Accepted) return;
    configuration_->setDmxUniverse(unsigned(dialog.universe()));
    configuration_->setDmxProtocol(unsigned(dialog.protocol()));
}

void StelmarWindow::applyStartState() {
    setBorderAndMenu(!configuration_->isFlagSet(Configuration::NO_BORDER), configuration_->isFlagSet(Configuration::ALWAYS_ON_TOP));
}

// Does not check for a parent itself. Callers that may run in an embedded window use
// toggleFullscreenIfTopLevel().
void StelmarWindow::toggleFullscreen() {
    media_log(LogCategory::M, "StelmarWindow::toggleFullscreen()");
    if (isFullScreen()) {
        showNormal();
        // Follows showNormal(), since the geometry is meant for the normal window and not for the
        // full-screen one.
        restoreNormalGeometry();
        configuration_->setFlag(Configuration::FULL_SCREEN, false);
    } else {
        showFullScreen();
        configuration_->setFlag(Configuration::FULL_SCREEN, true);
    }
}

// A window inside another never changes its full-screen state.
void StelmarWindow::toggleFullscreenIfTopLevel() {
    if (isTopLevelWindow()) toggleFullscreen();
}

void StelmarWindow::fullScreen(bool on) {
    media_log(LogCategory::M, "StelmarWindow::fullScreen() %s", bool_text(on));
    if (isFullScreen() != on) toggleFullscreenIfTopLevel();
}

void StelmarWindow::restoreNormalGeometry() {
    const QRect r = configuration_->windowRect();
    // The edges are inclusive, so a one-pixel rect has right equal to left and passes, while a
    // null QRect, with right -1 and left 0, fails and the window keeps the geometry it has.
    if (r.right() >= r.left() && r.bottom() >= r.top()) setGeometry(r);
    // Resetting the whole history to the geometry actually taken keeps a later maximize from
    // falling back to a position from before full screen.
    normalGeometry = lastSavedGeometry = previousSavedGeometry = geometry();
}

void StelmarWindow::hideCursor() {
    if (!isTopLevelWindow() || !isFullScreen() || !mouse_inside_) return;
    // Override cursors form a stack shared by the whole application. The flag lets this window
    // push at most one, so the single pop in restoreOverrideCursor() brings the former cursor
    // back.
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
    // While the menu opened with Alt is up, the operator needs the pointer; keyReleaseEvent()
    // hides it again afterwards.
    if (!menuShownByKey) hideCursor();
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
        // A border alone does not bring the menu bar: while the control window is shown,
        // CONTROL_HIDDEN is clear and the bar stays hidden.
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
    // The show waits for the event loop, so the handler that asked for it, which can be a
    // window-state change, finishes first. With this as context, the timer does nothing once the
    // window is destroyed.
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
    // Updated before the checks below, so it follows each geometry outside full screen and
    // maximized, even those that are not saved.
    normalGeometry = g;
    QScreen* screen = Screens::screenAt(g);
    // A screen-filling window is an output, not a window the operator placed.
    if (screen && g.size() == screen->geometry().size()) return;
    if (g == lastSavedGeometry) return;
    // Two steps are kept for stateChange(): a maximize may deliver its new geometry before the
    // window reports being maximized.
    previousSavedGeometry = lastSavedGeometry;
    lastSavedGeometry = g;
    configuration_->windowGeometryChanged(g);
}

void StelmarWindow::stateChange(Qt::WindowStates state) {
    media_log(LogCategory::M, "StelmarWindow::stateChange() state %s %x isMaximised=%s", state_name(state), unsigned(state),
              bool_text(isMaximized()));
    // Say B was saved and the maximized size M then arrived early: previous is B and last is M.
    // Writing previous makes the configuration keep B.
    if (isMaximized()) configuration_->windowGeometryChanged(previousSavedGeometry);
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

// Returning true ends the event here, so the output window itself does not see the mouse, key,
// enter and leave events handled below. Its other events go on as usual.
bool StelmarWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == outputWindow) {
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
    if (player_halvard_wing_mode() != 0) return;
    drag_position_ = event->globalPos();
    dragging_ = true;
}

void StelmarWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    // Global positions are used because the window moves along with the mouse, which would shift
    // local ones.
    const QPoint at = event->globalPos();
    if (at == drag_position_) return;
    // A mouse step from 500, 300 to 510, 305 moves the window by 10, 5. pos() and move() both
    // count the frame, so the border adds no drift.
    move(pos() + (at - drag_position_));
    drag_position_ = at;
}

void StelmarWindow::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

QKeySequence key_event_sequence(const QKeyEvent& event) {
    QString text;
    const Qt::KeyboardModifiers m = event.modifiers();
    if (m & Qt::ShiftModifier) text += QStringLiteral("Shift+");
    if (m & Qt::ControlModifier) text += QStringLiteral("Ctrl+");
    if (m & Qt::AltModifier) text += QStringLiteral("Alt+");
    if (m & Qt::MetaModifier) text += QStringLiteral("Meta+");
    // W with Ctrl becomes "Ctrl+W", which compares equal to the "ctrl+w" sequence tested in
    // keyPressEvent().
    text += QKeySequence(event.key()).toString(QKeySequence::PortableText);
    return QKeySequence::fromString(text, QKeySequence::NativeText);
}

void StelmarWindow::keyPressEvent(QKeyEvent* event) {
    media_log(LogCategory::M, "StelmarWindow::keyPressEvent() %x %s mod=%x", unsigned(event->key()), event->text().toUtf8().constData(),
              unsigned(event->modifiers()));
    const QKeySequence sequence = key_event_sequence(*event);
    const QList<QKeySequence> full = QKeySequence::keyBindings(QKeySequence::FullScreen);
    // The fixed shift+ctrl+F works alongside the platform's own bindings, also where the platform
    // defines none.
    if (full.contains(sequence) || sequence == QKeySequence("shift+ctrl+F")) {
        toggleFullscreenIfTopLevel();
    } else if (menu_bar_->isHidden() && sequence == QKeySequence("ctrl+w")) {
        openWindowDialog();
    } else if (menu_bar_->isHidden() && sequence == QKeySequence("ctrl+o")) {
        if (player_is_stand_alone()) showControlWindow(!control_window_shown_);
    } else if (menu_bar_->isHidden() && !control_window_shown_ && event->key() == Qt::Key_Alt &&
               event->modifiers() == Qt::AltModifier) {
        menu_bar_->show();
        showingMenuKey = event->key();
        media_log(LogCategory::M, "Showing menu. showingMenuKey=%x", unsigned(showingMenuKey));
        menuShownByKey = true;
        restoreOverrideCursor();
    }
    QWidget::keyPressEvent(event);
}

void StelmarWindow::keyReleaseEvent(QKeyEvent* event) {
    media_log(LogCategory::M, "StelmarWindow::keyReleaseEvent() %x %s mod=%x", unsigned(event->key()),
              event->text().toUtf8().constData(), unsigned(event->modifiers()));
    // Only releasing the key that opened the menu closes it; other releases pass by, as
    // showingMenuKey holds no pressed key by default.
    if (event->key() == showingMenuKey) {
        media_log(LogCategory::M, "Hiding menu again");
        showingMenuKey = 0x1FFFFFF;
        menu_bar_->hide();
        if (menuShownByKey) {
            menuShownByKey = false;
            // No enter event comes if the mouse stayed inside the whole time, so the cursor is
            // hidden from here.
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

// The event is accepted by default, so the window closes; the signal tells the listeners.
void StelmarWindow::closeEvent(QCloseEvent*) { emit closing(); }

void StelmarWindow::showEvent(QShowEvent* event) {
    if (firstShow) {
        if (player_is_stand_alone()) showControlWindow(!configuration_->isFlagSet(Configuration::CONTROL_HIDDEN));
        if (startFullScreen) fullScreen(true);
        else setGeometry(configuration_->windowRect());
        firstShow = false;
    }
    emit visibleChanged(true);
    QWidget::showEvent(event);
}

void StelmarWindow::hideEvent(QHideEvent* event) {
    emit visibleChanged(false);
    QWidget::hideEvent(event);
}

void StelmarWindow::changeEvent(QEvent* event) {
    // State changes made by the program and by the window system's own buttons both arrive here,
    // so stateChange() does not depend on who caused them.
    if (event->type() == QEvent::WindowStateChange) stateChange(windowState());
    QWidget::changeEvent(event);
}
