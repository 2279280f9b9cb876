// Any RDM response, from any transport: the length checks, the checksum and every parameter the
// parser stores, with a correct checksum written half of the time so the fuzzer reaches the PIDs.
#include "core/output/rdm_queue.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        reset_rdm_state();
        ready = true;
    }
    rdm_handle_response(0x12, 0, 1, data, size);
    if (size >= 26 && size <= rdm_max_packet + 1) {
        static uint8_t packet[rdm_max_packet + 2];
        std::memcpy(packet, data, size);
        packet[1] = rdm_sub_start_code;
        packet[23] = uint8_t(size - 26);
        packet[2] = uint8_t(size - 2);
        rdm_checksum(packet);
        rdm_handle_response(0x12, 0, 1, packet, size);
    }
    if (rdm_device_table.size() > 64 || rdm_queued_requests() > 900) reset_rdm_state();
    return 0;
}
