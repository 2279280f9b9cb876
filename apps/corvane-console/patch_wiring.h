#pragma once
// Connects the PATCH window: its widget for window 3, its channel and head tests after the
// engine's levels, and the pause of the test around patch changes.
void connect_patch_window();
