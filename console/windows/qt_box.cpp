/*
 * Connects a Qt-drawn window's actions to the shared bank of soft buttons and encoders, and keeps
 * its title, view and parameters in the window record. The framework enters through the callbacks
 * set by init_qtbox_window, which look up the live box by id. Commands pass from qtbox_window_proc
 * to the bound CvAction, and the action's stateChanged comes back through the update methods to
 * the legends. Legends are written only while the bank serves this window, so gaining focus sends
 * them all again. Deletion on request waits for a timer, which showing the box cancels.
 */
#include "console/windows/qt_box.h"
#include "core/platform/utf8_cut.h"

#include <QPainter>
#include <QTimer>
#include <QTimerEvent>
#include <cstdio>
#include <cstring>

#include "console/windows/cv_action.h"
#include "console/windows/encoder_order.h"
#include "console/windows/panel_layout.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"
#include "console/windows/window_widgets.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int command_mode_set = 0x20;
constexpr int result_clear_message = 0x1000;
constexpr int qtbox_view_count = 16;
constexpr int qtbox_item_top = 20;

bool shift_is_held() { return shift_held(); }

QByteArray local_text(const QString& text) { return text.toLocal8Bit(); }

// The shared bank serves the current window only.
bool bank_serves(int id, int window) { return soft_button_in_window(id, window) != 0; }

// The face's parameter is the button's own id: a click sends it back, and pressButton takes ids.
void send_legend(int id, const QByteArray (&lines)[3], int window, int look, bool shifted) {
    if (shifted)
        set_soft_button_shifted(id, lines[0].constData(), lines[1].constData(), lines[2].constData(), window, id,
                                uint32_t(look));
    else
        set_soft_button(id, lines[0].constData(), lines[1].constData(), lines[2].constData(), window, id,
                        uint32_t(look));
}

}  // namespace

QByteArray utf8_cut(const QString& text, int bytes) {
    QByteArray utf8 = text.toUtf8();
    // A negative limit counts as 0; converted to size_t as it is, it would become a huge length
    // and cut nothing.
    utf8.truncate(int(utf8_cut_length(utf8.constData(), size_t(utf8.size()), size_t(std::max(bytes, 0)))));
    return utf8;
}

QtBox::QtBox(QWidget* parent, int id) : Boxs(parent, id) {
    // Qt deletes the box once a close is accepted, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    // Runs once the subclass constructor is done, so its overrides answer.
    QTimer::singleShot(0, this, &QtBox::delayedInit);
}

QtBox::~QtBox() {
    // Clears the registration only while it still names this box, so another widget already
    // registered under the same id keeps its place.
    if (window_widget(windowId) == this) set_window_widget(windowId, nullptr);
    // The record outlives the box, so its shown state has to be taken back here.
    window.state &= uint16_t(~(window_shown | window_in_recalled_layout));
    window_list_remove(windowId);
    // No longer open: only the focus moves on to the next current window.
    close_window_and_refocus(windowId);
    // The actions are children of the box and are deleted later, by a base destructor.
    // Disconnecting now keeps a late stateChanged from calling an update on tables that are
    // already gone.
    for (auto* set : {buttonConnections_, shiftConnections_})
        for (int i = 0; i < qtbox_button_count; ++i) disconnect(set[i]);
    for (auto& c : encoderConnections_) disconnect(c);
}

// Counts names up to the first empty one: "Top", "Front", "" gives 2. Without a table the count is
// 0, and setMode then refuses each mode.
void QtBox::delayedInit() {
    ViewNames names = modeNames();
    uint16_t count = 0;
    if (names)
        while (count < window_max_views && names[count][0] != '\0') ++count;
    window.view_names = names;
    window.view_count = count;
    // The view comes from the record, so a newly built box starts in the view that was stored
    // there before.
    modeChanged(uint8_t(window.view & 0xFF), false);
}

