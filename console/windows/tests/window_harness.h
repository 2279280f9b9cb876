#pragma once
// The console-window tests' harness: a fresh show (ShowTest) and dialog state, a window opened
// through its open command, and the operator's side of it: typed text and Enter, soft buttons,
// encoders, the dialogs' answers; then the title, the cells and the command-line message read
// back as the framework draws them.
#include <cstdint>
#include <memory>
#include <string>

#include "core/show/tests/show_fixture.h"

struct WindowCell;
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include <QImage>
#include <QRect>
#include <QWidget>

#include "console/windows/tests/soft_button_bank.h"

class WindowHarness : public ShowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Posts the open command and delivers it: the window gets its widget and record.
    void open_window(int id);
    void type_text(const char* text);
    // Enter on the window, as the keyboard dialog and the ENTER key deliver it.
    void press_enter(int id);
    // Typed text and Enter: the answer to a dialog the window opened.
    void answer(int id, const char* text) {
        type_text(text);
        press_enter(id);
    }
    // A command mode (REM, SET...) applied to one item with Enter; the mode ends afterwards.
    void apply_mode(int id, uint16_t mode, uint32_t item);
    // SET of the typed text on the cell at row and column, with Enter; the mode ends afterwards.
    void set_cell_text(int id, uint32_t row, uint32_t column, const char* text);
    void press_button(int id, int button);
    void turn_encoder(int id, int encoder, int steps);
    // Delivers what the window and its dialogs posted.
    void deliver();

    // The window's title after a redraw pass.
    std::string title(int id);
    // The cell's lines that hold text, joined by "|", after a redraw.
    std::string cell(int id, uint32_t row, uint32_t column);
    // The drawn cell itself (null when not drawn), for what its text does not show.
    const WindowCell* cell_record(int id, uint32_t row, uint32_t column);
    // Its state word (the cell's colour field).
    int32_t cell_state(int id, uint32_t row, uint32_t column);
    // The command line's current message.
    std::string message();
    // The window shown and redrawn, grabbed offscreen.
    QImage grab(int id);
    // Where the cell of row and column is painted in the grab (below the 22-pixel caption and the
    // column headings); rows and columns counted from the first shown.
    QRect cell_rect(int id, uint32_t row, uint32_t column);
    // Lines 1 and 2 of a soft button's face (SHIFT: the shifted face), "line1 line2".
    std::string button_label(int button, bool shifted = false);
    // The three legend lines of an encoder, joined by "|".
    std::string encoder_legend(int encoder);

    std::unique_ptr<QWidget> panel_;   // made once the test application exists
    std::unique_ptr<SoftButtonBank> bank_;
};
