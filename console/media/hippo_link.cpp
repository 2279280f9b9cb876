/*
 * Connects to Hippo media servers in two ways, chosen by the configured version. Up to version 2,
 * previews come as binary frames over TCP and the index comes from a media map on the share; later
 * versions use text requests over TCP for the preview, the map and the thumbnails. Each server
 * slot has one socket, opened by hippo_connect when needed. A failed send or receive goes through
 * hippo_drop, which clears the slot's connection state so that the next call starts fresh. The
 * shared step table turns group numbers into bank values from 0 to 255.
 */
#include "console/media/hippo_link.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <cctype>

#include <QDir>
#include <QFile>

#include <netinet/in.h>
#include <poll.h>

#include "console/media/link_io.h"
#include "console/media/media_index.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"
#include "console/media/share_files.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/platform/socket.h"

namespace {

constexpr uint16_t text_port = 7600, framed_port = 2000;
constexpr size_t map_cap = 4 << 20;
constexpr size_t media_limit = 158;
// Version 2 frames: a 24-byte header, then at most 35200 bytes of payload.
constexpr uint32_t frame_magic = 0x01072005;
// The request limit counts the terminating zero, so 199 characters of text fit.
constexpr size_t frame_header = 24, frame_limit = 35224, request_limit = 200;
constexpr int v2_preview_side = 100, v3_preview_width = 120, v3_preview_height = 90;

// 0 means no connection, and the code tests the slots as truth values.
int sockets[media_server_entries] = {};
// Version 2 frames being received, and whether a preview is on its way.
std::vector<uint8_t> frames[media_server_entries];
// Set when a preview is requested, cleared when one is stored or the link drops, so one request at
// a time is outstanding.
bool preview_asked[media_server_entries] = {};

bool valid(int server) { return server >= 0 && server < media_server_entries; }
bool framed(int server) { return media_server_config(server).version <= 2; }

// Writes the lowest byte first whatever the host's byte order: 0x01072005 goes out as 05 20 07 01.
// get32 reads the same order, one byte at a time, so its pointer needs no alignment.
void put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A version 2 request: the header, then the text with its terminating zero.
std::string request_frame(int server, const std::string& text) {
    const std::string payload = text.substr(0, request_limit - 1) + '\0';
    std::string frame;
    put32(frame, frame_magic);
    put32(frame, 1);
    // The payload size, with the terminating zero, stands in the header twice, as read_frames also
    // demands of received frames. A text of three characters gives 4 in both places and a frame of
    // 28 bytes.
    put32(frame, uint32_t(payload.size()));
    put32(frame, uint32_t(payload.size()));
    put32(frame, uint32_t(server));
    put32(frame, 0);
    return frame + payload;
}

// Declared ahead because hippo_connect sends the login before the definition below.
bool send_text(int server, const std::string& text);

// The default node is "5:" and the layer, with 0 for layers above 8: layer 3 gives "5:3" and
// 0xffff gives "5:0".
std::string hippo_preview_node(uint32_t layer, const std::string& list) {
    std::string node = "5:" + std::to_string(layer <= 8 ? layer : 0u);
    // A list that begins with a comma names nodes of its own: field 1 the whole output, field
    // layer + 2 a layer. A field that would end the request's quoted value keeps the default.
    if (list.empty() || list[0] != ',') return node;
    // With the list ",a,b,c", 0xffff takes field 1, "a", layer 0 takes "b" and layer 1 takes "c".
    // Layer 2 finds no fourth comma and keeps "5:2".
    const size_t wanted = layer == 0xffff ? 1 : size_t(layer) + 2;
    size_t start = 0;
    for (size_t field = 0; field < wanted; ++field) {
        start = list.find(',', start);
        if (start == std::string::npos) return node;
        ++start;
    }
    const std::string text = list.substr(start, list.find(',', start) - start);
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) { return c == '"' || uint8_t(c) < 0x20; });
    return text.empty() || !plain ? node : text;
}

