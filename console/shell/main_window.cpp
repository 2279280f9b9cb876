#include "console/shell/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <cstdlib>
#include <strings.h>

#include "console/setup/setup_window.h"
#include "console/shell/halvard_playback_window.h"
#include "console/windows/halvard_wing_window.h"
#include "console/shell/panel_input.h"
#include "console/shell/panel_modes.h"
#include "console/shell/panel_painting.h"
#include "console/shell/shape_overlay.h"
#include "console/windows/key_forwarding.h"
#include "console/windows/panel_layout.h"
#include "console/windows/panel_widgets.h"
#include "console/windows/window_hooks.h"
#include "media/src/sound_input_reader.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_placement.h"
#include "core/input/mouse_pan_tilt.h"
#include "core/input/base_task.h"
#include "core/input/engine_tick_source.h"
#include "core/input/tick_seconds.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_services.h"
#include "core/input/core_startup.h"
#include "core/input/key_state.h"
#include "core/input/power_services.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/selection_order.h"
#include "resources/console_resources.h"

CvMainWindow* main_window = nullptr;

namespace {

constexpr int tick_ms = 40;
constexpr int late_tick_ms = 200;    // a tick after a longer gap runs no base-task pass
constexpr int slow_tick_ms = 50;
constexpr int slow_ticks_allowed = 4;
constexpr int setup_window = 4;
constexpr int window_command = 273;
constexpr uint16_t open_window_code = 302, item_command_code = 303;
constexpr int setup_quit_item = 211;
constexpr uint32_t start_mode_visualiser = 4;

bool is_word(const char* argument, const char* word) { return argument && strcasecmp(argument, word) == 0; }

}  // namespace

const char* start_role_title(const char* first_argument) {
    if (is_word(first_argument, "wand")) return "Wendric";
    if (is_word(first_argument, "remote")) return "Corvane Remote";
    if (is_word(first_argument, "multiwin")) return "Corvane Multi Windows";
    if (is_word(first_argument, "playback")) return "Corvane Playback";
    return nullptr;
}

void refresh_main_window_title(bool from_core_start) {
    if (!main_window) return;
    // The remote roles keep their start title until the first menu refresh.
    if (from_core_start && (start_flags.wand || start_flags.remote)) return;
    main_window->updateTitle();
}

Panel::Panel(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding, QSizePolicy::DefaultType);
    setSizePolicy(policy);
    setFocusPolicy(Qt::StrongFocus);
}

void Panel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) panel_press(event->pos().x(), event->pos().y(), 0);
    // The right button holds the mouse for the selected heads' pan and tilt.
    else if (event->button() == Qt::RightButton) start_mouse_pan_tilt(1);
}

void Panel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) panel_release(event->pos().x(), event->pos().y(), 0);
    else if (event->button() == Qt::RightButton) start_mouse_pan_tilt(0);
}

void Panel::mouseMoveEvent(QMouseEvent* event) { panel_drag(event->pos().x(), event->pos().y(), 0); }

void Panel::keyPressEvent(QKeyEvent* event) { forward_key_event(event, true); }
void Panel::keyReleaseEvent(QKeyEvent* event) { forward_key_event(event, false); }

void Panel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const PanelMetrics& m = panel_metrics;
    painter.fillRect(event->rect() & QRect(m.origin_x, m.origin_y, m.panel_width, m.panel_height), Qt::black);
    paint_panel(painter, event->rect(), event->region(), 0);
    // While a console window is dragged the panel shows where it can go.
    if (dragged_window_id != 0) paint_shape_overlay(painter);
}

void Panel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    resize_panel(uint16_t(width()), uint16_t(height()));
}

CvMainWindow::CvMainWindow(int argc, char** argv, void (*fill_panel)(QWidget* panel), int (*start_core)())
    : RootWindow(-1, nullptr) {
    main_window = this;
    // The sound input's analyser is this window's child; its levels come to setFrequencyLevels.
    start_sound_input(this);
    connect(&tick_timer, &QTimer::timeout, this, &CvMainWindow::Tick);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The random selection order differs from run to run: its generator starts from the time too.
    std::srand(unsigned(QDateTime::currentSecsSinceEpoch()));
    seed_selection_shuffle(uint32_t(QDateTime::currentSecsSinceEpoch()));
    setGeometry(10, 35, 1280, 768);
    load_console_resources();
    setWindowIcon(QIcon(QStringLiteral(":/images/corvane3.ico")));

    const char* first = argc > 1 ? argv[1] : nullptr;
    set_start_flags_from_argument(first);
    set_multiwin_console_from_argument(argc > 2 ? argv[2] : nullptr);
    if (const char* title = start_role_title(first)) setWindowTitle(QString::fromLatin1(title));
    if (start_flags.wand) setFixedSize(450, 768);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    menu_bar = new QMenuBar(this);
    menu_bar->setStyleSheet(QStringLiteral(
        "QMenuBar, QLabel { background: qlineargradient(x1:0,x2:0,y1:0,y2:1,stop:1 #555555, stop:0.4 black); "
        "color: white} QMenuBar::item{ background-color: transparent; }"));
    layout->addWidget(menu_bar);
    // The playback role has no menus.
    if (start_flags.playback_start_mode) menu_bar->hide();
    else buildMenus();

    panel_ = new Panel;
    set_panel_widget(panel_);
    layout->addWidget(panel_);
    if (fill_panel) fill_panel(panel_);

    if (start_core) start_core();

    since_tick.invalidate();
    tick_timer.start(tick_ms);
    one_second_timer = startTimer(1000, Qt::CoarseTimer);
    // SETUP opens the player's output once it has queued the media server's demo show.
    set_demo_loaded_hook([] {
        if (main_window) main_window->openMpWindow();
    });
    // The pixel-map engine asks for a player from its own thread; it is made on this one.
    if (auto engine = embedded_player_hooks().pixmap_engine)
        connect(engine(), SIGNAL(startPlayer()), this, SLOT(createPlayer()), Qt::QueuedConnection);
}

