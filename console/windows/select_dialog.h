#pragma once
// The choice dialog (id 106): a grid of choices, ten to a row. In single mode the answer is the
// picked choice's value as a decimal number in the typed command line; in multi-select mode the
// operator toggles bits of the caller's bitmap (one bit per choice, grouped choices excluding each
// other) and ends with DONE.
#include <QObject>
#include <cstdint>
#include <vector>

#include "console/windows/popup_dialog.h"
#include "console/windows/window_records.h"   // SelectChoice, the one choice record

inline constexpr int select_page_choices = 100;
inline constexpr int select_slot_width = 79;
inline constexpr int select_slot_height = 40;
inline constexpr int select_first_row_y = 50;

struct SelectDialogState {
    int32_t open = 0;
    int32_t target = 0;                  // the asking window
    const SelectChoice* choices = nullptr;   // the caller's, alive while the dialog is open
    uint16_t count = 0;
    uint16_t cursor = 0;                 // choices, then CANCEL (single) or DONE and CANCEL (multi)
    uint16_t first_shown = 0;            // first choice on screen when there are more than 100
    uint32_t* bitmap = nullptr;          // the caller's bits (bit i of word i / 32), null: single mode
    const int8_t* groups = nullptr;      // the caller's group byte per choice, or null
    std::vector<uint32_t> announced;     // the bitmap as last announced by selectBitmapChanged
    char prompt[200] = {};
    int row_y = 100;                     // design y of the DONE / CANCEL row
    int first_x = 0;                     // design x of the first column
    int x_shift = 0;                     // 200 for an empty list
    int width = 794, height = 190;       // design size
    uint32_t deferral_tick = 0;          // an opening before this engine tick is held back
    std::vector<SelectChoice> mirrored;  // the list a mirrored dialog shows, owned here
    uint8_t mirrored_bitmap[20] = {};    // the bitmap bytes last received with a mirrored state
    uint16_t mirrored_bitmap_length = 0;
    std::vector<uint32_t> mirrored_bits; // those bytes as the mirrored dialog's words, one bit per choice
};
extern SelectDialogState select_dialog_state;

// The shared choice list that core code fills one entry at a time. 1.
int begin_select_choices();
// 1; 0 when the list is missing (it is reset) or cannot grow (the entry is dropped).
int add_select_choice(const char* text, uint32_t value, int mark);
int select_choice_count();
// The shared list's entries (for the mirror and tests).
const SelectChoice* select_choices();

// Opens the dialog (single mode without a bitmap). 1.
int open_select_dialog(int target_window, const char* prompt, const SelectChoice* choices, int count, int cursor,
                       uint32_t* bitmap, const int8_t* groups);
// The same with the shared list, its marked entry as cursor and no groups.
int open_select_dialog_current(int target_window, const char* prompt, uint32_t* bitmap);
// Holds back the next opening for ticks engine ticks (0 cancels a deferral). 1.
int defer_select_dialog(uint32_t ticks);
// Shows a held-back dialog (lays it out) once its deferral has passed. 1.
int layout_select_dialog();
// Closes it when open, without an answer. 1.
int close_select_dialog();
int select_dialog_open();
// Command 273 for id 106. 1.
int select_dialog_command(uint16_t code, int parameter);

class SelectDialog : public PopupDialog {
    Q_OBJECT
public:
    explicit SelectDialog(QWidget* panel);
    int handleWindowMessage(int message, uint16_t code, int parameter) override;

signals:
    void selectBitmapChanged();
    void cancelled();
    void hidden();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    int buttonAt(int x, int y) const override;
    void setCursorTo(int index) override;
};
