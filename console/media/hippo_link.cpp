#include "console/media/hippo_link.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QFile>

#include <netinet/in.h>
#include <poll.h>

#include "console/media/link_io.h"
#include "console/media/media_index.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"
#include "core/input/console_log.h"
#include "core/platform/socket.h"

namespace {

constexpr uint16_t hippo_port = 7600;
constexpr size_t map_cap = 4 << 20;
constexpr size_t media_limit = 158;

int sockets[media_server_entries] = {};

bool valid(int server) { return server >= 0 && server < media_server_entries; }

bool hippo_connect(int server) {
    if (sockets[server]) return true;
    const uint32_t address = media_server_config(server).address;
    if (!address) return false;
    int& s = sockets[server];
    s = create_socket(AF_INET, SOCK_STREAM, 0);
    if (!s) return false;
    log_printf("Got Hippo socket\n");
    if (connect_ipv4(s, address, hippo_port, 2000) != 0) {
        char dotted[20];
        log_printf("Hippo: No connection to %s port %i", format_ipv4(address, dotted, sizeof dotted), int(hippo_port));
        close_socket(s);
        return false;
    }
    set_socket_nonblocking(s);
    media_server_table[server].link_status = link_logged_in;
    media_thread_request_redraw(redraw_setup);
    log_printf("Hippo got connection");
    return true;
}

bool send_text(int server, const std::string& text) {
    if (sockets[server] && link_send_all(sockets[server], text.data(), text.size())) return true;
    hippo_drop(server);
    return false;
}

// The map up to its "EOF" mark; false (the link dropped) on a stall, a close or an oversize map.
bool receive_map(int server, std::string* map) {
    static char chunk[35200];
    map->clear();
    for (;;) {
        const int n = link_receive(sockets[server], chunk, sizeof chunk);
        if (n <= 0 || map->size() + size_t(n) > map_cap) {
            media_status_message(server, n <= 0 ? "Get media map failed" : "Hippo media map too long");
            hippo_drop(server);
            return false;
        }
        map->append(chunk, size_t(n));
        log_printf("Hippo media map %i got new %i total", n, int(map->size()));
        if (map->size() >= 5 && map->compare(map->size() - 5, 3, "EOF") == 0) {
            map->resize(map->size() - 5);
            return true;
        }
    }
}

// One thumbnail: a three-byte head whose bytes 1 and 2 give the picture's length, then the picture.
bool receive_thumbnail(int server, std::string* picture) {
    static char chunk[35200];
    picture->clear();
    std::string got;
    size_t length = 0;
    for (;;) {
        const int n = link_receive(sockets[server], chunk, sizeof chunk);
        if (n <= 0) {
            media_status_message(server, "Retrieve thumb timed out");
            hippo_drop(server);
            return false;
        }
        got.append(chunk, size_t(n));
        if (got.size() < 3) continue;
        length = size_t(uint8_t(got[1])) << 8 | uint8_t(got[2]);
        if (got.size() >= 3 + length) break;
    }
    picture->assign(got, 3, length);
    return true;
}

std::string media_value(const std::string& line, size_t at) {
    std::string v;
    for (size_t i = at; i < line.size() && line[i] != ';' && v.size() < media_limit; ++i) {
        const char c = line[i];
        if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"') continue;
        if (c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '/' || c == '>') continue;
        v.push_back(c);
    }
    return v;
}

std::string index_text(const std::vector<HippoMapEntry>& entries) {
    std::string text;
    char row[64];
    int previous = -1;
    for (const HippoMapEntry& e : entries) {
        for (int b = previous + 1; b < e.bank; ++b) {
            std::snprintf(row, sizeof row, "%d,0,none,none\n", b);
            text += row;
        }
        previous = std::max(previous, e.bank);
        std::snprintf(row, sizeof row, "%d,%d,thumb%d_%d.jpg,Image%i\n", e.bank, e.item, e.bank, e.item, e.item + 1);
        text += row;
    }
    for (int b = previous + 1; b <= 255; ++b) {
        std::snprintf(row, sizeof row, "%d,0,none,none\n", b);
        text += row;
    }
    return text;
}

}  // namespace

