// Arbitrary text after each service word that reads numbers (colours, lamps, timecode modes,
// MIDI, MSC and hex bytes, serial byte lists), typed on the command line and entered. The first
// byte picks the word; the ping and the broadcast are left out, so nothing leaves the machine.
#include "core/input/service_commands.h"
#include "core/input/status_line.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const words[] = {"palvrine", "hostrum", "bexlind",  "corrigant", "umbletor", "nivelth",
                                        "zandor",   "pleckon", "traviel",  "wostrend",  "gammerly", "sulpick"};
    const char* word = words[data[0] % (sizeof words / sizeof words[0])];
    const size_t word_length = std::strlen(word);
    const size_t rest = std::min(size - 1, size_t(command_line_capacity - 1) - word_length);
    std::memcpy(command_line_text, word, word_length);
    std::memcpy(command_line_text + word_length, data + 1, rest);
    command_line_text[word_length + rest] = 0;
    run_service_command();
    run_timecode_test(0);
    service_commands = ServiceCommandState{};
    command_line_text[0] = 0;
    return 0;
}
