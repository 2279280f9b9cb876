#pragma once
// Text a pixel map draws itself with the show's font pictures: one line of text, and clocks and
// countdowns. A missing font is asked for (at most once per retry interval) and nothing is drawn.
#include <cstdint>

#include "core/engine/pixel_map_types.h"

namespace engine {

// Font pictures: 95 glyphs (characters 32 to 126) side by side.
constexpr uint32_t font_small5 = 2045, font_small = 2046, font_arial = 2047, font_courier = 2048;

// Asks the console for a font picture (2045-2048) at most once per retry interval; other
// indexes ask for nothing.
void request_font_picture(uint32_t index);
// One line into an image the caller cleared; 0 when the font is missing (it is then requested).
int draw_font_text(PixelMapImage& image, uint16_t columns, uint16_t rows, uint32_t font, const char* text);
// Sets the image to columns x rows, clears it and draws the clock text of `code`; `start` is when
// the clock was selected (countdowns), `now` the wall time, both in seconds.
void draw_date_time(PixelMapImage& image, uint16_t columns, uint16_t rows, uint16_t code, int64_t start, int64_t now);
// The clock text of code at now (exposed for the table of codes).
void clock_text(char* out, uint32_t size, uint16_t code, int64_t start, int64_t now);

// Scrolling texts. The show's texts (numbers 1 to 1000) reach the engine as copies: the renderer
// asks for a text with event 144 in mode picture_text (index = text number) and again every retry
// interval while it shows it, and the GUI side hands the show's current string over.
constexpr uint32_t max_pixel_text = 1000;
// Engine thread: the text's copy, null when none is here (yet; it is then asked for). `generation`
// changes whenever a hand-over changed the text.
const char* pixel_text(uint32_t number, uint32_t* generation = nullptr);
// Any thread: the show's text now (null or empty: none).
void hand_over_pixel_text(uint32_t number, const char* text);
// Engine thread, start of each pass: installs the texts handed over.
void take_handed_texts();
// Not while the engine runs: forgets every text.
void reset_pixel_texts();

// Flag bits of a scrolling text.
enum : uint8_t {
    text_align = 0x03, text_backwards = 0x04, text_vertical = 0x08, text_arial = 0x10, text_underscores = 0x20,
    text_words = 0x40, text_lead_in = 0x80,
};
// Draws one text into `image` (already cleared) at `position`, moved on by `step` and stored back;
// 0 when the font is missing (it is then asked for). No text leaves image and position alone.
int draw_scrolling_text(PixelMapImage& image, uint16_t& position, const char* text, uint16_t step, uint8_t flags);

}  // namespace engine
