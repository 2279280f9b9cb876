// Any remote text, as a datagram, a serial line and an OSC argument: the readers, and the
// playback and reply commands on empty playbacks (no show is loaded here).
#include <cstring>
#include <string>

#include "core/remote/remote_text.h"

namespace {

void check_and_run(const RemoteCommand& c, void*) {
    if (c.count < 0 || c.count > remote_field_max) __builtin_trap();
    // The head, programmer and show-file functions need a loaded show; the rest act on playbacks.
    if (c.letter == 'H' && c.count >= 1) {
        const uint32_t f = c.fields[0];
        if (f != 57 && f != 58 && f != 60 && f != 70 && f != 72) return;
    }
    execute_remote_command(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    read_remote_commands(text, size, &check_and_run, nullptr);
    RemoteTextReader serial;
    RemoteCommand c;
    for (size_t i = 0; i < size; ++i)
        if (serial.take(data[i], c)) check_and_run(c, nullptr);
    const std::string osc(text, size);   // ends in a NUL
    read_osc_remote_commands(osc.c_str(), &check_and_run, nullptr);
    return 0;
}
