// The firmware images NET MANAGER offers for a Keldnet device: those named for its product in the
// firmware folder (the upgrade itself checks an image before it goes to the node).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/input/command_line_messages.h"
#include "core/output/keldnet.h"
#include "core/services/data_paths.h"
// After the core headers: Qt keywords clash with record field names.
#include "console/setup/network_window.h"
#include "console/windows/select_dialog.h"

namespace {

bool hex4(const char* p, uint16_t* value) {
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
        if (!std::isxdigit(static_cast<unsigned char>(p[k]))) return false;
        v = v * 16 + unsigned(std::isdigit(static_cast<unsigned char>(p[k])) ? p[k] - '0' : (std::toupper(p[k]) - 'A' + 10));
    }
    *value = uint16_t(v);
    return true;
}

// "firmware_MMMM_VVVV" and nothing else: no path parts, no suffix.
bool image_name(const std::string& name, uint16_t* model, uint16_t* version) {
    return name.size() == 18 && name.compare(0, 9, "firmware_") == 0 && name[13] == '_' && hex4(name.c_str() + 9, model) &&
           hex4(name.c_str() + 14, version);
}

}  // namespace

int list_firmware_versions() {
    const KeldnetDevice* d = network_window_state().found_device;
    if (!d) return 0;
    begin_select_choices();
    std::error_code error;
    std::filesystem::directory_iterator folder(data_path_utf8("firmware"), error);
    if (error) return 0;
    int count = 0;
    for (const std::filesystem::directory_entry& e : folder) {
        uint16_t model = 0, version = 0;
        if (!e.is_regular_file(error) || !image_name(e.path().filename().string(), &model, &version)) continue;
        if (model != d->product) continue;
        char text[8];
        std::snprintf(text, sizeof text, "%04X", unsigned(version));
        add_select_choice(text, version, version == d->firmware);
        ++count;
    }
    return count;
}
