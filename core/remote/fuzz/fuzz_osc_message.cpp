// Any datagram on the OSC port: a message or a bundle, every argument reader on each message,
// and the address table's reading of the address (the addresses that act need a show).
#include <cstdint>

#include "core/remote/osc_input.h"
#include "core/remote/osc_message.h"

namespace {

void read_all(OscMessage m) {
    if (m.arguments > m.length) __builtin_trap();
    volatile int64_t sink = int64_t(osc_arg_level100(m)) + osc_arg_int(m) + osc_arg_bool(m) + osc_arg_numeric(m);
    (void)sink;
    uint8_t midi[4];
    osc_arg_midi(m, midi);
    while (const char* s = osc_next_string(m)) {
        volatile char first = s[0];
        (void)first;
        if (m.arguments > m.length + 3) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OscMessage m;
    if (is_osc_bundle(data, size)) {
        OscBundle bundle{data, size, 16};
        while (next_bundle_element(bundle, m)) read_all(m);
    } else if (parse_osc_message(m, data, size) == 0) {
        read_all(m);
    }
    return 0;
}