// Returns true at once while a socket is open, so the login goes out once per connection. For
// version 2, true means the login was sent; no answer is awaited.
bool hippo_connect(int server) {
    if (sockets[server]) return true;
    const MediaServerConfig c = media_server_config(server);
    if (!c.address) return false;
    const uint16_t port = c.version <= 2 ? framed_port : text_port;
    // A reference to the slot itself, so send_text finds the new socket there when the login is
    // sent further down.
    int& s = sockets[server];
    s = create_socket(AF_INET, SOCK_STREAM, 0);
    if (!s) return false;
    log_printf("Got Hippo socket\n");
    if (connect_ipv4(s, c.address, port, 2000) != 0) {
        char dotted[20];
        log_printf("Hippo: No connection to %s port %i", format_ipv4(c.address, dotted, sizeof dotted), int(port));
        close_socket(s);
        return false;
    }
    // read_frames relies on this: it reads until the socket would block, then returns to its
    // caller.
    set_socket_nonblocking(s);
    media_server_table[server].link_status = link_logged_in;
    media_thread_request_redraw(redraw_setup);
    log_printf("Hippo got connection");
    if (c.version <= 2) {
        // A value that would end its quoted text in the request, or one the request would cut, is
        // not sent.
        const HippoLogin login = media_hippo_login();
        const auto plain = [](const std::string& v) {
            return std::none_of(v.begin(), v.end(), [](char ch) { return ch == '"' || uint8_t(ch) < 0x20; });
        };
        const std::string user = plain(login.user) ? login.user : "";
        std::string password = plain(login.password) ? login.password : "";
        const auto request = [&] { return "tcpip/connect?login=\"" + user + "\" password=\"" + password + "\""; };
        // Cutting the request would lose its closing quote, so a password that does not fit is
        // left out whole. The fixed text takes 34 characters, which leaves 165 for user and
        // password together.
        if (request().size() > request_limit - 1) password.clear();
        return send_text(server, request_frame(server, request()));
    }
    return true;
}

// Copies a received picture into the server's whole-output image under the table lock, then lets
// the next preview be requested and asks for a redraw. The image is made anew, in black, when its
// size differs from the one wanted.
void store_preview(int server, const uint8_t* data, size_t size, int width, int height) {
    MediaServerEntry& e = media_server_table[server];
    {
        std::lock_guard<std::mutex> lock(media_table_mutex);
        QImage& image = e.whole_output_image;
        if (image.isNull() || image.width() != width || image.height() != height) {
            image = QImage(width, height, QImage::Format_RGB32);
            image.fill(Qt::black);
        }
        // The smaller size bounds the copy at both ends: a long payload is cut, and after a short
        // one the remaining pixels keep what they had.
        std::memcpy(image.bits(), data, std::min(size, size_t(image.sizeInBytes())));
    }
    preview_asked[server] = false;
    e.requests |= media_flag_new_image;
    e.link_status = link_connected;
    media_thread_request_redraw(redraw_all);
}

// A broken frame stream: the share root is forgotten and the link starts over.
void refuse_frames(int server, const char* text) {
    post_command_line_message(text, true);
    frames[server].clear();
    hippo_drop(server);
}

// Reads the version 2 frames waiting; a whole preview frame becomes the whole-output image.
void read_frames(int server) {
    // Bytes of an unfinished frame stay here between calls, so a frame may arrive over several
    // passes.
    std::vector<uint8_t>& rx = frames[server];
    uint8_t chunk[4096];
    while (sockets[server]) {
        const int n = receive_stream(sockets[server], chunk, sizeof chunk);
        if (n == receive_would_block) return;   // the rest comes with a later pass
        if (n <= 0) {
            hippo_drop(server);
            return;
        }
        rx.insert(rx.end(), chunk, chunk + n);
        for (;;) {
            // The magic and the sizes can be read only once a whole header is here.
            if (rx.size() < frame_header) break;
            if (get32(rx.data()) != frame_magic) {
                rx.erase(rx.begin(), rx.begin() + frame_header);   // no frame: its header goes
                continue;
            }
            // Both limits are tested before waiting for the payload, so a frame with an impossible
            // length is not collected. A payload of 35200 bytes gives 35224 and passes; 35201 is
            // refused.
            const size_t size = size_t(get32(rx.data() + 8)) + frame_header;
            if (size > frame_limit) return refuse_frames(server, "Invalid hippo size");
            if (get32(rx.data() + 8) != get32(rx.data() + 12)) return refuse_frames(server, "Invalid Hippo size");
            if (rx.size() < size) break;
            if (get32(rx.data() + 4) == 3 && get32(rx.data() + 20) == 1)
                store_preview(server, rx.data() + frame_header, size - frame_header, v2_preview_side, v2_preview_side);
            // The frame goes only after store_preview has copied the picture, since that call
            // reads straight from this buffer. Frames of other kinds are removed unread.
            rx.erase(rx.begin(), rx.begin() + long(size));
        }
    }
}

