#pragma once
// What the five store windows (GROUP, PAGE, CUE STORE, CUE STACK STORE, FX) share: the list
// layout of one cell per object number, the cell's label / name / summary, SET of a name or an
// icon, the yes / no answer of a soft-button question, the scroll encoder, and the file names an
// operator types or a chooser hands back, which become paths in the show folder only when plain.
#include <cstdint>
#include <string>

struct WindowCell;

// Cell states the store windows share (windows add their own).
inline constexpr int32_t store_state_unused = 0, store_state_active = 1, store_state_recorded = 2;

struct StoreWindowLayout {
    const char* type_name;
    uint32_t items;
    uint16_t header_height;   // 25 with an info line under the title, else 0
    const char* titles[3];
};

// The record in the list layout with three column titles and the window's callbacks left as they
// are (the window's init fills them).
void store_window_init(int id, const StoreWindowLayout& layout);
// Object n + 1 of item n: its label, name (at most 15 characters), summary, state and icon; the
// valid flag is set for every item of the kind's range.
void store_cell(WindowCell* cell, const char* label, const char* name, const char* summary, int32_t state,
                uint32_t icon);
// A cell beyond the kind's range: cleared.
void store_cell_empty(WindowCell* cell);

// SET on a store item: true when the console is in the set-icon mode (the typed text is the
// chosen icon file); the icon id of that file.
bool store_setting_icon();
uint32_t store_typed_icon();
// The typed text cut to 15 characters into the object's 16-character name field.
void store_take_typed_name(char* name);

// An item operation refused: the error on the command line, and the failed result.
int store_refuse(const char* error);

// The info line under the title (CUE STORE, CUE STACK STORE and FX).
void store_set_info_text(int id, const char* text);

// Soft buttons 200-219 from the table (unlisted ones blank), encoder buttons 400-419 blanked
// except 405, the scroll encoder, when scroll is set; the window owns the soft buttons.
struct StoreButton {
    int id;
    const char* line1;
    const char* line2;
    int style;
    const char* shift1 = nullptr;   // the SHIFT face, when the button has one
    const char* shift2 = nullptr;
};
// take_encoders false: the encoders and the soft-button ownership stay with the window that has them.
void store_label_buttons(int id, const StoreButton* buttons, int count, bool scroll, bool take_encoders = true);
// Encoder 405: turned, the list moves by the turned rows; pressed, by a page (backwards with SHIFT).
void store_scroll_turned(int id);
void store_scroll_pressed(int id);

// A soft-button question: the confirm dialog opens for the window.
void store_ask(int id, const char* question);
// The answer that came back as Enter: the dialogs close and the typed text is taken off the
// command line. True for "Y" in either case; otherwise the error "Not confirmed" is shown.
bool store_take_yes_answer();
// The typed answer of a keyboard dialog or a file chooser, taken off the command line.
std::string store_take_typed_answer();

// The Enter that answers a REMOVE UNUSED question (pending set when it was asked): on "Y" remove
// runs and every window redraws. False when no question was pending.
bool store_answer_remove_unused(bool& pending, int (*remove)());

// What a store window does itself in its window proc; store_window_proc does the rest: focus
// relabels, Enter answers a pending question or else runs the command on the selection, a cursor
// move redraws the info line, encoder 405 scrolls.
struct StoreWindowParts {
    void (*relabel)(int id);
    void (*button)(int id, int button);
    bool (*answer)(int id) = nullptr;             // true when the Enter answered a question
    void (*encoder)(int id, int encoder) = nullptr;   // null: only the scroll encoder
    void (*cancel)(int id) = nullptr;
};
int store_window_proc(int id, int message, uint16_t code, int parameter, const StoreWindowParts& parts);

// The path in the show folder for a file name the operator typed or a chooser gave (with or
// without the show folder in front), given the extension ext when it has none. Empty, after the
// error "File must be in the show folder", when the name is not one plain file name there.
std::string store_show_folder_file(const std::string& typed, const char* ext);
