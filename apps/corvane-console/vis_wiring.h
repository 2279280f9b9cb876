#pragma once
// Connects the visualiser: the engine's choice of frames and its published frames, the show's
// group changes, the re-initialised settings, and the base task's "vis" stage.
void connect_visualiser_to_console();
