#pragma once
// The pixel-map renderer's reach into the console: the show's grids under their read locks,
// picture requests to the decoding beside the engine, the live frames of the network receiver,
// and the sound card for the analyser.
void connect_pixel_maps_to_console();
// When the engine has started: the sound card's input starts listening.
void start_sound_to_light_input();
// When the engine has started: the decoding beside it serves the pictures the pixel maps ask for.
void start_pixel_map_media();
// At shut-down, after the engine has stopped.
void stop_pixel_map_media();
