// Reads arbitrary bytes as the settings record of a status file the way the console's early
// start-up read does, then puts the settings back as they were.
#include "core/files/record_reader.h"
#include "core/files/settings_record.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/input/shell_state.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        reset_file_hook_recorder();
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    // The first two bytes pick the file version the fields are placed by.
    const uint16_t version = uint16_t(data[0] | data[1] << 8);
    auto r = std::make_unique<RecordReader>();
    show_record_reader_from_memory(*r, reinterpret_cast<const char*>(data + 2), size - 2, version, 0);
    char letters[record_field_capacity];
    while (!r->end_of_text && show_record_read_line(*r, letters))
        if (std::strcmp(letters, "T") == 0) {
            load_startup_settings(*r);
            break;
        }
    reset_settings_record_state();
    console_settings = ConsoleSettings{};
    return 0;
}
