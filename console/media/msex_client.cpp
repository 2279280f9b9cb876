/*
 * Talks to media servers over TCP in CITP/MSEX messages. A request is built in the shared send
 * buffer and sent, then msex_wait reads messages until the wanted reply code turns up. Whatever
 * arrives on the way goes through msex_handle, which updates the library and element lists, writes
 * thumbnail files, binds video sources to table entries or stores stream frames as images. A fetch
 * needs its steps in order: connect, library list, element lists and index file, then thumbnails,
 * whose file names come from those lists. The GUI reads the lists under the link's mutex and the
 * images under the table's.
 */
#include "console/media/msex_client.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <QDir>
#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <netinet/in.h>
#include <poll.h>

#include "console/media/citp_discovery.h"
#include "console/media/link_io.h"
#include "console/media/media_index.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"
#include "core/engine/engine_tick.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"
#include "media/src/msex_client_codec.h"

using msex::four_cc;

namespace {

constexpr uint32_t ticks_per_second = 33;
constexpr int image_limit = 100;
constexpr int first_layers = 8;

// One server's connection and what its replies have told. A socket of 0 means not connected.
struct MsexLink {
    int socket = 0;
    // The media thread rewrites the lists as replies come; the GUI reads them for the heads'
    // folder and file values. Only the media thread writes while it runs, so its own reads take no
    // lock.
    std::mutex lists_mutex;
    // A folder value is matched to one of these by range_start.
    std::vector<msex::LibraryEntry> libraries;
    msex::ElementList elements;   // of the last library asked for
    // Each library's last element list, for a thumbnail the server sends late (once it has made
    // it), after other libraries were asked for. The media thread's alone.
    std::vector<msex::ElementList> library_elements;
    // Set when a stream is asked for, and back to 0 when a frame arrives or the link closes.
    std::atomic<uint32_t> stream_stamp{0};
    uint8_t minor = 0;   // of the last message read
};
MsexLink links[media_server_entries];

// Shared by all servers: the last element list read, and the thumbnail fetch's memory.
int last_bank_fetched = -1;
// Where the next thumbnail fetch starts in its bank, taken modulo the number of elements.
uint32_t rotation = 0;

// Both stay null unless the program has a player of its own; live images then come over the
// network only.
EmbeddedLivePicture embedded_picture = nullptr;
EmbeddedOwnEntry embedded_own_entry = nullptr;

// One buffer serves all servers, so a message must be handled before the next msex_receive
// overwrites it.
uint8_t receive_buffer[msex_max_message + 2];
uint8_t send_buffer[msex_max_message + 2];

bool valid(int server) { return server >= 0 && server < media_server_entries; }


// Reads exactly n bytes; false (and the link closed) on a close, an error or the 3 s bound.
bool read_exact(int server, uint8_t* at, size_t n, uint32_t start) {
    MsexLink& l = links[server];
    size_t got = 0;
    while (got < n) {
        const int r = receive_stream(l.socket, at + got, n - got);
        if (r > 0) {
            got += size_t(r);
            continue;
        }
        // The start tick comes from the caller and is the same for header and body, so the time
        // bound covers the whole message and not each piece of it.
        if (r == receive_would_block && !link_timed_out(start)) {
            link_wait(l.socket, POLLIN, 50);
            continue;
        }
        msex_close(server);
        return false;
    }
    return true;
}

// Lowest byte first, whatever the host's own order: 2C 01 00 00 gives 300.
uint32_t read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The last library that starts at or below the value wins, which relies on the list being in
// rising order. With starts 0, 10 and 20, the value 15 gives index 1. The result is -1 when no
// library starts that low.
int library_index_of_value(const MsexLink& l, int value) {
    int found = -1;
    for (size_t i = 0; i < l.libraries.size(); ++i)
        if (l.libraries[i].range_start <= value) found = int(i);
    return found;
}

// The library whose number the thumbnail names: the first library first, then the others.
const msex::LibraryEntry* library_by_number(const MsexLink& l, uint8_t number) {
    // The result points into the link's own list, so it is good only as long as the caller keeps
    // that list from changing, as store_thumbnail does with the lock.
    if (l.libraries.empty()) return nullptr;
    if (l.libraries[0].number == number) return &l.libraries[0];
    for (const msex::LibraryEntry& e : l.libraries)
        if (e.number == number) return &e;
    return nullptr;
}

// Until the first frame: transparent.
QImage empty_image() {
    QImage image(image_limit, image_limit, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    return image;
}

// Each side is limited to 100 by itself, so the proportions can change: 200 x 50 becomes 100 x 50.
// Smaller pictures keep their size. The result has an alpha channel in each case, which the
// transparent filling of a switched-off layer needs.
QImage fit_image(QImage image) {
    if (image.width() > image_limit || image.height() > image_limit)
        image = image.scaled(std::min(image.width(), image_limit), std::min(image.height(), image_limit), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_RGBA8888);
}

// Turns the library and element numbers of a thumbnail into their range starts and names the file
// after them: starts 10 and 3 give thumb10_3.jpg. The starts are looked up under the lock, and the
// file is written after it is released. A thumbnail whose library or element is not in the lists
// is dropped.
void store_thumbnail(int server, const msex::Thumbnail& t) {
    const MsexLink& l = links[server];
    QString folder;
    if (!media_server_snapshot_thumb_folder(server, &folder)) return;
    int library_start = -1, element_start = -1;
    {
        std::lock_guard<std::mutex> lock(links[server].lists_mutex);
        const msex::LibraryEntry* library = library_by_number(l, t.library);
        if (!library) return;
        library_start = library->range_start;
        // Searches the kept lists of all libraries, because the thumbnail may belong to one asked
        // for earlier.
        for (const msex::ElementList& list : l.library_elements)
            if (list.library == t.library)
                for (const msex::ElementEntry& e : list.elements)
                    if (e.number == t.element) element_start = e.range_start;
    }
    if (element_start < 0) return;
    // The code is four characters long, so the space after PNG belongs to it.
    const bool png = t.format == four_cc("PNG ");
    char name[48];
    std::snprintf(name, sizeof name, "thumb%d_%d.%s", library_start, element_start, png ? "png" : "jpg");
    if (write_media_file(folder, name, reinterpret_cast<const char*>(t.data), t.size))
        media_thread_request_redraw(redraw_all);
}

// Links the server's video sources to places in the table, so that store_frame can later find the
// image for a frame. A place counts as bound once its image is no longer null, which is why a
// transparent image is put in at the same time.
void bind_sources(int server, const std::vector<msex::VideoSource>& sources) {
    const MediaServerConfig c = media_server_config(server);
    std::lock_guard<std::mutex> lock(media_table_mutex);
    if (c.type == media_live_feed) {
        for (const msex::VideoSource& s : sources) {
            int target = server;
            // Source 0 belongs to the entry with the connection. Another id counts the enabled
            // live feeds of the same address from the top of the table: id 2 goes to the third.
            // The count goes up only when all the other tests hold, as seen++ stands last. With
            // too few entries the source is skipped.
            if (s.id > 0) {
                int seen = 0;
                target = -1;
                for (int i = 0; i < media_server_entries && target < 0; ++i) {
                    const MediaServerConfig& o = media_server_table[i].config;
                    if (o.type == media_live_feed && (o.flags & media_flag_enabled) && o.address == c.address && seen++ == s.id)
                        target = i;
                }
                if (target < 0) continue;
            }
            MediaServerEntry& e = media_server_table[target];
            e.whole_output_source = s.id;
            if (e.whole_output_image.isNull()) e.whole_output_image = empty_image();
        }
        return;
    }
    MediaServerEntry& e = media_server_table[server];
    bool whole = false;
    for (const msex::VideoSource& s : sources) {
        // The whole output is known by its name in any letter case, or by output number 255.
        const bool master = QString::fromStdString(s.name).compare("Output1/Master", Qt::CaseInsensitive) == 0;
        if (master || s.physical_output == 255) {
            // The first whole output is the one; a second binds no layer either.
            if (!whole) {
                e.whole_output_source = s.id;
                if (e.whole_output_image.isNull()) e.whole_output_image = empty_image();
            }
            whole = true;
            continue;
        }
        // The configured head count and the size of the arrays both limit the layer; the second
        // keeps the index inside them.
        if (s.physical_output < c.head_count && s.physical_output < media_server_layers) {
            e.layer_sources[s.physical_output] = s.id;
            QImage& image = e.layer_images[s.physical_output];
            if (image.isNull()) image = empty_image();
        }
    }
}

// No stream is asked for above this size a side; a compressed frame says its real size in its
// header, read before anything is decoded, so a small datagram cannot unpack into a huge picture.
constexpr int largest_frame_side = 2048;

// Gives a null image for a frame it does not accept, which store_frame takes as a reason to drop
// it.
QImage decode_frame(const msex::StreamFrame& f, msex::Version version) {
    if (f.width == 0 || f.height == 0 || f.width > largest_frame_side || f.height > largest_frame_side) return {};
    if (f.format == four_cc("PNG ") || f.format == four_cc("JPEG")) {
        // Wraps the message's bytes without copying them, so they must stay in place until the
        // reader is done.
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(f.data), int(f.size));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, f.format == four_cc("PNG ") ? "PNG" : "JPG");
        // The size comes from the picture's own header and must match the frame's before the
        // pixels are unpacked.
        if (reader.size() != QSize(f.width, f.height)) return {};
        return reader.read();
    }
    // Other formats are read as three bytes a pixel. 147 x 147 needs 64827 bytes and passes, while
    // 148 x 148 needs 65712 and is refused. The data must also hold that many, or the copy below
    // would read past its end.
    const size_t bytes = size_t(f.width) * f.height * 3;
    if (bytes == 0 || bytes > 65535 || bytes > f.size) return {};
    QImage image(f.width, f.height, QImage::Format_RGB888);
    // Copied row by row because QImage pads each row to a multiple of four bytes: a width of 101
    // has 303 bytes in the message but 304 in the image.
    for (int y = 0; y < f.height; ++y) std::memcpy(image.scanLine(y), f.data + size_t(y) * f.width * 3, size_t(f.width) * 3);
    // Version 1.0 frames have red and blue the other way round.
    return version == msex::Version::v1_0 ? image.rgbSwapped() : image;
}

