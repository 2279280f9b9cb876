// Arbitrary bytes as a head file: the detached head-type reader, the summary the head index and
// the file windows read, and the names the show loader peeks at. Nothing stays loaded.
#include "core/files/personality_records.h"
#include "core/files/personality_summary.h"
#include "core/files/show_file_peek.h"
#include "core/heads/personality.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/show/object_store.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_head_file_" + std::to_string(getpid()) + ".hed";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    if (Personality* p = read_personality_file_detached(path.c_str())) free_personality(p);
    PersonalitySummary summary;
    read_personality_summary(path.c_str(), summary);
    char manufacturer[160], short_name[160], mode[160];
    read_head_file_names(path.c_str(), manufacturer, short_name, mode);
    clear_personality_list();
    clear_recent_command_line_messages();
    return 0;
}
