// Any thumbnail index "index.csv" of a media server, in a data folder of the fuzzer's own: the
// index reader for the bank the first byte names, for a server of another maker and for the
// console's own media server. Every name and path stays terminated and every thumbnail named
// lies in the server's thumbnail folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <QString>

#include "console/media/media_index.h"
#include "console/media/media_servers.h"
#include "core/files/settings_record.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"

namespace {

std::string root;

void make_folder() {
    char base[] = "/tmp/corvane-fuzz-thumbs-XXXXXX";
    if (!mkdtemp(base)) std::abort();
    root = base;
    set_data_folder(QString::fromStdString(root));
    SettingsMediaServer& other = settings_record_state.media_servers[0];
    std::snprintf(other.name, sizeof other.name, "Deck");
    other.words[0] = media_citp_msex;
    other.address = make_ipv4(127, 0, 0, 1);
    SettingsMediaServer& own = settings_record_state.media_servers[1];
    own.words[0] = media_stelmar;
    for (int server = 0; server < 2; ++server) {
        QString folder;
        if (!media_server_thumb_folder(server, &folder)) std::abort();
        std::filesystem::create_directories(folder.toStdString());
    }
    std::atexit([] { std::filesystem::remove_all(root); });
}

void check_list(const std::string& folder) {
    const MediaItemList& l = media_item_list;
    if (l.bank_count > 256 || l.item_count > 256) __builtin_trap();
    for (int k = 0; k < media_item_slots; ++k) {
        const MediaItemEntry& e = l.entries[k];
        if (strnlen(e.name, sizeof e.name) == sizeof e.name || strnlen(l.paths[k], 160) == 160) __builtin_trap();
        if (e.value == 0) continue;
        const int slot = e.value + 65536;
        if (slot < 0 || slot >= media_item_slots) __builtin_trap();
        const std::string path = l.paths[slot];
        if (path.compare(0, folder.size() + 1, folder + "/") != 0 || path.find('/', folder.size() + 1) != std::string::npos)
            __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (make_folder(), true);
    (void)ready;
    if (size == 0) return 0;
    for (int server = 0; server < 2; ++server) {
        QString folder;
        media_server_thumb_folder(server, &folder);
        const std::string path = folder.toStdString();
        std::ofstream(path + "/index.csv", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
        load_media_index(server, data[0]);
        check_list(path);
    }
    return 0;
}
