// Reads arbitrary bytes as heads/manufacturer_exceptions.csv and matches a few fixtures of another
// system against a small head index with them: a match names a file of the index.
#include "core/files/head_name_mapping.h"
#include "core/heads/head_index.h"
#include "core/services/data_paths.h"

#include <unistd.h>

#include <QDir>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Builds one index row. Each text is cut to the size of its field and stays terminated, and fields
// not set here are zero.
HeadIndexEntry entry(const char* maker, const char* name, const char* mode, const char* file, uint16_t channels) {
    HeadIndexEntry e{};
    std::snprintf(e.manufacturer, sizeof e.manufacturer, "%s", maker);
    std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.mode, sizeof e.mode, "%s", mode);
    std::snprintf(e.file, sizeof e.file, "%s", file);
    e.channel_count = channels;
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Folder, settings and head index are set up once per process and serve every later input, so
    // the CSV file is the part that changes between runs.
    static const std::string path = [] {
        const QString show = QString("/tmp/fuzz_manufacturer_exceptions_%1/show").arg(getpid());
        QDir().mkpath(show + "/heads");
        set_show_folder_setting(show);
        install_head_index({entry("Robe", "Robin 600 LEDWash", "Mode 1", "Robe_Robin_600_LEDWash_Mode_1.hed", 37),
                            entry("Martin", "MAC 700 Profile", "Extended", "Martin_MAC_700_Profile_Extended.hed", 31),
                            entry("Generic", "Dimmer", "", "Generic_Dimmer.hed", 1)});
        return (show + "/heads/manufacturer_exceptions.csv").toStdString();
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    // Must follow the write: exceptions kept from the previous input would otherwise be matched
    // instead of the bytes just written.
    forget_manufacturer_exceptions();
    static const char* const fixtures[][3] = {
        {"Robe Lighting", "Robin 600 LEDWash", ""}, {"Martin Professional", "MAC700 Profile", "Extended"}, {"", "Dimmer", ""}};
    for (const auto& fixture : fixtures) {
        char result[160];
        // The fill has no zero byte, so a terminator found below was written by the matcher.
        std::memset(result, 0x5a, sizeof result);
        // The terminator is tested before strstr, which would run past the buffer on an
        // unterminated name. A result without a match is not examined.
        if (match_external_head(result, fixture[0], fixture[1], fixture[2], 0) &&
            (!std::memchr(result, 0, sizeof result) || std::strstr(result, "/")))
            std::abort();
    }
    return 0;
}
