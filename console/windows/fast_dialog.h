#pragma once
// The fast menu (id 105): one row of up to ten options that change a core setting the moment they
// are pressed (fan type, odd/even type, record options, selection order, quick key macros). Each
// option shows whether its setting is on, and the menu is rebuilt from the settings after every
// choice.
#include <cstdint>

#include "console/windows/popup_dialog.h"

inline constexpr int fast_option_count = 10;

enum FastMenuKind : uint16_t {
    fast_menu_fan = 0,
    fast_menu_odd_even = 1,
    fast_menu_record = 2,
    fast_menu_select_order = 3,
    fast_menu_quick_macro = 4,
};

struct FastDialogState {
    char title[200] = {};
    char texts[fast_option_count][40] = {};
    int16_t states[fast_option_count] = {};   // non-zero: the option's setting is on
    uint16_t count = 0;
    uint16_t kind = 0;
    uint16_t cursor = 0;
    int32_t open = 0;
    int32_t caller = 0;                       // 0 while the opening key is held, 1 when latched
    int16_t x_offset = 1;                     // the first column's x
};
extern FastDialogState fast_dialog_state;

inline constexpr int fast_design_width = 795;
inline constexpr int fast_design_height = 77;
inline constexpr int fast_option_width = 79;   // 80 wide buttons, one pixel overlapping

// Builds the menu of the kind and shows it. 1.
int open_fast_dialog(uint16_t kind, int caller);
// Forgets the caller value and closes the menu when open. 1.
int close_fast_dialog();
// Shows the menu as its state stands, without building it (a linked console's menu). 1.
int show_fast_dialog_state(int caller);
// The caller value: 0 when no latched menu is open.
int fast_dialog_owner();
// Title, texts and states from the settings for the current kind.
void build_fast_menu();
// An open menu takes its states from the settings again and repaints.
void refresh_fast_dialog();
// Applies one option of the current kind.
void apply_fast_option(int option);
// Command 273 for id 105. 1.
int fast_dialog_command(uint16_t code, int parameter);

class FastDialog : public PopupDialog {
public:
    explicit FastDialog(QWidget* panel);
    int handleWindowMessage(int message, uint16_t code, int parameter) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    int buttonAt(int x, int y) const override;
    void setCursorTo(int index) override;
    void clickAt(int x, int y) override;
};
