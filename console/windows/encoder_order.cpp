/*
 * Holds one shared table of eight encoder numbers that windows reset or replace, and mirrors a
 * control through it.
 */
#include "console/windows/encoder_order.h"

int32_t encoder_order_table[encoder_order_count] = {0, 1, 2, 3, 4, 5, 6, 7};

void reset_encoder_order() {
    for (int i = 0; i < encoder_order_count; ++i) encoder_order_table[i] = i;
}

void set_encoder_order(const int32_t (&order)[encoder_order_count]) {
    for (int i = 0; i < encoder_order_count; ++i) encoder_order_table[i] = order[i];
}

int32_t renumber_wing_encoder(int32_t control) {
    if (control < 0 || control >= encoder_order_count) return control;
    // With the reset table, control 0 reads entry 7 and gives 0.
    const int32_t v = encoder_order_table[7 - control];
    return v < 8 ? 7 - v : v;
}
