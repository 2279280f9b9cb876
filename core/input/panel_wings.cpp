/*
 * Decides which wing a connected device serves and brings that device up. Assignment links the two
 * both ways, the row naming its wing and the wing its row, in the shared panel_hardware. It comes
 * first, because start_wing_device takes the wing from the row, then sets the detected flags and
 * sends the opening commands. A later change of the wing switch goes through apply_wing_id_change,
 * which moves the device to the wing with the matching ID.
 */
#include "core/input/panel_wings.h"

#include <cstring>

#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/input/key_layouts.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_lamps.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

namespace {

// Bits of wing_setup_word, by which the assignment functions pick the wings that suit a device.
constexpr uint32_t setup_fendral = 0x08, setup_wexley_wing = 0x40, setup_wexley_top = 0x80,
                   setup_halvard_wing = 0x800, setup_halvard_top = 0x1000;

PanelHardware& hw() { return panel_hardware; }

bool halvard_mode() { return halvard_layout_active(); }
// In Halvard mode wing 0 is the console's own playback section, given to no device unless the
// console is an Ostrel as Cv223.
uint16_t first_wing_for_devices() { return halvard_mode() && setup_value(opt_console_mode) != 2 ? 1 : 0; }

void send(int row, std::initializer_list<uint8_t> bytes) { send_to_panel_device(row, bytes.begin(), int(bytes.size())); }

// The range check lets callers pass a wing that may not exist, such as the one after the last or
// the former wing of a row that had none.
void clear_wing_caches(uint32_t wing) {
    if (wing >= panel_wing_count) return;
    WingRecord& w = hw().wings[wing];
    std::memset(w.lamp, 0, sizeof w.lamp);
    std::memset(w.legend_flag, 0, sizeof w.legend_flag);
    std::memset(w.legend_text, 0, sizeof w.legend_text);
}

// The present device of that type serving wing, other than row; -1 when none.
int other_server(int row, uint16_t type, uint16_t wing) {
    // The last row is left out of this search and of the one in type_present_elsewhere.
    for (int r = 0; r < panel_row_count - 1; ++r) {
        const PanelDeviceRow& d = hw().rows[r];
        if (r != row && d.present && d.device_type == type && d.wing == wing) return r;
    }
    return -1;
}

bool type_present_elsewhere(int row, uint16_t type) {
    for (int r = 0; r < panel_row_count - 1; ++r)
        if (r != row && hw().rows[r].present && hw().rows[r].device_type == type) return true;
    return false;
}

void give_wing(int row, uint16_t wing) {
    hw().rows[row].wing = wing;
    hw().wings[wing].row = uint16_t(row);
}

}  // namespace

// Gives the row the first suitable wing that no other present device serves, and returns 0 when it
// gets none.
int assign_wing(int row, uint8_t identity) {
    const bool wexley = identity >= 0x18 && identity <= 0x1f;
    int taken = 0;
    uint16_t taken_wing = 0;
    for (uint16_t j = first_wing_for_devices(); j < panel_wing_count; ++j) {
        const uint32_t word = wing_setup_word[j];
        if (!(word & setup_fendral) || (word & (setup_halvard_wing | setup_halvard_top))) continue;
        // Identities 0x18 to 0x1f need the 0x40 bit, while others need both 0x40 and 0x80 clear. A
        // setup word of 0x48 thus suits identity 0x18 but not 0x11, and 0x08 the other way round.
        if (wexley ? !(word & setup_wexley_wing) : (word & (setup_wexley_wing | setup_wexley_top)) != 0) continue;
        if (other_server(row, panel_wing, j) < 0) {
            give_wing(row, j);
            return 1;
        }
        ++taken;
        taken_wing = j;
    }
    // With two or more suitable wings, all served, nothing tells which device should yield, so the
    // newcomer gets none.
    if (taken != 1) return 0;
    // One wing set up and another device serves it: the newcomer takes it over.
    close_panel_device(other_server(row, panel_wing, taken_wing), close_wing_taken);
    give_wing(row, taken_wing);
    return 1;
}

int assign_external_wing(int row) {
    int taken = 0;
    uint16_t taken_wing = 0;
    // Wing 0 is passed over in Halvard mode whatever the console mode, unlike in
    // first_wing_for_devices.
    for (uint16_t j = halvard_mode() ? 1 : 0; j < panel_wing_count; ++j) {
        if (!(wing_setup_word[j] & setup_halvard_wing)) continue;
        // The test is for any other external device, not one on wing j, so the first suitable wing
        // is given only while this is the sole such device.
        if (!type_present_elsewhere(row, panel_kw812b_external)) {
            give_wing(row, j);
            wing_detected_state[j] |= 0x40;   // shown in its own window
            call_hook(SubsystemHook::open_halvard_wing_window, 1);
            return 1;
        }
        ++taken;
        taken_wing = j;
    }
    if (taken != 1) return 0;
    // The other device may be serving a different wing, in which case there is nothing to close
    // here.
    const int other = other_server(row, panel_kw812b_external, taken_wing);
    if (other >= 0) close_panel_device(other, close_wing_taken);
    give_wing(row, taken_wing);
    return 1;
}

