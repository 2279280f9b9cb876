#pragma once
// Connects the visualiser: the engine's choice of frames and its published frames, the show's
// group changes, the re-initialised settings, the base task's "vis" stage, the stage plot
// window and the visualiser window of the Visualiser menu.
void connect_visualiser_to_console();
