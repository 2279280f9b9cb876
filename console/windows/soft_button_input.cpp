// Presses, releases, holds, drags and wheel turns of a soft button, sent as window commands to the
// window of the face the modifiers pick, or to the controlled console while this one
// remote-controls another.
#include <QMetaObject>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "console/windows/key_forwarding.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_messages.h"
#include "core/engine/control_surface.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/faders.h"
#include "core/input/key_codes.h"
#include "core/input/key_macros.h"
#include "core/input/key_sources.h"
#include "core/input/mouse_pan_tilt.h"
#include "core/input/power_services.h"
#include "core/input/subsystem_hooks.h"

namespace {

using H = SubsystemHook;

// The comparison with this is strict: a press at tick 100 counts as held from tick 116.
constexpr uint32_t hold_ticks = 15;
constexpr uint32_t trace_soft_button = 10;
constexpr int quit_button_id = 211;
constexpr int first_wing_fader_button = 310;
constexpr int fader_button_base = 300;
// The help topics of a button by kind.
constexpr int help_key_bank = 305, help_key_encoder = 317, help_key_other = 295;

bool ctrl_is_held() { return ctrl_held(); }
bool shift_is_held() { return shift_held(); }
bool remote_controlling() { return call_hook(H::remote_control_active) != 0; }

// Right presses start mouse pan and tilt; other buttons than the left count only with CTRL.
bool left_or_ctrl(const QMouseEvent* event) { return event->button() == Qt::LeftButton || ctrl_is_held(); }

int clamp_level(int level) { return std::clamp(level, 0, 255); }

// Ids 300 to 309 are main faders 0 to 9, and ids from 310 up are wing faders counted from 0, so
// 312 moves wing fader 2. Levels are read differently, by id - 300 for both kinds, which makes 312
// value 12.
void move_fader_button(int id, int level) {
    if (id < first_wing_fader_button)
        handle_main_fader(uint32_t(id - fader_button_base), uint32_t(level));
    else
        handle_wing_fader(0, uint32_t(id - first_wing_fader_button), uint32_t(level));
}

}  // namespace

int press_screen_button(int button, bool press, int parameter) {
    return post_window_message(button, press ? message_pointer_press : message_pointer_release, 0, parameter);
}

// Gives 1 for the lower or right half of an encoder and 0 for the upper or left half. An encoder
// less than 30 pixels wider than high splits into upper and lower: 80 x 60 splits at y = 30, 100 x
// 60 at x = 50.
int SoftButton::halfFlag(QPoint at) const {
    if (kind != soft_button_kind_encoder) return 0;
    const int W = width(), H = height();
    if (H + 30 > W) return at.y() > H / 2 ? 1 : 0;
    return at.x() > W / 2 ? 1 : 0;
}

// The bit goes on the normal face whatever modifiers are held, so a modifier that changes between
// press and release can't leave it set on another face.
void SoftButton::setPressed(bool pressed) {
    if (pressed)
        faces[face_normal].state |= button_state_pressed;
    else
        faces[face_normal].state &= uint16_t(~button_state_pressed);
    update();
}

// A press sends no window command; it only records where and when it began. The release, a drag or
// check_held_encoders decides what it becomes.
void SoftButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        start_mouse_pan_tilt(1);
        event->accept();
        return;
    }
    if (!left_or_ctrl(event)) return;
    dragged = 0;
    const QPoint at = event->localPos().toPoint();
    const int half = halfFlag(at);
    if (remote_controlling()) {
        // The other console gets the press and its half; here only the pressed look changes, and
        // no hold is timed.
        call_hook(H::forward_soft_button_to_linked_console, buttonId, 1, half);
        setPressed(true);
        return;
    }
    setPressed(true);
    // A nonzero result means the macro step took the press, so no press time is set and no hold
    // can grow from it.
    if (run_key_macro_step(macro_step_soft_button, uint16_t(buttonId), uint32_t(buttonId), 1) != 0) return;
    // A press while a consumed release left the hold standing keeps the old press time.
    if (held == 0) pressTick = current_engine_tick();
    pressX = at.x();
    pressY = at.y();
}

