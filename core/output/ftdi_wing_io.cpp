/*
 * Moves bytes between the panel code and the FTDI devices in the slot table, and keeps the panel
 * rows in step with that table. Reads, writes and queue rewrites try the shared busy flag without
 * waiting: a write that finds it taken goes to the slot's pending queue, a read returns nothing.
 * Queued bytes go out ahead of newer ones. When the driver fails in these calls, the flag is
 * released first and the panel row closed after it. The device search opens and closes rows, then
 * publishes the module plan.
 */
#include "core/output/ftdi_wing_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/engine/engine_output.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_traffic.h"
#include "core/input/setup_options.h"
#include "core/output/serial_ports.h"
#include "core/output/universe_settings.h"
#include "core/output/wing_dmx.h"
#include "core/services/data_paths.h"

FtdiWingIo ftdi_wing_io;

namespace {

using platform::ftdi_backend;

bool valid(int slot) { return slot >= 0 && slot < ftdi_slot_count; }
// An out-of-range slot gives null just like a closed one, so a caller's single null test also
// covers the range before it indexes ftdi_wing_io.slots.
platform::FtdiHandle handle_of(int slot) { return valid(slot) ? ftdi_devices.slots[slot].handle : nullptr; }

// The board test's capture of wing traffic: on while the capture flag is set and the capture mode
// has its wing bit.
void capture_wing_bytes(const uint8_t* bytes, size_t length) {
    if (panel_hardware.debug_options & debug_capture_usb) append_panel_traffic(bytes, int(length));
}

// The caller must hold the busy flag, which is given back here before a failed slot is closed. A
// partly sent queue and a driver failure both come out as 0.
int rewrite_and_release(int slot) {
    const int result = ftdi_rewrite_held(slot);
    ftdi_end();
    if (result < 0) close_panel_device(slot, close_rewrite_failed);
    return result > 0 ? 1 : 0;
}

}  // namespace

int ftdi_rewrite_held(int slot) {
    FtdiWingSlot& w = ftdi_wing_io.slots[slot];
    if (w.pending_length == 0) return 1;
    size_t written = 0;
    if (ftdi_backend().write(handle_of(slot), w.pending, w.pending_length, written) != platform::ftdi_ok) {
        ftdi_report_error_handle(platform::ftdi_io_error, handle_of(slot), "USB Wing rewrite failed.");
        w.pending_length = 0;
        return -1;
    }
    // With 10 bytes queued and 4 taken, the last 6 move to the front and stay pending, and 0 says
    // the queue is not empty yet. The ranges can overlap, hence memmove.
    if (written < w.pending_length) {
        std::memmove(w.pending, w.pending + written, w.pending_length - written);
        w.pending_length -= uint32_t(written);
        return 0;
    }
    w.pending_length = 0;
    return 1;
}

void note_short_write(int slot, const char* text, const uint8_t* data, size_t length, size_t written) {
    FtdiWingSlot& w = ftdi_wing_io.slots[slot];
    log_printf("%s too few bytes written %i %i", text, int(length), int(written));
    ++w.errors;
    ++ftdi_wing_io.short_writes;
    // At most the first 10 bytes are kept, from the start of the data rather than from where the
    // device stopped.
    std::memcpy(w.last_short_write, data, std::min<size_t>(length, sizeof w.last_short_write));
}

int ftdi_wing_write(int slot, const uint8_t* data, size_t length) {
    platform::FtdiHandle h = handle_of(slot);
    if (!h) return 0;
    capture_wing_bytes(data, length);
    FtdiWingSlot& w = ftdi_wing_io.slots[slot];
    // Counted before the outcome is known, so queued, dropped and failed writes are included.
    ++w.writes;
    w.bytes_written += uint32_t(length);
    if (!ftdi_try_begin()) {
        // A DMX write runs on the engine thread: the bytes wait their turn.
        if (w.pending_length + length <= ftdi_pending_capacity - 1) {
            // The queue holds at most 1999 bytes: with 1990 waiting, 9 more fit, while 10 are
            // dropped whole and counted as an error.
            std::memcpy(w.pending + w.pending_length, data, length);
            w.pending_length += uint32_t(length);
            ++w.queued_writes;
        } else {
            log_printf("USB Wing locked by DMX task buf full");
            ++w.errors;
        }
        return 0;
    }
    const int queue = ftdi_rewrite_held(slot);
    if (queue <= 0) {
        ftdi_end();
        if (queue < 0) close_panel_device(slot, close_rewrite_failed);
        return 0;
    }
    size_t written = 0;
    if (ftdi_backend().write(h, data, length, written) != platform::ftdi_ok) {
        ftdi_report_error_handle(platform::ftdi_io_error, h, "USB Wing write failed.");
        ftdi_end();
        close_panel_device(slot, close_write_failed);
        return 0;
    }
    if (written < length) note_short_write(slot, "USB Wing write", data, length, written);
    ftdi_end();
    return written == length ? 1 : 0;
}

