/*
 * Messages for the command line come from whichever thread posts them and end up as three fields
 * of the widget: text, progress and error expiry. One sink queues a slot call to the widget's
 * thread; the other runs the slot at once when it is already there. The slots store state and ask
 * for an update, and paintEvent turns that state into a blinking error, a bar, a moving block or
 * plain text. The widget has to be connected before posted messages reach it.
 */
#include "console/windows/command_button.h"
#include "console/windows/whole_words.h"

#include <QApplication>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <string>

#include "console/windows/button_painting.h"
#include "console/windows/drawing_helpers.h"
#include "console/windows/key_forwarding.h"
#include "console/windows/panel_layout.h"
#include "console/windows/status_widget_layout.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_widgets.h"
#include "core/engine/engine_clock.h"
#include "core/input/base_task.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/tap_tempo.h"

namespace {

constexpr double error_seconds = 3;
constexpr double ticks_per_second = 33.3333;
// Progress from this value up has no known fraction and shows the moving block instead of a bar.
constexpr float busy_progress = 2;
constexpr int busy_block_width = 30;
constexpr int message_line_bottom = 15;
constexpr int forwarded_click = 6;
const QColor empty_line_on_black(0x20, 0x20, 0x20);

bool background_is_black() { return scheme_colour(SchemeRole::background) == QColor(Qt::black); }

// Read on the posting thread; queued calls to a widget deleted meanwhile are dropped by Qt.
std::atomic<CommandButton*> sink_widget{nullptr};

void to_widget(const CommandLineMessage& message) {
    // Loaded once, so the null check and the calls below use the same pointer even if another
    // thread disconnects the widget in between.
    CommandButton* widget = sink_widget.load();
    if (!widget) return;
    const QString text = QString::fromStdString(message.text);
    if (message.error)
        QMetaObject::invokeMethod(widget, "showError", Qt::QueuedConnection, Q_ARG(QString, text));
    else if (message.progress)
        QMetaObject::invokeMethod(widget, "showProgress", Qt::QueuedConnection, Q_ARG(QString, text),
                                  Q_ARG(float, message.fraction));
    else
        QMetaObject::invokeMethod(widget, "showComment", Qt::QueuedConnection, Q_ARG(QString, text));
}

// The GUI thread's immediate show: the slot runs now and the line repaints before returning.
void to_widget_now(const CommandLineMessage& message) {
    CommandButton* widget = sink_widget.load();
    if (!widget) return;
    // Widgets may only be touched on their own thread, so a call from elsewhere falls back to the
    // queue.
    if (QThread::currentThread() != widget->thread()) return to_widget(message);
    apply_command_line_message(*widget, message);
    repaint_command_line();
}

}  // namespace

void apply_command_line_message(CommandButton& widget, const CommandLineMessage& message) {
    const QString text = QString::fromStdString(message.text);
    if (message.error) {
        widget.showError(text);
        // Has to follow showError, which sets an expiry of its own and would overwrite this one.
        if (message.error_expiry) widget.setErrorExpiry(message.error_expiry);
    } else if (message.progress) widget.showProgress(text, message.fraction);
    else widget.showComment(text);
}

CommandButton::CommandButton(QWidget* panel) : QPushButton(panel) {
    started_.start();
    set_window_widget(command_button_id, this);
}

CommandButton::~CommandButton() {
    // If another widget has become the sink meanwhile, its connection stays.
    if (sink_widget.load() == this) connect_command_line_widget(nullptr);
}

void CommandButton::store(const QString& text) {
    const std::string bounded = bounded_command_line_text(text.toUtf8().constData());
    text_ = QByteArray(bounded.data(), int(bounded.size()));
}

// 0 stands for no error, so an expiry that falls on tick 0 moves to 1.
void CommandButton::setErrorExpiry(uint32_t tick) { error_expiry_ = tick == 0 ? 1 : tick; }

void CommandButton::expireError(uint32_t tick) {
    // The signed difference survives the wrap of the tick counter: with expiry 0xFFFFFFF0 and tick
    // 5 it is 21, so the error has expired. At the expiry tick itself the error still stands.
    if (error_expiry_ != 0 && int32_t(tick - error_expiry_) > 0) error_expiry_ = 0;
}

// Unlike progress, a comment ends a running error at once.
void CommandButton::showComment(QString comment) {
    error_expiry_ = 0;
    store(comment);
    progress_ = 0;
    update();
}

void CommandButton::showProgress(QString comment, float progress) {
    // While an error stands the whole progress message is dropped, its text included.
    if (error_expiry_ != 0) return;
    store(comment);
    // Busy values do not go down: after 3, a new 2 leaves 3 in place, while 0.4 is taken as it is
    // and turns the block back into a bar.
    progress_ = progress < busy_progress ? progress : std::max(busy_progress, progress_);
    update();
}

void CommandButton::showError(QString error) {
    // Tick 1000 gives 1099.9999, cut to 1099, so the error is cleared by the first paint at tick
    // 1100 or later.
    const uint32_t expiry = uint32_t(double(engine::engine_tick.load()) + error_seconds * ticks_per_second);
    error_expiry_ = expiry == 0 ? 1 : expiry;
    store(error);
    progress_ = 0;
    update();
}

