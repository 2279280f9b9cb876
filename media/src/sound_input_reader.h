#pragma once
// The computer's sound input through Qt Multimedia, fed block by block to the sound-to-light
// analyser on the GUI thread.
// Opens the default input device (stereo, 16-bit, 44.1 kHz); false when there is none.
bool start_sound_input();
void stop_sound_input();
