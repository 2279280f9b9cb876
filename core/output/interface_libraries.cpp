/*
 * Sends the first universe's frame to one of four vendor libraries, each loaded at run time by the
 * first enabled call and closed by a disabled one. Each driver keeps its library handle, function
 * pointers and loaded state in a file-level object, so the output functions work as small state
 * machines called once per pass. A failed load leaves the state unloaded, and the next enabled
 * call tries again from the start. The interface manager and usbdmx drivers open the same file
 * name through separate library objects and look up different symbols in it.
 */
#include "core/output/interface_libraries.h"

#include <algorithm>
#include <cstring>

#include "core/platform/dynamic_library.h"

std::string interface_library_folder;

namespace {

using Fn = void*;

// The cast is unchecked: T must match the library's real signature. Callers test the pointers for
// null before relying on them.
template <typename T>
T bind(const platform::DynamicLibrary& library, const char* name) {
    return reinterpret_cast<T>(library.symbol(name));
}

// --- interface manager ---
using ListFn = int (*)(uint8_t* interfaces);
using OpenLinkFn = int (*)(uint8_t* interfaces, uint8_t* output, uint8_t* input);
using ModeFn = int (*)(uint8_t* interfaces, int mode);
// The buffers live here, with static lifetime, because the library keeps using the output buffer
// between calls; their addresses must not change while the link is open.
struct InterfaceManager {
    platform::DynamicLibrary library;
    bool loaded = false;
    ListFn get_all_connected = nullptr, get_all_opened = nullptr, close_link = nullptr, close_all_links = nullptr;
    OpenLinkFn open_link = nullptr;
    ModeFn set_interface_mode = nullptr;
    Fn register_interface_change = nullptr, unregister_interface_change = nullptr;
    Fn register_input_change = nullptr, unregister_input_change = nullptr;
    uint8_t interfaces[512] = {};   // 32 entries of 16 bytes, filled by the library
    uint8_t output[512] = {};
} manager;

// --- DMX4ALL ---
using ComPortFn = int (*)(int port);
using SetDmxFn = int (*)(int first_channel, int length, const uint8_t* values);
using ComParametersFn = int (*)(int, int, int, int);
using ClearFn = int (*)();
struct Dmx4all {
    platform::DynamicLibrary library;
    bool loaded = false;
    ComPortFn set_com_port = nullptr;
    SetDmxFn set_dmx = nullptr;
    ComParametersFn set_com_parameters = nullptr;
    ClearFn clear_com_port = nullptr;
    // Counts passes to pick the part to send. Its wrap at 65536 is a multiple of both 2 and 4, so
    // the rotation carries on unbroken.
    uint16_t part = 0;
} dmx4all;

// --- usbdmx ---
using UsbdmxOpenFn = int (*)(int device, void** handle);
using UsbdmxCloseFn = int (*)(void* handle);
using UsbdmxTxFn = int (*)(void* handle, int universe, int slots, uint8_t* buffer, int configuration, float time,
                           float time_break, float time_mab, uint16_t* timestamp, uint8_t* status);
// The order matters: usbdmx_output calls entry 1 (usbdmx_open) and entry 12 (usbdmx_tx) by index,
// so a name inserted before them shifts the calls onto the wrong functions.
const char* const usbdmx_names[] = {
    "usbdmx_version", "usbdmx_open", "usbdmx_close", "usbdmx_device_id", "usbdmx_is_xswitch",
    "usbdmx_is_rodin1", "usbdmx_is_rodin2", "usbdmx_is_rodint", "usbdmx_is_usbdmx21", "usbdmx_product_get",
    "usbdmx_serial_number_get", "usbdmx_device_version", "usbdmx_tx", "usbdmx_rx", "usbdmx_tx_set",
    "usbdmx_tx_set_blocking", "usbdmx_tx2_set", "usbdmx_tx2_set_blocking", "usbdmx_tx_get",
    "usbdmx_tx_get_blocking", "usbdmx_tx2_get", "usbdmx_tx2_get_blocking", "usbdmx_rx_set",
    "usbdmx_rx_set_blocking", "usbdmx_rx_get", "usbdmx_rx_get_blocking", "usbdmx_tx_frames",
    "usbdmx_rx_frames", "usbdmx_tx_startcode_set", "usbdmx_tx_startcode_get", "usbdmx_rx_startcode_set",
    "usbdmx_rx_startcode_get", "usbdmx_tx_slots_set", "usbdmx_tx_slots_get", "usbdmx_rx_slots_get",
    "usbdmx_tx_timing_set", "usbdmx_tx_timing_get", "usbdmx_id_led_set", "usbdmx_id_led_get",
};
constexpr size_t usbdmx_name_count = sizeof usbdmx_names / sizeof usbdmx_names[0];
struct Usbdmx {
    platform::DynamicLibrary library;
    bool loaded = false;
    Fn entries[usbdmx_name_count] = {};
    void* handle = nullptr;
    uint8_t transmit[513] = {};
    uint16_t timestamp = 0;
    uint8_t status = 0;
} usbdmx;

// --- DasHard ---
using DasCommandFn = int (*)(int command, int count, uint8_t* data);
// Here running stands for both "library loaded" and "device started"; command is valid only while
// it is true.
struct Dashard {
    platform::DynamicLibrary library;
    bool running = false;
    DasCommandFn command = nullptr;
} dashard;

bool load(platform::DynamicLibrary& library, const char* name) {
    return library.open(interface_library_path(name));
}

}  // namespace