// The version 3 preview: a text line, then a block whose bytes 1 and 2 give its length with its
// 8 header bytes; the picture starts at byte 11 of the block.
void text_preview(int server, uint32_t layer) {
    // Layers 0 to 7 ask for LAYER1 to LAYER8 on OUTPUT1, 9 asks for the MASTER of OUTPUT2, and
    // other values, 0xffff among them, get the MASTER of OUTPUT1.
    const char* output = "OUTPUT1";
    char source[16] = "MASTER";
    if (layer <= 7) std::snprintf(source, sizeof source, "LAYER%u", unsigned(layer + 1));
    else if (layer == 9) output = "OUTPUT2";
    char request[64];
    std::snprintf(request, sizeof request, "GET PREVIEW %s %s NORMAL\n", output, source);
    if (!send_text(server, request)) return;
    preview_asked[server] = true;
    std::string got;
    size_t block = std::string::npos, wanted = 0;
    // Static storage keeps the large buffer off the stack, but it is shared between calls, so two
    // threads must not run this function at once.
    static char chunk[35200];
    for (;;) {
        const int n = link_receive(sockets[server], chunk, sizeof chunk);
        if (n <= 0) {
            log_printf("Hippo live preview took too long length %i done %i", int(wanted), int(got.size()));
            hippo_drop(server);
            return;
        }
        got.append(chunk, size_t(n));
        // The first piece received has to hold the whole text line; without a newline in it the
        // link is dropped. Once found, the block's start stays fixed while more data is appended.
        if (block == std::string::npos) {
            const size_t newline = got.find('\n');
            if (newline == std::string::npos) {
                log_printf("Hippo live preview couldn't find time, offset %i read %i", 0, int(got.size()));
                hippo_drop(server);
                return;
            }
            block = newline + 1;
        }
        if (got.size() < block + 3) continue;
        // The high byte comes first. Bytes A8 C8 give 43208; less the 8 header bytes that is
        // 43200, a full picture of 120 by 90 pixels at 4 bytes each.
        const size_t length = size_t(uint8_t(got[block + 1])) << 8 | uint8_t(got[block + 2]);
        // A smaller length would wrap round in the unsigned subtraction below.
        if (length < 8) {
            hippo_drop(server);
            return;
        }
        wanted = length - 8;
        // The picture begins after the three bytes read above and the 8 header bytes, hence 11.
        if (got.size() >= block + 11 + wanted) {
            store_preview(server, reinterpret_cast<const uint8_t*>(got.data()) + block + 11, wanted, v3_preview_width,
                          v3_preview_height);
            return;
        }
    }
}

// A failed send drops the link here, so callers need only return. With the link already closed it
// simply gives false.
bool send_text(int server, const std::string& text) {
    if (sockets[server] && link_send_all(sockets[server], text.data(), text.size())) return true;
    hippo_drop(server);
    return false;
}

// The version 2 media map on the share: tags with their attributes (name="value").
struct MapTag {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    // Matches the name without regard to case and returns the first hit. The pointer goes into
    // this tag and lasts no longer than the tag does.
    const std::string* find(const char* key) const {
        for (const auto& [k, v] : attributes)
            if (strcasecmp(k.c_str(), key) == 0) return &v;
        return nullptr;
    }
};

