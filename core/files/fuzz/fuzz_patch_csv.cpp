// Imports arbitrary bytes as a CSV patch list into an empty two-universe patch, then empties the
// patch and layout again. An odd length also builds head-type groups (one import a run: the engine's
// reset after it is most of a run's time).
#include "core/files/patch_csv_import.h"
#include "core/files/settings_record.h"
#include "core/files/show_load.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/layout_items.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        reset_file_hook_recorder();
        return "/tmp/fuzz_patch_csv_" + std::to_string(getpid()) + ".csv";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    console_settings = ConsoleSettings{};
    test_patch_reset(2 * 512);
    import_patch_csv(path.c_str(), uint32_t(size & 1));
    drain_engine_queue();
    clear_layout_items();
    reset_channel_slots();
    clear_personality_list();
    clear_show_file_tables();
    clear_recent_command_line_messages();
    for (auto& name : settings_record_state.universe_names) name[0] = 0;
    std::remove(path.c_str());
    return 0;
}
