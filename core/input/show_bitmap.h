#pragma once
// One picture or movie slot of the show: the record new_show_bitmap allocates and free_show_bitmap
// frees. Its own header, so the console shell's movie loader and the window drawing helpers can
// fill it without the rest of the show records.
#include <cstdint>

struct ShowBitmap {
    uint16_t id;
    uint16_t width, height;
    uint16_t frames;              // frames the pixel buffer was made for; 0 means one
    uint32_t frame_count;         // movies: the frames in the file
    uint32_t buffered_frames;     // movies: the frames the buffer holds
    uint32_t first_half_frame;    // movies: the frame held in the first half of the buffer
    uint32_t second_half_frame;   // and the one held in the second half
    uint32_t* pixels;             // width x height words per frame, red in the low byte
    char file_name[160];          // the source path
};

// The record and its pixel buffer for width x height x frames (one frame for 0); null after
// "Out of space for bitmap data".
ShowBitmap* new_show_bitmap(uint16_t id, uint16_t width, uint16_t height, uint16_t frames);
void free_show_bitmap(ShowBitmap* bitmap);
