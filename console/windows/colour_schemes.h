#pragma once
// The five colour schemes: sixteen colour slots read by all window, soft-button and dialog
// painting, the flat-frame style, and the application font that goes with the layout.
#include <QColor>
#include <cstdint>

inline constexpr int scheme_slot_count = 16;
// 24-bit RGB values.
extern uint32_t scheme_colours[scheme_slot_count];
// 1 draws flat frames (schemes 3 and 4).
extern uint16_t scheme_flat_style;
// 1 to 5.
extern uint16_t current_colour_scheme;

// Slots with a use of their own.
enum SchemeSlot : int {
    scheme_panel_background = 0,
    scheme_button_face = 7,  // also the window background
    scheme_highlight_caption_text = 9,
    scheme_line_colour = 13,  // also the caption text
};

QColor scheme_slot_colour(int slot);

// The roles the Qt-drawn windows and dialogs read, 0xRRGGBB, kept with the slots they come from.
extern uint32_t scheme_background;         // 0xD4D0C8 light, black dark
extern uint32_t scheme_window_background;  // white light, 0x606060 in 4, black in 3
extern uint32_t scheme_text_colour;        // black light, white dark

// Liberation Sans at 15 pixels in the Halvard layout, else the current family at 11 pixels.
void set_application_font();
// Schemes 1 to 5; 0 counts as 1, anything above 5 only sets the font.
void set_colour_scheme(int scheme);
