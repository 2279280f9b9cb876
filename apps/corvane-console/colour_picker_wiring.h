#pragma once
// Connects the colour picker: the COLOUR window's picker button opens it over the main window,
// and every change of the data windows reloads it from the selection; Tools, Sound Input opens
// the choice of the sound-to-light input.
void connect_colour_picker_to_console();
