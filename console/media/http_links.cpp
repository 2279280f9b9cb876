#include "console/media/http_links.h"

#include <netinet/in.h>
#include <poll.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include "console/media/link_io.h"
#include "console/media/media_index.h"
#include "console/media/media_list_formats.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/platform/socket.h"

namespace {

constexpr uint16_t catalyst_port = 8080, mbox_port = 80;
constexpr size_t receive_limit = 35199;
constexpr size_t request_limit = 500;
constexpr size_t body_cap = 4 << 20;        // no list or thumbnail is larger
constexpr uint32_t mbox_complete_ticks = 20;   // 0.6 s
constexpr double ticks_per_ms = 33.3333 / 1000;

int catalyst_sockets[media_server_entries] = {};
int mbox_sockets[media_server_entries] = {};
uint8_t catalyst_counts[media_server_entries][256] = {};
uint8_t mbox_counts[media_server_entries][256] = {};
char chunk[receive_limit + 1];

bool valid(int server) { return server >= 0 && server < media_server_entries; }

std::string dotted_address(int server) {
    char dotted[20];
    return format_ipv4(media_server_config(server).address, dotted, sizeof dotted);
}

int open_link(int server, int& s, uint16_t port, const char* got) {
    if (s) return 1;
    const uint32_t address = media_server_config(server).address;
    if (!address) return 0;
    s = create_socket(AF_INET, SOCK_STREAM, 0);
    if (!s) return 0;
    log_printf("%s", got);
    if (connect_ipv4(s, address, port, 2000) != 0) {
        close_socket(s);
        media_server_table[server].link_status = link_closed;
        return 0;
    }
    set_socket_blocking(s);
    media_server_table[server].link_status = link_connected;
    return 1;
}

// A request of at most 500 characters; a failed send closes the link.
bool send_request(int server, int& s, const std::string& text, void (*close_link)(int)) {
    if (!s || text.size() > request_limit) return false;
    if (link_send_all(s, text.data(), text.size())) return true;
    close_link(server);
    return false;
}

size_t find_no_case(const std::string& text, const char* what, size_t end) {
    const size_t n = std::strlen(what);
    for (size_t i = 0; i + n <= end && i + n <= text.size(); ++i)
        if (strncasecmp(text.c_str() + i, what, n) == 0) return i;
    return std::string::npos;
}

// An answer's head: read until its blank line has come (within the first 35199 bytes). The
// blank line is "\n\n", or "\r\n\r\n" as HTTP servers end it. 1 with the head whole (body_at
// where the body starts), 0 when the peer closed first or the head is longer, -1 on a failed or
// stalled receive.
int read_head(int s, std::string* got, size_t* body_at) {
    got->clear();
    for (;;) {
        const size_t crlf = got->find("\r\n\r\n"), lf = got->find("\n\n");
        if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf)) {
            *body_at = crlf + 4;
            return 1;
        }
        if (lf != std::string::npos) {
            *body_at = lf + 2;
            return 1;
        }
        if (got->size() >= receive_limit) return 0;
        const int n = link_receive(s, chunk, receive_limit - got->size());
        if (n < 0) return -1;
        if (n == 0) return 0;
        got->append(chunk, size_t(n));
    }
}

long content_length(const std::string& got, size_t body_at) {
    const size_t at = find_no_case(got, "Content-Length", body_at);
    if (at == std::string::npos) return -1;
    return std::strtol(got.c_str() + at + 15, nullptr, 10);
}

bool store(const QString& path, const std::string& body) {
    const int slash = path.lastIndexOf('/');
    return write_media_file(path.left(slash), path.mid(slash + 1).toUtf8().constData(), body.data(), body.size());
}

std::vector<MediaListEntry> read_list_file(const QString& path, bool (*reader)(const std::string&, MediaListEntry*)) {
    std::vector<MediaListEntry> entries;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return entries;
    char line[501];
    qint64 n;
    while ((n = f.readLine(line, sizeof line)) > 0) {
        std::string text(line, size_t(n));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        MediaListEntry e;
        if (reader(text, &e)) entries.push_back(std::move(e));
    }
    return entries;
}

