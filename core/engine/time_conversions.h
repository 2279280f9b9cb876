#pragma once
// Engine time in show data: ticks of 1/33.3333 s held as u16, sixteenths of a tick, per-mille
// fractions and 8.8 fixed-point rates. All results truncate towards zero.
#include <cstdint>

int32_t engine_ms_to_ticks(uint32_t ms);          // -1 when above 65535
uint32_t engine_ticks_to_ms(uint16_t ticks);
uint32_t engine_ms_to_sixteenth_ticks(uint32_t ms);
uint32_t engine_sixteenth_ticks_to_ms(uint32_t sixteenths);
uint16_t fraction_to_permille(uint16_t whole, uint16_t part, uint16_t count, uint16_t parts);
void permille_to_fraction(uint16_t* whole, uint16_t* part, uint16_t count, uint16_t parts, uint16_t value);
uint32_t fixed_to_thousandths(uint16_t whole, uint16_t fraction);
void thousandths_to_fixed(uint16_t* whole, uint16_t* fraction, uint16_t value);
uint16_t span_to_remaining_permille(uint16_t offset, uint16_t span);
uint16_t remaining_permille_to_span(uint16_t permille, uint16_t span);
