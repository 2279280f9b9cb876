// A stand-in for an interface library: exports the entry names the console binds, and writes
// each call as one line to the file named by CORVANE_STANDIN_LOG. Built once per library kind.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void record(const char* format, ...) {
    const char* path = std::getenv("CORVANE_STANDIN_LOG");
    if (!path) return;
    FILE* f = std::fopen(path, "a");
    if (!f) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(f, format, args);
    va_end(args);
    std::fputc('\n', f);
    std::fclose(f);
}

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

#if defined(STANDIN_INTERFACE_MANAGER)
namespace {
uint8_t* output_buffer = nullptr;
}
EXPORT int GetAllConnectedInterfaces(uint8_t* list) {
    list[0] = 0x42;
    record("GetAllConnectedInterfaces");
    return 1;
}
EXPORT int GetAllOpenedInterfaces(uint8_t*) { return 0; }
EXPORT int OpenLink(uint8_t* list, uint8_t* output, uint8_t* input) {
    output_buffer = output;
    record("OpenLink %02x %s", list[0], input ? "input" : "no input");
    return 1;
}
EXPORT int SetInterfaceMode(uint8_t* list, int mode) {
    record("SetInterfaceMode %02x %i", list[0], mode);
    return 1;
}
EXPORT int CloseLink(uint8_t* list) {
    record("CloseLink %02x output %02x %02x %02x", list[0], output_buffer[0], output_buffer[1], output_buffer[511]);
    return 1;
}
EXPORT int CloseAllLinks() { return 1; }
EXPORT int RegisterInterfaceChangeNotification() { return 1; }
EXPORT int UnregisterInterfaceChangeNotification() { return 1; }
EXPORT int RegisterInputChangeNotification() { return 1; }
EXPORT int UnregisterInputChangeNotification() { return 1; }
#endif

#if defined(STANDIN_DMX4ALL)
EXPORT int SetComPort(int port) {
    record("SetComPort %i", port);
    return 1;
}
EXPORT int SetDmx(int first, int length, const uint8_t* values) {
    record("SetDmx %i %i %i", first, length, values[0]);
    return 1;
}
EXPORT int SetComParameters(int, int, int, int) { return 1; }
EXPORT int ClearComPort() {
    record("ClearComPort");
    return 1;
}
#endif

#if defined(STANDIN_USBDMX)
#define QUIET(name) \
    EXPORT int name() { return 0; }
QUIET(usbdmx_version) QUIET(usbdmx_device_id) QUIET(usbdmx_is_xswitch) QUIET(usbdmx_is_rodin1)
QUIET(usbdmx_is_rodin2) QUIET(usbdmx_is_rodint) QUIET(usbdmx_is_usbdmx21) QUIET(usbdmx_product_get)
QUIET(usbdmx_serial_number_get) QUIET(usbdmx_device_version) QUIET(usbdmx_rx) QUIET(usbdmx_tx_set)
QUIET(usbdmx_tx_set_blocking) QUIET(usbdmx_tx2_set) QUIET(usbdmx_tx2_set_blocking) QUIET(usbdmx_tx_get)
QUIET(usbdmx_tx_get_blocking) QUIET(usbdmx_tx2_get) QUIET(usbdmx_tx2_get_blocking) QUIET(usbdmx_rx_set)
QUIET(usbdmx_rx_set_blocking) QUIET(usbdmx_rx_get) QUIET(usbdmx_rx_get_blocking) QUIET(usbdmx_tx_frames)
QUIET(usbdmx_rx_frames) QUIET(usbdmx_tx_startcode_set) QUIET(usbdmx_tx_startcode_get)
QUIET(usbdmx_rx_startcode_set) QUIET(usbdmx_rx_startcode_get) QUIET(usbdmx_tx_slots_set)
QUIET(usbdmx_tx_slots_get) QUIET(usbdmx_rx_slots_get) QUIET(usbdmx_tx_timing_set) QUIET(usbdmx_tx_timing_get)
QUIET(usbdmx_id_led_set)
#if !defined(STANDIN_WITHOUT_LED_GET)
QUIET(usbdmx_id_led_get)
#endif
namespace {
int device_handle = 7;
}
EXPORT int usbdmx_open(int device, void** handle) {
    *handle = &device_handle;
    record("usbdmx_open %i", device);
    return 1;
}
EXPORT int usbdmx_close(void*) { return 1; }
EXPORT int usbdmx_tx(void* handle, int universe, int slots, uint8_t* buffer, int configuration, float time,
                     float time_break, float time_mab, uint16_t* timestamp, uint8_t* status) {
    *timestamp = 1;
    *status = 0;
    record("usbdmx_tx %i %i %i start %i %i %i last %i config %i %g %g %g", *static_cast<int*>(handle), universe,
           slots, buffer[0], buffer[1], buffer[2], buffer[512], configuration, double(time), double(time_break),
           double(time_mab));
    return 1;
}
#endif

#if defined(STANDIN_DASHARD)
EXPORT int DasUsbCommand(int command, int count, uint8_t* data) {
    record("DasUsbCommand %i %i %i", command, count, data ? data[0] : -1);
    if (command == 1) return std::getenv("CORVANE_STANDIN_NO_DEVICE") ? 0 : 1;
    return 1;
}
#endif