// The index of the list through temp.csv, and the folders' counts (file + 1 of the last entry).
bool write_list_index(int server, const QString& folder, const std::vector<MediaListEntry>& entries, uint8_t (&counts)[256]) {
    std::memset(counts, 0, sizeof counts);
    for (const MediaListEntry& m : entries) counts[m.folder] = uint8_t(m.file + 1 > 255 ? 255 : m.file + 1);
    if (write_media_index(folder, media_list_index(entries.data(), entries.size()))) return true;
    media_status_message(server, "Could not write index file");
    return false;
}

std::string catalyst_request(int server, const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: " + dotted_address(server) + ":8080\r\nConnection: Keep-Alive\r\n\r\n";
}

std::string catalyst_image(int folder, int file) {
    char path[40];
    std::snprintf(path, sizeof path, "/catws/Images/%03i_%03i.jpg", folder, file);
    return path;
}

// One image into thumb<f>_<j>.jpg: connects when needed; as catalyst_get.
int catalyst_thumb(int server, const QString& folder, int f, int j) {
    MediaServerEntry& e = media_server_table[server];
    e.current_thumbnail = uint32_t(f) * 256 + uint32_t(j);
    media_thumb_status(server);
    media_thread_progress();
    if (!catalyst_connect(server)) return 0;
    if (!send_request(server, catalyst_sockets[server], catalyst_request(server, catalyst_image(f, j)), &catalyst_close)) {
        log_printf("Failed to send Cat req thumb %d %d", f, j);
        return 0;
    }
    char name[40];
    std::snprintf(name, sizeof name, "/thumb%d_%d.jpg", f, j);
    const int got = catalyst_get(server, folder + name);
    if (got == 1) log_printf("Received Cat thumb %d %d", f, j);
    else log_printf("Failed to get Cat thumb %d %d", f, j);
    return got;
}

int catalyst_listed_media(int server, const QString& folder) {
    MediaServerEntry& e = media_server_table[server];
    // Without its list there is nothing to index: the previous index stays.
    if (!send_request(server, catalyst_sockets[server], catalyst_request(server, "/catws/files.html"), &catalyst_close)) {
        log_printf("Failed to send Cat command to %s", dotted_address(server).c_str());
        return 0;
    }
    if (catalyst_get(server, folder + "/files.html") != 1) return 0;
    const std::vector<MediaListEntry> entries = read_list_file(folder + "/files.html", &read_catalyst_list_line);
    if (!write_list_index(server, folder, entries, catalyst_counts[server])) return 0;
    const int16_t bank = e.bank_state;
    for (const MediaListEntry& m : entries) {
        if (media_thread_aborting()) break;
        if (bank != -2 && m.folder != bank) continue;
        catalyst_thumb(server, folder, m.folder, m.file);
    }
    catalyst_close(server);
    return 1;
}

// A Catalyst without a file list (version 1): its images are probed folder by folder. Looking at
// every folder, one in which none of the first six images answers is taken to be empty; one bank
// is tried whole. The index is then made from the images that came.
int catalyst_probe_media(int server, const QString& folder) {
    const int16_t bank = media_server_table[server].bank_state;
    const bool every_folder = bank == -2;
    const int first = every_folder ? 0 : bank, last = every_folder ? 254 : bank;
    bool lost = false;
    for (int f = first; f >= 0 && f <= last && f <= 254 && !lost; ++f) {
        catalyst_counts[server][f] = 0;
        bool found = false;
        for (int j = 0; j <= 254; ++j) {
            if (media_thread_aborting()) return 0;
            // A server gone in the middle ends the pass instead of timing out image by image.
            if (!catalyst_connect(server)) {
                lost = true;
                break;
            }
            // An image the server has keeps the probing going, even one that could not be stored.
            if (const int got = catalyst_thumb(server, folder, f, j); got != 0) {
                if (got == 1 && j > catalyst_counts[server][f]) catalyst_counts[server][f] = uint8_t(j);
                found = true;
            } else if (every_folder && !found && j >= 5) {
                break;
            }
        }
    }
    catalyst_close(server);
    index_from_thumbnail_files(folder);
    return lost ? 0 : 1;
}