HippoSteps hippo_step_table;
namespace {
const bool steps_built = (hippo_rebuild_steps(101), true);
}

void hippo_rebuild_steps(int n) { hippo_steps_of(n, &hippo_step_table); }

void hippo_steps_of(int n, HippoSteps* out) {
    if (n < 1 || n > 255) return;
    HippoSteps& t = *out;
    t.count = n;
    for (int k = 0; k < n; ++k) {
        const float v = n > 1 ? std::ceil(float(k) * 255.0f / float(n - 1) - 1.275f) : 0.0f;
        t.start[k] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    int step = 0;
    for (int value = 0; value < 256; ++value) {
        while (step + 1 < n && t.start[step + 1] <= value) ++step;
        t.start_of_value[value] = t.start[step];
    }
}

std::vector<HippoMapEntry> read_hippo_map(const std::string& text) {
    std::vector<HippoMapEntry> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t idx = line.find("Entry idx"), media = line.find("media=");
        if (idx == std::string::npos || media == std::string::npos) continue;
        size_t p = idx + 9;
        while (p < line.size() && (line[p] < '0' || line[p] > '9') && p < idx + 12) ++p;
        if (p >= line.size() || line[p] < '0' || line[p] > '9') continue;
        const long number = std::strtol(line.c_str() + p, nullptr, 10);
        if (number < 0 || number > 65535) continue;
        HippoMapEntry e;
        e.bank = int(number / 256);
        e.item = int(number % 256);
        e.media = media_value(line, media + 6);
        if (e.bank > 255 || e.media.empty()) continue;
        entries.push_back(std::move(e));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const HippoMapEntry& a, const HippoMapEntry& b) {
        return a.bank != b.bank ? a.bank < b.bank : a.item < b.item;
    });
    return entries;
}

void hippo_drop(int server) {
    if (!valid(server) || !sockets[server]) return;
    close_socket(sockets[server]);
    media_server_table[server].link_status = link_closed;
    media_thread_request_redraw(redraw_setup);
    log_printf("Hippo dropped connection");
}

void hippo_reset() {
    for (int& s : sockets) close_socket(s);
    hippo_rebuild_steps(101);
}

int hippo_fetch_media(int server) {
    if (!valid(server)) return 0;
    if (media_server_config(server).version <= 2) {
        media_status_message(server, "Hippotizer version 2 links are not supported; set the version to 3");
        return 0;
    }
    if (!hippo_connect(server)) {
        media_status_message(server, "No connection");
        return 0;
    }
    QString folder;
    if (!media_server_snapshot_thumb_folder(server, &folder)) return 0;
    QDir().mkpath(folder);
    std::string map;
    if (!send_text(server, "GET MAP\n") || !receive_map(server, &map)) return 0;
    media_server_table[server].link_status = link_connected;
    write_media_file(folder, "DMXMediaMap.xml", map.data(), map.size());
    const std::vector<HippoMapEntry> entries = read_hippo_map(map);
    if (!write_media_index(folder, index_text(entries))) return 0;
    const int bank_state = media_server_table[server].bank_state;
    if (bank_state == -2) log_printf("Hippo get all thumbs");
    else log_printf("Hippo get thumbs group %i", bank_state);
    for (const HippoMapEntry& e : entries) {
        if (bank_state != -2 && e.bank != bank_state) continue;
        if (media_thread_aborting() || !sockets[server]) return 0;
        log_printf("Hippo get thumb %d-%d", e.bank, e.item);
        media_server_table[server].current_thumbnail = uint32_t(e.bank) * 256 + uint32_t(e.item);
        media_thumb_status(server);
        media_thread_progress();
        std::string picture;
        if (!send_text(server, "GET JTHUMB " + e.media + "\n") || !receive_thumbnail(server, &picture)) return 0;
        char name[40];
        std::snprintf(name, sizeof name, "thumb%d_%d.jpg", e.bank, e.item);
        if (!write_media_file(folder, name, picture.data(), picture.size())) {
            media_status_message(server, "Write thumb failed");
            hippo_drop(server);
            return 0;
        }
    }
    media_server_table[server].bank_state = -1;
    media_thread_request_redraw(redraw_all);
    return 1;
}
