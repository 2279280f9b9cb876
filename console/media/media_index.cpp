/*
 * Writes a folder's thumbnails as rows of index.csv and turns such a file back into one global
 * list, with banks from slot 0 and the items of a single bank from slot 256. Loading first lays
 * down the default list, then replaces it row by row, turning bank and item numbers into DMX
 * ranges and thumbnail names into references to stored paths. A write counter joins the two
 * halves: the list keeps the count it was loaded at, so a look-up can see that the index has
 * changed since.
 */
#include "console/media/media_index.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <QDir>
#include <QFile>

#include "console/media/hippo_link.h"
#include "console/media/media_servers.h"
#include "core/files/atomic_file.h"
#include "core/services/file_access.h"
#include "core/files/settings_record.h"
#include "core/platform/csv_cells.h"
#include "core/programmer/text_helpers.h"

MediaItemList media_item_list;

namespace {

void set_name(MediaItemEntry& e, const char* text) { std::snprintf(e.name, sizeof e.name, "%.15s", text); }

// The fields of one index line: eight plain ones, then the rest of the line as one CSV cell (the
// media's own text, which may hold commas).
int split_line(const std::string& line, std::string (&fields)[9]) {
    char field[2001];
    size_t at = 0;
    int n = 0;
    while (n < 8) {
        const size_t next = read_csv_field(line.c_str(), at, field, sizeof field);
        fields[n++] = field;
        // A field that ends the line, stops at a NUL or does not end in a comma ends the fields.
        if (next <= at || next >= line.size() || line[next - 1] != ',') return n;
        at = next;
    }
    // Reached when eight fields each ended in a comma. A short row such as
    // "3,12,thumb3_12.jpg,Image 12" has already returned 4.
    fields[n++] = csv_cell_text(std::string_view(line).substr(at));
    return n;
}

bool is_stepped_hippo(int server) {
    const SettingsMediaServer& m = settings_record_state.media_servers[server];
    return (m.words[0] == media_hippo_express || m.words[0] == media_hippo_stage) && m.words[1] < 3;
}

bool parse_number(const std::string& s, int* out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // Without digits *out keeps its old value, which is how the size fields of an item stay 0.
    // Text after the digits is ignored, so "12x" gives 12.
    if (end == s.c_str()) return false;
    *out = int(v);
    return true;
}

}  // namespace

bool write_media_file(const QString& folder, const char* name, const char* data, size_t size) {
    if (!is_plain_file_name(name)) return false;
    return write_bytes_atomically(QFile::encodeName(folder + "/" + name).constData(), data, size);
}

namespace {
std::atomic<uint32_t> index_writes{0};
}

uint32_t media_index_write_count() { return index_writes.load(); }

bool write_media_index(const QString& folder, const std::string& text) {
    if (!write_media_file(folder, "index.csv", text.data(), text.size())) return false;
    // Counted after the file is in place, so whoever sees the new count also finds the new index.
    ++index_writes;
    return true;
}

std::string media_index_cell(const std::string& text) { return csv_cell(text); }

int index_from_thumbnail_files(const QString& folder) {
    // Static keeps these 64 KB off the stack. All calls share the table, so two must not overlap,
    // and each one clears it first.
    static char present[256][256];   // 0 none, 1 .jpg, 2 .bmp
    std::memset(present, 0, sizeof present);
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString& n : names) {
        const QByteArray name = n.toUtf8();
        const char* thumb = std::strstr(name.constData(), "thumb");
        const bool jpg = std::strstr(name.constData(), ".jpg"), bmp = std::strstr(name.constData(), ".bmp");
        if (!thumb || (!jpg && !bmp)) continue;
        int bank = -1, item = -1;
        if (std::sscanf(thumb + 5, "%i_%i", &bank, &item) != 2 || bank < 0 || bank > 255 || item < 0 || item > 255) continue;
        // "thumb3_12.jpg" sets bank 3, item 12 and later becomes the row "3,12,thumb3_12.jpg,Image
        // 12". If both a .jpg and a .bmp exist for one item, the one listed last counts.
        present[bank][item] = jpg ? 1 : 2;
    }
    std::string text;
    char row[80];
    for (int b = 0; b < 256; ++b) {
        bool any = false;
        for (int i = 0; i < 256; ++i) {
            if (!present[b][i]) continue;
            any = true;
            std::snprintf(row, sizeof row, "%d,%d,thumb%d_%d.%s,Image %d\n", b, i, b, i, present[b][i] == 1 ? "jpg" : "bmp", i);
            text += row;
        }
        // An empty bank still gets a row, so the loader knows it as present but empty instead of
        // showing an earlier bank for it.
        if (!any) {
            std::snprintf(row, sizeof row, "%d,0,none,none\n", b);
            text += row;
        }
    }
    return write_media_index(folder, text) ? 1 : 0;
}