// With the folder "libs", "usbdmx" gives "libs/libusbdmx.so"; without a folder the bare file name
// is left to the loader's search.
std::string interface_library_path(const char* name) {
    const std::string file = std::string("lib") + name + ".so";
    return interface_library_folder.empty() ? file : interface_library_folder + "/" + file;
}

// Passes after the first only refresh the shared buffer. A disabled call that finds nothing loaded
// still returns 1.
int interface_manager_output(const uint8_t* frame, bool enable) {
    InterfaceManager& m = manager;
    if (enable && !m.loaded) {
        if (!load(m.library, "usbdmx")) return 0;
        m.get_all_connected = bind<ListFn>(m.library, "GetAllConnectedInterfaces");
        m.get_all_opened = bind<ListFn>(m.library, "GetAllOpenedInterfaces");
        m.set_interface_mode = bind<ModeFn>(m.library, "SetInterfaceMode");
        m.open_link = bind<OpenLinkFn>(m.library, "OpenLink");
        m.close_link = bind<ListFn>(m.library, "CloseLink");
        m.close_all_links = bind<ListFn>(m.library, "CloseAllLinks");
        m.register_interface_change = m.library.symbol("RegisterInterfaceChangeNotification");
        m.unregister_interface_change = m.library.symbol("UnregisterInterfaceChangeNotification");
        m.register_input_change = m.library.symbol("RegisterInputChangeNotification");
        m.unregister_input_change = m.library.symbol("UnregisterInputChangeNotification");
        // Without the calls the link needs, nothing of it is called at all.
        if (!m.get_all_connected || !m.open_link || !m.set_interface_mode || !m.close_link) {
            m.library.close();
            return 0;
        }
        // The list call comes first because it fills the interfaces buffer that the link and mode
        // calls are then given.
        m.get_all_connected(m.interfaces);
        m.open_link(m.interfaces, m.output, nullptr);
        m.set_interface_mode(m.interfaces, 2);
        m.loaded = true;
    }
    if (enable) {
        // Copies a full 512 bytes whatever the universe's size, so the frame must be at least that
        // long.
        std::memcpy(m.output, frame, sizeof m.output);
        return 1;
    }
    if (m.loaded) {
        // The link is closed while the library is still mapped; the other way round the call would
        // jump into unloaded code.
        m.close_link(m.interfaces);
        m.library.close();
        m.loaded = false;
    }
    return 1;
}