std::string mbox_request(int server, const std::string& path) {
    return "GET /Mbox/" + path + " HTTP/1.1\r\nHost: " + dotted_address(server) + "\r\nConnection: Keep-Alive\r\n\r\n";
}

}  // namespace

void http_links_clear_counts(int server) {
    if (!valid(server)) return;
    std::memset(catalyst_counts[server], 0, sizeof catalyst_counts[server]);
    std::memset(mbox_counts[server], 0, sizeof mbox_counts[server]);
}

int catalyst_connect(int server) { return valid(server) ? open_link(server, catalyst_sockets[server], catalyst_port, "Got Catalyst socket") : 0; }

void catalyst_close(int server) {
    if (!valid(server) || !catalyst_sockets[server]) return;
    log_printf("Closing Catalyst socket id %i", server);
    close_socket(catalyst_sockets[server]);
    media_server_table[server].link_status = link_closed;
}

int catalyst_get(int server, const QString& path) {
    if (!valid(server)) return 0;
    int& s = catalyst_sockets[server];
    log_printf("Cat write file %s", qPrintable(path));
    std::string got;
    size_t body_at = 0;
    const int head = read_head(s, &got, &body_at);
    if (head < 0) {
        log_printf("Cat thumb recv error %i", errno);
        catalyst_close(server);
        return 0;
    }
    if (head == 0 || got.find("200 OK") == std::string::npos || got.find("200 OK") > body_at) {
        if (find_no_case(got, "Connection: close", head ? body_at : got.size()) != std::string::npos)
            log_printf("Cat thumb %s connection close", qPrintable(path));
        // The rest of a refused answer would be read as the next one.
        catalyst_close(server);
        return 0;
    }
    const long length = content_length(got, body_at);
    std::string body = got.substr(body_at);
    if (length >= 0) {
        log_printf("Cat got len %i", int(length));
        log_printf("Initial write %i", int(body.size()));
    } else {
        log_printf("Cat using len bytes received %i", int(body.size()));
    }
    bool cut = size_t(length) > body_cap && length >= 0;
    while (!cut && (length < 0 || body.size() < size_t(length))) {
        const int n = link_receive(s, chunk, receive_limit);
        if (n <= 0) break;
        body.append(chunk, size_t(n));
        log_printf("Now written %i", int(body.size()));
        cut = body.size() > body_cap;
    }
    catalyst_close(server);
    // An answer shorter than it said, or larger than any list or picture, is none.
    if (cut || (length >= 0 && body.size() < size_t(length))) return 0;
    if (length >= 0) body.resize(size_t(length));
    return store(path, body) ? 1 : -1;
}

int catalyst_fetch_media(int server) {
    if (!valid(server)) return 0;
    MediaServerEntry& e = media_server_table[server];
    if (!catalyst_connect(server)) {
        if (e.requests & media_flag_operator_fetch) post_command_line_message("Cannot connect to Catalyst", true);
        return 0;
    }
    QString folder;
    if (!media_server_snapshot_thumb_folder(server, &folder)) return 0;
    QDir().mkpath(folder);
    const int ok = media_server_config(server).version == 1 ? catalyst_probe_media(server, folder)
                                                            : catalyst_listed_media(server, folder);
    catalyst_close(server);
    e.bank_state = -1;
    media_thread_request_redraw(redraw_all);
    return ok;
}

int mbox_connect(int server) { return valid(server) ? open_link(server, mbox_sockets[server], mbox_port, "Got MBOX socket\n") : 0; }

void mbox_close(int server) {
    if (!valid(server) || !mbox_sockets[server]) return;
    log_printf("Closing MBOX socket id %i", server);
    close_socket(mbox_sockets[server]);
    media_server_table[server].link_status = link_closed;
}

