// Reads arbitrary bytes as a USITT ASCII show file into an empty one-universe patch, as the patch
// only and as patch and cues, then empties the patch and show tables again.
#include "core/files/patch_exchange.h"
#include "core/files/show_load.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"
#include "core/show/console_shell_seam.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        reset_file_hook_recorder();
        return "/tmp/fuzz_usitt_file_" + std::to_string(getpid()) + ".asc";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    for (const int type : {1, 3}) {
        console_settings = ConsoleSettings{};
        console_settings.universe_count = 1;
        if (!allocate_channel_slots()) break;
        import_usitt_ascii(path.c_str(), type);
        drain_engine_queue();
        reset_channel_slots();
        clear_personality_list();
        clear_show_file_tables();
        clear_recent_command_line_messages();
    }
    std::remove(path.c_str());
    return 0;
}
