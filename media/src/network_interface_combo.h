#pragma once
// The combo box of network interfaces both stand-alone programs offer the operator: filled from
// the machine's interfaces with the active one chosen, and its chosen entry taken by the program.
#include "core/platform/network_interfaces.h"

#include <cstdint>
#include <vector>

class QComboBox;

// Lists the entries of interfaces that are up, other than 0.0.0.0 and 127.0.0.1, as
// "name address" with the address in the low and the mask in the high 32 bits of the entry's
// data. False when the entry of the active address was found and made current (the last such
// entry), true otherwise, also when nothing was listed.
bool fill_network_interface_combo(QComboBox* combo, const std::vector<InterfaceAddress>& interfaces, uint32_t active);
// Makes the combo's current entry the program's interface through take (address and mask,
// network byte order): true when its address differs from the active one.
bool apply_network_interface_combo(QComboBox* combo, uint32_t active, void (*take)(uint32_t address, uint32_t mask));
