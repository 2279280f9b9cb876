// Any downloaded media package, inflated in a folder of the fuzzer's own under a small output
// limit: the stream reader. A package that fails leaves no file behind; one that inflates leaves
// only the destination, inside the limit.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "media/library/zip_file.h"

namespace {

namespace fs = std::filesystem;
constexpr uint64_t limit = 1 << 20;
std::string folder;

void make_folder() {
    char base[] = "/tmp/corvane-fuzz-package-XXXXXX";
    if (!mkdtemp(base)) std::abort();
    folder = base;
    std::atexit([] { fs::remove_all(folder); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (make_folder(), true);
    (void)ready;
    const std::string source = folder + "/package.zip", destination = folder + "/media.mov";
    std::ofstream(source, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const bool inflated = zip_decompress_and_remove(source, destination, limit);
    int files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        ++files;
        const fs::path name = e.path().filename();
        if (inflated && (name != "media.mov" || e.file_size() > limit)) __builtin_trap();
        if (!inflated && name != "package.zip") __builtin_trap();
    }
    if (files != 1) __builtin_trap();
    fs::remove(source);
    fs::remove(destination);
    return 0;
}
