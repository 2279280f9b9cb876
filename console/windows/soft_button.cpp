/*
 * Works out which of a button's faces the modifiers choose and sends encoder commands on to the
 * window named by that face, with the button's id as parameter.
 */
#include "console/windows/soft_button.h"

#include "console/windows/window_messages.h"
#include "core/input/key_codes.h"
#include "core/input/subsystem_hooks.h"

int encoder_index_of(int button_id) {
    // Ids 400 to 407 run backwards, 400 being position 7 and 407 position 0, while 408 to 411 are
    // 8 to 11.
    static constexpr int16_t positions[12] = {7, 6, 5, 4, 3, 2, 1, 0, 8, 9, 10, 11};
    const int i = button_id - 400;
    return i >= 0 && i < 12 ? positions[i] : -1;
}

int chosen_face_index(bool override_active) {
    // SHIFT wins over CTRL, and both win over the override face.
    if (shift_held()) return face_shift;
    if (ctrl_held()) return face_ctrl;
    return override_active ? face_override : face_normal;
}

SoftButton::SoftButton(QWidget* parent, int button_id, uint32_t kind)
    : QPushButton(parent), encoderIndex(int16_t(encoder_index_of(button_id))), buttonId(uint16_t(button_id)),
      kind(kind) {}

int SoftButton::handleWindowMessage(int message, uint16_t code, int) {
    // Steps are counted on the button; its encoder's window takes them when it gets the message.
    if (message != message_command || code != command_encoder) return 0;
    const int window = encoderFaces[faceIndex()].window;
    if (window != 0) post_window_message(window, message_command, command_encoder, buttonId);
    return 1;
}
