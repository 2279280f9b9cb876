#pragma once
// The order of the eight encoders of a wing module in the Halvard layout; windows that lay out
// their encoders differently (MEDIA, palettes) store their own order.
#include <cstdint>

inline constexpr int encoder_order_count = 8;
extern int32_t encoder_order_table[encoder_order_count];

// Entry i becomes i; window initialisations call it before laying out their encoders.
void reset_encoder_order();
void set_encoder_order(const int32_t (&order)[encoder_order_count]);
// The encoder a wing module's control z (0-7) drives: 7 - v when v = entry (7 - z) is below 8,
// else v; a control outside 0-7 is returned unchanged.
int32_t renumber_wing_encoder(int32_t control);
