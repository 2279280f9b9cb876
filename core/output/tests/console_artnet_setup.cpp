#include "core/output/tests/console_artnet_setup.h"

#include "core/output/artnet.h"
#include "core/output/output_seams.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/universe_settings.h"

#include <arpa/inet.h>
#include <cstring>

int open_console_artnet_on_rig() {
    reset_output_seams();
    reset_artnet_state();
    std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
    std::memset(universe_unicast_table, 0, sizeof universe_unicast_table);
    output_engine.ip_address = inet_addr(OlaPeerNetwork::console_address);
    output_engine.subnet_mask = inet_addr("255.255.255.0");
    output_engine.engine_universe_count = 64;
    return open_artnet_socket();
}