void store_frame(int server, const msex::StreamFrame& f, msex::Version version) {
    links[server].stream_stamp = 0;
    const MediaServerConfig c = media_server_config(server);
    QImage decoded = decode_frame(f, version);
    if (decoded.isNull() || decoded.width() != f.width || decoded.height() != f.height) return;
    // Decoding and scaling are finished before the table lock is taken, so the GUI does not wait
    // for them.
    decoded = fit_image(decoded);
    std::lock_guard<std::mutex> lock(media_table_mutex);
    QImage* target = nullptr;
    // The same count as in bind_sources, and the two must stay alike, or a feed's frames land in
    // another entry.
    if (c.type == media_live_feed && f.source > 0) {
        int seen = 0;
        for (int i = 0; i < media_server_entries && !target; ++i) {
            MediaServerEntry& o = media_server_table[i];
            if (o.config.type == media_live_feed && (o.config.flags & media_flag_enabled) && o.config.address == c.address &&
                seen++ == f.source) {
                target = &o.whole_output_image;
            }
        }
    } else {
        MediaServerEntry& e = media_server_table[server];
        // The whole output is tried first and then the layers in order; the first bound place with
        // this source gets the picture. The null test matters because an unbound place still has a
        // source number that could match.
        if (!e.whole_output_image.isNull() && e.whole_output_source == f.source) target = &e.whole_output_image;
        for (int l = 0; l < media_server_layers && !target; ++l)
            if (e.layer_sources[l] == f.source && !e.layer_images[l].isNull()) target = &e.layer_images[l];
    }
    if (!target) return;
    *target = decoded;
    media_server_table[server].requests |= media_flag_new_image;
}

