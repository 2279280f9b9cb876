#pragma once
// The choice of the network interface both stand-alone programs carry: the automatic choice at
// start-up and the combo box of interfaces the operator picks from. Each program holds its own
// network identity (its core's address, mask and broadcast address and its settings' address),
// reached through the hooks below.
#include "core/platform/network_interfaces.h"

#include <cstdint>
#include <vector>

class QComboBox;

struct NetworkIdentityHooks {
    // The machine's interface entries; the host's when null.
    std::vector<InterfaceAddress> (*list_interfaces)() = nullptr;
    // The address the program works on now (network byte order); 0 when null.
    uint32_t (*active_address)() = nullptr;
    // Makes address and mask (network byte order) the program's identity; nothing when null.
    void (*take)(uint32_t address, uint32_t mask) = nullptr;
};
NetworkIdentityHooks& network_identity_hooks();

// Takes the interface default_interface_of picks among the machine's entries.
void choose_default_interface();
// Lists the entries of interfaces that are up, other than 0.0.0.0 and 127.0.0.1, as
// "name address" with the address in the low and the mask in the high 32 bits of the entry's
// data. False when the entry of the active address was found and made current (the last such
// entry), true otherwise, also when nothing was listed.
bool fill_network_interface_combo(QComboBox* combo);
// Makes the combo's current entry the program's interface: true when its address differs from
// the active one.
bool apply_network_interface_combo(QComboBox* combo);
