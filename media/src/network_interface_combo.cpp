/*
 * Turns the machine's interface entries into a default choice or a combo box list and hands the
 * picked address and mask to the program. The helpers look the hooks up at call time, so a hook
 * set later takes effect on the next call.
 */
#include "media/src/network_interface_combo.h"

#include "media/src/interface_choices.h"

#include <QComboBox>
#include <QVariant>

namespace {

std::vector<InterfaceAddress> machine_interfaces() {
    const NetworkIdentityHooks& hooks = network_identity_hooks();
    return hooks.list_interfaces ? hooks.list_interfaces() : host_interface_addresses();
}

uint32_t active_address() {
    const NetworkIdentityHooks& hooks = network_identity_hooks();
    return hooks.active_address ? hooks.active_address() : 0;
}

void take(uint32_t address, uint32_t mask) {
    if (network_identity_hooks().take) network_identity_hooks().take(address, mask);
}

}  // namespace

NetworkIdentityHooks& network_identity_hooks() {
    static NetworkIdentityHooks hooks;
    return hooks;
}

void choose_default_interface() {
    const InterfaceAddress chosen = default_interface_of(machine_interfaces());
    take(chosen.address, chosen.mask);
}

bool fill_network_interface_combo(QComboBox* combo) {
    combo->clear();
    // Stays -1 unless interface_choices finds the active address; the test after the loop turns
    // that into the result.
    int current = -1;
    for (const InterfaceChoice& c : interface_choices(machine_interfaces(), active_address(), &current))
        combo->addItem(c.text, QVariant::fromValue(c.data));
    if (current < 0) return true;
    combo->setCurrentIndex(current);
    return false;
}

bool apply_network_interface_combo(QComboBox* combo) {
    const QVariant data = combo->currentData();
    if (!data.isValid()) return false;
    const quint64 value = data.toULongLong();
    const uint32_t address = interface_choice_address(value), mask = interface_choice_mask(value);
    // Just the address is compared: the same address with another mask counts as unchanged and is
    // not taken.
    if (address == active_address()) return false;
    take(address, mask);
    return true;
}
