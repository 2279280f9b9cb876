// Any icon pack "icons2.all", unpacked into the icons folder of a folder of the fuzzer's own: the
// stream reader and the icon names. Only ".mc2" files appear in the icons folder, and the file
// beside that folder keeps its mark whatever the names in the pack say.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/files/icon_pack.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* mark = "NEVER-WRITTEN";
std::string root;

void make_folder() {
    char base[] = "/tmp/corvane-fuzz-icons-XXXXXX";
    if (!mkdtemp(base)) std::abort();
    root = base;
    fs::create_directories(root + "/icons");
    std::ofstream(root + "/outside.mc2") << mark;
    std::atexit([] { fs::remove_all(root); });
}

bool holds_mark(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {}) == mark;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (make_folder(), true);
    (void)ready;
    const std::string folder = root + "/icons", pack = folder + "/icons2.all";
    std::ofstream(pack, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const int written = unpack_icon_pack(pack.c_str(), folder.c_str());
    int icons = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name == "icons2.all" || name == "icons2.exp2") continue;
        if (e.path().extension() != ".mc2" || !e.is_regular_file()) __builtin_trap();
        ++icons;
    }
    // A name the pack repeats is written again over the same file.
    if (icons > (written > 0 ? written : 0) || (written > 0 && icons == 0) || !holds_mark(root + "/outside.mc2"))
        __builtin_trap();
    for (int i = 0; i < 2; ++i)
        for (const fs::directory_entry& e : fs::directory_iterator(i ? fs::path(root) : fs::path(folder)))
            if (e.path().filename() != "outside.mc2" && e.path().filename() != "icons") fs::remove_all(e.path());
    return 0;
}