// A simple scan for tags, not a full XML reader: nesting is lost, entities stay as written, and
// closing tags are passed over because their name comes out empty. The tag <media id="3"
// thumb="a.jpg"> gives the name media with the pairs id, 3 and thumb, a.jpg.
std::vector<MapTag> read_map_tags(const std::string& text) {
    std::vector<MapTag> tags;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        ++at;
        MapTag tag;
        while (at < text.size() && (std::isalnum(uint8_t(text[at])) || text[at] == '_')) tag.name.push_back(text[at++]);
        const size_t end = text.find('>', at);
        const std::string body = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        size_t p = 0;
        while (p < body.size()) {
            const size_t eq = body.find('=', p);
            if (eq == std::string::npos) break;
            // The key is found backwards from the equals sign, first over spaces and then over the
            // name itself.
            size_t k = eq;
            while (k > p && std::isspace(uint8_t(body[k - 1]))) --k;
            size_t ks = k;
            while (ks > p && !std::isspace(uint8_t(body[ks - 1]))) --ks;
            const size_t open = body.find('"', eq);
            const size_t close = open == std::string::npos ? std::string::npos : body.find('"', open + 1);
            if (close == std::string::npos) break;
            tag.attributes.emplace_back(body.substr(ks, k - ks), body.substr(open + 1, close - open - 1));
            // The search goes on after the closing quote, so an equals sign inside a value does
            // not start another attribute.
            p = close + 1;
        }
        if (!tag.name.empty()) tags.push_back(std::move(tag));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return tags;
}

// Version 2: the media map on the server's share gives the index, in the steps of its groups.
int fetch_from_share(int server) {
    QFile file;
    QString folder;
    if (!open_share_list(server, "hippotizerv2/mediamaps/mediamap.xml", "Could not open the media map on the share", file, &folder))
        return 0;
    media_server_table[server].link_status = link_index_read;
    const std::string text = file.read(qint64(map_cap)).toStdString();
    const int bank_state = media_server_table[server].bank_state;
    // group carries over from a group tag to the media tags after it. written is the highest group
    // that already has rows, -1 before the first.
    int item_limit = 256, group = 0, written = -1;
    bool zero_based = false;
    // Ids count from 1 until the map shows a group 0; from then on they are taken as they are.
    // Group id 3 means index 2 in the first case and 3 in the second.
    auto group_of = [&zero_based](int id) { return zero_based ? id : id - 1; };
    std::string rows;
    char row[80];
    for (const MapTag& tag : read_map_tags(text)) {
        if (strcasecmp(tag.name.c_str(), "MediaMap") == 0) {
            if (const std::string* n = tag.find("numgroup")) {
                const int steps = std::atoi(n->c_str());
                if (steps >= 1 && steps <= 255) hippo_rebuild_steps(steps == 100 ? 101 : steps);
            }
            if (const std::string* n = tag.find("nummedia")) {
                const int limit = std::atoi(n->c_str());
                if (limit >= 1 && limit <= 255) item_limit = limit;
            }
            continue;
        }
        const std::string* id = tag.find("id");
        if (!id) continue;
        int item = -1, wanted_group = group;
        const size_t hyphen = id->find('-');
        const int first = std::atoi(id->c_str());
        bool id_ignored = false;
        // A hyphen puts group and item in one id: on a media tag "2-5" means group 2, item 5,
        // while a plain "5" means item 5 of the current group.
        if (strcasecmp(tag.name.c_str(), "group") == 0 || hyphen != std::string::npos) {
            if (first == 0) zero_based = true;
            // The limit is on the id as the map writes it.
            id_ignored = first >= 255 || first >= hippo_step_table.count;
            wanted_group = group_of(first);
            if (hyphen != std::string::npos) item = std::atoi(id->c_str() + hyphen + 1);
        } else if (strcasecmp(tag.name.c_str(), "media") == 0) {
            item = first;
        }
        if (id_ignored || wanted_group < 0 || wanted_group >= hippo_step_table.count) continue;
        group = wanted_group;
        if (strcasecmp(tag.name.c_str(), "media") != 0 || item < 0 || item >= item_limit || item > 255) continue;
        const int start = hippo_step_table.start[group];
        // Groups passed over without media get a placeholder row. If the first media tag belongs
        // to index 2, indexes 0 and 1 are filled in here.
        for (int g = written + 1; g < group; ++g) {
            std::snprintf(row, sizeof row, "%i,%i,%s,%s\n", int(hippo_step_table.start[g]), 0, "none", "none");
            rows += row;
        }
        // The maximum keeps a map that returns to an earlier group from writing placeholders
        // twice.
        written = std::max(written, group);
        const std::string* thumb = tag.find("thumb");
        const QString thumb_path = thumb ? QString::fromStdString(*thumb) : QString();
        const QByteArray name = (QString::asprintf("thumb%i_%i", start, item) + share_extension(thumb_path)).toUtf8();
        media_server_table[server].current_thumbnail = uint32_t(start) * 256 + hippo_step_table.start[item];
        // bank_state may lie anywhere within a group's range of values, so it is first turned into
        // the start of its step and then compared.
        const bool asked_group = bank_state >= 0 && bank_state <= 255 && hippo_step_table.start_of_value[bank_state] == start;
        // Item 0 is copied for each group the map gives one, the other items just for the group
        // asked for.
        if (thumb && (item == 0 || asked_group)) {
            media_thumb_status(server);
            media_thread_progress();
            share_copy(server, thumb_path, folder, name.constData());
        }
        std::snprintf(row, sizeof row, "%i,%i,%s,%s\n", start, item, name.constData(), "");
        rows += row;
    }
    for (int g = written + 1; g < hippo_step_table.count; ++g) {
        std::snprintf(row, sizeof row, "%i,%i,%s,%s\n", int(hippo_step_table.start[g]), 0, "none", "none");
        rows += row;
    }
    return write_media_index(folder, rows) ? 1 : 0;
}

