// Reads arbitrary bytes as the records of a status file (T with every group, Y, J) and as a show
// with its head types, patch, layout, groups, grids, exec grids, views and the other small records.
#include "core/files/options_record.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/record_reader.h"
#include "core/files/settings_record.h"
#include "core/files/show_load.h"
#include "core/files/small_status_files.h"
#include "core/files/status_file.h"
#include "core/files/structure_wiring.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/input/command_line_messages.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/engine/engine_state.h"
#include "core/programmer/playback_tables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        // The engine is sized as a console of one universe is: it takes the patch again for every
        // input, and over its whole capacity that was nearly all the time an input took.
        engine::set_engine_universe_capacity(1);
        reset_file_hook_recorder();
        register_status_file_records();
        register_personality_records();
        register_patch_records();
        test_patch_reset(512);
        return true;
    }();
    (void)ready;
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_memory(*r, reinterpret_cast<const char*>(data), size, 0x55, 0);
    char letters[record_field_capacity];
    char show[160];
    while (!r->end_of_text && show_record_read_line(*r, letters)) {
        if (std::strcmp(letters, "T") == 0)
            load_settings_record(*r, show, settings_mask_all, SettingsSource::status_file, true, true);
        else if (std::strcmp(letters, "Y") == 0)
            read_options_record(*r);
        else if (std::strcmp(letters, "J") == 0)
            load_playback_status_record(*r, 0, 0, 0);
    }
    show_load_state.settings_load_mask = settings_mask_all;
    load_show_text(reinterpret_cast<const char*>(data), size, 1);
    clear_show_file_tables();
    clear_show_structure_tables();
    reset_channel_slots();
    clear_personality_list();
    clear_recent_command_line_messages();
    // The settings and the restored playbacks went to the engine's queue.
    drain_engine_queue();
    reset_playback_state();
    return 0;
}
