#pragma once
// The FTDI device table (nine slots) shared by the panel thread's device search and wing I/O and
// the engine thread's two DMX drivers that sit straight on an FTDI device: the Enttec Pro framing
// and the three-bytes-per-channel USBDMX form.
#include <atomic>
#include <cstdint>

#include "core/platform/ftdi_device.h"

constexpr int ftdi_slot_count = 9;
// What the listing found on a slot; the panel code adds kinds of its own.
using ftdi_device_kind = uint16_t;
constexpr ftdi_device_kind ftdi_kind_wing = 0, ftdi_kind_compact = 1, ftdi_kind_dmx_interface = 3,
                           ftdi_kind_dual_dmx = 4, ftdi_kind_midi = 5, ftdi_kind_audio = 6;
constexpr uint16_t ftdi_no_module = 0xffff;

struct FtdiSlot {
    platform::FtdiHandle handle = nullptr;
    char serial_number[16] = {};
    char description[64] = {};
    ftdi_device_kind kind = 0;
    uint32_t open = 0;
    uint32_t seen = 0;
    uint16_t assigned_module = ftdi_no_module;
    uint32_t open_tick = 0;
    void* virtual_port = nullptr;   // served by the panel code's virtual COM port path: not ours to list or close
};

struct FtdiDevices {
    FtdiSlot slots[ftdi_slot_count];
    uint32_t open_count = 0;
    bool enttec_ready = false;       // Enttec Pro set up on its device
    bool enttec_input_mode = false;
    bool usbdmx_ready = false;
};
extern FtdiDevices ftdi_devices;

// Set while a sequence of device calls runs (wing writes wait for it). Taken with test-and-set,
// so only one thread's sequence runs at a time; a caller that finds it taken skips its sequence.
extern std::atomic_flag ftdi_busy;
bool ftdi_try_begin();
void ftdi_end();

// " ftdi: <text>" for a status code.
const char* ftdi_status_text(int status);
// Logs the message with the status text appended; nothing for status 0.
void ftdi_report_error(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ftdi_report_error_handle(int status, platform::FtdiHandle handle, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The kind of a device by its product description.
uint16_t classify_ftdi_device(const char* description);
// Opens the devices found into free slots, keeps those already open. other_interfaces: the first
// universe's output goes to an FTDI DMX interface of another maker, so such devices are taken too.
// 1, or 0 when the devices cannot be counted.
int ftdi_list_devices(bool other_interfaces, uint32_t engine_tick, bool virtual_port_mode);
int ftdi_close_device(int slot);

// The drivers of the first universe (engine thread). dmx_input receives what an Enttec widget in
// input mode hears (512 bytes).
// The "enttec" marker file in the data folder: the widget set up next receives DMX instead.
bool enttec_marker_present();
int enttec_pro_output(const uint8_t* frame, int count, bool ready, bool enable, uint8_t* dmx_input);
int usbdmx_ftdi_output(const uint8_t* frame, int count, bool enable);
