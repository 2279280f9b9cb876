#pragma once
// The attributes in the order they are offered for choosing, each with its choice name (value:
// the attribute number).
#include "core/programmer/text_helpers.h"

constexpr uint16_t selectable_attribute_count = 64;
extern const ValueNameEntry selectable_attribute_list[selectable_attribute_count];
