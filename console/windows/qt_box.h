#pragma once
// The base of the console windows that draw their own contents with Qt (3D view, stage plot, curve
// editor, media-server preview). It binds the window's 20 soft buttons, 20 shifted soft buttons
// and 12 encoders to CvActions and keeps the console's buttons in step with them, routes presses,
// holds, turns and typed values to the actions, keeps title, view and parameters in the window
// record (which outlives the box) and deletes itself a while after its window closes.
#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <cstdint>

#include "console/windows/boxs.h"

class CvAction;
struct ConsoleWindow;
struct SelectChoice;

inline constexpr int qtbox_button_count = 20;
inline constexpr int qtbox_encoder_count = 12;
inline constexpr int qtbox_float_params = 8;
inline constexpr int qtbox_uint16_params = 4;
inline constexpr int qtbox_title_height = 22;
inline constexpr int qtbox_delete_delay_ms = 1000;
// The title of a Qt-drawn window's record; stays visible when a plain Boxs stands in for it.
inline constexpr const char* qtbox_unavailable_title = "This window is not available on this console";

// Soft-button state word look bits built from an action.
inline constexpr int button_look_lit = 0x001;
inline constexpr int button_look_shown = 0x002;
inline constexpr int button_look_mark_right = 0x100;
inline constexpr int button_look_mark_left = 0x200;

class QtBox : public Boxs {
    Q_OBJECT
public:
    enum FloatParam : int {};
    enum UInt16Param : int {};
    using ViewNames = const char (*)[16];

    QtBox(QWidget* parent, int id);
    ~QtBox() override;

    float floatParam(FloatParam p) const;
    uint16_t uint16Param(UInt16Param p) const;
    void setTitle(const QString& title);
    void syncTitle();

    int encoderTurned(int id) override;
    void pressButton(int id);
    void holdButton(int id);
    CvAction* actionForId(int id) const;
    static int buttonLook(const CvAction* action);

    CvAction* buttonAction(uint button) const { return button < qtbox_button_count ? buttonActions_[button] : nullptr; }
    CvAction* shiftButtonAction(uint button) const {
        return button < qtbox_button_count ? shiftButtonActions_[button] : nullptr;
    }
    CvAction* encoderAction(uint encoder) const {
        return encoder < qtbox_encoder_count ? encoderActions_[encoder] : nullptr;
    }
    bool deletePending() const { return deleteTimerId_ != 0; }

    // The select dialog's choice lists: stepInList gives the value after (forward) or before the
    // first entry holding current, wrapping; the first value when none holds it; 0 for an empty list.
    static int32_t stepInList(const SelectChoice* list, int count, int32_t current, bool forward);
    // The index of the last entry holding current, 0 when none does.
    static int listIndexOf(const SelectChoice* list, int count, int32_t current);
    // Opens the select dialog for this window on the whole list, at the entry holding current.
    void chooseFromList(const SelectChoice* list, int count, int32_t current, const QString& title);

    // Hooks for the windows; the defaults do nothing.
    virtual void colourSchemeChanged() {}
    virtual void titleRefresh() {}
    virtual void focusRefresh() {}
    // Bit 0x1000 of the result clears the message line; a non-zero low byte ends the command mode.
    virtual int commandEntered(const QString& text, int commandMode) {
        (void)text;
        (void)commandMode;
        return 0;
    }
    virtual bool canDelete() { return true; }
    virtual void modeChanged(uint8_t mode, bool flag) {
        (void)mode;
        (void)flag;
    }
    // Up to 16 names of 16 bytes, ended early by an empty name; null for none.
    virtual ViewNames modeNames() { return nullptr; }

public slots:
    void updateButtonsAndEncoders();
    void updateButton(uint button);
    void updateEncoder(uint encoder);
    void updateEncoderText(uint encoder);
    void setButtonAction(uint button, CvAction* const action);
    void setShiftButtonAction(uint button, CvAction* const action);
    void setEncoderAction(uint encoder, CvAction* const action);
    void setFloatParam(QtBox::FloatParam p, float v);
    void setUInt16Param(QtBox::UInt16Param p, uint16_t v);
    void setMode(uint8_t mode);
    void requestDelete(uint ms);
    void requestDelete();
    void delayedInit();

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void bind(CvAction** table, QMetaObject::Connection* connections, uint index, CvAction* action,
              void (QtBox::*update)(uint));
    void stopDeleteTimer();

    CvAction* buttonActions_[qtbox_button_count] = {};
    QMetaObject::Connection buttonConnections_[qtbox_button_count];
    CvAction* shiftButtonActions_[qtbox_button_count] = {};
    QMetaObject::Connection shiftConnections_[qtbox_button_count];
    CvAction* encoderActions_[qtbox_encoder_count] = {};
    QMetaObject::Connection encoderConnections_[qtbox_encoder_count];
    int deleteTimerId_ = 0;
};

// The longest prefix of text that fits bytes without cutting a UTF-8 sequence.
QByteArray utf8_cut(const QString& text, int bytes);

// The live QtBox of a window id, null when the window has none (or a plain Boxs stands in).
QtBox* window_qtbox(int id);

// The record set-up of the Qt-drawn windows, run by the framework's record initialiser.
bool is_qtbox_window(int id);
void init_qtbox_window(ConsoleWindow& window);

// The record callbacks init_qtbox_window installs.
int qtbox_draw_title(int id, QPainter* painter);
int qtbox_window_proc(int id, int message, uint16_t code, int parameter);
void qtbox_set_view(int id, uint16_t view, int flag);
