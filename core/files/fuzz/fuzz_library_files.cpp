// Arbitrary bytes as the small library files the console reads from its data folder: the gel
// table, an FX wave file, an FX library, a text icon file and a settings file. Each is loaded and
// its tables emptied again.
#include "core/files/fx_records.h"
#include "core/files/gel_file.h"
#include "core/files/library_files.h"
#include "core/files/icon_files.h"
#include "core/files/show_file_peek.h"
#include "core/files/show_load.h"
#include "core/files/status_file.h"
#include "core/input/setup_options.h"
#include "core/input/command_line_messages.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        register_status_file_records();
        return "/tmp/fuzz_library_files_" + std::to_string(getpid());
    }();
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
    IconTextPicture picture;
    read_icon_text_file(QString::fromStdString(path), picture, false);
    char name[16];
    read_icon_text_file_name(QString::fromStdString(path), name);
    load_settings_file(path.c_str());
    reset_setup_values();
    clear_recent_command_line_messages();
    return 0;
}
