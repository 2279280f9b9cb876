#pragma once
// What each soft button and encoder of ids 200-739 shows: its normal and shifted legends (three
// lines of at most 19 characters), the window it belongs to, its item number and its state word
// (low byte 0 blank, 2 shown, 3 shown and lit; the high byte holds look bits). The button widgets
// paint from here; a setter repaints a widget only when its face changed.
#include <cstdint>

inline constexpr int soft_button_face_first_id = 200;
inline constexpr int soft_button_face_count = 540;   // ids 200-739
inline constexpr int soft_button_line_size = 20;

struct SoftButtonFace {
    char lines[3][soft_button_line_size];
    char shifted[3][soft_button_line_size];
    int32_t window;   // owner window, 0 for none
    int32_t number;
    uint32_t state;
    uint32_t flags;   // encoders
};

// The face of a button id, null outside 200-739.
const SoftButtonFace* soft_button_face(int id);
// Normal and shifted legends alike; null lines count as empty.
void set_soft_button(int id, const char* line1, const char* line2, const char* line3, int window, int number,
                     uint32_t state);
// Only the legend shown while SHIFT is held.
void set_soft_button_shifted(int id, const char* line1, const char* line2, const char* line3, int window,
                             int number, uint32_t state);
void set_encoder_legend(int id, const char* line1, const char* line2, const char* line3, int window, int number,
                        uint32_t state, uint32_t flags);
// All faces blank (tests and a program restart).
void clear_soft_button_faces();