// FloatParam has no enumerators, so the number a caller casts to it is the index itself. Outside 0
// to 7 a read gives 0 and a write is dropped; the uint16 parameters work the same way with 0 to 3.
float QtBox::floatParam(FloatParam p) const {
    const int i = int(p);
    return i >= 0 && i < qtbox_float_params ? window.layout_floats[i] : 0.0f;
}

uint16_t QtBox::uint16Param(UInt16Param p) const {
    const int i = int(p);
    return i >= 0 && i < qtbox_uint16_params ? window.layout_params[i] : 0;
}

void QtBox::setFloatParam(QtBox::FloatParam p, float v) {
    const int i = int(p);
    if (i >= 0 && i < qtbox_float_params) window.layout_floats[i] = v;
}

void QtBox::setUInt16Param(QtBox::UInt16Param p, uint16_t v) {
    const int i = int(p);
    if (i >= 0 && i < qtbox_uint16_params) window.layout_params[i] = v;
}

void QtBox::setMode(uint8_t mode) {
    if (mode == window.view || mode >= window.view_count) return;
    window.view = mode;
    modeChanged(mode, false);
}

void QtBox::setTitle(const QString& title) {
    setWindowTitle(title);
    syncTitle();
}

void QtBox::syncTitle() {
    // Cut on a character boundary, so the record never holds half a character; compared cut, so a
    // long title is not taken as changed on every call.
    const QByteArray utf8 = utf8_cut(windowTitle(), int(sizeof window.title) - 1);
    if (utf8 != QByteArray(window.title)) {
        // The cut left at most sizeof window.title - 1 bytes, so the terminator on the next line
        // stays inside the array.
        std::memcpy(window.title, utf8.constData(), size_t(utf8.size()));
        window.title[utf8.size()] = '\0';
        window.repaint_all = 1;
        window.flags |= window_flag_title;
    }
    // Requests the title strip even when the text is unchanged, but not during painting, where
    // each paint would ask for the next.
    if (!window_painting) update(0, 0, width(), qtbox_title_height);
}

// Lit is added only together with shown, while the marks do not depend on taking input. A checked
// action that takes input and has the left mark gives 0x200 | 0x002 | 0x001 = 0x203.
int QtBox::buttonLook(const CvAction* action) {
    if (!action) return 0;
    int look = 0;
    if (action->hasState(CvAction::StateMarkLeft)) look |= button_look_mark_left;
    if (action->hasState(CvAction::StateMarkRight)) look |= button_look_mark_right;
    if (action->takesInput()) {
        look |= button_look_shown;
        if (action->isChecked()) look |= button_look_lit;
    }
    return look;
}

// Replaces one slot of a table. The old connection goes first, so the replaced action can no
// longer refresh this slot, though it remains a child of the box. The update at the end runs for a
// null action too, which blanks the legend.
void QtBox::bind(CvAction** table, QMetaObject::Connection* connections, uint index, CvAction* action,
                 void (QtBox::*update)(uint)) {
    disconnect(connections[index]);
    connections[index] = {};
    table[index] = action;
    if (action) {
        action->setParent(this);
        // The captured index tells the update method which slot changed. The direct connection
        // runs it before the emitting action continues.
        connections[index] = connect(action, &CvAction::stateChanged, this, [this, index, update] { (this->*update)(index); },
                                     Qt::DirectConnection);
    }
    (this->*update)(index);
}

void QtBox::setButtonAction(uint button, CvAction* const action) {
    if (button >= qtbox_button_count) return;
    bind(buttonActions_, buttonConnections_, button, action, &QtBox::updateButton);
}

void QtBox::setShiftButtonAction(uint button, CvAction* const action) {
    if (button >= qtbox_button_count) return;
    // Shifted actions use the same update as normal ones, because updateButton sends both faces of
    // a button together.
    bind(shiftButtonActions_, shiftConnections_, button, action, &QtBox::updateButton);
}

