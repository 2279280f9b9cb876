/*
 * Keeps a fixed table of FTDI slots: a listing opens each new device into a free slot and sorts it
 * by its description, and two output functions send DMX frames to the first slot of the DMX
 * interface kind. One busy flag keeps listings and output passes apart; either skips its turn when
 * the flag is taken, while closing waits for it. Each output function sets its device up on the
 * first pass and remembers that in a ready flag, which it drops when it finds the slot's handle
 * gone.
 */
#include "core/output/ftdi_devices.h"

#include "core/input/panel_devices.h"
#include "core/services/data_paths.h"
#include "core/services/file_lookup.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/engine/engine_output.h"
#include "core/input/console_log.h"
#include "core/output/universe_settings.h"

FtdiDevices ftdi_devices;
// ftdi_try_begin never waits, and after it succeeds each way out has to call ftdi_end, or no
// listing or output pass would run again.
std::atomic_flag ftdi_busy = ATOMIC_FLAG_INIT;

namespace {

using platform::ftdi_backend;

bool begins(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// Status 0 prints nothing, so callers may pass a result on untested.
void vreport(int status, const char* format, va_list args) {
    if (status == 0) return;
    char message[400];
    std::vsnprintf(message, sizeof message, format, args);
    log_printf("%s%s", message, ftdi_status_text(status));
}

// The handle is forgotten even when closing fails. The kind stays, so the output functions can
// still find the slot, meet the null handle and clear their ready flag.
void close_slot(FtdiSlot& s, const char* failure) {
    if (s.handle && ftdi_backend().close(s.handle) != platform::ftdi_ok)
        ftdi_report_error_handle(platform::ftdi_io_error, s.handle, "%s", failure);
    s.handle = nullptr;
    s.open = 0;
    s.seen = 0;   // free for the device when a listing finds it again
}

int first_interface_slot() {
    for (int i = 0; i < ftdi_slot_count; ++i)
        if (ftdi_devices.slots[i].kind == ftdi_kind_dmx_interface) return i;
    return -1;
}

bool write_all(platform::FtdiHandle h, const uint8_t* bytes, size_t length) {
    size_t written = 0;
    return ftdi_backend().write(h, bytes, length, written) == platform::ftdi_ok && written == length;
}

size_t read_some(platform::FtdiHandle h, uint8_t* buffer, size_t length) {
    size_t got = 0;
    return ftdi_backend().read(h, buffer, length, got) == platform::ftdi_ok ? got : 0;
}

// The widget's receive messages: 7E label length-low length-high data... ; label 5 is DMX.
void read_enttec_input(platform::FtdiHandle h, uint8_t* dmx_input) {
    uint8_t message[514];
    size_t waiting = 0;
    // Empties the device's buffer, so the last complete DMX message is the one left in dmx_input.
    while (ftdi_backend().waiting(h, waiting) == platform::ftdi_ok && waiting > 0) {
        uint8_t byte = 0;
        if (read_some(h, &byte, 1) == 0) return;
        // Anything but a start byte is skipped, which finds the next message after a cut one and
        // also passes over end bytes.
        if (byte != 0x7e) continue;
        uint8_t header[3];
        const size_t got = read_some(h, header, 3);
        if (got == 0) return;
        if (got < 3) continue;
        // Low byte first: 01 02 means 0x0201, 513 bytes. A longer claim is cut to the buffer, and
        // the rest falls to the start byte search.
        const size_t length = std::min<size_t>(size_t(header[1] | header[2] << 8), sizeof message);
        if (length == 0) continue;
        const size_t body = read_some(h, message, length);
        if (body == 0) return;
        // Messages with other labels are read to their end before being dropped, so their data
        // isn't searched for a start byte.
        if (body < length || header[0] != 5) continue;
        // Status byte, start code, then the slots.
        if (length > 2) std::memcpy(dmx_input, message + 2, std::min<size_t>(length - 2, 512));
    }
}

}  // namespace

bool ftdi_try_begin() { return !ftdi_busy.test_and_set(std::memory_order_acquire); }
void ftdi_end() { ftdi_busy.clear(std::memory_order_release); }

const char* ftdi_status_text(int status) {
    static const char* const texts[] = {
        "", " ftdi: Invalid Handle", " ftdi: Device Not Found", " ftdi: Device Not Opened", " ftdi: IO Error",
        " ftdi: Insufficient Resources", " ftdi: Invalid Parameter", " ftdi: Invalid Baud Rate",
        " ftdi: Device Not Opened For Erase", " ftdi: Device Not Opened For Write", " ftdi: Failed To Write Device",
        " ftdi: EEPROM Read Failed", " ftdi: EEPROM Write Failed", " ftdi: EEPROM Erase Failed",
        " ftdi: EEPROM Not Present", " ftdi: EEPROM Not Programmed", " ftdi: Invalid Args", " ftdi: Not Supported",
        " ftdi: Other Error",
    };
    return status >= 0 && status <= 18 ? texts[status] : " ftdi: Status Unknown";
}

void ftdi_report_error(int status, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vreport(status, format, args);
    va_end(args);
}

// Formats first and hands the result on as an argument, so a percent sign in it isn't read as a
// format again.
void ftdi_report_error_handle(int status, platform::FtdiHandle handle, const char* format, ...) {
    char message[300];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    ftdi_report_error(status, "%s Handle: %p", message, handle);
}

// The first match decides, so a description with the first prefix and both Dual and MIDI is a dual
// DMX device. A description with no known prefix counts as a DMX interface.
uint16_t classify_ftdi_device(const char* d) {
    if (begins(d, "Corvane")) {
        if (!std::strcmp(d, "Corvane Vantel Wing") || !std::strcmp(d, "Corvane Fendral Wing")) return ftdi_kind_wing;
        if (std::strstr(d, "Dual")) return ftdi_kind_dual_dmx;
        if (std::strstr(d, "Audio")) return ftdi_kind_audio;
        if (std::strstr(d, "MIDI")) return ftdi_kind_midi;
        return ftdi_kind_compact;
    }
    // Has to come before the prefix test below, which matches this name too and would make it a
    // wing.
    if (!std::strcmp(d, "Keldwyn Lorin Wing Compact")) return ftdi_kind_compact;
    if (begins(d, "Keldwy")) return ftdi_kind_wing;
    return ftdi_kind_dmx_interface;
}

// Returns 0 only when the device count can't be read; a listing skipped for the busy flag, or one
// where single devices failed, still gives 1.
int ftdi_list_devices(bool other_interfaces, uint32_t engine_tick, bool virtual_port_mode) {
    if (!ftdi_try_begin()) return 1;   // another sequence runs: list on the next poll
    FtdiDevices& t = ftdi_devices;
    int count = 0;
    const int listed = ftdi_backend().count(count);
    if (listed != platform::ftdi_ok) {
        ftdi_report_error(listed, "List devices failed.");
        ftdi_end();
        return 0;
    }
    if (count == 0) {
        for (FtdiSlot& s : t.slots)
            if (s.handle && !s.virtual_port) close_slot(s, "Close device failed");
    }
    for (int index = 0; index < count; ++index) {
        char serial[16] = {}, description[64] = {};
        int status = ftdi_backend().serial_number(index, serial, sizeof serial);
        // This status is taken as a device without a serial number: it goes on with an empty one,
        // where other errors skip the device.
        const bool no_serial = status == platform::ftdi_other_error;
        if (no_serial) serial[0] = 0;
        else if (status != platform::ftdi_ok) {
            if (!(status == platform::ftdi_invalid_handle && virtual_port_mode))
                ftdi_report_error(status, "FTDI Error reading serial number. Index:%i", index);
            continue;
        }
        status = ftdi_backend().description(index, description, sizeof description);
        description[63] = 0;
        if (status != platform::ftdi_ok) {
            ftdi_report_error(status, "FTDI Error reading product description. Index:%i", index);
            continue;
        }
        if (!begins(description, "Corvane") && !begins(description, "Keldwy") && !other_interfaces) continue;
        // Only slots with a handle are compared, by serial number and description together, not by
        // listing index.
        FtdiSlot* known = nullptr;
        for (FtdiSlot& s : t.slots)
            if (s.handle && !std::strcmp(s.serial_number, serial) && !std::strcmp(s.description, description)) known = &s;
        if (known) {
            known->seen = 1;
            continue;
        }
        // A slot is free only with no handle, no seen mark and no virtual port; with none left the
        // device waits for a later listing.
        int free_slot = -1;
        for (int i = 0; i < ftdi_slot_count && free_slot < 0; ++i)
            if (!t.slots[i].handle && !t.slots[i].seen && !t.slots[i].virtual_port) free_slot = i;
        if (free_slot < 0) continue;
        FtdiSlot& s = t.slots[free_slot];
        platform::FtdiHandle handle = nullptr;
        status = ftdi_backend().open(index, handle);
        if (status != platform::ftdi_ok) {
            // A device that reports not opened is passed over without a log entry; its slot stays
            // free, so the next listing can try again.
            if (status != platform::ftdi_not_opened)
                ftdi_report_error_handle(status, handle, "Error opening FTDI device, port:%i", free_slot);
            s.seen = s.open = 0;
            s.handle = nullptr;
            continue;
        }
        if (no_serial) log_printf("Device does not have a serial number: Index:%i", index);
        s.handle = handle;
        s.seen = 1;
        s.kind = ftdi_kind_dmx_interface;
        s.assigned_module = ftdi_no_module;
        s.open_tick = engine_tick;
        std::memcpy(s.serial_number, serial, sizeof s.serial_number);
        std::memcpy(s.description, description, sizeof s.description);
        s.open = 1;
        s.kind = classify_ftdi_device(description);
        log_trace(14, 1, uint32_t(free_slot), s.kind);
        log_printf("FTDI Got device port %i type %s", free_slot, description);
    }
    t.open_count = 0;
    for (const FtdiSlot& s : t.slots) t.open_count += s.handle ? 1 : 0;
    ftdi_end();
    return 1;
}

int ftdi_close_device(int slot) {
    if (slot < 0 || slot >= ftdi_slot_count) return 0;
    // The engine's DMX writes hold the flag only for their device calls: wait them out, so the
    // handle never goes while one is written to.
    bool held = false;
    for (int tries = 0; tries < 100000 && !(held = ftdi_try_begin()); ++tries) std::this_thread::yield();
    close_slot(ftdi_devices.slots[slot], "Reset: Close device failed");
    // Released only if this call took it; otherwise the flag belongs to another sequence.
    if (held) ftdi_end();
    return 1;
}

bool enttec_marker_present() { return file_or_resource_exists(QString::fromUtf8(data_path_utf8("enttec"))); }

// Returns 0 when not ready, when no interface is open or when the line setup fails. Disabled
// output, a skipped pass and a failed write all return 1.
int enttec_pro_output(const uint8_t* frame, int count, bool ready, bool enable, uint8_t* dmx_input) {
    FtdiDevices& t = ftdi_devices;
    if (!ready) return 0;
    if (!enable) return 1;
    const int slot = first_interface_slot();
    if (slot < 0) return 0;
    platform::FtdiHandle h = t.slots[slot].handle;
    if (!h) {
        t.enttec_ready = false;
        return 0;
    }
    if (!ftdi_try_begin()) return 1;   // the panel thread is listing: this pass is skipped
    auto& io = ftdi_backend();
    // Runs once until the flag is cleared. If set_line fails the flag stays false and the next
    // pass tries again; input or output mode is chosen here and kept until the next setup.
    if (!t.enttec_ready) {
        if (!io.set_line(h, 500000, 2)) {
            ftdi_end();
            return 0;
        }
        io.purge(h);
        io.clear_rts(h);
        // The widget receives only when no network input feeds the first universe.
        t.enttec_input_mode = enttec_marker_present() &&
                              !(engine::engine_universe_flags(0) & (universe_artnet_input | universe_pathport_input));
        t.enttec_ready = true;
        const uint8_t end[] = {0xe7};
        write_all(h, end, sizeof end);
        if (t.enttec_input_mode) {
            const uint8_t receive_always[] = {0x7e, 0x08, 0x01, 0x00, 0x00, 0xe7, 0x00};
            write_all(h, receive_always, sizeof receive_always);
        } else {
            const uint8_t get_parameters[] = {0x7e, 0x03, 0x02, 0x00, 0x00, 0x00, 0xe7};
            write_all(h, get_parameters, sizeof get_parameters);
            uint8_t discard[200];
            size_t waiting = 0;
            if (io.waiting(h, waiting) == platform::ftdi_ok && waiting > 0)
                read_some(h, discard, std::min(waiting, sizeof discard));
            const uint8_t set_parameters[] = {0x7e, 0x04, 0x05, 0x00, 0x00, 0x00, 0x78, 0x0a, 0x28, 0xe7};
            write_all(h, set_parameters, sizeof set_parameters);
        }
    }
    if (t.enttec_input_mode) {
        if (dmx_input) read_enttec_input(h, dmx_input);
        ftdi_end();
        return 1;
    }
    const size_t n = size_t(std::clamp(count, 0, 512));
    uint8_t message[518];
    message[0] = 0x7e;
    // The length counts the start code too: 512 slots give 513, sent as 01 02. With 5 bytes in
    // front and the end byte behind, that fills the 518-byte message.
    message[1] = 0x06;
    message[2] = uint8_t((n + 1) & 0xff);
    message[3] = uint8_t((n + 1) >> 8);
    message[4] = 0;
    std::memcpy(message + 5, frame, n);
    message[5 + n] = 0xe7;
    const bool written = write_all(h, message, n + 6);
    // Given back before the panel code is told to close the slot, since ftdi_close_device waits
    // for this flag itself.
    ftdi_end();
    // The device went away: the panel code's failure handling closes it, the next listing finds it again.
    if (!written) close_panel_device(slot, close_write_failed);
    return 1;
}

// Uses the same interface slot as enttec_pro_output but keeps its own ready flag.
int usbdmx_ftdi_output(const uint8_t* frame, int count, bool enable) {
    FtdiDevices& t = ftdi_devices;
    if (!enable) return 1;
    const int slot = first_interface_slot();
    if (slot < 0) return 0;
    platform::FtdiHandle h = t.slots[slot].handle;
    if (!h) {
        t.usbdmx_ready = false;
        return 0;
    }
    if (!ftdi_try_begin()) return 1;
    if (!t.usbdmx_ready) {
        if (!ftdi_backend().set_line(h, 500000, 1)) {
            ftdi_end();
            return 0;
        }
        t.usbdmx_ready = true;
        const uint8_t hello[] = {'&', 'f', 'D', 'O', 0};
        write_all(h, hello, sizeof hello);
    }
    const size_t n = size_t(std::clamp(count, 0, 512));
    uint8_t bytes[3 * 512];
    // Three bytes per slot: a command for the lower or upper 256, the low byte of the slot index,
    // then the value. Index 300 goes as 0x49, 0x2C and its level.
    for (size_t c = 0; c < n; ++c) {
        bytes[3 * c] = c < 256 ? 0x48 : 0x49;
        bytes[3 * c + 1] = uint8_t(c);
        bytes[3 * c + 2] = frame[c];
    }
    write_all(h, bytes, 3 * n);
    ftdi_end();
    return 1;
}