int ftdi_wing_read(int slot, uint8_t* buffer, size_t limit) {
    platform::FtdiHandle h = handle_of(slot);
    if (!h || limit == 0) return 0;
    if (!ftdi_try_begin()) return 0;   // the engine's DMX write: read on the next pass
    size_t waiting = 0;
    if (ftdi_backend().waiting(h, waiting) != platform::ftdi_ok) {
        // Every way out after ftdi_try_begin has to release the flag, or all later sequences on
        // either thread would be skipped.
        ftdi_end();
        ftdi_report_error_handle(platform::ftdi_io_error, h, "USB Wing Read Status failed.");
        close_panel_device(slot, close_status_failed);
        return 0;
    }
    if (waiting == 0) {
        ftdi_end();
        return 0;
    }
    size_t got = 0;
    // Takes no more than is waiting and no more than the buffer holds: 300 waiting with a limit of
    // 64 asks for 64.
    if (ftdi_backend().read(h, buffer, std::min(waiting, limit), got) != platform::ftdi_ok) {
        ftdi_end();
        log_printf("USB Wing Read failed. Handle: %i", int(reinterpret_cast<intptr_t>(h)));
        close_panel_device(slot, close_read_failed);
        return 0;
    }
    ftdi_end();
    if (got == 0) {
        log_printf("USB Wing Read returned -ve number of bytes.");
        return 0;
    }
    capture_wing_bytes(buffer, got);
    FtdiWingSlot& w = ftdi_wing_io.slots[slot];
    ++w.reads;
    w.bytes_read += uint32_t(got);
    return int(got);
}

// A closed slot or an empty queue gives 1 without touching the busy flag. If the flag is taken,
// the queue stays as it is and 0 is returned.
int ftdi_rewrite_pending(int slot) {
    if (!handle_of(slot)) return 1;
    if (ftdi_wing_io.slots[slot].pending_length == 0) return 1;
    if (!ftdi_try_begin()) return 0;
    return rewrite_and_release(slot);
}

int serial_wing_write(int, const uint8_t*, size_t) { return 0; }

int serial_wing_close(int) { return 0; }

// Returns the number of bytes the device took, not the 1 of ftdi_wing_write, so a partial write
// shows against length. A driver failure gives 0 and leaves the row open.
int ftdi_write_firmware(int slot, const uint8_t* data, uint16_t length) {
    platform::FtdiHandle h = handle_of(slot);
    if (!h) return 0;
    size_t written = 0;
    if (ftdi_backend().write(h, data, length, written) != platform::ftdi_ok) {
        ftdi_report_error_handle(platform::ftdi_io_error, h, "Write firmware failed.");
        return 0;
    }
    return int(written);
}

void publish_panel_modules() {
    WingDmxPlan plan;
    for (int i = 0; i < 4; ++i) {
        const ModuleSlot& m = panel_hardware.usb_modules[i];
        plan.modules[i] = {m.in_use != 0, int(m.row), m.mode == 4 ? 4 : 2};
    }
    plan.serial_driver = wings_option_serial_driver();
    plan.auto_dmx = (setup_value(opt_wings_and_interfaces) & 0x1) != 0;
    publish_wing_dmx_plan(plan);   // taken by the engine's next pass, or by the next search
}

int search_panel_devices(bool other_interfaces) {
    // With the virtual COM port path chosen, its devices answer the listing with an invalid handle.
    const bool virtual_ports = (setup_value(opt_wings_and_interfaces) & 0x4) != 0;
    const int listed = ftdi_list_devices(other_interfaces, current_engine_tick(), virtual_ports);
    for (int slot = 0; slot < ftdi_slot_count; ++slot) {
        const FtdiSlot& s = ftdi_devices.slots[slot];
        // The row still shows the state before this listing, so comparing it with the handle finds
        // the changes: a handle without a row is a new device, a row without a handle is one that
        // went away.
        const bool row_present = panel_hardware.rows[slot].present;
        if (s.handle && !row_present) {
            // Bytes still queued for an earlier device on this slot must not go out to the new
            // one.
            ftdi_wing_io.slots[slot].pending_length = 0;
            ftdi_first_dmx_write[slot] = true;
            panel_device_opened(slot, s.kind);
            log_printf_plain("Panel device %i found: %s", slot, s.description);
        } else if (!s.handle && row_present) {
            close_panel_device(slot, close_reset);
        }
    }
    publish_panel_modules();
    return listed;
}

void log_panel_devices() {
    std::string rows;
    for (int slot = 0; slot < ftdi_slot_count; ++slot) {
        if (!panel_hardware.rows[slot].present) continue;
        char row[96];
        std::snprintf(row, sizeof row, "%s%i %s", rows.empty() ? "" : ", ", slot, ftdi_devices.slots[slot].description);
        rows += row;
    }
    const bool serial = board_serial.board_serial_mode && serial_handle >= 0;
    log_printf_plain("Panel devices: USB %s%s, front panel serial link %s", rows.empty() ? "none" : rows.c_str(),
                     wings_option_serial_driver() ? " (serial driver: no USB search)" : "", serial ? "open" : "off");
}