// The map up to its "EOF" mark; false (the link dropped) on a stall, a close or an oversize map.
bool receive_map(int server, std::string* map) {
    static char chunk[35200];
    map->clear();
    for (;;) {
        const int n = link_receive(sockets[server], chunk, sizeof chunk);
        // The failure test stands first so that a negative n is never converted to an unsigned
        // size. The limit is tested before the piece is appended.
        if (n <= 0 || map->size() + size_t(n) > map_cap) {
            media_status_message(server, n <= 0 ? "Get media map failed" : "Hippo media map too long");
            hippo_drop(server);
            return false;
        }
        map->append(chunk, size_t(n));
        log_printf("Hippo media map %i got new %i total", n, int(map->size()));
        // The mark counts when EOF and exactly two more bytes end what has been received so far;
        // all five are cut from the map.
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
        if (got.size() < 3) {
            // The head comes whole with the first answer.
            hippo_drop(server);
            return false;
        }
        // Unlike the preview's length, this one does not include the head: 12 34 in hex means 4660
        // bytes of picture after the first three.
        length = size_t(uint8_t(got[1])) << 8 | uint8_t(got[2]);
        if (got.size() >= 3 + length) break;
    }
    picture->assign(got, 3, length);
    return true;
}

// Takes the value up to a semicolon or 158 characters and leaves out quotes, spaces, slashes, ">"
// and line ends, so "ab 12/x" becomes ab12x. The result goes into a one-line GET JTHUMB request,
// which a line end inside it would break in two.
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
        // Banks the map passes over get a "none" row, so each bank from 0 to 255 has at least one.
        // The maximum below matters because the entries follow the map's bank order, which may go
        // back.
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

namespace {
// Returns a filled table by value, so the global below is ready before any link runs.
HippoSteps steps_for(int n) {
    HippoSteps t;
    hippo_steps_of(n, &t);
    return t;
}
}  // namespace

HippoSteps hippo_step_table = steps_for(101);

void hippo_rebuild_steps(int n) { hippo_steps_of(n, &hippo_step_table); }

void hippo_steps_of(int n, HippoSteps* out) {
    // A count outside 1 to 255 leaves the table as it was.
    if (n < 1 || n > 255) return;
    HippoSteps& t = *out;
    t.count = n;
    for (int k = 0; k < n; ++k) {
        // Steps are spread over 0 to 255, each beginning 1.275 below its exact place, rounded up.
        // With 101 steps, starts are 0, 2, 4 and 7, and the last is 254. A single step starts at
        // 0, which also avoids dividing by zero.
        const float v = n > 1 ? std::ceil(float(k) * 255.0f / float(n - 1) - 1.275f) : 0.0f;
        t.start[k] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    // The starts never fall, so one pass over the values is enough. With 101 steps, values 4, 5
    // and 6 all give 4: the table holds the step's start, not its number.
    int step = 0;
    for (int value = 0; value < 256; ++value) {
        while (step + 1 < n && t.start[step + 1] <= value) ++step;
        t.start_of_value[value] = t.start[step];
    }
}

// Reads the lines that hold both "Entry idx" and "media=". The index packs bank and item: 517 is
// bank 2, item 5. Lines without a usable number or media value are left out.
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
    // Banks stay in the order the map names them; the items of a bank ascend.
    int first_seen[256];
    std::fill(std::begin(first_seen), std::end(first_seen), -1);
    for (size_t i = 0; i < entries.size(); ++i)
        if (first_seen[entries[i].bank] < 0) first_seen[entries[i].bank] = int(i);
    // Banks named in the order 2, 0, 2 come out as 2, 2, 0. The stable sort leaves entries with
    // the same bank and item in the map's order.
    std::stable_sort(entries.begin(), entries.end(), [&](const HippoMapEntry& a, const HippoMapEntry& b) {
        return a.bank != b.bank ? first_seen[a.bank] < first_seen[b.bank] : a.item < b.item;
    });
    return entries;
}

