#pragma once
// RDM and the patch brought together: library heads patched for discovered devices, consecutive
// addresses for a universe's devices, and the readdress mode in which selecting a head sets the
// current device's address and personality.
#include "core/output/rdm_devices.h"

#include <cstdint>

// 0 off, 1 readdress, 2 repatch.
extern int rdm_patch_mode;
// Why the last rdm_patch_device_head failed.
extern char rdm_error_text[64];

int rdm_state_word();
int rdm_set_patch_mode(int mode);
int rdm_step_current_device(bool forward);
int rdm_patch_device_head(int index);
int rdm_readdress_universe(uint32_t universe, bool patch_heads);
int rdm_readdress_all(uint32_t universe_count, bool patch_heads);
int rdm_readdress_to_selected_head();
// The attribute an E1.20 slot label stands for; 0xFFFF when the library has none for it.
uint16_t rdm_slot_attribute(uint16_t slot_label);
