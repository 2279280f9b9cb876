#pragma once
// The HELP window (19): the splash with "Continue Show" at start, then the three manuals in a
// text browser with buttons to move about them, choose a manual, search, and get help on the next
// button pressed.
#include <QString>
#include <cstdint>

class QPainter;

inline constexpr int help_window_id = 19;

struct HelpState {
    bool splash = true;
    bool skip_focus = true;
    char search_text[160] = {};
    bool tutorial = false;
    bool button_help = false;
    QString current_manual = QStringLiteral("corvane");
    int cached_width = 0, cached_height = 0;
};
HelpState& help_state();
// Back to the program-start state, the browser dropped.
void reset_help_state();

void help_window_init(int id);
void help_draw_title(int id);
int help_paint_hook(int id, QPainter* painter);
int help_window_proc(int id, int message, uint16_t code, int parameter);
void help_set_soft_buttons(int id);
int help_button_action(int id, int button);
int create_help_browser();
void show_help_page(const QString& value);
int search_help();
void continue_show(int id);
// The page shown in the browser, as its source URL ("" without a browser).
QString help_browser_source();

// Opens the page of a key "<manual>/<topic>" in the browser; false when the index lacks it.
bool open_help_key(const QString& topic, const QString& manual);
bool open_help_key_current(const QString& topic);
// Help on a console key while the button help is asked for; the flag is cleared in every case.
void show_help_for_key(int window, uint32_t code);
// A window title, key name or menu entry: 1 when the index has its page.
int open_help_topic(const char* topic, int open_window);
