#include "core/remote/remote_trust.h"

#include "core/input/setup_options.h"
#include "core/net/peer_trust.h"

bool remote_source_trusted(uint32_t source) {
    if (source == 0) return false;
    // The remote listeners run on the GUI thread: the allow list is up to date when they ask.
    take_setup_allow_list();
    return peer_is_trusted(source) || setup_value(opt_osc_tx_ip) == source;
}
