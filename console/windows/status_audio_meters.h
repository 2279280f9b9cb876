#pragma once
// The audio meters of the status buttons: two meters of 7 one-pixel columns, one per band of the
// left and the right set of the audio levels.
class QPainter;

// True while the setup's "Audio input" is not "None" (the console's audio interface is always
// present in this program).
bool audio_meters_shown();
// Columns at first_x + i and second_x + i (i = 0 to 6) between rows top and bottom: grey above,
// black from the bottom by the band's level, one row per 10 levels. A loud band keeps to the
// meter's rows. With the PC's sound card as input only the first set, at second_x.
void draw_audio_meters(QPainter& painter, int first_x, int second_x, int top, int bottom);
