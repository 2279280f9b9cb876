/*
 * Builds the interface list in the order given and finds the active address in it.
 */
#include "media/src/interface_choices.h"

#include "media/src/file_utils.h"

#include <arpa/inet.h>

std::vector<InterfaceChoice> interface_choices(const std::vector<InterfaceAddress>& interfaces, uint32_t active,
                                               int* current) {
    std::vector<InterfaceChoice> out;
    int found = -1;
    for (const InterfaceAddress& a : interfaces) {
        if (!a.up || a.address == 0 || a.address == htonl(INADDR_LOOPBACK)) continue;
        out.push_back({QString("%5 %1").arg(ip_address_text(a.address)).arg(QString::fromLocal8Bit(a.name)),
                       quint64(a.mask) << 32 | a.address});
        // Taken after the push, hence size less one.
        if (a.address == active) found = int(out.size()) - 1;
    }
    if (current) *current = found;
    return out;
}
