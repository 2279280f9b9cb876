#pragma once
// Reading and writing the faces of the soft buttons and encoders by button id. The data lives in
// the SoftButton widgets of window_widget_table; an id without a widget makes every call a no-op
// (getters give empty texts and zeros). Texts are cut to 19 characters; a setter repaints its
// widget only when the face it compares changed. GUI thread only.
#include <cstdint>

#include "console/windows/soft_button.h"

// Bank buttons shown by the layout: 12, 16 in the Halvard panel modes.
extern int32_t soft_button_bank_count;

SoftButton* soft_button_widget(int id);
// The button the window owns for the id: a bank or encoder copy on the window's own monitor, or
// the main one while the window is in front; null otherwise.
SoftButton* find_soft_button_in_window(int id, int window);
// For a console window (1-42) find_soft_button_in_window, so a window behind others writes and
// takes nothing; for any other id the widget under the id.
SoftButton* find_soft_button(int id, int window);
int soft_button_in_window(int id, int window);
// The window of face 0, and of encoder face 0.
int soft_button_owner(int id, int window);
int encoder_owner(int id, int window);

// Faces 0 and 1 (the SHIFT face defaults to the normal one).
void set_soft_button(int id, const char* line1, const char* line2, const char* line3, int window, int param,
                     int style);
void set_soft_button_shifted(int id, const char* line1, const char* line2, const char* line3, int window, int param,
                             int style);
void set_soft_button_ctrl(int id, const char* line1, const char* line2, const char* line3, int window, int param,
                          int style);
void set_soft_button_override(int id, const char* line1, const char* line2, const char* line3, int window,
                              int param, int style);
void clear_soft_button_override(int id);
// Lines and style of face 0; its window and parameter stay.
void set_soft_button_plain(int id, const char* line1, const char* line2, const char* line3, int style, int window);
// Face 0 with five lines, a picture and a fader level (fader-button legends); never translated.
void set_soft_button_full(int id, const char* line1, const char* line2, const char* line3, const char* line4,
                          const char* line5, int style, int image, int level);
void set_soft_button_target(int id, int window, int param);

struct SoftButtonTexts {
    const char* lines[5];
    int style;
    int image;
};
// Of the face the modifiers pick, and of face 0.
SoftButtonTexts soft_button_face_texts(int id);
SoftButtonTexts soft_button_normal_texts(int id);
void clear_all_soft_buttons();
// The main screen's bank 200-219 and, with encoders, encoders 400-419 blank, their normal and SHIFT
// faces going nowhere (the encoder X intensity legend stays where the setting keeps it; the CTRL
// faces are the global window's): a window brought to the front then writes only its own page.
void clear_main_soft_buttons(bool encoders = true);
// True while the "Encoder mode" setting keeps position, colour and beam on the encoders (its odd
// values), SHIFT is not held and the encoders belong to the BEAM, COLOUR or POSITION window (the
// soft-button owner, which a window leaving them does not become): a window coming to the front
// then leaves them as they are.
bool palette_window_keeps_encoders();
void clear_fader_button_images();

// Encoder faces 0 and 1; clears the slow flag.
void set_encoder_legend(int id, const char* line1, const char* line2, const char* line3, int window, int param,
                        int style, int image);
void attach_encoder(int id, int window, int param);
void set_encoder_texts(int id, const char* line1, const char* line2, const char* line3, int style, int image,
                       int window);
void set_encoder_shift_legend(int id, const char* line1, const char* line2, const char* line3, int window, int param,
                              int style);
void set_encoder_ctrl_legend(int id, const char* line1, const char* line2, const char* line3, int window, int param,
                             int style);
void set_encoder_override(int id, const char* line1, const char* line2, const char* line3, int window, int param,
                          int style);
void clear_encoder_override(int id);
void set_encoder_slow(int id);

// Adds turned steps to the widget's count (saturating); the caller then posts command 305 to the id.
SoftButton* add_encoder_steps(int id, int32_t steps);
// Sets the widget's count to a value a client gave; the caller then posts command 305 to the id.
SoftButton* set_encoder_steps(int id, int32_t steps);
void clear_encoder_steps(int id);
// The steps the window takes now; param gets the chosen encoder face's parameter, 0xFFFF without
// a widget. A slow encoder on high-resolution encoders hands out whole units of 24 counts.
int32_t take_encoder_steps(int id, uint32_t& param, int window);

struct EncoderLegendTexts {
    const char* lines[3];
    int style;
    int image;
};
EncoderLegendTexts encoder_legend_texts(int id);