CvMainWindow::~CvMainWindow() {
    // The visualiser window is a child, destroyed after this part of the window: its going must
    // not reach HideVis then.
    for (QObject* child : findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly))
        disconnect(child, SIGNAL(destroyed()), this, SLOT(HideVis()));
    HideMP();
    main_window = nullptr;
    delete halvard_window.data();
    for (auto& [monitor, window] : monitor_windows) delete window.data();
    monitor_windows.clear();
    if (panel_widget() == panel_) set_panel_widget(nullptr);
}

int CvMainWindow::menuBarHeight() const { return menu_bar && menu_bar->isVisible() ? menu_bar->height() : 0; }


void CvMainWindow::setMonitorWindow(int monitor, QWidget* window) { monitor_windows[monitor] = window; }

QWidget* CvMainWindow::monitorWindow(int monitor) const {
    const auto it = monitor_windows.find(monitor);
    return it == monitor_windows.end() ? nullptr : it->second.data();
}

void CvMainWindow::placeHalvardWingWindow(bool open) {
    auto wing_at = [&](int key) { return qobject_cast<HalvardWingWindow*>(monitorWindow(key)); };
    if (!open) {
        for (auto it = monitor_windows.begin(); it != monitor_windows.end();) {
            if (auto* wing = qobject_cast<HalvardWingWindow*>(it->second.data())) {
                wing->deleteLater();
                it = monitor_windows.erase(it);
            } else {
                ++it;
            }
        }
        return;
    }
    // In wing mode monitor 1 belongs to the playback screen.
    const int target = panel_state.wing_mode ? 2 : 1;
    for (int key = 3; key >= 0; --key) {
        if (key == target) continue;
        if (HalvardWingWindow* wing = wing_at(key)) {
            monitor_windows.erase(key);
            monitor_windows[target] = wing;
            wing->setMonitorIndex(target);
            set_monitor_container(key, nullptr);
            set_monitor_container(target, wing->boxContainer());
            wing->rebuildTopButtons();
            return;
        }
    }
    if (wing_at(target)) return;
    delete monitorWindow(target);
    auto* wing = new HalvardWingWindow(target);
    // Its window-system close goes through the console's quit handling, as the main window's does.
    wing->installEventFilter(this);
    setMonitorWindow(target, wing);
    wing->setMinimumSize(1280, 720);
    wing->show();
}

HalvardPlaybackWindow* CvMainWindow::halvardPlaybackWindow() const { return halvard_window.data(); }

void CvMainWindow::placeHalvardPlaybackWindow(bool open) {
    constexpr int playback_monitor = 1;
    if (!open) {
        delete halvard_window.data();
        return;
    }
    if (!halvard_window) {
        // Monitor 1 is the playback screen's now: a wing screen left there would live on unlisted.
        if (QWidget* other = monitorWindow(playback_monitor)) {
            monitor_windows.erase(playback_monitor);
            delete other;
        }
        halvard_window = new HalvardPlaybackWindow;
        // Clicks on the playback screen count as the operator's activity, as on the main window.
        halvard_window->installEventFilter(this);
        setMonitorWindow(playback_monitor, halvard_window);
        halvard_window->setMainWindowMenubarHeight(menuBarHeight());
        connect(this, &CvMainWindow::menubarHeightChanged, halvard_window.data(),
                &HalvardPlaybackWindow::setMainWindowMenubarHeight);
        connect(halvard_window.data(), &RootWindow::quitRequested, this, &CvMainWindow::closeRequested);
    }
    halvard_window->layoutContents();
    halvard_window->show();
}

uint64_t CvMainWindow::monitorContentSize(int monitor) const {
    QWidget* window = monitorWindow(monitor);
    QWidget* container = nullptr;
    if (auto* root = qobject_cast<RootWindow*>(window)) container = root->boxContainer();
    else if (auto* wing = qobject_cast<HalvardWingWindow*>(window)) container = wing->boxContainer();
    if (!container) return 0;
    const QRect r = container->contentsRect();
    return uint64_t(uint32_t(r.width())) | (uint64_t(uint32_t(r.height())) << 32);
}

