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

#include "core/platform/fuzz_folder.h"
#include "console/setup/help_index.h"

namespace {

const std::string& folder = fuzz_folder::path();
using fuzz_folder::InFolder;

void make_folder() {
    fuzz_folder::make("help");
    std::filesystem::create_directories(folder + "/manual/corvane");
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