// Also forgets the kept element lists, so numbers from an old library list are not matched with a
// new one.
void clear_tables(int server) {
    std::lock_guard<std::mutex> lock(links[server].lists_mutex);
    links[server].libraries.clear();
    links[server].elements = {};
    links[server].library_elements.clear();
}

// A builder that returns 0 has made no message; nothing is sent then and the call counts as
// failed.
bool send_built(int server, size_t size) { return size && msex_send(server, send_buffer, size); }

// The lists are emptied before the request, so without an answer they stay empty, and the folder
// and file lookups hand their values back unchanged.
int read_library_list(int server) {
    clear_tables(server);
    if (!send_built(server, msex::build_get_library_list(send_buffer, sizeof send_buffer))) return 0;
    if (!msex_wait(server, four_cc("ELIn"), 3)) return 0;
    log_printf("Got library elements\n");
    return 1;
}

// One row of the index; the media's own name is made one CSV cell.
std::string element_row(const msex::LibraryEntry& library, const msex::ElementEntry& e, int k) {
    // Control characters become spaces, so a line break in a name cannot split the row. The cast
    // matters: where char is signed, the bytes of UTF-8 letters would be negative and would be
    // replaced too.
    std::string name = e.name;
    for (char& c : name)
        if (uint8_t(c) < 0x20) c = ' ';
    // Library start 10, element start 3 and k of 0 give a row that begins
    // 10,3,thumb10_3.jpg,Image1, followed by width, height, length, rate and name.
    char row[400];
    std::snprintf(row, sizeof row, "%d,%d,thumb%d_%d.jpg,Image%d,%i,%i,%i,%i,%s\n", library.range_start, e.range_start,
                  library.range_start, e.range_start, k + 1, e.width, e.height, int(e.length), e.rate,
                  media_index_cell(name).c_str());
    return row;
}

