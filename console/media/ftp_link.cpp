/*
 * Fetches the thumbnails of media banks over FTP, stores them as BMP files in the server's
 * thumbnail folder and builds the index from the files found there. A fetch takes one bank or
 * lists the bank folders first, then goes through each bank's pictures one transfer at a time.
 * Transfers report progress to the media thread and stop when it aborts. A manual server uses just
 * the last step, the index.
 */
#include "console/media/ftp_link.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <QBuffer>
#include <QDir>
#include <QImage>

#include <curl/curl.h>

#include "console/media/media_index.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"
#include "core/input/console_log.h"
#include "core/platform/socket.h"

namespace {

constexpr size_t listing_cap = 64 * 1024;
constexpr size_t picture_cap = 4 << 20;
// These are long because curl_easy_setopt takes variable arguments and reads a long for both
// options. The 20 seconds cover the whole transfer, connecting included.
constexpr long connect_seconds = 3, transfer_seconds = 20;

struct Download {
    std::string body;
    size_t cap;
};

// curl hands over the body in pieces, and a return value other than the piece's size makes it fail
// the transfer. A body of exactly cap bytes is still accepted.
size_t take(char* data, size_t size, size_t count, void* out) {
    Download& d = *static_cast<Download*>(out);
    const size_t n = size * count;
    if (d.body.size() + n > d.cap) return 0;   // too long: the transfer fails
    d.body.append(data, n);
    return n;
}

// A reset of the media thread ends a transfer at once.
int keep_going(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // curl also calls this while it waits for data, so a slow server still counts as progress. A
    // return value other than 0 aborts the transfer.
    media_thread_progress();
    return media_thread_aborting() ? 1 : 0;
}

// One FTP transfer of the server's path (a folder's names with list_only); false on any failure.
// Anonymous login; only FTP, no redirects to anything else.
bool ftp_get(uint32_t address, const std::string& path, bool list_only, size_t cap, std::string* out) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    char dotted[20];
    const std::string url = std::string("ftp://") + format_ipv4(address, dotted, sizeof dotted) + path;
    Download d{{}, cap};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    // Keeps curl from using signals for its timeouts, which is needed in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect_seconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, transfer_seconds);
    // This stops a file whose size is announced up front; take enforces the same cap on the bytes
    // that really arrive.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(cap));
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, list_only ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &take);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &d);
    // Without this curl does not call the progress function, and a reset could not end a transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &keep_going);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        log_printf("FTP %s failed: %s", url.c_str(), curl_easy_strerror(result));
        return false;
    }
    *out = std::move(d.body);
    return true;
}

// The names of a folder listing, one a line; some servers give each with its folder.
std::vector<std::string> listing_names(const std::string& listing) {
    // A line "/media/003/thumbnails/007.png" with a carriage return becomes "007.png". A line that
    // ends in a slash gives an empty name, which the callers' length tests pass over.
    std::vector<std::string> names;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        std::string name = listing.substr(start, end - start);
        start = end + 1;
        if (!name.empty() && name.back() == '\r') name.pop_back();
        const size_t slash = name.rfind('/');
        if (slash != std::string::npos) name.erase(0, slash + 1);
        names.push_back(std::move(name));
    }
    return names;
}

// A number of three digits that begins the name, 0-255; -1 otherwise.
int three_digits(const std::string& name) {
    // The casts matter because isdigit is undefined for negative char values.
    if (name.size() < 3 || !std::isdigit(uint8_t(name[0])) || !std::isdigit(uint8_t(name[1])) || !std::isdigit(uint8_t(name[2])))
        return -1;
    const int n = (name[0] - '0') * 100 + (name[1] - '0') * 10 + (name[2] - '0');
    return n <= 255 ? n : -1;
}

// The three-digit folder names of a listing, as bank numbers 0-255.
std::vector<int> bank_folders(const std::string& listing) {
    std::vector<int> banks;
    for (const std::string& name : listing_names(listing))
        if (name.size() == 3 && three_digits(name) >= 0) banks.push_back(three_digits(name));
    return banks;
}

// A bank's pictures into the thumbnail folder as BMP files; false when the server could not be
// asked at all.
bool fetch_bank(int server, uint32_t address, int bank, const QString& folder) {
    char path[64];
    std::snprintf(path, sizeof path, "/media/%03d/thumbnails/", bank);
    std::string listing;
    if (!ftp_get(address, path, true, listing_cap, &listing)) return false;
    for (const int item : ftp_thumbnail_items(listing)) {
        if (media_thread_aborting()) return false;
        // The bank goes above the low byte: bank 2, item 5 gives 517.
        media_server_table[server].current_thumbnail = uint32_t(bank) * 256 + uint32_t(item);
        media_thumb_status(server);
        char file[80];
        std::snprintf(file, sizeof file, "%s%03d.png", path, item);
        std::string png;
        QImage picture;
        if (!ftp_get(address, file, false, picture_cap, &png) ||
            !picture.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG"))
            continue;   // the item keeps what it had
        // The picture is encoded in memory first, so a failed conversion leaves the stored file
        // untouched.
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "BMP")) continue;
        char name[40];
        std::snprintf(name, sizeof name, "thumb%d_%d.bmp", bank, item);
        write_media_file(folder, name, bmp.constData(), size_t(bmp.size()));
    }
    return true;
}

}  // namespace

std::vector<int> ftp_thumbnail_items(const std::string& listing) {
    std::vector<int> items;
    for (const std::string& name : listing_names(listing)) {
        if (items.size() >= 256) break;
        // The length test demands exactly three digits and a lower-case ending: "012.png" gives
        // 12, while "256.png" and "12.png" are passed over.
        if (name.size() == 7 && name.compare(3, 4, ".png") == 0 && three_digits(name) >= 0) items.push_back(three_digits(name));
    }
    return items;
}

int manual_fetch_media(int server) {
    QString folder;
    if (!media_server_snapshot_thumb_folder(server, &folder)) return 0;
    QDir().mkpath(folder);
    return index_from_thumbnail_files(folder);
}

// A bank_state of 0 or more asks for that one bank, a negative one for all banks listed.
int ftp_fetch_media(int server) {
    QString folder;
    if (!media_server_snapshot_thumb_folder(server, &folder)) return 0;
    QDir().mkpath(folder);
    const uint32_t address = media_server_config(server).address;
    if (!address) {
        media_status_message(server, "No IP address");
        return 0;
    }
    const int bank_state = media_server_table[server].bank_state;
    std::vector<int> banks;
    if (bank_state >= 0) {
        banks.push_back(bank_state);
    } else {
        // All banks: every bank folder the server lists.
        std::string listing;
        if (!ftp_get(address, "/media/", true, listing_cap, &listing)) {
            media_status_message(server, "No FTP connection");
            return 0;
        }
        banks = bank_folders(listing);
    }
    bool asked = false;
    // fetch_bank stands first in the condition so that it runs for each bank; with asked in front,
    // the first success would skip the rest.
    for (const int bank : banks) asked = fetch_bank(server, address, bank, folder) || asked;
    if (!asked && !banks.empty()) media_status_message(server, "No FTP connection");
    // The index is built even after a failed fetch, from the pictures the folder already holds.
    return index_from_thumbnail_files(folder);
}