// Sends one part of the universe per pass to keep each transfer short, so a changed level can take
// up to four passes to go out. Optional entries that are missing are skipped and the call still
// returns 1.
int dmx4all_output(const uint8_t* frame, int count, bool enable, uint32_t first_universe_flags) {
    Dmx4all& d = dmx4all;
    if (enable && !d.loaded) {
        if (!load(d.library, "DMX4ALL")) return 0;
        d.set_com_port = bind<ComPortFn>(d.library, "SetComPort");
        d.set_dmx = bind<SetDmxFn>(d.library, "SetDmx");
        d.set_com_parameters = bind<ComParametersFn>(d.library, "SetComParameters");
        d.clear_com_port = bind<ClearFn>(d.library, "ClearComPort");
        d.loaded = true;
        // The port is set only when the library loads, so a new flags value takes effect after a
        // disable and enable. Flags of 0x23 give 3 + 1, port 4.
        if (d.set_com_port) d.set_com_port(int(first_universe_flags & 0xf) + 1);
    }
    if (enable) {
        if (d.set_dmx && count > 0) {
            ++d.part;
            const int parts = count > 120 ? 4 : 2;
            // With count 512 there are 4 parts of 128. Since part is raised first, the first pass
            // has part 1 and first 128, sent as channel 129 because the library counts from 1;
            // later passes start at 256, 384 and 0.
            const int part = d.part % parts, length = count / parts, first = part * count / parts;
            d.set_dmx(first + 1, length, frame + first);
        }
        return 1;
    }
    if (d.loaded) {
        if (d.clear_com_port) d.clear_com_port();
        d.library.close();
        d.loaded = false;
    }
    return 1;
}

// Loading is all or nothing: one missing symbol or a failed open closes the library and returns 0,
// with loaded still false.
int usbdmx_output(const uint8_t* frame, int count, bool enable) {
    Usbdmx& u = usbdmx;
    if (!enable) {
        if (u.loaded) {
            u.library.close();
            u.loaded = false;
        }
        return 1;
    }
    if (!u.loaded) {
        if (!load(u.library, "usbdmx")) return 0;
        for (size_t i = 0; i < usbdmx_name_count; ++i) {
            u.entries[i] = u.library.symbol(usbdmx_names[i]);
            if (!u.entries[i]) {
                u.library.close();
                return 0;
            }
        }
        // Zero from the open call means failure; on success it has filled the handle that every
        // transmit passes back.
        if (!reinterpret_cast<UsbdmxOpenFn>(u.entries[1])(0, &u.handle)) {
            u.library.close();
            return 0;
        }
        u.loaded = true;
    }
    u.transmit[0] = 0;
    // Slot 1 goes to index 1, behind the start code. The clamp keeps the copy inside the 513-byte
    // buffer and turns a negative count into no copy; slots beyond count keep what an earlier pass
    // left there.
    std::memcpy(u.transmit + 1, frame, size_t(std::clamp(count, 0, 512)));
    reinterpret_cast<UsbdmxTxFn>(u.entries[12])(u.handle, 0, 513, u.transmit, 2, 100.0f, 0.0002f, 0.00002f,
                                                 &u.timestamp, &u.status);
    return 1;
}

// Command 4 carries the frame, and only after command 9 and a positive answer to command 1. Unlike
// the other drivers, a disabled call returns 0 even when it closes down properly.
int dashard_output(const uint8_t* frame, int count, bool enable) {
    Dashard& d = dashard;
    uint8_t* values = const_cast<uint8_t*>(frame);   // the entry's data argument is not written for command 4
    if (enable && d.running) {
        d.command(4, count, values);
        return 1;
    }
    if (enable) {
        if (!load(d.library, "DasHard2006")) return 0;
        d.command = bind<DasCommandFn>(d.library, "DasUsbCommand");
        if (!d.command) {
            d.running = false;
            d.library.close();
            return 0;
        }
        d.running = true;
        d.command(9, 0, nullptr);
        if (d.command(1, 0, nullptr) > 0) {
            d.command(4, count, values);
            return 1;
        }
        // The device did not start: running is cleared so that the next enabled call loads the
        // library anew instead of sending frames.
        d.running = false;
        d.command(10, 0, nullptr);
        d.library.close();
        return 0;
    }
    if (d.running) {
        d.running = false;
        // Both commands must go out before the close, since command points into the library.
        d.command(2, 0, nullptr);
        d.command(10, 0, nullptr);
        d.library.close();
    }
    return 0;
}

// The frame is only a placeholder: with enable false none of the drivers reads it. Drivers that
// are not loaded do nothing, so a repeated call is harmless.
void unload_interface_libraries() {
    static const uint8_t silent[512] = {};
    interface_manager_output(silent, false);
    dmx4all_output(silent, 0, false, 0);
    usbdmx_output(silent, 0, false);
    dashard_output(silent, 0, false);
}