void CvMainWindow::toggleExternalScreen() {
    constexpr int main_screen_width = 1024, main_screen_height = 768;
    const int external_width = default_external_screen_width();
    QWidget* external = monitorWindow(1);
    if (external && external->x() != 0) {
        setGeometry(0, 0, external_width, default_external_screen_height());
        external->move(0, 0);
    } else {
        setGeometry(0, 0, main_screen_width + external_width, main_screen_height);
        if (external) external->move(external_width, external->y());
    }
    show();
    layout_soft_buttons();
}

void CvMainWindow::closeMonitorWindows() {
    for (auto& [monitor, window] : monitor_windows)
        if (window) window->deleteLater();
    monitor_windows.clear();
}

bool CvMainWindow::ticksSlow() const {
    int slow = 0;
    for (int t : intervals) slow += t > slow_tick_ms;
    return slow > slow_ticks_allowed;
}

bool CvMainWindow::tickAfter(int t) {
    intervals[interval_index] = t;
    interval_index = (interval_index + 1) % 20;
    // Slow ticks: the 3D views keep fewer frames in flight.
    if (ticksSlow()) call_hook(SubsystemHook::vis_reduce_gpu_queue);
    // Late ticks skip their pass instead of catching up; the visualiser still follows the console
    // every 50 engine ticks.
    const bool late = t >= late_tick_ms;
    if (!late) base_task_tick();
    // "Start mode" Visualiser opens the window once, about a second into the engine's run.
    if (startup_visualiser_due && current_engine_tick() > engine_ticks_per_second) {
        startup_visualiser_due = false;
        if (setup_value(opt_start_mode) == start_mode_visualiser) ShowVis();
    }
    if (!late || current_engine_tick() % 50 == 0) updateVisualiser();
    if (!late) follow_builtin_wing_lamps();
    refreshMenus();
    return !late;
}

// The visualiser's rooms follow the console once a tick, after the base task, as a step of its own.
void CvMainWindow::updateVisualiser() {
    begin_base_task("update vis");
    call_hook(SubsystemHook::vis_update_rooms);
    begin_base_task("done update vis");
}

void CvMainWindow::Tick() {
    // An event loop run from inside a long operation must not start a second pass.
    if (locked) return;
    int t = 0;
    if (since_tick.isValid()) t = int(since_tick.restart());
    else since_tick.start();
    tickAfter(t);
}

void CvMainWindow::updateTitle() {
    setWindowTitle(console_role == 3 ? QStringLiteral("Corvane Multi Windows Client") : QStringLiteral("Corvane PC"));
}

void CvMainWindow::touchScreenTouched() {}

void CvMainWindow::lockUI(bool on) {
    if (on == locked) return;
    locked = on;
    if (on) QCoreApplication::instance()->installEventFilter(this);
    else QCoreApplication::instance()->removeEventFilter(this);
}

void CvMainWindow::processEvents() {
    if (locked) QCoreApplication::processEvents();
}

void CvMainWindow::closeRequested() {
    // The EXECUTE-only full screen has a quit of its own, with its users' rights.
    if (execute_only_mode) {
        if (auto quit = window_hooks().request_quit) quit();
        return;
    }
    if (start_flags.remote || start_flags.multi_window) {
        shutdown_console(1, 4);
        clear_message();
        delayed_shutdown_tick = 0;   // a pending power-fail shutdown has nothing left to do
        return;
    }
    if (console_role == 3) {
        stop_remote_control();
        return;
    }
    // The desk asks through SETUP's own quit, with its passwords and confirmation.
    post_window_message(setup_window, window_command, open_window_code, 0);
    post_window_message(setup_window, window_command, item_command_code, setup_quit_item);
}

bool CvMainWindow::eventFilter(QObject* object, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Close && qobject_cast<HalvardWingWindow*>(object)) {
        event->ignore();
        closeRequested();
        return true;
    }
    if (type >= QEvent::MouseButtonPress && type <= QEvent::MouseMove) note_user_activity();
    // Locked: clicks, keys and gestures go nowhere; moves, the wheel and touches pass.
    if (locked)
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::NativeGesture:
        case QEvent::Gesture:
        case QEvent::Scroll:
            return true;
        default:
            break;
        }
    return RootWindow::eventFilter(object, event);
}

void CvMainWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() != one_second_timer) return;
    killTimer(one_second_timer);
    one_second_timer = 0;
    // Every role tries it, the playback desk too, which builds no menus.
    checkForImmediateMpStartup();
}

void CvMainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    layout_soft_buttons();
}

void CvMainWindow::closeEvent(QCloseEvent* event) {
    closeRequested();
    event->ignore();
}

void CvMainWindow::setFrequencyLevels(FrequencySpectrum spectrum) { feed_sound_to_light(spectrum); }