// Asks each library that has elements for its list and gathers the rows in memory. The file is
// written only when all have answered, so a failure halfway leaves the index alone. On the way the
// replies fill library_elements, which store_thumbnail needs for its file names.
int write_index(int server) {
    MsexLink& l = links[server];
    QString folder;
    if (!media_server_snapshot_thumb_folder(server, &folder)) return 0;
    bool any = false;
    for (const msex::LibraryEntry& e : l.libraries) any = any || e.element_count > 0;
    if (!any) {
        media_status_message(server, "MSEX - no MEDIA_CATEGORIES");
        return 0;
    }
    std::string text;
    for (size_t i = 0; i < l.libraries.size(); ++i) {
        // A copy and not a reference, because the wait below handles any message, and a new
        // library list would replace the one referred to.
        const msex::LibraryEntry library = l.libraries[i];
        char row[64];
        if (!library.element_count) {
            // A library without elements still gets a row, so its folder is in the index: start 20
            // gives 20,0,none,none,0,0,0,0 and an empty name.
            std::snprintf(row, sizeof row, "%d,0,none,none,0,0,0,0,\n", library.range_start);
            text += row;
            continue;
        }
        if (!send_built(server, msex::build_get_element_info(send_buffer, sizeof send_buffer, library.number)) ||
            !msex_wait(server, four_cc("MEIn"), 3)) {
            std::snprintf(row, sizeof row, "MSEX : No response to MEIN %i\n", int(i));
            media_status_message(server, row);
            return 0;
        }
        for (size_t k = 0; k < l.elements.elements.size(); ++k) text += element_row(library, l.elements.elements[k], int(k));
    }
    if (!write_media_index(folder, text)) {
        media_status_message(server, "MSEX - can't open temp file");
        return 0;
    }
    log_printf("Got media elements and wrote index file\n");
    return 1;
}

// The thumbnails of the bank that holds the value.
int fetch_bank_thumbnails(int server, int value, bool forced) {
    MsexLink& l = links[server];
    int bank = -1;
    // A value below the first library's start counts as bank 0. Otherwise the first library
    // matches at least, so the lookup cannot give -1 here. With no libraries the next test returns
    // before the list is indexed.
    if (l.libraries.empty() || value < l.libraries[0].range_start) bank = 0;
    else bank = library_index_of_value(l, value);
    if (l.libraries.empty() || !l.libraries[size_t(bank)].element_count) {
        log_printf("MSEX : Thumbnail bank %i(%i) zero thumbs %i\n", bank, value, 0);
        return 1;
    }
    // The fetch of all banks calls this for each value from 0 to 255, and many values fall in one
    // bank. With a last bank that starts at 10, the value 10 fetches it and 11 to 255 return here.
    // A forced call, for one chosen bank, fetches again.
    if (!forced && bank != 0 && bank == last_bank_fetched) return 1;
    last_bank_fetched = bank;
    const msex::LibraryEntry library = l.libraries[size_t(bank)];
    if (!send_built(server, msex::build_get_element_info(send_buffer, sizeof send_buffer, library.number)) ||
        !msex_wait(server, four_cc("MEIn"), 3)) {
        char text[64];
        std::snprintf(text, sizeof text, "MSEX : No response to MEIN %i\n", bank);
        media_status_message(server, text);
        return 0;
    }
    // Copied because the waits in the loop can take in another element list, which would replace
    // this one.
    const std::vector<msex::ElementEntry> elements = l.elements.elements;
    const size_t count = elements.size();
    log_printf("MSEX : Requesting thumbnails bank %i num %i\n", bank, int(count));
    if (!count) return 1;
    // Starts at a different element each time and wraps round. With 8 elements and a rotation of
    // 10 the order is 2 to 7, then 0 and 1, and the next fetch starts from 12 % 8, which is 4.
    const size_t start = rotation % count;
    int unanswered = 0;
    for (size_t n = 0; n < count; ++n) {
        const size_t k = (start + n) % count;
        // Bank and element in one number: bank 2 and element 5 give 517.
        media_server_table[server].current_thumbnail = uint32_t(bank) * 256 + uint32_t(k);
        media_thumb_status(server);
        // One bank can take longer than the watchdog's limit, so each element counts as progress.
        media_thread_progress();
        if (!send_built(server, msex::build_get_thumbnail(send_buffer, sizeof send_buffer, library.number,
                                                          elements[k].number)))
            return 0;
        // After three thumbnails without an answer the rest are only asked for, not waited for,
        // which limits the waiting to about 9 seconds a bank. Late answers are stored by the drain
        // below or by a later pass.
        if (unanswered < 3 && !msex_wait(server, four_cc("EThn"), 3)) ++unanswered;
        // The wait may have closed the link, and then the remaining requests are pointless.
        if (!msex_connected(server)) return 0;
    }
    msex_drain(server);
    rotation = uint32_t(start + 10);
    return 1;
}