void QtBox::setEncoderAction(uint encoder, CvAction* const action) {
    if (encoder >= qtbox_encoder_count) return;
    bind(encoderActions_, encoderConnections_, encoder, action, &QtBox::updateEncoder);
}

void QtBox::updateButton(uint button) {
    if (button >= qtbox_button_count) return;
    const int id = soft_button_first_id + int(button);
    if (!bank_serves(id, windowId)) return;
    const CvAction* normal = buttonActions_[button];
    QByteArray lines[3];
    const int look = buttonLook(normal);
    // An inactive action sends empty lines, but its look bits still go out.
    if (normal && normal->isActive())
        for (int i = 0; i < 2; ++i) lines[i] = local_text(normal->buttonLine(i));
    send_legend(id, lines, windowId, look, false);

    const CvAction* shifted = shiftButtonActions_[button];
    if (shifted && shifted->isActive()) {
        const QByteArray shifted_lines[3] = {local_text(shifted->buttonLine(0)), local_text(shifted->buttonLine(1)), {}};
        send_legend(id, shifted_lines, windowId, buttonLook(shifted), true);
    } else {
        // Without an active shifted action the shifted face repeats the normal one, so the button
        // does not go blank under shift.
        send_legend(id, lines, windowId, look, true);
    }
}

void QtBox::updateEncoder(uint encoder) {
    if (encoder >= qtbox_encoder_count) return;
    const int id = encoder_first_id + int(encoder);
    if (!bank_serves(id, windowId)) return;
    reset_encoder_order();
    const CvAction* action = encoderActions_[encoder];
    const int look = buttonLook(action);
    if (action && action->isActive()) {
        attach_encoder(id, windowId, int(encoder));
        // Encoder X may keep the intensity legend: then it is not this window's to write.
        if (encoder_owner(id, windowId) != windowId) return;
        const QByteArray button_lines[3] = {action->buttonLine(0).toUtf8(), action->buttonLine(1).toUtf8(), {}};
        send_legend(id, button_lines, windowId, look, false);
        updateEncoderText(encoder);
        return;
    }
    // The encoder is not attached here. Both the button lines and the encoder legend are
    // overwritten with empty text, so nothing from an earlier action stays visible.
    const QByteArray blank[3];
    send_legend(id, blank, windowId, look, false);
    set_encoder_legend(id, "", "", "", windowId, int(encoder), uint32_t(look), 0);
}

// Refreshes the encoder's own texts without sending the button lines again. As a slot it can be
// called by itself, so it repeats the range, activity and ownership checks of updateEncoder.
void QtBox::updateEncoderText(uint encoder) {
    if (encoder >= qtbox_encoder_count) return;
    const int id = encoder_first_id + int(encoder);
    const CvAction* action = encoderActions_[encoder];
    if (!action || !action->isActive() || encoder_owner(id, windowId) != windowId) return;
    // The temporary byte arrays last until the end of this statement, so the pointers are good for
    // the call itself and no longer.
    set_encoder_texts(id, action->encoderLine(0).toUtf8().constData(), action->encoderLine(1).toUtf8().constData(),
                      action->encoderLine(2).toUtf8().constData(), buttonLook(action), 0, windowId);
}

void QtBox::updateButtonsAndEncoders() {
    // The first id answers for the whole row of buttons; updateButton still checks each id by
    // itself.
    if (bank_serves(soft_button_first_id, windowId))
        for (uint b = 0; b < qtbox_button_count; ++b) updateButton(b);
    if (bank_serves(encoder_first_id, windowId)) {
        reset_encoder_order();
        for (uint e = 0; e < qtbox_encoder_count; ++e) updateEncoder(e);
        // Recorded after the encoders have been updated, and only when the encoder bank serves
        // this window.
        soft_button_owner_window = windowId;
    }
}

