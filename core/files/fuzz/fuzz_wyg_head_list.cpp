// Any Wyg fixture type list and any "wygheads.csv", in the heads folder of a data folder of the
// fuzzer's own: the list made from the type list, the list reader, and the mapping check that
// looks every fixture up and writes its report.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QString>

#include "core/files/fixture_catalogues.h"
#include "core/heads/head_index.h"
#include "core/services/data_paths.h"

namespace {

std::string folder;

void make_folder() {
    char base[] = "/tmp/corvane-fuzz-wygheads-XXXXXX";
    if (!mkdtemp(base)) std::abort();
    folder = base;
    set_data_folder(QString::fromStdString(folder));
    std::filesystem::create_directories(heads_folder_path());
    std::atexit([] { std::filesystem::remove_all(folder); });
}

void write(const std::string& name, const uint8_t* data, size_t size) {
    std::ofstream(heads_folder_path() + "/" + name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

int lines_of(const uint8_t* data, size_t size) {
    int lines = 1;
    for (size_t i = 0; i < size; ++i) lines += data[i] == '\n';
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (make_folder(), true);
    (void)ready;
    write("FixtureTypeNamesFull.txt", data, size);
    if (!create_wyg_head_list()) __builtin_trap();
    if (load_wyg_head_list() > lines_of(data, size)) __builtin_trap();
    if (!check_wyg_mapping()) __builtin_trap();
    write("wygheads.csv", data, size);
    // Lines longer than the reader's buffer come as more than one.
    if (load_wyg_head_list() > lines_of(data, size) + int(size / 1000)) __builtin_trap();
    if (!check_wyg_mapping()) __builtin_trap();
    char result[160];
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)map_wyg_head(result, "", text.c_str(), 0);
    return 0;
}