// Whether a layer's head has its enable channel above zero in the output. A layer without a
// patched head, a head without such a channel, or no output yet, has none above zero.
bool layer_enabled(int server, uint32_t layer) {
    const uint32_t ch = media_server_table[server].layer_enable_channels[layer].load();
    uint8_t level = 0;
    if (!ch || engine::read_published_frame(engine::PublishedFrame::output, ch, &level, 1) == 0) return false;
    return level != 0;
}

// Pictures of the player in this process, taken directly: no network link to stream over.
int embedded_live_image(int server, const MediaServerConfig& c, uint32_t layer, uint32_t options) {
    if (!embedded_picture) return 0;
    // Each picture is taken before the table is locked: the player's copies have locks of their own.
    const auto store = [&](QImage& target, const QImage& picture) {
        // An empty picture leaves the last one in place; only a target that has none yet becomes
        // transparent.
        if (!picture.isNull()) target = fit_image(picture);
        else if (target.isNull()) target = empty_image();
    };
    bool any = false;
    if (layer == 0xffff) {
        const QImage whole = embedded_picture(server, 0xffff);
        if (whole.isNull()) return 0;   // not the player's entry, or no player running
        std::vector<QImage> layers;
        std::vector<bool> shown;
        // Bit 1 of the options asks for the layers as well, at most the first eight. The two
        // vectors grow together, so one index fits both.
        if (options & 2)
            for (uint32_t l = 0; l < uint32_t(first_layers) && l < c.head_count; ++l) {
                shown.push_back(layer_enabled(server, l));
                layers.push_back(shown.back() ? embedded_picture(server, l) : QImage());
            }
        std::lock_guard<std::mutex> lock(media_table_mutex);
        MediaServerEntry& e = media_server_table[server];
        store(e.whole_output_image, whole);
        for (size_t l = 0; l < layers.size(); ++l) {
            if (shown[l]) store(e.layer_images[l], layers[l]);
            else if (e.layer_images[l].isNull()) e.layer_images[l] = empty_image();
            else e.layer_images[l].fill(Qt::transparent);   // the layer is off: nothing of it shows
        }
        any = true;
    } else if (layer < c.head_count && layer < uint32_t(first_layers)) {
        const QImage picture = embedded_picture(server, layer);
        // The player has no picture for this layer, so the table and its new-image mark stay as
        // they are.
        if (picture.isNull()) return 0;
        std::lock_guard<std::mutex> lock(media_table_mutex);
        store(media_server_table[server].layer_images[layer], picture);
        any = true;
    }
    if (any) media_server_table[server].requests |= media_flag_new_image;
    return any ? 1 : 0;
}

bool try_port(int server, uint32_t address, uint16_t port) {
    MsexLink& l = links[server];
    // An open connection is kept, whatever port was asked for.
    if (l.socket) return true;
    if (!address) return false;
    l.socket = create_socket(AF_INET, SOCK_STREAM, 0);
    if (!l.socket) return false;
    log_printf("Got MSEX socket\n");
    if (connect_ipv4(l.socket, address, port, 2000) != 0) {
        media_status_message(server, "Failed to connect to MSEX\n");
        close_socket(l.socket);
        return false;
    }
    // Only after the connection stands: from here on a read without data returns
    // receive_would_block, which msex_receive and read_exact depend on.
    set_socket_nonblocking(l.socket);
    log_printf("Connected to MSEX\n");
    media_server_table[server].link_status = link_connected;
    media_thread_request_redraw(redraw_setup);
    QDir().mkpath(QString::fromUtf8(data_path_from_utf8("thumbs")));
    return true;
}

}  // namespace

void msex_reset_all() {
    for (int i = 0; i < media_server_entries; ++i) {
        close_socket(links[i].socket);
        clear_tables(i);
        links[i].stream_stamp = 0;
    }
    last_bank_fetched = -1;
    rotation = 0;
}

bool msex_connected(int server) { return valid(server) && links[server].socket != 0; }

