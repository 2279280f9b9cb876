// Any message of any type as it arrives whole off a console link, through the dispatcher, from
// a trusted peer that this console follows, on a visualiser or show-sync link as the input's
// sixth byte says: the handlers behind the trust checks are reached too (remote input with remote
// control on, programmer and control sync on a Master Control console), and with bit 2 of that
// byte the mirrored windows of a console this one works as a client.
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/master_slave.h"
#include "core/net/peer_trust.h"
#include "core/input/base_task.h"
#include "core/input/setup_options.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        alloc_comms_buffers();
        allow_peer(0x02000A7F);
        set_setup_value(125, 1);                       // "Enable remote control"
        set_setup_value(171, 1);                       // "Programmer sync mode"
        set_setup_value(opt_show_data_sync_type, 6);   // Master Control
        set_setup_value(134, 0x02000A7F);              // "Show data sync IP"
        derive_sync_role();
        ready = true;
    }
    if (size < comms_header_size || size >= comms_message_limit) return 0;
    std::vector<uint8_t> m(data, data + size);
    // The receive pass hands on only messages whose header gave their length.
    stamp_comms_header(m.data(), uint32_t(size));
    m[4] = data[4];
    comms_links[0] = CommsLink{};
    comms_links[0].ip = 0x02000A7F;
    comms_links[0].link_flags = uint16_t((data[5] & 1 ? link_visualiser : 0) | (data[5] & 2 ? link_show_sync : 0));
    const bool client = data[5] & 4;
    remote_control_active = client;
    set_remote_target_ip(client ? 0x02000A7F : 0);
    dispatch_comms_message(0, m.data(), uint32_t(size));
    return 0;
}
