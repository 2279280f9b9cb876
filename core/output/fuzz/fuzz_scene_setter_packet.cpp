// Any datagram on the scene-setter port, as the console and as the wand take it, from a device on
// the console's network; and the same bytes as a Polvane report.
#include "core/output/polvane_codec.h"
#include "core/output/scene_setter.h"
#include "core/platform/socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool set_up = [] {
        scene_setter_settings.own_address = make_ipv4(127, 0, 0, 1);
        scene_setter_settings.subnet_mask = make_ipv4(255, 255, 255, 0);
        scene_setter_settings.wing_flags[0] = wing_network_wand;
        scene_setter_settings.wing_flags[1] = wing_scene_setters;
        scene_setter_settings.wing_base[1] = 7;
        return true;
    }();
    (void)set_up;
    static uint32_t tick = 0;
    handle_scene_setter_packet(data, size, make_ipv4(127, 0, 0, 2), ++tick);
    handle_wand_packet(data, size);
    PolvaneKeys keys{0x11, 0x22, 0x33};
    read_polvane_clock(data, size, keys);
    uint16_t offset = 0;
    uint8_t bytes[polvane_report_channels];
    read_polvane_data_report(data, size, keys, offset, bytes);
    return 0;
}
