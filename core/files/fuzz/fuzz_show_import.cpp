// Imports arbitrary bytes as another show file into a show with heads patched, with every kind of
// item and the merging options on, then empties the tables again.
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/show_import.h"
#include "core/files/show_load.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/engine/engine_state.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        // The engine is sized as a console of one universe is: it takes the patch again for every
        // input, and over its whole capacity that was nearly all the time an input took.
        engine::set_engine_universe_capacity(1);
        reset_file_hook_recorder();
        register_personality_records();
        register_patch_records();
        return "/tmp/fuzz_show_import_" + std::to_string(getpid()) + ".shw";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    test_patch_reset(512);
    for (uint32_t start = 1; start < 400; start += 16) test_patch_head(start, 12, uint16_t(1 + start % 5));
    // Every item kind with merging, then with renumbering.
    for (const uint32_t options : {0x3ffeu, 0x43ffeu & ~(import_merge_heads | import_merge_cues)}) {
        import_options = options;
        palette_load_options = 0;
        import_show_items(path.c_str());
    }
    std::remove(path.c_str());
    import_options = 0;
    clear_show_file_tables();
    reset_channel_slots();
    clear_personality_list();
    clear_recent_command_line_messages();
    drain_engine_queue();
    return 0;
}
