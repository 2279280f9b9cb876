#pragma once
// The yes / no dialog (id 107): asks a question for a console window and answers it "Y" or "N"
// through the typed command line and an Enter to that window.
#include <cstdint>

#include "console/windows/popup_dialog.h"

struct ConfirmDialogState {
    int32_t open = 0;
    int32_t target = 0;   // the asking window
    uint16_t cursor = 1;  // 0 YES, 1 NO, 2 CANCEL
    char question[200] = {};
};
extern ConfirmDialogState confirm_dialog_state;

inline constexpr int confirm_design_width = 400;
inline constexpr int confirm_design_height = 135;
inline constexpr int confirm_top_margin = 205;
inline constexpr int confirm_button_count = 3;
extern const DialogButton confirm_buttons[confirm_button_count];

// Shows the question on the command line and opens the dialog (without a widget only the state).
// 1.
int open_confirm_dialog(int target_window, const char* question);
// Closes it when open, without an answer. 1.
int close_confirm_dialog();
// Command 273 for id 107: keys (code 300, pressed) answer or move the cursor. 1.
int confirm_dialog_command(uint16_t code, int parameter);

class ConfirmDialog : public PopupDialog {
public:
    explicit ConfirmDialog(QWidget* panel);
    int handleWindowMessage(int message, uint16_t code, int parameter) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    int buttonAt(int x, int y) const override;
    void setCursorTo(int index) override;
};