void reset_media_item_list(int server) {
    MediaItemList& l = media_item_list;
    // Version 2 Hippotizers select their media in the 101 steps of their DMX ranges.
    const bool stepped = server >= 0 && server < media_server_entries && is_stepped_hippo(server);
    HippoSteps steps;
    if (stepped) hippo_steps_of(101, &steps);
    for (int k = 0; k < media_item_slots; ++k) {
        MediaItemEntry& e = l.entries[k];
        e = MediaItemEntry{};
        e.channel = 256;
        const int n = k & 0xff;
        e.low = e.high = uint8_t(n);
        if (stepped && n < 101) {
            // A step ends one value below the start of the next; the last one, step 100, runs to
            // 255.
            e.low = steps.start[n];
            e.high = n < 100 ? uint8_t(steps.start[n + 1] - 1) : 255;
        }
        char text[18];
        // Slot 7 becomes "Bank 7" and slot 263 becomes "Img 7", as n is the slot number within its
        // half.
        std::snprintf(text, sizeof text, k < 256 ? "Bank %i" : "Img %i", n);
        set_name(e, text);
        l.paths[k][0] = 0;
    }
    for (MediaItemExtra& x : l.extras) x = MediaItemExtra{};
    l.bank_count = l.item_count = stepped ? 101 : 255;
    l.server = server;
    l.bank = l.asked_bank = -1;
}

