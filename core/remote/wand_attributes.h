#pragma once
// What a wand does to the selected heads' attributes: encoder turns, and the attribute names its
// encoder slots show. GUI thread only.
#include <cstddef>
#include <cstdint>

// id 1 pan, 2 tilt, 256-319 attribute 0-63; value the signed step the wand turned.
int turn_wand_encoder(uint16_t id, int16_t value);
// The 64 attribute slots: in the first selected head type's own attributes (head_order), or the
// fixed encoder pairs of the console.
int send_wand_attribute_names(uint32_t address, bool head_order);
// The comment line a wand pick leaves: "Hd <n> <attribute> <value>" as the attribute display
// setting shows values.
const char* wand_attribute_value_text(uint32_t attribute, char* out, size_t size);
// The same after a colour pick: "Hd <n> cyan <c> mag <m> yel <y>" of the first selected head.
const char* wand_colour_value_text(char* out, size_t size);
