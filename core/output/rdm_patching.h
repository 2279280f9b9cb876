#pragma once
// RDM and the patch brought together: library heads patched for discovered devices, consecutive
// addresses for a universe's devices, and the readdress mode in which selecting a head sets the
// current device's address and personality.
#include "core/output/rdm_devices.h"

#include <cstddef>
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
// Repatch mode: the selected head becomes the current device's library head at its address.
int rdm_repatch_selected_head();
// The head-type name made of the device's labels, when it is safe as a file name: no path
// separators, no "..", no control characters or other characters a file name cannot hold.
bool rdm_head_type_name(const RdmDevice& device, char* out, size_t capacity);
// Creates, saves and fills a head type from the device's slot data; 1 when created.
int rdm_create_head_type(const RdmDevice& device);
// The head-type creation job, the RDM stage's one job (none while the information sweep runs):
// slots first, the head type once slot 0 has its label; given up after five seconds without slot
// information. now is the engine tick.
int rdm_create_head_from_device(const RdmDevice& device, uint32_t now);
int rdm_head_creation_step(uint32_t now);

// The attribute an E1.20 slot label stands for; 0xFFFF when the library has none for it.
uint16_t rdm_slot_attribute(uint16_t slot_label);