int mbox_get(int server, const QString& path) {
    if (!valid(server)) return 0;
    int& s = mbox_sockets[server];
    std::string got;
    size_t body_at = 0;
    const int head = read_head(s, &got, &body_at);
    const uint32_t start = current_engine_tick();
    if (head < 0) {
        std::memset(mbox_counts[server], 0, sizeof mbox_counts[server]);
        mbox_close(server);
        return 0;
    }
    if (find_no_case(got, "Connection: close", head ? body_at : got.size()) != std::string::npos) mbox_close(server);
    const long length = head ? content_length(got, body_at) : -1;
    if (head == 0 || got.find("200 OK") == std::string::npos || got.find("200 OK") > body_at || length < 0 ||
        size_t(length) > body_cap) {
        mbox_close(server);   // what is left of the answer would be read as the next one
        return 0;
    }
    std::string body = got.substr(body_at);
    if (body.size() < size_t(length)) log_printf("Pic %s : len %i : so_far %i", qPrintable(path), int(length), int(body.size()));
    while (s && body.size() < size_t(length)) {
        const uint32_t passed = current_engine_tick() - start;
        if (passed >= mbox_complete_ticks) break;
        if (!link_wait(s, POLLIN, int((mbox_complete_ticks - passed) / ticks_per_ms) + 1)) continue;
        const size_t want = std::min(size_t(length) - body.size(), receive_limit);
        const int n = receive_stream(s, chunk, want);
        if (n <= 0) break;
        body.append(chunk, size_t(n));
        log_printf("len %i : so_far %i", int(length), int(body.size()));
    }
    if (body.size() < size_t(length)) {
        char text[400];
        std::snprintf(text, sizeof text, "MBOX Failed %s : len %i : got %i", qPrintable(path), int(length), int(body.size()));
        media_status_message(server, text);
        mbox_close(server);
        return 0;
    }
    body.resize(size_t(length));
    if (!store(path, body)) {
        media_status_message(server, "MBOX Write failed");
        return 0;
    }
    return 1;
}

int mbox_fetch_media(int server) {
    if (!valid(server)) return 0;
    MediaServerEntry& e = media_server_table[server];
    if (!mbox_connect(server)) return 0;
    QString folder;
    if (!media_server_snapshot_thumb_folder(server, &folder)) return 0;
    QDir().mkpath(folder);
    if (!send_request(server, mbox_sockets[server], mbox_request(server, "MbE_Media_List.txt"), &mbox_close) ||
        !mbox_get(server, folder + "/MbE_Media_List.txt")) {
        media_status_message(server, "MBOX : Could not get index file");
        return 0;
    }
    log_printf("MBOX : Got index file");
    if (!QFile::exists(folder + "/MbE_Media_List.txt")) {
        media_status_message(server, "MBOX : Could not open index file");
        return 0;
    }
    const std::vector<MediaListEntry> entries = read_list_file(folder + "/MbE_Media_List.txt", &read_mbox_list_line);
    if (!write_list_index(server, folder, entries, mbox_counts[server])) return 0;
    const int16_t bank = e.bank_state;
    const int first = bank == -2 ? 0 : bank, last = bank == -2 ? 254 : bank;
    for (int d = first; d >= 0 && d <= last; ++d) {
        for (const MediaListEntry& m : entries) {
            if (media_thread_aborting()) return 0;
            if (m.folder != d) continue;
            e.current_thumbnail = uint32_t(d) * 256 + uint32_t(m.file);
            media_thumb_status(server);
            media_thread_progress();
            char name[40];
            std::snprintf(name, sizeof name, "/thumb%d_%d.jpg", d, m.file);
            if (!mbox_connect(server) || !send_request(server, mbox_sockets[server], mbox_request(server, m.thumb), &mbox_close) ||
                !mbox_get(server, folder + name))
                log_printf("Failed to get thumb %d %d", d, m.file);
        }
    }
    return 1;
}