void SoftButton::mouseReleaseEvent(QMouseEvent* event) {
    // This comes before the button filter, so the release of the right button that started pan and
    // tilt gets here without CTRL.
    if (mouse_pan_tilt_on()) {
        start_mouse_pan_tilt(0);
        return;
    }
    if (!left_or_ctrl(event)) return;
    if (dragged) {
        dragged = 0;   // a drag is no click
        // An encoder let go ends its turn: the turn is one UNDO step, the next turn another.
        if (kind == soft_button_kind_encoder) call_hook(H::end_programmer_edit);
        log_trace(trace_soft_button, buttonId, buttonId, 0);
        setPressed(false);
        return;
    }
    const QPoint at = event->localPos().toPoint();
    const int half = halfFlag(at);
    if (remote_controlling()) {
        // The controlled console's QUIT button ends the remote control here instead.
        if (buttonId == quit_button_id && strcasecmp(faces[face_normal].text[0], "Quit") == 0 && !shift_is_held()) {
            // A console started in one of these modes shuts down instead of only leaving the
            // remote control.
            if (start_flags.remote || start_flags.wand || start_flags.multi_window) {
                shutdown_console(1, 4);
                return;
            }
            stop_remote_control();
        } else {
            call_hook(H::forward_soft_button_to_linked_console, buttonId, 0, half);
        }
        setPressed(false);
        return;
    }
    log_trace(trace_soft_button, buttonId, buttonId, 0);
    setPressed(false);
    // While the desk is locked, only encoders 6 and 7 with CTRL get past this point. The button
    // was already drawn released above.
    if (desk_locked && !(ctrl_is_held() && (encoderIndex == 6 || encoderIndex == 7))) {
        post_command_line_message("Keyboard is locked", true);
        return;
    }
    if (run_key_macro_step(macro_step_soft_button, uint16_t(buttonId), uint32_t(buttonId), 0) != 0) return;
    // The face is picked at release time, so the modifiers held now count, not those at the press.
    const ButtonFace& face = faces[faceIndex()];
    // The hold has already been reported, so its release sends the closing command in place of a
    // click. A face without a window sends nothing.
    if (held) {
        pressTick = 0;
        held = 0;
        if (face.window != 0) post_window_message(face.window, message_command, command_held_released, int(face.param));
        return;
    }
    pressTick = 0;
    const int help_key =
        kind == soft_button_kind_bank ? help_key_bank : kind == soft_button_kind_encoder ? help_key_encoder : help_key_other;
    // Help gets its chance before any command is sent; a nonzero result ends the click here.
    if (call_hook(H::offer_button_help, help_key) != 0) return;
    if (face.window == 0) {
        emit clicked(false);
        return;
    }
    // On false the encoder has already sent its own command, and sending the plain one as well
    // would run the click twice.
    if (kind == soft_button_kind_encoder && !encoderReleaseIsPlainClick(event, face, half)) return;
    send_window_message(face.window, message_command, command_soft_button, int(face.param));
    emit clicked(false);
}

// Returns true when the caller should send the ordinary click, and false when the click has been
// dealt with here.
bool SoftButton::encoderReleaseIsPlainClick(const QMouseEvent* event, const ButtonFace& face, int half) {
    const QPoint at = event->localPos().toPoint();
    const int W = width(), H = height();
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (halvard_layout() != 0) {
        // The middle third of a wide encoder has its own command and emits no clicked signal. At
        // 150 x 60 it covers x from 51 to 99.
        if (W > H + 30 && W / 3 < at.x() && at.x() < 2 * W / 3) {
            send_window_message(face.window, message_command, command_encoder_middle, int(face.param));
            return false;
        }
        if (H + 30 > W && keypad) return true;
    } else if (keypad) {
        return true;
    }
    // The lower or right half is the plain click, sent with the modifiers as they stand.
    if (half) return true;
    // The upper or left half sends the chosen face's command as a click with SHIFT held.
    const uint8_t shift_before = shift_held() ? 1 : 0;
    // The key state is changed only around the send and then put back to its saved value, so a
    // SHIFT that is really held stays held.
    set_key_down(key_shift, 1);
    send_window_message(face.window, message_command, command_soft_button, int(face.param));
    set_key_down(key_shift, shift_before);
    redraw_encoder_bank();
    emit clicked(false);
    return false;
}