void CommandButton::paintEvent(QPaintEvent*) {
    // Expiry is checked before the state is read, so an overdue error is not painted as blinking
    // once more.
    expireError(engine::engine_tick.load());
    QPainter painter(this);
    set_fractional_dpi_antialiasing(*this, painter);
    painter.setFont(QApplication::font());
    const int w = width();
    QRect face = rect();
    if (halvard_layout_active() && scheme_is_dark()) draw_soft_button(painter, face, 0, 2);
    const QColor light = scheme_colour(SchemeRole::light_face);
    fill_button_face(painter, face, light, QRectF(face));

    const QRect line(QPoint(0, 0), QPoint(w - 1, message_line_bottom));
    const QColor empty = background_is_black() ? empty_line_on_black : light;
    if (background_is_black()) painter.fillRect(line, empty_line_on_black);
    const QColor accent = scheme_colour(SchemeRole::accent_face);
    QColor text_colour = scheme_colour(SchemeRole::text);
    // In the off phase of the blink the zero progress set by showError makes both branches below
    // fail, and the text stands on the bare line.
    if (error_expiry_ != 0 && flash_phase) {
        painter.fillRect(line, accent);
        text_colour = scheme_colour(SchemeRole::accent_text);
    } else if (progress_ > 0 && progress_ <= 1) {
        // At width 200 and progress 0.25 the accent covers 50 pixels and the empty colour the
        // other 150.
        const int done = int(progress_ * w);
        painter.fillRect(QRect(0, 0, done, line.height()), accent);
        painter.fillRect(QRect(done, 0, w - done, line.height()), empty);
    } else if (progress_ >= busy_progress) {
        // The elapsed time is reduced to one 5-second round before the cast, so a long run cannot
        // overflow the int.
        painter.fillRect(QRect(busy_block_left(int(started_.elapsed() % 5000), w), 0, busy_block_width, line.height()), accent);
    }
    painter.setPen(text_colour);
    draw_plain_line(painter, line.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(text_));

    call_hook(SubsystemHook::wand_remote_recently_seen);
    painter.setPen(scheme_colour(SchemeRole::text));
    const QString tempo = tempo_text(last_tap_period_ms, setup_value(opt_crossfade_button_function),
                                     setup_value(opt_crossfade_master_function));
    if (!tempo.isEmpty())
        painter.drawText(QRect(QPoint(w - 51, 0), line.bottomRight()), Qt::AlignLeft | Qt::AlignTop, tempo);

    painter.drawText(QRect(QPoint(2, 20), QPoint(w - 1, 35)), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromUtf8(command_line_display()));
    // Sent on each paint, changed or not; a receiver that updates this button in response would
    // keep it repainting.
    emit nameEntryChanged(QString::fromUtf8(command_line_text));
}

// QPushButton's own release handling is not called, so clicked() is not emitted from here.
void CommandButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // While this hook reports remote control, the click goes to the linked console and nothing is
    // edited here.
    if (call_hook(SubsystemHook::remote_control_active))
        call_hook(SubsystemHook::forward_input_to_linked_console, command_button_id, 1, 0, forwarded_click);
    else
        quick_set_current_item();
}

// The event goes to the key forwarding instead of QPushButton, so the space bar does not press the
// button.
void CommandButton::keyPressEvent(QKeyEvent* event) { forward_key_event(event, true); }
void CommandButton::keyReleaseEvent(QKeyEvent* event) { forward_key_event(event, false); }

int busy_block_left(int elapsed_ms, int width) {
    const int t = elapsed_ms % 5000;
    const int travel = width - busy_block_width;
    // At width 330 the travel is 300: t = 1249 gives 150, 2499 gives 300, 2500 turns back at 299
    // and 4999 ends at 0.
    return t < 2500 ? (t + 1) * travel / 2500 : (4999 - t) * travel / 2500;
}

QString tempo_text(uint32_t period_ms, uint32_t button_function, uint32_t master_function) {
    if (period_ms == 0) return {};
    // Button function 0 leaves the choice to the master function; any other value decides alone.
    const bool global = button_function == 3 || (button_function == 0 && (master_function == 2 || master_function == 5 || master_function == 6));
    const bool local = button_function == 2 || (button_function == 0 && (master_function == 1 || master_function == 3 || master_function == 4));
    if (!global && !local) return {};
    // A period of 500 ms gives 120; the division cuts, so 700 ms gives 85.
    return QString::asprintf(global ? "GT %i" : "T %i", int(60000 / period_ms));
}

void to_command_line_widget(const CommandLineMessage& message) { to_widget(message); }

void connect_command_line_widget(CommandButton* widget) {
    // The pointer is stored before the sinks are installed, so a sink called straight away finds
    // its widget.
    sink_widget = widget;
    set_command_line_sink(widget ? &to_widget : nullptr);
    set_command_line_now_sink(widget ? &to_widget_now : nullptr);
}
