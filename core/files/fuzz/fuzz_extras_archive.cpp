// Arbitrary bytes as a show-extras archive, unpacked into a scratch show folder: every member
// check, the caps and the move into place. The folder is emptied after each run.
#include "core/files/extras_archive.h"

#include <unistd.h>

#include <QDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = "/tmp/fuzz_extras_archive_" + std::to_string(getpid());
    static const std::string archive = folder + ".xhw";
    QDir().mkpath(QString::fromStdString(folder));
    FILE* f = std::fopen(archive.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    extract_extras_archive(archive.c_str(), folder.c_str());
    QDir(QString::fromStdString(folder)).removeRecursively();
    return 0;
}