CvAction* QtBox::actionForId(int id) const {
    if (id >= soft_button_first_id && id < soft_button_first_id + qtbox_button_count) {
        const int b = id - soft_button_first_id;
        // Shift selects the shifted action only where the slot has one. Otherwise the normal
        // action gets the press and learns about shift from the argument of trigger.
        if (shiftButtonActions_[b] && shift_is_held()) return shiftButtonActions_[b];
        return buttonActions_[b];
    }
    if (id >= encoder_first_id && id < encoder_first_id + qtbox_encoder_count)
        return encoderActions_[id - encoder_first_id];
    return nullptr;
}

void QtBox::pressButton(int id) {
    CvAction* action = actionForId(id);
    if (!action) return;
    window_list_push_front(windowId);
    // With text typed in set mode, a press assigns that text to the action instead of triggering
    // it. When the action refuses the text, the command mode and the line stay as they are, and
    // the press is still used up.
    if ((int(command_mode) & command_mode_set) && command_line_text[0] != '\0') {
        if (action->setValueFromText(QString::fromLocal8Bit(command_line_text))) {
            clear_command_mode(0);
            show_message("Set value", false);
        }
        return;
    }
    action->trigger(shift_is_held());
}

void QtBox::holdButton(int id) {
    CvAction* action = actionForId(id);
    if (!action) return;
    window_list_push_front(windowId);
    action->hold();
}

int QtBox::encoderTurned(int id) {
    if (id < encoder_first_id || id >= encoder_first_id + qtbox_encoder_count) return 1;
    CvAction* action = encoderActions_[id - encoder_first_id];
    if (!action) return 1;
    window_list_push_front(windowId);
    uint32_t param = 0;
    const int steps = take_encoder_steps(id, param, windowId);
    // With the fine state and shift held, 10 steps turn the action by 0.5 instead of 10.
    const bool fine = action->hasState(CvAction::StateFineWithShift) && shift_is_held();
    action->turn(float(steps) * (fine ? 0.05f : 1.0f));
    return 1;
}

// An id of 0 means that no timer runs, which deletePending relies on; Qt gives running timers
// non-zero ids.
void QtBox::stopDeleteTimer() {
    if (deleteTimerId_ != 0) killTimer(deleteTimerId_);
    deleteTimerId_ = 0;
}

void QtBox::requestDelete(uint ms) {
    hide();
    // A refusal from canDelete starts no timer, but the box has already been hidden.
    if (!canDelete()) return;
    // A repeated request drops the earlier timer, so the latest delay is the one that counts.
    stopDeleteTimer();
    // A zero timer rather than deleteLater: a show before the next pass can still keep the box.
    deleteTimerId_ = startTimer(int(ms), Qt::CoarseTimer);
}

void QtBox::requestDelete() { requestDelete(0); }

void QtBox::timerEvent(QTimerEvent* event) {
    if (deleteTimerId_ != 0 && event->timerId() == deleteTimerId_) {
        // Qt timers repeat, so this one is stopped before deletion is queued. After deleteLater a
        // show can no longer keep the box, since showEvent stops only the timer.
        stopDeleteTimer();
        deleteLater();
        return;
    }
    Boxs::timerEvent(event);
}

void QtBox::showEvent(QShowEvent* event) {
    stopDeleteTimer();
    Boxs::showEvent(event);
}

int32_t QtBox::stepInList(const SelectChoice* list, int count, int32_t current, bool forward) {
    if (!list || count <= 0) return 0;
    for (int i = 0; i < count; ++i) {
        if (list[i].value != current) continue;
        // Adding count - 1 steps back without a negative remainder: from index 0 of 3 entries, (0
        // + 2) % 3 = 2.
        const int next = forward ? (i + 1) % count : (i + count - 1) % count;
        return list[next].value;
    }
    return list[0].value;
}

int QtBox::listIndexOf(const SelectChoice* list, int count, int32_t current) {
    int index = 0;
    // The loop runs to the end, so a later match replaces an earlier one: values 5, 7, 5 with
    // current 5 give index 2, whereas stepInList starts from index 0.
    for (int i = 0; list && i < count; ++i)
        if (list[i].value == current) index = i;
    return index;
}

