#include "media/src/network_interface_combo.h"

#include "media/src/interface_choices.h"

#include <QComboBox>
#include <QVariant>

bool fill_network_interface_combo(QComboBox* combo, const std::vector<InterfaceAddress>& interfaces, uint32_t active) {
    combo->clear();
    int current = -1;
    for (const InterfaceChoice& c : interface_choices(interfaces, active, &current))
        combo->addItem(c.text, QVariant::fromValue(c.data));
    if (current < 0) return true;
    combo->setCurrentIndex(current);
    return false;
}

bool apply_network_interface_combo(QComboBox* combo, uint32_t active, void (*take)(uint32_t address, uint32_t mask)) {
    const QVariant data = combo->currentData();
    if (!data.isValid()) return false;
    const quint64 value = data.toULongLong();
    const uint32_t address = interface_choice_address(value), mask = interface_choice_mask(value);
    if (address == active) return false;
    if (take) take(address, mask);
    return true;
}
