// Any "quillon-console.txt" in a data folder of the fuzzer's own: the choice reader. At most
// four consoles come back, none twice, each of them trusted.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QString>

#include "apps/quillon-vis/quillon_console_choice.h"
#include "core/net/console_follow.h"
#include "core/net/peer_trust.h"
#include "core/services/data_paths.h"

namespace {

std::string folder;

void make_folder() {
    // mkdtemp writes the folder's final name over the six X's, so this is a writable array and not
    // a pointer to a literal.
    char base[] = "/tmp/corvane-fuzz-choice-XXXXXX";
    if (!mkdtemp(base)) std::abort();
    folder = base;
    set_data_folder(QString::fromStdString(folder));
    std::atexit([] { std::filesystem::remove_all(folder); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static's initialiser runs at the first input alone; later inputs reuse the same folder.
    static const bool ready = (make_folder(), true);
    (void)ready;
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before the reader opens it.
    std::ofstream(folder + "/quillon-console.txt", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    quillon_restore_console_choice();
    for (int i = 0; i < vis_chosen_console_limit; ++i) {
        const uint32_t ip = vis_chosen_consoles[i];
        if (ip == 0) continue;
        if (!peer_is_trusted(ip)) __builtin_trap();
        for (int j = 0; j < i; ++j)
            if (vis_chosen_consoles[j] == ip) __builtin_trap();
    }
    // This holds for input without an address too: both sides are then 0.
    if (requested_console_ip != vis_chosen_consoles[0]) __builtin_trap();
    return 0;
}
