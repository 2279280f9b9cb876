#pragma once
// Connects the console core's and the window framework's calls up into the main window.
void connect_main_window_hooks();
