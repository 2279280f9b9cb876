// Loads arbitrary bytes as a show from memory into emptied tables, then empties them again.
#include "core/files/show_load.h"
#include "core/input/command_line_messages.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/files/tests/file_hook_recorder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool patched = [] {
        reset_file_hook_recorder();
        test_patch_reset(4096);
        for (uint32_t start = 1; start < 2000; start += 16) test_patch_head(start, 12, uint16_t(1 + start % 5));
        return true;
    }();
    (void)patched;
    clear_show_file_tables();
    load_show_text(reinterpret_cast<const char*>(data), size, 0);
    clear_show_file_tables();
    drain_engine_queue();   // a whole load posts the channel clear and the patch; no engine takes them here
    clear_recent_command_line_messages();
    return 0;
}
