// Reads arbitrary bytes as a USITT ASCII show file into an empty one-universe patch, then empties
// the patch and show tables again. An odd length imports the patch only, an even one patch and cues
// (one import a run: the engine's reset after it is most of a run's time). The import's trace goes
// to a data and working folder of the fuzzer's own.
#include "core/files/patch_exchange.h"
#include "core/files/show_load.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/services/data_paths.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        reset_file_hook_recorder();
        static char folder[] = "/tmp/corvane-fuzz-usitt-XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        set_data_folder(QString::fromUtf8(folder));
        // The import writes its trace into the working folder: that is the fuzzer's own as well.
        if (chdir(folder) != 0) std::abort();
        std::atexit([] { std::filesystem::remove_all(folder); });
        return std::string(folder) + "/show.asc";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    console_settings = ConsoleSettings{};
    test_patch_reset(512);
    import_usitt_ascii(path.c_str(), (size & 1) ? 1 : 3);
    drain_engine_queue();
    reset_channel_slots();
    clear_personality_list();
    clear_show_file_tables();
    clear_recent_command_line_messages();
    std::remove(path.c_str());
    return 0;
}