// Does nothing on a closed link, so several callers may report the same failure. Clearing the
// received bytes keeps a new connection from starting in mid-frame, and clearing preview_asked
// lets it request a picture again.
void hippo_drop(int server) {
    if (!valid(server) || !sockets[server]) return;
    frames[server].clear();
    preview_asked[server] = false;
    close_socket(sockets[server]);
    media_server_table[server].link_status = link_closed;
    media_thread_request_redraw(redraw_setup);
    log_printf("Hippo dropped connection");
}

void hippo_reset() {
    for (int& s : sockets) close_socket(s);
    for (int i = 0; i < media_server_entries; ++i) frames[i].clear(), preview_asked[i] = false;
    share_reset_all();
    // 101 steps is also what the table starts with, so a count taken from an earlier media map
    // does not outlast the reset.
    hippo_rebuild_steps(101);
}

int hippo_live_preview(int server, uint32_t layer) {
    if (!valid(server)) return 0;
    if (media_server_config(server).version > 2) {
        // The lock ends with this block, before text_preview runs: store_preview takes the same
        // mutex, and holding it here would deadlock.
        std::lock_guard<std::mutex> lock(media_table_mutex);
        QImage& image = media_server_table[server].whole_output_image;
        if (image.isNull()) {
            image = QImage(v3_preview_width, v3_preview_height, QImage::Format_RGB32);
            image.fill(Qt::black);
        }
    }
    if (!hippo_connect(server)) return 0;
    if (!framed(server)) {
        text_preview(server, layer);
        return 1;
    }
    // A version 2 picture usually arrives in a later call than the one that asked for it, so
    // waiting frames are read first and a new request goes out only when none is open.
    read_frames(server);
    if (!sockets[server] || preview_asked[server]) return 1;
    if (!send_text(server, request_frame(server, "tree(0)/getframe?node=\"" + hippo_preview_node(layer, media_preview_node_list()) +
                                                   "\" cx=\"88\" cy=\"64\"")))
        return 0;
    preview_asked[server] = true;
    return 1;
}

// Version 2 works from the share without a socket. Later versions fetch the map, write the index
// and then get the thumbnails one by one, reading each answer whole before the next request
// because all share one stream.
int hippo_fetch_media(int server) {
    if (!valid(server)) return 0;
    if (framed(server)) return fetch_from_share(server);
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
    if (!write_media_file(folder, "DMXMediaMap.xml", map.data(), map.size())) {
        media_status_message(server, "Write media map failed");
        hippo_drop(server);
        return 0;
    }
    const std::vector<HippoMapEntry> entries = read_hippo_map(map);
    // The index is written before the thumbnails, so it is already in place if the loop below ends
    // early.
    if (!write_media_index(folder, index_text(entries))) return 0;
    const int bank_state = media_server_table[server].bank_state;
    if (bank_state == -2) log_printf("Hippo get all thumbs");
    else log_printf("Hippo get thumbs group %i", bank_state);
    for (const HippoMapEntry& e : entries) {
        // -2 asks for banks 0 to 254; otherwise just the bank equal to bank_state is fetched, so
        // -1 fetches none.
        if (bank_state == -2 ? e.bank > 254 : e.bank != bank_state) continue;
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
    // Reached only when the loop has run through; after an early return bank_state keeps its
    // value.
    media_server_table[server].bank_state = -1;
    media_thread_request_redraw(redraw_all);
    return 1;
}
