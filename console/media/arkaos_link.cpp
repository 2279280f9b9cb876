#include "console/media/arkaos_link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QDir>

#include <netinet/in.h>
#include <poll.h>

#include "console/media/link_io.h"
#include "console/media/media_index.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"
#include "core/input/console_log.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"

namespace {

constexpr uint16_t arkaos_port = 14019;
constexpr size_t answer_capacity = 35200;
constexpr size_t smallest_picture = 50;
constexpr int piece_gap_ms = 20;
constexpr size_t longest_count = 12;   // digits with a line end or spaces

struct ArkaosLink {
    int socket = 0;
    bool greeted = false;   // a command was sent since the connection opened
    uint8_t counts[256] = {};
};
ArkaosLink links[media_server_entries];
char answer[answer_capacity + 1];

bool valid(int server) { return server >= 0 && server < media_server_entries; }

bool send_command(int server, const char* command) {
    ArkaosLink& l = links[server];
    if (!l.socket) return false;
    // The protocol marks no answer's end, and the server answers only what was asked: bytes
    // waiting before a command are the rest of the last answer, which was longer than any count
    // (or a greeting that came late, before the first command).
    if (link_wait(l.socket, POLLIN, 0)) {
        const int n = receive_stream(l.socket, answer, answer_capacity);
        if (!l.greeted && n > 0) {
            while (link_wait(l.socket, POLLIN, 0) && receive_stream(l.socket, answer, answer_capacity) > 0) {
            }
        } else {
            if (n > 0) media_status_message(server, "Arkaos answer too long");
            arkaos_close(server);
            return false;
        }
    }
    l.greeted = true;
    if (link_send_all(l.socket, command, std::strlen(command) + 1)) return true;
    arkaos_close(server);
    return false;
}

// One answer; -1 (and the link closed) on a failure, a stall, or an answer that fills the whole
// buffer with more waiting, which no count or preview is.
int receive_answer(int server, bool picture = false) {
    ArkaosLink& l = links[server];
    if (!l.socket) return -1;
    int n = link_receive(l.socket, answer, answer_capacity);
    // A picture may come in several pieces: what follows within a moment belongs to it.
    while (picture && n > 0 && size_t(n) < answer_capacity && link_wait(l.socket, POLLIN, piece_gap_ms)) {
        const int more = receive_stream(l.socket, answer + n, answer_capacity - size_t(n));
        if (more <= 0) break;
        n += more;
    }
    if (n <= 0 || (size_t(n) == answer_capacity && link_wait(l.socket, POLLIN, 0))) {
        if (n == int(answer_capacity)) media_status_message(server, "Arkaos answer too long");
        arkaos_close(server);
        return -1;
    }
    answer[n] = 0;
    return n;
}

int read_number(int server) {
    int n = receive_answer(server);
    if (n < 0) return 0;
    const char* at = answer;
    if (n > 16 && std::strncmp(answer, "Con", 3) == 0) {
        if (n == 17) {
            n = receive_answer(server);
            if (n < 0) return 0;
        } else {
            at = answer + 17;
        }
    }
    // A count is a few digits; a longer answer (one that came in pieces among them) would put
    // every later answer under the wrong question.
    if (std::strlen(at) > longest_count) {
        media_status_message(server, "Arkaos answer too long");
        arkaos_close(server);
        return 0;
    }
    int value = 0;
    if (std::sscanf(at, "%i", &value) != 1 || value < 0) return 0;
    return value > 255 ? 255 : value;
}

bool connected(int server) { return links[server].socket != 0; }

void write_index(int server, const QString& folder) {
    const ArkaosLink& l = links[server];
    std::string text;
    char row[64];
    for (int b = 0; b < 256; ++b) {
        const int n = l.counts[b];
        if (n == 0) {
            if (b == 0 || b == 32 || b == 64 || b == 96 || b >= 128) {
                std::snprintf(row, sizeof row, "%d,0,none,none\n", b);
                text += row;
            }
            continue;
        }
        for (int j = 1; j <= n; ++j) {
            std::snprintf(row, sizeof row, "%d,%d,thumb%d-%d.jpeg,Image%d\n", b, j, b, j, j);
            text += row;
        }
    }
    if (!write_media_index(folder, text)) media_status_message(server, "Arkaos - can't write index file");
}

}  // namespace