// Keeps an open connection, or tries the ports in order: those the server has announced, then 4811
// and 4814, then 4820. Each entry makes at most one such round a second, so a server that is off
// does not slow down each pass.
int msex_connect(int server) {
    if (!valid(server)) return 0;
    citp_receive_ploc();
    if (links[server].socket) return 1;
    MediaServerEntry& e = media_server_table[server];
    const uint32_t now = current_engine_tick();
    if (e.connect_stamp && now < e.connect_stamp + ticks_per_second) return 0;
    // A stamp of 0 means not tried yet, so the lowest bit is set. A try at tick 1000 is stored as
    // 1001, and the next one is allowed from 1034.
    e.connect_stamp = now | 1;
    const MediaServerConfig c = media_server_config(server);
    uint16_t ports[8];
    const int announced = citp_media_server_ports(c.address, ports, 8);
    for (int i = 0; i < announced; ++i) {
        // Marks a server found by its announcement; msex_live_image then asks it for JPEG frames.
        e.requests |= media_flag_jpeg_frames;
        if (try_port(server, c.address, ports[i])) return 1;
        // An announced port that did not answer is forgotten, so the next round does not spend
        // time on it.
        citp_forget_peer(c.address, ports[i]);
    }
    // An entry of type media_stelmar goes straight to 4820. The other types try the fixed ports
    // only with version 0 or 3; with another version they connect by announcement or not at all.
    if (c.type != media_stelmar) {
        if (c.version != 0 && c.version != 3) return 0;
        for (uint16_t port : {uint16_t(4811), uint16_t(4814)})
            if (try_port(server, c.address, port)) return 1;
    }
    return try_port(server, c.address, 4820) ? 1 : 0;
}

// The sending and reading functions call this themselves on an error, so a caller must ask
// msex_connected again after each of them. The status and the redraw change only when a socket was
// open, so repeated calls do nothing more.
void msex_close(int server) {
    if (!valid(server)) return;
    MsexLink& l = links[server];
    if (l.socket) {
        close_socket(l.socket);
        log_printf("Closed MSEX socket id %i", server);
        media_server_table[server].link_status = link_closed;
        media_thread_request_redraw(redraw_setup);
    }
    l.stream_stamp = 0;
}

int msex_send(int server, const uint8_t* message, size_t size) {
    if (!msex_connected(server) || size < msex::citp_header_size) return 0;
    // A message that went out only in part would leave the server reading the next one from the
    // wrong place, so the link is closed.
    if (link_send_all(links[server].socket, message, size)) return 1;
    msex_close(server);
    return 0;
}

// Reads one whole message into the shared buffer and returns its length. It returns 0 when nothing
// has come and also when the link was closed; msex_connected tells the two apart.
size_t msex_receive(int server) {
    if (!msex_connected(server)) return 0;
    MsexLink& l = links[server];
    // This first read does not wait. Once a part of a header is here, the rest is waited for,
    // within the time bound.
    const int first = receive_stream(l.socket, receive_buffer, msex::citp_header_size);
    if (first == receive_would_block) return 0;
    if (first <= 0) {
        msex_close(server);
        return 0;
    }
    const uint32_t start = current_engine_tick();
    if (!read_exact(server, receive_buffer + first, msex::citp_header_size - size_t(first), start)) return 0;
    const uint32_t length = read32(receive_buffer + 8);
    // The length counts the header too. It is checked before the body is read: a larger one would
    // run past the buffer, and one below the header size would wrap in the subtraction. There is
    // no way to find the next message after a bad header, so the link is closed.
    if (std::memcmp(receive_buffer, "CITP", 4) != 0 || length > msex_max_message || length < msex::citp_header_size) {
        msex_close(server);
        return 0;
    }
    if (!read_exact(server, receive_buffer + msex::citp_header_size, length - msex::citp_header_size, start)) return 0;
    return length;
}

// Acts on one message and returns its code, which msex_wait compares with the one it wants. The
// code comes back even when the body could not be read, so an unreadable reply still ends the
// wait, with the old lists kept.
uint32_t msex_handle(int server, const uint8_t* message, size_t size) {
    msex::ReplyHeader h;
    if (!valid(server)) return 0;
    if (!msex::read_reply_header(message, size, &h))
        return size >= 20 ? read32(message + 16) : 0;   // another layer's content type, unhandled
    MsexLink& l = links[server];
    l.minor = message[21];
    if (h.code == four_cc("ELIn")) {
        std::vector<msex::LibraryEntry> list;
        // Read into a local list first, so the lock is held only for the move and a bad message
        // leaves the old list whole.
        if (msex::read_library_list(message, size, &list)) {
            std::lock_guard<std::mutex> lock(l.lists_mutex);
            l.libraries = std::move(list);
        }
    } else if (h.code == four_cc("MEIn")) {
        msex::ElementList list;
        if (msex::read_element_info(message, size, &list)) {
            // Datagrams reach here on the GUI thread too: the lists change only under their lock.
            std::lock_guard<std::mutex> lock(l.lists_mutex);
            // One list is kept for each library number and a newer one takes its place, so
            // repeated fetches do not make this grow.
            auto kept = std::find_if(l.library_elements.begin(), l.library_elements.end(),
                                     [&](const msex::ElementList& e) { return e.library == list.library; });
            if (kept == l.library_elements.end()) l.library_elements.push_back(list);
            else *kept = list;
            // The move empties the local list, so it has to come after the copy above.
            l.elements = std::move(list);
        }
    } else if (h.code == four_cc("EThn")) {
        msex::Thumbnail t;
        if (size > 49 && msex::read_thumbnail(message, size, &t)) store_thumbnail(server, t);
    } else if (h.code == four_cc("VSrc")) {
        std::vector<msex::VideoSource> sources;
        if (msex::read_video_sources(message, size, &sources)) bind_sources(server, sources);
    } else if (h.code == four_cc("StFr")) {
        msex::StreamFrame f;
        if (msex::read_stream_frame(message, size, &f)) store_frame(server, f, h.version);
    }
    return h.code;
}