// Drags work only in the Halvard layout. Each move is measured from the previous one, because
// pressX and pressY follow the pointer, and the dragged flag keeps the release from counting as a
// click.
void SoftButton::mouseMoveEvent(QMouseEvent* event) {
    if (mouse_pan_tilt_on() && poll_mouse_pan_tilt() != 0) return;
    if (halvard_layout() == 0) return;
    const QPoint at = event->localPos().toPoint();
    if (kind == soft_button_kind_encoder) {
        // Moving down or right counts as positive. Three pixels down on an 80 x 60 encoder give 6
        // steps, and three to the right on a 150 x 60 one give 3.
        const int steps = height() + 30 > width() ? 2 * (at.y() - pressY) : at.x() - pressX;
        // A console in remote control turns the worked console's encoder.
        if (steps != 0 && remote_controlling()) {
            call_hook(H::forward_button_value_to_linked_console, buttonId, steps);
            pressX = at.x();
            pressY = at.y();
            dragged = 1;
            return;
        }
        if (steps != 0) {
            add_encoder_steps(buttonId, steps);
            pressTick = 0;   // a drag is no hold
        }
        pressX = at.x();
        pressY = at.y();
        dragged = 1;
        post_window_message(buttonId, message_command, command_encoder, 0);
    } else if (kind == soft_button_kind_fader && at.y() != pressY) {
        // Main-fader buttons keep their level under a drag; only the wheel moves them.
        if (buttonId >= first_wing_fader_button) {
            // Upward movement raises the level: from 100, a move from y = 40 to y = 35 gives 105.
            const int level = int(engine::get_fader_value(buttonId - fader_button_base)) - (at.y() - pressY);
            move_fader_button(buttonId, clamp_level(level));
        }
        pressY = at.y();
        dragged = 1;
        pressTick = 0;
    }
}

void SoftButton::wheelEvent(QWheelEvent* event) {
    // One wheel notch is 120 units; a smaller delta divides to 0 and is dropped, not added up.
    const int n = event->angleDelta().y() / 120;
    if (n == 0) return;
    if (kind == soft_button_kind_encoder) {
        if (remote_controlling()) {
            call_hook(H::forward_button_value_to_linked_console, buttonId, -n);
            return;
        }
        // The sign is turned so that wheel up steps an encoder the same way as a drag upwards.
        add_encoder_steps(buttonId, -n);
        post_window_message(buttonId, message_command, command_encoder, 0);
    } else if (kind == soft_button_kind_fader) {
        // One level per notch, for main faders as well as wing faders.
        move_fader_button(buttonId, clamp_level(int(engine::get_fader_value(buttonId - fader_button_base)) + n));
    }
}

// A button with the keyboard focus types into the console like the main window.
void SoftButton::keyPressEvent(QKeyEvent* event) { forward_key_event(event, true); }
void SoftButton::keyReleaseEvent(QKeyEvent* event) { forward_key_event(event, false); }

// Called by name from check_held_encoders, so it has to stay invokable under this name. The call
// is queued, and the face is picked when it runs, not when the hold was noticed.
void SoftButton::mouseHeld() {
    const ButtonFace& face = faces[faceIndex()];
    char text[32];
    std::snprintf(text, sizeof text, "%i,%i", int(face.window), int(face.param));
    post_command_line_message(text, false);
    post_window_message(face.window, message_command, command_button_held, int(face.param));
}

// Has to be called repeatedly, since it finds holds by comparing press times with the current
// tick. It covers encoders only, by their ids from 400 up, and does nothing while this console
// controls another.
void check_held_encoders() {
    if (remote_controlling() || encoder_count == 0) return;
    const uint32_t now = current_engine_tick();
    for (int id = 400; id < 400 + encoder_count; ++id) {
        SoftButton* b = soft_button_widget(id);
        if (!b || b->pressTick == 0 || now <= b->pressTick + hold_ticks) continue;
        // Clearing the press time reports each hold once. The held flag is set even for a face
        // without a window, so that its release is no click either.
        b->pressTick = 0;
        b->held = 1;
        if (!desk_locked && b->faces[b->faceIndex()].window != 0)
            QMetaObject::invokeMethod(b, "mouseHeld", Qt::QueuedConnection);
    }
}
