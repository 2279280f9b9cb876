#pragma once
// Palettes made from given attribute values on the selected heads, and values copied from one
// palette to another for the selected heads. GUI thread only.
#include <cstdint>

// Up to three attribute values (attribute 0 for the second and third: unused) on every selected
// head that has all of them; the type follows the first attribute. The new palette's id, 0 when
// no head qualifies, the type's table is full or memory runs out.
uint16_t create_palette_from_values(uint32_t attribute1, uint8_t value1, uint32_t attribute2, uint8_t value2,
                                    uint32_t attribute3, uint8_t value3, const char* name, uint32_t icon);
// The target's entries of selected channels take the source's value and reference for the same
// channel. 0 for an invalid type or an empty slot.
int copy_palette_values_for_selected_heads(uint16_t target, uint16_t source);