int msex_wait(int server, uint32_t code, int seconds) {
    const uint32_t start = current_engine_tick();
    // 3 seconds give 3 * 33 + 1, which is 100 ticks.
    const uint32_t limit = uint32_t(seconds) * ticks_per_second + 1;
    while (msex_connected(server)) {
        const size_t n = msex_receive(server);
        // Other messages that arrive first are handled too and not lost; only the wanted code ends
        // the wait.
        if (n && msex_handle(server, receive_buffer, n) == code) return 1;
        if (n) continue;
        // Looked at only when no message is ready. The abort test lets a reset end the wait early.
        if (current_engine_tick() > start + limit || media_thread_aborting()) break;
        if (msex_connected(server)) link_wait(links[server].socket, POLLIN, 50);
    }
    log_printf("MSEX: Failed to get response to cmd %x", code);
    return 0;
}

// Takes in what has already arrived without waiting for more. The limit of 255 messages keeps a
// server that streams steadily from holding the pass at its entry.
void msex_drain(int server) {
    for (int i = 0; i < 255 && msex_connected(server); ++i) {
        const size_t n = msex_receive(server);
        if (!n) break;
        msex_handle(server, receive_buffer, n);
    }
}

int msex_fetch_media(int server) {
    if (!valid(server)) return 0;
    if (!msex_connect(server)) {
        media_status_message(server, "No connection");
        return 0;
    }
    QString folder;
    if (!media_server_snapshot_thumb_folder(server, &folder)) return 0;
    QDir().mkpath(folder);
    log_printf("Loading MSEX media\n");
    // The index comes before the thumbnails, because reading it fills the lists their file names
    // are made from.
    if (!read_library_list(server) || !write_index(server)) return 0;
    MediaServerEntry& e = media_server_table[server];
    // Read once: -2 means all banks, -1 none, and 0 or more the bank that holds this value.
    const int16_t bank_state = e.bank_state;
    if (bank_state == -2) {
        // Goes through folder values and not banks; fetch_bank_thumbnails finds the bank of each
        // one.
        for (int v = 0; v < 256; ++v) {
            if (!fetch_bank_thumbnails(server, v, false)) {
                log_printf("Failed to get thumbs bank %i", v);
                return 0;
            }
            if (media_thread_aborting()) return 0;
        }
    } else if (bank_state >= 0 && !fetch_bank_thumbnails(server, bank_state, true)) {
        log_printf("Failed to get thumbs bank %i", int(bank_state));
        return 0;
    }
    log_printf("Got all requested thumbs");
    // Reached only on success. After a failure the value stays, and for -2 pass_entry sets it
    // back.
    e.bank_state = -1;
    media_thread_request_redraw(redraw_all);
    return 1;
}

int msex_send_record(int server, uint8_t bank, uint8_t item, uint32_t value, uint16_t command, const char* text) {
    if (!msex_connect(server)) {
        media_status_message(server, "No connection");
        return 0;
    }
    if (!send_built(server, msex::build_record(send_buffer, sizeof send_buffer, value, command, bank, item, text))) return 0;
    // Only commands 1 and 3 go on to read the lists again, rewrite the index and fetch the item's
    // thumbnail. The others are done once sent, with no reply waited for.
    if (command != 1 && command != 3) return 1;
    if (!read_library_list(server) || !write_index(server)) return 0;
    // A missing thumbnail does not make the call fail; if it comes later, a drain stores it.
    send_built(server, msex::build_get_thumbnail(send_buffer, sizeof send_buffer, bank, item));
    msex_wait(server, four_cc("EThn"), 3);
    media_server_table[server].bank_state = -1;
    media_thread_request_redraw(redraw_all);
    return 1;
}

