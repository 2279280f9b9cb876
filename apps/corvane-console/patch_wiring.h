#pragma once
// Connects the PATCH window: its widget for window 3, its channel and head tests after the
// engine's levels, the pause of the test around patch changes, and the CUE window (window 12).
void connect_patch_window();
