#pragma once
// Wing numbers: a USB device that reports itself as a wing, or a KW812B panel, is given one of
// the 8 wings set up in the setup windows; its keys, faders and encoders are then reported under
// that number and the wing's lamps and legends go to it. The wing-number switch on a device moves
// it to the wing whose ID names the switch position.
#include <cstdint>

// 1 when the row now serves a wing; a single taken candidate is taken over from its device.
int assign_wing(int row, uint8_t identity);
int assign_external_wing(int row);
// The start of a wing device (type 2) and of a KW812B panel serving wing.
void start_wing_device(int row, uint8_t identity);
void start_kw812b_wing(int row, uint16_t wing);
// The handler of a wing-number switch change.
void apply_wing_id_change(int row);
int assign_wing_by_id(int row, uint16_t switch_position);
