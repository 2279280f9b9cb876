// Presses, releases, holds and wheel turns of a soft button, sent as window commands to the
// window of the face the modifiers pick.
#include <QMetaObject>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cstdio>

#include "console/windows/key_forwarding.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_messages.h"
#include "core/input/command_line_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr uint32_t hold_ticks = 15;

bool ctrl_is_held() { return call_hook(SubsystemHook::ctrl_held) != 0; }

// Right presses start mouse pan and tilt; other buttons than the left count only with CTRL.
bool left_or_ctrl(const QMouseEvent* event) { return event->button() == Qt::LeftButton || ctrl_is_held(); }

}  // namespace

void SoftButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        call_hook(SubsystemHook::start_mouse_pan_tilt, 1);
        event->accept();
        return;
    }
    if (!left_or_ctrl(event)) return;
    dragged = 0;
    faces[face_normal].state |= button_state_pressed;
    update();
    if (call_hook(SubsystemHook::run_key_macro, 10, buttonId, buttonId, 1) != 0) return;
    // A press while a consumed release left the hold standing keeps the old press time.
    if (held == 0) pressTick = current_engine_tick();
    const QPoint at = event->localPos().toPoint();
    pressX = uint16_t(at.x());
    pressY = uint16_t(at.y());
}

void SoftButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!left_or_ctrl(event)) return;
    faces[face_normal].state &= uint16_t(~button_state_pressed);
    update();
    if (dragged) {
        dragged = 0;   // a drag is no click
        return;
    }
    if (call_hook(SubsystemHook::keyboard_locked) != 0 && !(ctrl_is_held() && (encoderIndex == 6 || encoderIndex == 7))) {
        post_command_line_message("Keyboard is locked", true);
        return;
    }
    if (call_hook(SubsystemHook::run_key_macro, 10, buttonId, buttonId, 0) != 0) return;
    const ButtonFace& face = faces[faceIndex()];
    if (held) {
        pressTick = 0;
        held = 0;
        if (face.window != 0) post_window_message(face.window, message_command, command_held_released, int(face.param));
        return;
    }
    pressTick = 0;
    if (face.window == 0) {
        emit clicked(false);
        return;
    }
    if (kind == soft_button_kind_encoder && !encoderReleaseIsPlainClick(event, face)) return;
    send_window_message(face.window, message_command, command_soft_button, int(face.param));
    emit clicked(false);
}

bool SoftButton::encoderReleaseIsPlainClick(const QMouseEvent* event, const ButtonFace& face) {
    const QPoint at = event->localPos().toPoint();
    const int W = width(), H = height();
    const bool tall = H + 30 > W;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (halvard_layout() != 0) {
        if (W > H + 30 && W / 3 < at.x() && at.x() < 2 * W / 3) {
            send_window_message(face.window, message_command, command_encoder_middle, int(face.param));
            return false;
        }
        if (tall && keypad) return true;
    } else if (keypad) {
        return true;
    }
    // The lower or right half is a plain click; the other half (a click with SHIFT) is not sent.
    return tall ? at.y() > H / 2 : at.x() > W / 2;
}

void SoftButton::wheelEvent(QWheelEvent* event) {
    const int n = event->angleDelta().y() / 120;
    if (n == 0) return;
    if (kind == soft_button_kind_encoder) {
        add_encoder_steps(buttonId, -n);
        post_window_message(buttonId, message_command, command_encoder, 0);
    }
}

// A button with the keyboard focus types into the console like the main window.
void SoftButton::keyPressEvent(QKeyEvent* event) { forward_key_event(event, true); }
void SoftButton::keyReleaseEvent(QKeyEvent* event) { forward_key_event(event, false); }

void SoftButton::mouseHeld() {
    const ButtonFace& face = faces[faceIndex()];
    char text[32];
    std::snprintf(text, sizeof text, "%i,%i", int(face.window), int(face.param));
    post_command_line_message(text, false);
    post_window_message(face.window, message_command, command_button_held, int(face.param));
}

void check_held_encoders() {
    if (call_hook(SubsystemHook::remote_control_active) != 0 || encoder_count == 0) return;
    const uint32_t now = current_engine_tick();
    for (int id = 400; id < 400 + encoder_count; ++id) {
        SoftButton* b = soft_button_widget(id);
        if (!b || b->pressTick == 0 || now <= b->pressTick + hold_ticks) continue;
        b->pressTick = 0;
        b->held = 1;
        if (call_hook(SubsystemHook::keyboard_locked) == 0 && b->faces[b->faceIndex()].window != 0)
            QMetaObject::invokeMethod(b, "mouseHeld", Qt::QueuedConnection);
    }
}
