// Arbitrary bytes as the small library files the console reads from its data folder: the gel
// table, an FX wave file and an FX library. Each is loaded and its tables emptied again.
#include "core/files/fx_records.h"
#include "core/files/gel_file.h"
#include "core/files/library_files.h"
#include "core/files/show_load.h"
#include "core/input/command_line_messages.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_library_files_" + std::to_string(getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    load_gel_table(path.c_str());
    clear_show_file_tables();
    load_wave_file(path.c_str(), false);
    clear_show_file_tables();
    load_fx_library(path.c_str());
    clear_show_file_tables();
    clear_recent_command_line_messages();
    return 0;
}
