#pragma once
// Connects the console core's calls into the window framework: window messages, redraw marks,
// the current window, closing windows, the screens, the colour scheme and the language file, and
// the base-task stages that drain the message ring and turn marks into redraws.
void connect_windows_to_console();

class QWidget;
// Creates the pop-up dialogs (keyboard, confirm, select, fast, message) over the panel, hidden
// until core code opens them; null puts them in windows of their own. Needs the QApplication.
void create_console_dialogs(QWidget* panel);
// Creates the status widgets beside the command line (the command line itself, the status line,
// the wing page panel, the crossfade display, the selected heads and the masters) over the panel;
// with a panel the status line and the command line show, the Halvard layout's own widgets only in
// that layout. Null leaves them all hidden.
void create_status_widgets(QWidget* panel);
