// Item-sync texts as a master or a slave receives them: the first byte chooses the direction
// (bit 0: from a slave to this master, else from the master to this synchronised slave) and,
// with bit 1, a removal command of the item kind the upper bits choose; the rest is the show
// record text. Items land in their tables and are passed on to the other links as a master does.
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_state.h"
#include "core/net/comms_links.h"
#include "core/net/comms_message.h"
#include "core/net/item_sync.h"
#include "core/net/master_slave.h"
#include "core/net/sync_roles.h"
#include "core/input/setup_options.h"
#include "core/show/cue_table.h"
#include "core/show/channel_slots.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        alloc_comms_buffers();
        allocate_channel_slots();
        engine::engine_init();
        ready = true;
    }
    if (size < 1 || size > 20000) return 0;
    const bool from_slave = data[0] & 1;
    set_setup_value(opt_show_data_sync_type, from_slave ? 4 : 3);
    derive_sync_role();
    show_sync_flags = 0x4;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    // The id the header names: the record's own number when it has one.
    uint32_t id = 5;
    if (length >= 6 && text[1] == ',') id = uint32_t(std::strtoul(std::string(text + 2, 4).c_str(), nullptr, 16));
    if (data[0] & 2) {
        std::vector<uint8_t> m(40, 0);
        put_u16(m.data() + 8, comms_item_command);
        put_u16(m.data() + 10, from_slave ? sync_to_master : sync_to_slaves);
        put_u16(m.data() + 12, item_kinds[(data[0] >> 2) % item_kind_count].removal_kind);
        put_u32(m.data() + 24, id);
        receive_item_command(0, m.data(), 40);
    }
    apply_item_sync(item_record_version, 3, text, length, from_slave ? sync_to_master : sync_to_slaves, id, 0, 0);
    clear_cue_tables();
    // A synchronised curve goes to the engine: it takes what waits, as a running console's does.
    engine::drain_engine_commands();
    engine::process_engine_events();
    return 0;
}
