#include "console/windows/message_dialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "console/windows/panel_layout.h"
#include "console/windows/screen_table.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "core/input/console_services.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

MessageDialogState message_dialog_state;

namespace {

constexpr uint32_t option_message_window = 52;
constexpr uint32_t message_screen_bits = 0x3, message_no_net_bit = 0x4;
constexpr uint32_t message_flash_lamps = 0x1;
constexpr uint32_t screen_ext_1 = 2, screen_ext_2 = 3;
constexpr int ext_2_extra_width = 1440;
constexpr double ticks_per_second = 33.3333;

uint32_t ticks_from_now(uint32_t now, double seconds) { return uint32_t(double(now) + seconds * ticks_per_second); }

// A received message waiting for the GUI thread.
struct HandedOver {
    std::mutex lock;
    bool waiting = false;
    std::string text;
    int delay = 0, duration = 0;
    uint32_t flags = 0;
};
HandedOver& handed_over() {
    static HandedOver h;
    return h;
}

// Flag bit 0: the panel lamps flash for the first half of the message's time.
void start_lamp_flash(const MessageDialogState& s, uint32_t now) {
    if (!(s.flags & message_flash_lamps)) return;
    lights_alarm_until = uint32_t(double(now) + s.duration * ticks_per_second * 0.5);
}

void show_raised(QWidget* w) {
    w->show();
    w->setFocus(Qt::OtherFocusReason);
    w->activateWindow();
    w->raise();
}

// When a delayed message comes up, unless the option keeps messages off the network.
void send_on(const MessageDialogState& s) {
    if (setup_value(option_message_window) & message_no_net_bit) return;
    HookArgs args;
    args.a = s.duration;
    args.b = int(s.flags);
    args.text = s.text;
    call_hook(SubsystemHook::send_message_to_linked_consoles, args);
}

void place(PopupDialog& d) {
    int width = message_design_width, height = message_design_height;
    scale_size_for_layout(width, height);
    const DialogArea area = d.windowArea();
    int x = dialog_left(area, width);
    const int y = dialog_top(area, height, message_top_margin);
    if (halvard_layout() != 0) {
        const uint32_t screen = setup_value(option_message_window) & message_screen_bits;
        if (screen == screen_ext_1 && (screen_table[0].flags & monitor_enabled))
            x += default_external_screen_width();
        else if (screen == screen_ext_2 && (screen_table[1].flags & monitor_enabled))
            x += default_external_screen_width() + ext_2_extra_width;
    }
    d.setFixedSize(width, height);
    d.move(x, y);
}

}  // namespace

int open_message_dialog(const char* text, int delay_seconds, int duration_seconds, uint32_t flags) {
    if ((setup_value(option_message_window) & message_screen_bits) == 0) return 0;
    MessageDialogState& s = message_dialog_state;
    const uint32_t now = current_engine_tick();
    s.open = 1;
    std::snprintf(s.text, sizeof s.text, "%s", text ? text : "");
    s.duration = uint16_t(duration_seconds);
    s.flags = flags;
    s.show_tick = delay_seconds != 0 ? ticks_from_now(now, delay_seconds) : 0;
    s.hide_tick = duration_seconds != 0 ? ticks_from_now(now, double(delay_seconds) + duration_seconds) : 0;
    note_user_activity();
    PopupDialog* d = popup_dialog(message_dialog_id);
    if (d) place(*d);
    if (delay_seconds == 0 && d) show_raised(d);
    start_lamp_flash(s, now);
    return 1;
}

int close_message_dialog() {
    MessageDialogState& s = message_dialog_state;
    if (s.open) {
        // The flag goes first, so the hide is not taken for the operator leaving the message.
        s.open = 0;
        if (QWidget* w = window_widget(message_dialog_id)) {
            w->hide();
            if (auto activate = window_hooks().activate_main_window) activate();
        }
    }
    s.hide_tick = 0;
    return 1;
}

int poll_message_dialog() {
    HandedOver& h = handed_over();
    std::string text;
    int delay = 0, duration = 0;
    uint32_t flags = 0;
    bool received = false;
    {
        std::lock_guard<std::mutex> guard(h.lock);
        if (h.waiting) {
            received = true;
            h.waiting = false;
            text.swap(h.text);
            delay = h.delay;
            duration = h.duration;
            flags = h.flags;
        }
    }
    if (received) open_message_dialog(text.c_str(), delay, duration, flags);

    MessageDialogState& s = message_dialog_state;
    if (!s.open) return 1;
    const uint32_t now = current_engine_tick();
    if (s.hide_tick != 0 && s.hide_tick < now) {
        close_message_dialog();
        if (!s.open) return 1;
    }
    if (s.show_tick != 0 && s.show_tick < now) {
        s.show_tick = 0;
        if (QWidget* w = window_widget(message_dialog_id)) show_raised(w);
        start_lamp_flash(s, now);
        send_on(s);
    }
    return 1;
}

int message_dialog_command(uint16_t code, int) {
    if (code == command_key) close_message_dialog();
    return 1;
}

int hand_over_network_message(const char* text, int delay_seconds, int duration_seconds, uint32_t flags) {
    HandedOver& h = handed_over();
    std::lock_guard<std::mutex> guard(h.lock);
    h.waiting = true;
    h.text.assign(text ? text : "", 0, sizeof message_dialog_state.text - 1);
    h.delay = delay_seconds;
    h.duration = duration_seconds;
    h.flags = flags;
    return 1;
}

MessageDialog::MessageDialog(QWidget* panel) : PopupDialog(message_dialog_id, "MESSAGE", panel) {
    message_dialog_state = MessageDialogState{};
}

int MessageDialog::handleWindowMessage(int message, uint16_t code, int parameter) {
    if (message != message_command) return 1;
    return message_dialog_command(code, parameter);
}

void MessageDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter, QStringLiteral("Message"));
    const QRect box(QPoint(10, 5), QPoint(width() - 20, 30));
    painter.fillRect(box, scheme_colour(SchemeRole::light_face));
    painter.setPen(scheme_colour(SchemeRole::text));
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8(message_dialog_state.text));
}

void MessageDialog::hideEvent(QHideEvent* event) {
    PopupDialog::hideEvent(event);
    // Hidden from outside (the close box, message 16) while up: the operator closed it.
    if (message_dialog_state.open) close_message_dialog();
}

void MessageDialog::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A linked console's messages are not mirrored, so a click there has nothing to close.
    if (call_hook(SubsystemHook::remote_control_active)) return;
    const int x = int(std::lround(event->localPos().x()));
    const int y = int(std::lround(event->localPos().y()));
    if (dialog_title_bar_click(message_dialog_id, x, y, width())) return;
    close_message_dialog();
}
