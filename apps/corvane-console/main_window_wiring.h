#pragma once
// Connects the console core's and the window framework's calls up into the main window.
void connect_main_window_hooks();

class QWidget;
// The program's widgets on the main window's panel (dialogs, status widgets, soft buttons, the
// calibration targets and the command line), before the core starts and posts to them.
void fill_console_panel(QWidget* panel);