void start_wing_device(int row, uint8_t identity) {
    PanelDeviceRow& r = hw().rows[row];
    const uint16_t w = r.wing;
    if (w >= panel_wing_count) return;
    log_trace(14, 5, uint32_t(row), w);
    // A reference, so the changes below go straight into the shared state. Bit 0x40, set by
    // assign_external_wing, survives every branch.
    uint32_t& flags = wing_detected_state[w];
    flags |= 1;
    hw().wings[w].version = r.identity_version;
    clear_wing_caches(w);
    if (identity >= 0x18 && identity <= 0x1f) {
        flags = (flags | 0x09) & ~0x06u;
        // This kind of device also clears the records of the following wing; for the last wing the
        // call does nothing.
        clear_wing_caches(w + 1u);
    } else if (identity >= 0x70 && identity <= 0x77) {
        // Identity 0x73 has low bits 3 and gets 0x25, while 0x70 gets 0x05.
        flags = (flags & ~0x1au) | ((identity & 7) == 3 ? 0x25 : 0x05);
    } else if ((identity & 7) == 1) {
        flags = (flags & ~0x1eu) | 0x01;
    } else {
        flags = (flags & ~0x0eu) | 0x11;
    }
    // decode_panel_message names these commands: 0x30 is Get serial, 0x39 Wing LED clear, 0x31 Get
    // serial string and 0x3a Wing resend options, whose 0x80 is the data value 0 with bit 7 set.
    send(row, {0x30});
    send_wing_display_levels(w);
    send_wing_init(w);
    send(row, {0x39});
    if ((identity & 7) == 3) send(row, {0x31});
    send(row, {0x3a, 0x80});
    update_wing_fitted_flags();
}

// The wing comes as an argument and is not looked up in the row.
void start_kw812b_wing(int row, uint16_t w) {
    if (w >= panel_wing_count) return;
    log_trace(14, 5, uint32_t(row), w);
    hw().wings[w].version = hw().rows[row].identity_version;
    // Marks the wing as set up, where assign_wing demands that the bit is already there.
    wing_setup_word[w] |= setup_fendral;
    hw().wings[w].row = uint16_t(row);
    clear_wing_caches(w);
    std::memset(hw().wings[w].rgb, 0, sizeof hw().wings[w].rgb);
    wing_detected_state[w] = (wing_detected_state[w] & ~0x0eu) | 0x01;
    send(row, {0x30});
    send_wing_display_levels(w);
    send_wing_init(w);
    send(row, {0x39});
    send(row, {0x0a, 0x80});
    send(row, {0x3a, 0x80});
    update_wing_fitted_flags();
}

int assign_wing_by_id(int row, uint16_t s) {
    if (row < 0 || row >= panel_row_count) return 0;
    bool any = false;
    for (uint8_t id : hw().wing_ids) any = any || id != 0;
    // With no IDs configured the switch has no say, and no message is posted.
    if (!any) return 0;
    PanelDeviceRow& r = hw().rows[row];
    const uint16_t old = r.wing;
    for (uint16_t j = first_wing_for_devices(); j < panel_wing_count; ++j) {
        // IDs are stored one higher than the switch reads, which keeps 0 free for no ID: switch 2
        // matches ID 3.
        if (hw().wing_ids[j] != s + 1) continue;
        if (j == old) return 1;
        // Wing j's registered device is read before the row takes the wing over.
        const uint16_t registered = hw().wings[j].row;
        const bool registered_present = registered < panel_row_count && hw().rows[registered].present;
        // The detected flags and version belong to the device, so they move with it and the old
        // wing is left as undetected.
        if (old < panel_wing_count) {
            wing_detected_state[j] = wing_detected_state[old];
            hw().wings[j].version = hw().wings[old].version;
            wing_detected_state[old] = 0;
            hw().wings[old].version = 0;
            hw().wings[old].row = 0;
        }
        // The records of wing j may describe the device registered there before, so they are
        // cleared and the row is sent its resend options.
        if (registered_present) {
            send(row, {0x3a, 0x80});
            clear_wing_caches(j);
        }
        r.wing = j;
        hw().wings[j].row = uint16_t(row);
        return 1;
    }
    // Reached when IDs exist but none matches among the wings open to devices.
    post_command_line_message("Wing ID not found", true);
    return 0;
}

void apply_wing_id_change(int row) {
    if (row < 0 || row >= panel_row_count) return;
    // Kept now because a successful assignment overwrites the row's wing, and the records of both
    // wings have to be cleared afterwards.
    const uint16_t old = hw().rows[row].wing;
    if (!assign_wing_by_id(row, hw().rows[row].wing_switch)) return;
    clear_wing_caches(old);
    clear_wing_caches(hw().rows[row].wing);
    update_wing_fitted_flags();
}
