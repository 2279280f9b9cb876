/*
 * One shared state holds the question, the asking window and the cursor; keys, mouse and painting
 * all work on it, so a question can be asked and answered by key even without a widget. An answer
 * goes to the window stored when the question was opened. Whether hiding the widget counts as an
 * answer depends on the open flag.
 */
#include "console/windows/confirm_dialog.h"

#include <QPainter>
#include <cstdio>
#include <strings.h>

#include "console/windows/dialog_answers.h"
#include "console/windows/language_file.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"

ConfirmDialogState confirm_dialog_state;

// The order has to match the cursor values 0 to 2, because painting compares a button's index with
// the cursor.
const DialogButton confirm_buttons[confirm_button_count] = {
    {'Y', 'Y', 50, 60, 60, 40, "YES", "YES"},
    {'N', 'N', 165, 60, 60, 40, "NO", "NO"},
    {27, 27, 280, 60, 60, 40, "CANCEL", "CANCEL"},
};

namespace {

constexpr uint32_t option_confirmation_requests = 45;
constexpr uint32_t confirm_default_yes = 2;
constexpr uint16_t cursor_yes = 0, cursor_no = 1, cursor_cancel = 2;

// Closing comes before answering, so a new question that the answer brings up is not closed again
// here.
void answer(const char* text) {
    const int target = confirm_dialog_state.target;
    close_confirm_dialog();
    answer_dialog(target, text);
}

void repaint() {
    if (QWidget* w = window_widget(confirm_dialog_id)) w->update();
}

}  // namespace

int open_confirm_dialog(int target_window, const char* question) {
    ConfirmDialogState& s = confirm_dialog_state;
    s.open = 1;
    // The cursor starts on NO unless the option holds 2, so a bare Enter declines by default.
    s.cursor = setup_value(option_confirmation_requests) == confirm_default_yes ? cursor_yes : cursor_no;
    s.target = target_window;
    // Longer questions are cut to 199 bytes plus the terminator, and a null one becomes empty.
    std::snprintf(s.question, sizeof s.question, "%s", question ? question : "");
    show_message(s.question, false);
    if (PopupDialog* d = popup_dialog(confirm_dialog_id))
        d->showPlaced(confirm_design_width, confirm_design_height, confirm_top_margin);
    return 1;
}

int close_confirm_dialog() {
    if (!confirm_dialog_state.open) return 1;
    // Cleared before hide(), which runs hideEvent at once; with the flag still set, that handler
    // would send an "N" nobody chose.
    confirm_dialog_state.open = 0;
    if (QWidget* w = window_widget(confirm_dialog_id)) {
        w->hide();
        if (auto activate = window_hooks().activate_main_window) activate();
    }
    return 1;
}

int confirm_dialog_command(uint16_t code, int parameter) {
    // Key releases are ignored, so one keystroke does not answer twice.
    if (code != command_key || !(parameter & dialog_key_pressed_bit)) return 1;
    ConfirmDialogState& s = confirm_dialog_state;
    switch (parameter & 0xFFFF) {
    // A typed Y or N in either case beats the cursor: "n" with the cursor on YES answers "N". With
    // other text the cursor decides, and CANCEL counts as "N".
    case dialog_key_enter:
        if (strcasecmp(command_line_text, "Y") == 0)
            answer("Y");
        else if (strcasecmp(command_line_text, "N") == 0)
            answer("N");
        else
            answer(s.cursor == cursor_yes ? "Y" : "N");
        break;
    case '0': case 'N': case 'n':
        answer("N");
        break;
    case '1': case 'Y': case 'y':
        answer("Y");
        break;
    case dialog_key_left:
        // The cursor stops at both ends; it is unsigned, so a step below 0 would wrap to 65535.
        if (s.cursor > cursor_yes) --s.cursor;
        break;
    case dialog_key_right:
        if (s.cursor < cursor_cancel) ++s.cursor;
        break;
    case dialog_key_cancel: {
        // The cancel key answers no: the asking window sees an answer, not a cancel.
        const int target = s.target;
        clear_command_line_message();
        answer_dialog(target, "N");
        clear_command_line_message();
        close_confirm_dialog();
        break;
    }
    default:
        break;
    }
    // Also reached after an answer, when paintEvent returns early if nothing is open.
    repaint();
    return 1;
}

ConfirmDialog::ConfirmDialog(QWidget* panel) : PopupDialog(confirm_dialog_id, "CONFIRM", panel) {
    // A new widget starts without a question, even if one was opened before it existed.
    confirm_dialog_state = ConfirmDialogState{};
}

int ConfirmDialog::handleWindowMessage(int message, uint16_t code, int parameter) {
    if (message != message_command) return 1;
    return confirm_dialog_command(code, parameter);
}

void ConfirmDialog::paintEvent(QPaintEvent*) {
    if (!confirm_dialog_state.open) return;
    QPainter painter(this);
    paintFrame(painter, QStringLiteral("Confirm"));
    // At the design size of 400 by 135 the box runs from (10, 5) to (380, 45).
    const QRect box(QPoint(10, 5), QPoint(width() - 20, height() / 3));
    painter.fillRect(box, scheme_colour(SchemeRole::light_face));
    painter.setPen(scheme_colour(SchemeRole::text));
    // Translated at each paint, so the state keeps the question as it was asked.
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap,
                     QString::fromUtf8(translate_text(confirm_dialog_state.question, 0)));
    for (int i = 0; i < confirm_button_count; ++i)
        paintButton(painter, confirm_buttons[i], i == confirm_dialog_state.cursor, confirm_buttons[i].label);
}

void ConfirmDialog::hideEvent(QHideEvent* event) {
    PopupDialog::hideEvent(event);
    // Hidden from outside (close box, message 16, the window system) while still asking: no.
    if (!confirm_dialog_state.open) return;
    clear_command_line_message();
    // This reaches hide() again through close_confirm_dialog, but the flag is cleared by then, so
    // no second answer follows.
    answer("N");
}

int ConfirmDialog::buttonAt(int x, int y) const {
    return hit_dialog_button(confirm_buttons, confirm_button_count, x, y);
}

void ConfirmDialog::setCursorTo(int index) {
    // An index outside the table is ignored, which keeps the cursor on an existing button.
    if (index >= 0 && index < confirm_button_count) confirm_dialog_state.cursor = uint16_t(index);
}
