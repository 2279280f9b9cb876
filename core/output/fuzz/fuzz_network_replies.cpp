// The replies the console decodes from the network: an RDM discovery branch reply (its encoded
// UID and checksum) and an ICMP echo reply as the raw socket hands it over (IP header first).
#include "core/output/ping.h"
#include "core/output/rdm_discovery.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RdmUid uid{};
    rdm_decode_branch_reply(data, size, uid);
    parse_icmp_echo_reply(data, size, 0x0100007F);
    return 0;
}
