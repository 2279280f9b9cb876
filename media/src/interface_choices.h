#pragma once
// The entries of a network-interface list as both stand-alone programs offer it: each address of
// an interface that is up, other than 0.0.0.0 and 127.0.0.1, as "name address", its data the
// address in the low and the mask in the high 32 bits (network byte order).
#include "core/platform/network_interfaces.h"

#include <QString>
#include <cstdint>
#include <vector>

struct InterfaceChoice {
    QString text;
    quint64 data;
};

// `current` gets the position of the last entry of the active address, -1 when none.
std::vector<InterfaceChoice> interface_choices(const std::vector<InterfaceAddress>& interfaces, uint32_t active,
                                               int* current);
inline uint32_t interface_choice_address(quint64 data) { return uint32_t(data); }
inline uint32_t interface_choice_mask(quint64 data) { return uint32_t(data >> 32); }
