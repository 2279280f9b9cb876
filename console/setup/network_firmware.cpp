// The firmware images NET MANAGER offers for a Keldnet device, and the checks an image passes
// before it may go to an interface: the name's exact form, the header's model and version, and
// a size that fits both the header and the interface's memory.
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

constexpr size_t header_size = 16;
constexpr uintmax_t largest_image = 0x40001;   // the interface's image buffer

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

uint32_t get32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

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

int network_check_firmware_image(uint16_t model, uint16_t version) {
    char name[32];
    std::snprintf(name, sizeof name, "firmware_%04X_%04X", unsigned(model), unsigned(version));
    const std::filesystem::path path = std::filesystem::path(data_path_utf8("firmware")) / name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        show_message("File not found", true);
        return 0;
    }
    const uintmax_t size = std::filesystem::file_size(path, error);
    FILE* f = error ? nullptr : std::fopen(path.c_str(), "rbe");
    if (!f) {
        show_message("File not found", true);
        return 0;
    }
    uint8_t header[header_size] = {};
    const bool read = std::fread(header, 1, header_size, f) == header_size;
    std::fclose(f);
    if (!read || size < header_size) return 0;
    const uint16_t header_model = uint16_t(header[0] | header[1] << 8);
    const uint16_t header_version = uint16_t(header[2] | header[3] << 8);
    const uint32_t offset = get32(header + 12), scrambled = get32(header + 8);
    if (header_model != model) {
        show_message("The loaded firmware is for a different product", true);
        return -1;
    }
    if (header_version != version || offset < header_size || offset > size) return 0;
    const uintmax_t image = size - offset;
    if (image == 0 || image > largest_image || scrambled > image) return 0;
    char text[64];
    std::snprintf(text, sizeof text, "Loaded firmware version %02X.%02X", unsigned(version >> 8), unsigned(version & 0xFF));
    show_message(text, false);
    return 1;
}