int load_media_index(int server, int wanted) {
    reset_media_item_list(server);
    // Set before the early returns below, so a missing folder or index is not tried again on each
    // look-up, but when the server, the bank or the write count changes.
    media_item_list.asked_bank = wanted;
    // Counted before reading: an index written meanwhile is read on the next look-up.
    media_item_list.index_writes = media_index_write_count();
    QString folder;
    if (!media_server_thumb_folder(server, &folder)) return 0;
    QFile file(folder + "/index.csv");
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const bool own_server = server >= 0 && server < media_server_entries &&
                            settings_record_state.media_servers[server].words[0] == media_stelmar;
    MediaItemList& l = media_item_list;
    std::vector<std::string> lines;
    // 256 banks of 256 items make 65536 rows, so a full index fits under this limit.
    while (!file.atEnd() && lines.size() < 70000) {
        QByteArray raw = file.readLine(2001);
        while (raw.endsWith('\n') || raw.endsWith('\r')) raw.chop(1);
        lines.emplace_back(raw.constData(), size_t(raw.size()));
    }
    // The second pass runs when the wanted bank has no row. With banks 0, 1 and 4 in the file and
    // 3 wanted, it lists the items of bank 1.
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (int k = 0; k < media_item_slots; ++k) l.entries[k].name[0] = 0, l.paths[k][0] = 0;
        l.bank_count = l.item_count = 0;
        int previous_bank = -1, last_bank_before = -1;
        bool found = false;
        for (const std::string& line : lines) {
            std::string f[9];
            const int n = split_line(line, f);
            int bank = 0, item = 0;
            if (n < 4 || !parse_number(f[0], &bank) || !parse_number(f[1], &item) || f[2].empty() || bank < 0 ||
                bank > 255 || item < 0 || item > 255)
                continue;
            const bool has_thumb = strcasecmp(f[2].c_str(), "none") != 0 && is_plain_file_name(f[2].c_str());
            // A change of bank number opens a new entry, so the rows of a bank must stand together
            // or it is listed twice.
            if (bank != previous_bank && l.bank_count < 255) {
                // The entry before is stretched up to this bank: with banks 1 and 4, the entry of
                // bank 1 covers DMX values 1 to 3. This relies on ascending rows.
                if (l.bank_count) l.entries[l.bank_count - 1].high = uint8_t(bank - 1);
                MediaItemEntry& e = l.entries[l.bank_count];
                set_name(e, f[3].c_str());
                e.low = e.high = uint8_t(bank);
                if (has_thumb) {
                    std::snprintf(l.paths[l.bank_count], 160, "%s/%s", folder.toUtf8().constData(), f[2].c_str());
                    // Slot 3 is stored as -65533, which stays distinct from 0, the mark for no
                    // thumbnail. media_item_thumbnail_path adds the 65536 back.
                    e.value = l.bank_count - 65536;
                }
                ++l.bank_count;
                if (bank < wanted) last_bank_before = bank;
                previous_bank = bank;
            }
            if (bank != wanted || l.item_count >= 255) continue;
            // Set before the test for a bank row, so a bank listed as empty counts as found and
            // starts no second pass.
            found = true;
            if (item == 0 && strcasecmp(f[3].c_str(), "none") == 0 && !has_thumb) continue;   // a bank row
            const int slot = 256 + l.item_count;
            // Items share the value range as banks do: after item 0, a row for item 5 makes the
            // first entry cover 0 to 4.
            if (l.item_count) l.entries[slot - 1].high = uint8_t(item - 1);
            MediaItemEntry& e = l.entries[slot];
            set_name(e, f[3].c_str());
            e.low = e.high = uint8_t(item);
            MediaItemExtra& x = l.extras[l.item_count];
            x = MediaItemExtra{};
            if (n >= 8) parse_number(f[4], &x.width), parse_number(f[5], &x.height), parse_number(f[6], &x.length),
                parse_number(f[7], &x.rate);
            if (n >= 9) std::snprintf(x.text, sizeof x.text, "%s", f[8].c_str());
            // An item whose text contains ".txt" gets neither path nor reference, even if its row
            // names a thumbnail.
            if (has_thumb && !std::strstr(x.text, ".txt")) {
                std::snprintf(l.paths[slot], 160, "%s/%s", folder.toUtf8().constData(), f[2].c_str());
                e.value = slot - 65536;
            }
            ++l.item_count;
        }
        if (found || own_server || last_bank_before < 0 || attempt == 1) break;
        wanted = last_bank_before;
    }
    if (l.bank_count && !l.item_count && own_server) {
        MediaItemEntry& e = l.entries[256];
        set_name(e, "none");
        e.low = 0;
        e.high = 255;
        l.item_count = 1;
    }
    // A first item called "none" brings the whole default list back. The reset also clears
    // asked_bank, which must be restored, or the next look-up would take the bank for a new one
    // and load again.
    if (l.item_count && strcasecmp(l.entries[256].name, "none") == 0) {
        const int asked = l.asked_bank;
        reset_media_item_list(server);
        l.asked_bank = asked;
        return 1;
    }
    // Banks 4 and 5 of this server type end with an extra entry on the value after the last item:
    // if that ends at 7, "Add" sits on 8.
    if (own_server && (wanted == 4 || (wanted == 5 && l.item_count < 255)) && l.item_count < 255) {
        MediaItemEntry& e = l.entries[256 + l.item_count];
        set_name(e, "Add");
        e.low = e.high = l.item_count ? uint8_t(l.entries[256 + l.item_count - 1].high + 1) : 0;
        ++l.item_count;
    }
    l.server = server;
    // After a second pass this is the earlier bank really listed, while asked_bank still holds the
    // one requested.
    l.bank = wanted;
    return 1;
}

const char* media_item_thumbnail_path(int32_t reference) {
    const int32_t slot = reference + 65536;
    if (reference == 0 || slot < 0 || slot >= media_item_slots) return "";
    return media_item_list.paths[slot];
}
