// Any Keldnet firmware file, written into the firmware folder of a data folder of the fuzzer's
// own under the name its header's product and version give: the header and image check and the
// unscramble. An image taken is whole words, covered by the check, and inside its buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QString>

#include "core/output/keldnet_firmware.h"
#include "core/services/data_paths.h"

namespace {

std::string folder;

void make_folder() {
    char base[] = "/tmp/corvane-fuzz-keldnet-XXXXXX";
    if (!mkdtemp(base)) std::abort();
    folder = base;
    std::filesystem::create_directories(folder + "/firmware");
    set_data_folder(QString::fromStdString(folder));
    std::atexit([] { std::filesystem::remove_all(folder); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (make_folder(), true);
    (void)ready;
    const uint16_t product = size >= 2 ? uint16_t(data[0] | data[1] << 8) : 0;
    const uint16_t version = size >= 4 ? uint16_t(data[2] | data[3] << 8) : 0;
    char name[64];
    std::snprintf(name, sizeof name, "/firmware/firmware_%04X_%04X", unsigned(product), unsigned(version));
    const std::string path = folder + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (load_keldnet_firmware(product, version)) {
        const KeldnetUpgrade& u = keldnet_upgrade_state;
        if (u.image_length == 0 || u.image_length % 4 != 0 || u.image_length > u.image_size ||
            u.header.scrambled != u.image_length || u.header.product != product)
            __builtin_trap();
    }
    std::remove(path.c_str());
    reset_keldnet_upgrade();
    return 0;
}
