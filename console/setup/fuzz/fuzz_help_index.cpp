// Any manual's "index.idx", read from a working folder of the fuzzer's own, and any help topic:
// the index reader, the key lookup and the topic key. Whatever the index says, the manual's
// contents page stays its own index page.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QString>

#include "console/setup/help_index.h"

namespace {

std::string folder;

// The reader works in the working folder: the fuzzer's own folder for one input, then back, so
// the corpus paths libFuzzer was given stay as they were.
struct InFolder {
    std::filesystem::path back = std::filesystem::current_path();
    InFolder() { std::filesystem::current_path(folder); }
    ~InFolder() { std::filesystem::current_path(back); }
};

void make_folder() {
    char base[] = "/tmp/corvane-fuzz-help-XXXXXX";
    if (!mkdtemp(base)) std::abort();
    folder = base;
    std::filesystem::create_directories(folder + "/manual/corvane");
    std::atexit([] { std::filesystem::remove_all(folder); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (make_folder(), true);
    (void)ready;
    const InFolder in_folder;
    std::ofstream("manual/corvane/index.idx", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    clear_help_index();
    load_help_index(QStringLiteral("corvane"));
    if (help_page_of(QStringLiteral("corvane/_contents")) != QStringLiteral("corvane/index.html")) __builtin_trap();
    const std::string topic(reinterpret_cast<const char*>(data), size);
    const QString key = help_topic_key(topic.c_str());
    if (key.isEmpty() || key.size() > 199 || !key.startsWith('_')) __builtin_trap();
    (void)help_page_of(QStringLiteral("corvane/") + key);
    return 0;
}