void QtBox::chooseFromList(const SelectChoice* list, int count, int32_t current, const QString& title) {
    // The console's texts are UTF-8 throughout; cut to the dialog's 199 bytes on a character.
    const QByteArray text = utf8_cut(title, 199);
    open_select_dialog(windowId, text.constData(), list, count, listIndexOf(list, count, current), nullptr, nullptr);
}

QtBox* window_qtbox(int id) {
    if (id < 1 || id > last_console_window_id) return nullptr;
    // The cast gives null both for an id without a widget and for a widget of another class, so
    // the callbacks need a single null test.
    return qobject_cast<QtBox*>(window_widget(id));
}

bool is_qtbox_window(int id) { return id == 36 || id == 38 || id == 41 || id == 42; }

void init_qtbox_window(ConsoleWindow& window) {
    std::snprintf(window.type_name, sizeof window.type_name, "%s", qtbox_unavailable_title);
    std::snprintf(window.title, sizeof window.title, "%s", qtbox_unavailable_title);
    window.kind = 2;
    window.position = 0;
    window.title_height = qtbox_item_top;
    // Holds until a box exists; delayedInit then stores the number of names the box really has.
    window.view_count = qtbox_view_count;
    window.view_names = nullptr;
    // The callbacks receive the window id rather than a box pointer, so they can stay in the
    // record while boxes come and go.
    window.paintTitle = qtbox_draw_title;
    window.callbacks.windowProc = qtbox_window_proc;
    window.callbacks.setView = qtbox_set_view;
}

int qtbox_draw_title(int id, QPainter* painter) {
    QtBox* box = window_qtbox(id);
    // A plain stand-in lets the framework fill its header as for any window.
    if (!box) return 0;
    // The subclass may set a new title here, so this comes before syncTitle copies the title to
    // the record.
    box->titleRefresh();
    box->syncTitle();
    // Inside a paint the widget is being drawn already; asking for another would never settle.
    if (!painter) box->update();
    return 1;
}

// Returns 0 only when no box is live. With a box it returns 1 for messages and commands it does
// not act on as well.
int qtbox_window_proc(int id, int message, uint16_t code, int parameter) {
    QtBox* box = window_qtbox(id);
    if (!box) return 0;
    if (message == message_focus) {
        box->focusRefresh();
        box->updateButtonsAndEncoders();
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        // The key code is in the low 16 bits; the rest of the parameter is ignored.
        if ((parameter & 0xFFFF) == key_enter) {
            const int mode = int(command_mode) & 0xFF;
            const int result = box->commandEntered(QString::fromLocal8Bit(command_line_text), mode);
            // The two parts of the result act separately: 0x1001 clears the message and ends the
            // command mode, 0x1000 only clears the message, and 0 leaves both.
            if (result & result_clear_message) show_message("", false);
            if (result & 0xFF) clear_command_mode(0);
        }
        break;
    case command_soft_button:
        box->pressButton(parameter);
        break;
    case command_encoder:
        box->encoderTurned(parameter);
        break;
    case command_button_held:
        box->holdButton(parameter);
        break;
    case command_cancel:
        mark_window_dirty(id);
        break;
    default:
        break;
    }
    return 1;
}

void qtbox_set_view(int id, uint16_t view, int flag) {
    QtBox* box = window_qtbox(id);
    if (!box) return;
    ConsoleWindow& w = box->window;
    // Replaces the low byte only: 0x1203 with view 5 becomes 0x1205.
    w.view = uint16_t((w.view & 0xFF00) | (view & 0xFF));
    // Marks made in one view name nothing in another; an operation that is running keeps its own.
    if (!(w.state & window_operation_running)) clear_selection(id);
    // Comes last, so the subclass finds the new view already in the record and the selection
    // already dealt with.
    box->modeChanged(uint8_t(view & 0xFF), flag != 0);
}
