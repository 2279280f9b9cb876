#pragma once
// Enters the SETUP window type (window 4) with the window framework.
void connect_setup_window();