int msex_live_image(int server, uint32_t layer, uint32_t options) {
    if (!valid(server)) return 0;
    // An entry of the player in this process has no address, so it must be handled before the
    // connection is tried.
    if (const MediaServerConfig c = media_server_config(server);
        c.type == media_stelmar && c.address == 0 && embedded_own_entry && embedded_own_entry(server))
        return embedded_live_image(server, c, layer, options);
    if (!msex_connect(server)) {
        media_status_message(server, "Could not connect to MSEX\n");
        return 0;
    }
    MediaServerEntry& e = media_server_table[server];
    const MediaServerConfig c = media_server_config(server);
    // Read in a block of its own, because the lock must be free again before the wait below: the
    // VSrc reply runs bind_sources, which takes the same lock.
    bool have_source;
    {
        std::lock_guard<std::mutex> lock(media_table_mutex);
        have_source = e.whole_output_source != 0;
    }
    if (!have_source) {
        send_built(server, msex::build_get_video_sources(send_buffer, sizeof send_buffer));
        msex_wait(server, four_cc("VSrc"), 3);
    }
    // Bit 0 of the options chooses a running stream, with rate 24 and timeout 10; without it a
    // single request has rate 1 and timeout 0.
    const bool continuous = options & 1;
    const uint8_t rate = continuous ? 24 : 1, timeout = continuous ? 10 : 0;
    const uint8_t minor = c.version > 1 ? 1 : 0;
    const bool jpeg = e.requests & media_flag_jpeg_frames;
    // The sources are gathered under the lock and asked for after it is released, as sending can
    // take time.
    std::vector<uint16_t> wanted;
    {
        std::lock_guard<std::mutex> lock(media_table_mutex);
        if (c.type == media_live_feed) {
            wanted.push_back(e.whole_output_source);
            // One connection carries the streams of all enabled live feeds at this address.
            // pass_entry hands in the first of them, so only later entries need to be looked at.
            for (int i = server + 1; i < media_server_entries; ++i) {
                const MediaServerEntry& o = media_server_table[i];
                if (o.config.type == media_live_feed && (o.config.flags & media_flag_enabled) && o.config.address == c.address)
                    wanted.push_back(o.whole_output_source);
            }
        } else if (layer == 0xffff) {
            // A null image means no source was bound, so there is nothing to ask for.
            if (!e.whole_output_image.isNull()) wanted.push_back(e.whole_output_source);
            if (options & 2)
                for (int l = 0; l < first_layers; ++l) wanted.push_back(e.layer_sources[l]);
        } else if (layer < c.head_count && layer < uint32_t(media_server_layers) && !e.layer_images[layer].isNull()) {
            wanted.push_back(e.layer_sources[layer]);
        }
    }
    for (uint16_t source : wanted)
        send_built(server, msex::build_request_stream(send_buffer, sizeof send_buffer, minor, source, jpeg, rate, timeout));
    if (!wanted.empty()) links[server].stream_stamp = current_engine_tick() | 1;
    // Takes in the frames that are already here; later ones are read by the next passes.
    msex_drain(server);
    return 1;
}

void set_embedded_live_picture(EmbeddedLivePicture source) { embedded_picture = source; }
void set_embedded_own_entry(EmbeddedOwnEntry own) { embedded_own_entry = own; }

// The list can change between this call and msex_library, which therefore checks the index again.
int msex_library_count(int server) {
    if (!valid(server)) return 0;
    std::lock_guard<std::mutex> lock(links[server].lists_mutex);
    return int(links[server].libraries.size());
}

MsexLibrary msex_library(int server, int index) {
    if (!valid(server)) return {0, 0, 0};
    std::lock_guard<std::mutex> lock(links[server].lists_mutex);
    const std::vector<msex::LibraryEntry>& libraries = links[server].libraries;
    if (index < 0 || size_t(index) >= libraries.size()) return {0, 0, 0};
    const msex::LibraryEntry& e = libraries[size_t(index)];
    // Returned as values, because the entry may be replaced as soon as the lock is released.
    return {e.number, e.range_start, e.element_count};
}

// Brings a file value down to the start of the element range it falls in, using the last element
// list read. With starts 0, 10 and 20, the value 14 gives 10. Without a match the value comes back
// as it was.
uint8_t msex_file_start(int server, uint8_t value) {
    if (!valid(server)) return value;
    std::lock_guard<std::mutex> lock(links[server].lists_mutex);
    int found = -1;
    const std::vector<msex::ElementEntry>& elements = links[server].elements.elements;
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].range_start <= value) found = int(i);
    return found < 0 ? value : elements[size_t(found)].range_start;
}

// The same for folder values, over the libraries: with starts 0 and 16, the value 20 gives 16.
// Before a library list has been read the value is returned unchanged.
uint8_t msex_folder_start(int server, uint8_t value) {
    if (!valid(server)) return value;
    std::lock_guard<std::mutex> lock(links[server].lists_mutex);
    const int i = library_index_of_value(links[server], value);
    return i < 0 ? value : links[server].libraries[size_t(i)].range_start;
}
