#pragma once
// A working folder of a fuzzer's own below /tmp, removed when the fuzzer ends, and a guard that
// works in it for one input and then goes back, so the corpus paths libFuzzer was given stay as
// they were. Header only: the fuzz entry points that read files from their working folder.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace fuzz_folder {

inline std::string& path() {
    static std::string folder;
    return folder;
}

// Made on the first call, named after stem.
inline const std::string& make(const char* stem) {
    if (path().empty()) {
        std::string pattern = std::string("/tmp/corvane-fuzz-") + stem + "-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        path() = pattern;
        std::atexit([] { std::filesystem::remove_all(path()); });
    }
    return path();
}

struct InFolder {
    std::filesystem::path back = std::filesystem::current_path();
    InFolder() { std::filesystem::current_path(path()); }
    ~InFolder() { std::filesystem::current_path(back); }
};

}  // namespace fuzz_folder
