/*
 * Offers each host address that has both an address and a mask as a choice, marking the one output
 * uses now; false means no interface qualified, not that listing failed.
 */
#include "core/output/interface_choices.h"

#include "core/output/output_seams.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/socket.h"

bool list_interface_addresses() {
    output_hooks.begin_select_choices();
    bool added = false;
    for (const InterfaceAddress& a : host_interface_addresses()) {
        if (a.address == 0 || a.mask == 0) continue;
        char text[16];
        output_hooks.add_select_choice(format_ipv4(a.address, text, sizeof text), a.address,
                                       a.address == output_engine.ip_address);
        added = true;
    }
    return added;
}
