// Arbitrary bytes from a DMX USB PRO widget in receive mode: what it copies into the input universe
// stays inside its 512 slots, and every byte it was sent is taken.
#include "core/output/ftdi_devices.h"
#include "core/output/tests/fake_ftdi.h"
#include "core/services/data_paths.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FakeFtdi fake;
    static bool ready = [] {
        ftdi_devices = FtdiDevices{};
        platform::set_ftdi_backend(&fake);
        fake.devices = {device("E1", "DMX USB PRO")};
        ftdi_list_devices(true, 1, false);
        // The widget receives while the marker file is in the data folder.
        const QString folder = QDir::temp().filePath("cv-fuzz-enttec");
        QDir().mkpath(folder);
        set_data_folder(folder);
        QFile marker(folder + "/enttec");
        if (!marker.open(QIODevice::WriteOnly)) std::abort();
        marker.close();
        return true;
    }();
    (void)ready;
    auto& d = fake.devices[0];
    d.incoming.assign(data, data + size);
    d.writes.clear();
    uint8_t input[514];
    std::memset(input, 0x5a, sizeof input);
    const uint8_t frame[512] = {};
    if (enttec_pro_output(frame, 512, true, true, input) != 1) std::abort();
    if (input[512] != 0x5a || input[513] != 0x5a || !d.incoming.empty()) std::abort();
    return 0;
}