void arkaos_reset_all() {
    for (int i = 0; i < media_server_entries; ++i) {
        close_socket(links[i].socket);
        std::memset(links[i].counts, 0, sizeof links[i].counts);
    }
}

int arkaos_connect(int server) {
    if (!valid(server)) return 0;
    ArkaosLink& l = links[server];
    if (l.socket) return 1;
    const uint32_t address = media_server_config(server).address;
    if (!address) return 0;
    l.socket = create_socket(AF_INET, SOCK_STREAM, 0);
    if (!l.socket) return 0;
    log_printf("Got Arkaos socket");
    if (connect_ipv4(l.socket, address, arkaos_port, 2000) != 0) {
        close_socket(l.socket);
        return 0;
    }
    set_socket_nonblocking(l.socket);
    l.greeted = false;
    media_server_table[server].link_status = link_connected;
    QDir().mkpath(QString::fromUtf8(data_path_from_utf8("thumbs")));
    // Whatever greeting the server sent first.
    while (link_wait(l.socket, POLLIN, 100) && receive_stream(l.socket, answer, answer_capacity) > 0) {
    }
    // Every later wait is bounded by a poll before the receive.
    set_socket_blocking(l.socket);
    return 1;
}

void arkaos_close(int server) {
    if (!valid(server)) return;
    ArkaosLink& l = links[server];
    if (l.socket) media_server_table[server].link_status = link_closed;
    close_socket(l.socket);
    std::memset(l.counts, 0, sizeof l.counts);
}

int arkaos_fetch_media(int server) {
    if (!valid(server)) return 0;
    log_printf("Starting Arkaos init");
    if (!arkaos_connect(server)) {
        media_status_message(server, "Could not connect to Arkaos\n");
        return 0;
    }
    QString folder;
    if (!media_server_snapshot_thumb_folder(server, &folder)) return 0;
    QDir().mkpath(folder);
    log_printf("Loading Arkaos media");
    uint8_t counts[256] = {};
    const int bases[4] = {0, 32, 64, 96};
    char command[64];
    for (int c = 0; c < 4 && connected(server); ++c) {
        std::snprintf(command, sizeof command, "GetVisualCount %d ", c);
        if (send_command(server, command)) counts[bases[c]] = uint8_t(read_number(server));
    }
    log_printf("Got Arkaos counts %d %d %d %d", counts[0], counts[32], counts[64], counts[96]);
    for (int c = 127; c <= 255 && connected(server); ++c) {
        std::snprintf(command, sizeof command, "GetVisualCount %d ", c);
        if (!send_command(server, command)) break;
        counts[c] = uint8_t(read_number(server));
        if (counts[c]) log_printf("Got Arkaos counts category %d of %d", c, counts[c]);
    }
    ArkaosLink& l = links[server];
    for (int b = 0; b < 256; ++b) {
        if (!counts[b] || counts[b] == l.counts[b]) continue;
        const int category = b == 32 ? 1 : b == 64 ? 2 : b == 96 ? 3 : b;
        for (int i = 1; i <= counts[b] && connected(server); ++i) {
            std::snprintf(command, sizeof command, "GetVisualPreview %d %d 64 46 0 ", category, i);
            media_server_table[server].current_thumbnail = uint32_t(b) * 256 + uint32_t(i);
            media_thumb_status(server);
            media_thread_progress();
            if (!send_command(server, command)) break;
            const int n = receive_answer(server, true);
            if (n < int(smallest_picture)) continue;
            char name[40];
            std::snprintf(name, sizeof name, "thumb%d-%d.jpeg", b, i);
            write_media_file(folder, name, answer, size_t(n));
        }
    }
    log_printf("Loaded all thumbs");
    std::memcpy(l.counts, counts, sizeof counts);
    bool any = false;
    for (uint8_t c : counts) any = any || c;
    if (any) write_index(server, folder);
    return connected(server) ? 1 : 0;   // a link lost part way is no finished fetch
}
