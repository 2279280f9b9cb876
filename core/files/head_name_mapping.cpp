/*
 * Matches a fixture name from another system to a head file of the library. match_external_head
 * turns the names into keys, picks up to two library manufacturers (one by name, one through the
 * exception rows), scores their entries with external_name_score and hands back the best entry's
 * file name. The exception rows load at the first match and stay until forgotten; the report file
 * is shared state too. A match also writes match_score into the entries of the shared head index.
 */
#include "core/files/head_name_mapping.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/services/file_access.h"
#include "core/heads/head_index.h"
#include "core/input/console_log.h"
#include "core/programmer/text_helpers.h"

namespace {

// A row is compared as read, without passing through normalised(), so both spellings must already
// stand in the file as match keys. The rows serve manufacturer names and, in exception_bonus,
// parts of type names.
struct ManufacturerException {
    char external[50];
    char library[50];
};
// Empty means not loaded yet, so when the file is missing or has no lines the next match tries to
// open it again.
std::vector<ManufacturerException> manufacturer_exceptions;
FILE* mapping_report = nullptr;   // open only while a catalogue is checked

void load_manufacturer_exceptions() {
    manufacturer_exceptions.clear();
    FILE* f = fopen_utf8((heads_folder_path() + "/manufacturer_exceptions.csv").c_str(), "r");
    if (!f) return;
    char line[256];
    while (manufacturer_exceptions.size() < 200 && std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\n")] = 0;
        ManufacturerException row{};
        // The return value is the offset at which the second field is read.
        const size_t at = read_csv_field(line, 0, row.external, sizeof row.external);
        read_csv_field(line, at, row.library, sizeof row.library);
        manufacturer_exceptions.push_back(row);
    }
    std::fclose(f);
}

// Gives the match key of a text, with null treated as empty. The buffer has the text's length plus
// one, so the key must not be longer than its text; the resize then cuts the string at the
// terminator.
std::string normalised(const char* text) {
    std::string out(std::strlen(text ? text : "") + 1, '\0');
    name_match_key(out.data(), text ? text : "");
    out.resize(std::strlen(out.c_str()));
    return out;
}

bool contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }
bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The number bonus: the first number above 12 in the raw type that the raw head name also holds.
int number_bonus(const char* raw_type, const char* raw_head_name) {
    for (const char* p = raw_type; *p;) {
        if (*p < '0' || *p > '9') {
            ++p;
            continue;
        }
        const char* run_end = p;
        while (*run_end >= '0' && *run_end <= '9') ++run_end;
        const long n = std::strtol(p, nullptr, 0);
        // Numbers up to 12 are passed over and the next run of digits is tried. "Mac 250" against
        // "MAC 250 Wash" gives 60, since 250 lies from 80 to 399.
        if (n > 12) {
            const std::string digits = std::to_string(n);
            // The hit must be a whole number: the check of the character before it refuses 250
            // inside 1250, and reading the number again refuses 250 inside 2500.
            const char* found = std::strstr(raw_head_name, digits.c_str());
            if (found && (found == raw_head_name || found[-1] < '0' || found[-1] > '9') && std::strtol(found, nullptr, 0) == n)
                return n < 80 ? 20 : n < 400 ? 60 : 200;
        }
        p = run_end;
    }
    return 0;
}

// Adds 2 for a row whose external spelling occurs in a while its library spelling occurs in b. The
// second bound keeps a count larger than the table from reading past it.
int exception_bonus(const std::string& a, const std::string& b, int count) {
    int bonus = 0;
    for (int i = 0; i < count && i < int(manufacturer_exceptions.size()); ++i)
        if (contains(a, manufacturer_exceptions[size_t(i)].external) && contains(b, manufacturer_exceptions[size_t(i)].library))
            bonus += 2;
    return bonus;
}

bool pairs_as_known(const std::string& a, const std::string& b) {
    return same(a, b.c_str()) || (a == "affinity7x7ww" && b == "nexusaw7x7");
}

// The first rule of the score that applies to a type of the entry's manufacturer says yes or no.
bool manufacturer_has_matching_head(const HeadIndex& index, const HeadIndexEntry& entry, const std::string& a,
                                    const char* raw_type, uint16_t channel_count, int exception_count) {
    // Follows the rules of external_name_score in the same order but adds nothing up. Entries of
    // other manufacturers or with another channel count don't take part.
    for (const HeadIndexEntry& e : index.entries) {
        if (e.manufacturer[0] != entry.manufacturer[0] || strcasecmp(e.manufacturer, entry.manufacturer) != 0) continue;
        if (channel_count && e.channel_count != channel_count) continue;
        const std::string b = normalised(e.name);
        if (a.empty() || b.empty()) return false;
        if (pairs_as_known(a, b)) return true;
        if (contains(a, b) || contains(b, a)) {
            // A difference of 24 is refused because the containment score, 48 - 2 * 24, would be
            // 0.
            const size_t l = std::min(a.size(), b.size()), m = std::max(a.size(), b.size());
            return m - l != 24;
        }
        if (number_bonus(raw_type, e.name)) return true;
        for (size_t i = a.size() - 1; i >= 4 && i < a.size(); --i)
            if (contains(b, a.substr(0, i))) return a.size() - i != 30;
        for (size_t j = 1; a.size() >= 5 && j <= a.size() - 4; ++j)
            if (contains(b, a.substr(j))) return j < 30;
        if (exception_bonus(a, b, exception_count)) return true;
    }
    return false;
}

}  // namespace

// The report stays the caller's to close; nothing here closes it, so pass null before closing it.
void set_mapping_report(FILE* report) { mapping_report = report; }

void forget_manufacturer_exceptions() { manufacturer_exceptions.clear(); }

// Expects a and b as match keys, while the raw texts serve the number bonus. Equal names end at
// 1000; otherwise the partial scores add up. Keys "mac250" and "mac250wash" with raw "Mac 250" and
// "MAC 250 Wash" give 200 + 60 + 23 + 23 = 306 before exceptions.
int external_name_score(const char* a_text, const char* b_text, const char* raw_type, const char* raw_head_name,
                        int exception_count) {
    const std::string a(a_text ? a_text : ""), b(b_text ? b_text : "");
    if (a.empty() || b.empty()) return 0;
    if (pairs_as_known(a, b)) return 1000;
    int score = 0;
    size_t l = 0, m = 0;
    if (contains(a, b)) l = b.size(), m = a.size();
    else if (contains(b, a)) l = a.size(), m = b.size();
    // A contained name of six or more characters with at most five left over earns 200. Otherwise
    // the surplus costs two points a character, so a difference above 24 lowers the sum.
    if (l) score = l >= 6 && m - l <= 5 ? 200 : 48 - 2 * int(m - l);
    score += number_bonus(raw_type ? raw_type : "", raw_head_name ? raw_head_name : "");
    // Tries the longest shortened beginning of a first, down to four characters, and counts the
    // first hit alone. One character dropped gives 23.
    for (size_t i = a.size() - 1; i >= 4 && i < a.size(); --i)
        if (contains(b, a.substr(0, i))) {
            score += 24 - int(a.size() - i);
            break;
        }
    // The same from the other end, dropping j leading characters and keeping at least four. The
    // size test keeps the unsigned subtraction from wrapping.
    for (size_t j = 1; a.size() >= 5 && j <= a.size() - 4; ++j)
        if (contains(b, a.substr(j))) {
            score += 24 - int(j);
            break;
        }
    return score + exception_bonus(a, b, exception_count);
}

int match_external_head(char* result, const char* manufacturer, const char* type, const char* extra,
                        uint16_t channel_count) {
    if (manufacturer_exceptions.empty()) load_manufacturer_exceptions();
    const int rows = int(manufacturer_exceptions.size());
    const std::string raw_type(type ? type : "");
    std::string m = normalised(manufacturer), t = normalised(type);
    const std::string x = normalised(extra);
    // Without a manufacturer the type is split at its first underscore, else at its first blank:
    // "Martin_Mac 250" becomes the keys of "Martin" and "Mac 250".
    if (m.empty()) {
        const size_t underscore = raw_type.find('_'), blank = raw_type.find(' ');
        if (underscore != std::string::npos) {
            m = normalised(raw_type.substr(0, underscore).c_str());
            t = normalised(raw_type.substr(underscore + 1).c_str());
        } else if (blank != std::string::npos) {
            if (blank > 0) m = normalised(raw_type.substr(0, blank).c_str());
            t = normalised(raw_type.substr(blank + 1).c_str());
        }
    }
    // Drops a manufacturer repeated at the start of the type, as library names are scored without
    // it. The loop below does the same for the library's spelling in an exception row.
    if (!m.empty() && t.compare(0, m.size(), m) == 0) t.erase(0, m.size());
    for (const ManufacturerException& row : manufacturer_exceptions)
        if (same(m, row.external) && t.compare(0, std::strlen(row.library), row.library) == 0) t.erase(0, std::strlen(row.library));

    // Holding the index keeps the entry pointers below valid until the function returns.
    const std::shared_ptr<HeadIndex> index = head_index();
    const HeadIndexEntry* maker = nullptr;
    const HeadIndexEntry* excepted = nullptr;
    for (const HeadIndexEntry& e : index->entries)
        if (e.file[0] && same(m, normalised(e.manufacturer).c_str())) {
            maker = &e;
            break;
        }
    // Runs even when an exact manufacturer was found, since both then supply candidates. An
    // exception counts once that manufacturer has a matching head, except for "chauvet", which
    // skips this test.
    for (const HeadIndexEntry& e : index->entries) {
        if (!e.file[0] || excepted) continue;
        const std::string n = normalised(e.manufacturer);
        for (const ManufacturerException& row : manufacturer_exceptions)
            if (same(m, row.external) && same(n, row.library) &&
                (m == "chauvet" || manufacturer_has_matching_head(*index, e, t, raw_type.c_str(), channel_count, rows))) {
                excepted = &e;
                break;
            }
    }
    // Fallbacks when no name is equal: first a name contained in the other, then the capture name.
    // An empty m is contained in every n, so there the matching head alone decides.
    if (!maker) {
        for (const HeadIndexEntry& e : index->entries) {
            const std::string n = normalised(e.manufacturer);
            if (e.file[0] && n.size() > 2 && (contains(m, n) || contains(n, m)) &&
                (m == "chauvet" || manufacturer_has_matching_head(*index, e, t, raw_type.c_str(), channel_count, rows))) {
                maker = &e;
                break;
            }
        }
        for (const HeadIndexEntry& e : index->entries) {
            if (maker) break;
            const std::string c = e.capture_manufacturer[0] ? normalised(e.capture_manufacturer) : "NOCAPTUREMAN";
            if (e.file[0] && same(m, c.c_str())) maker = &e;
        }
        // Gives up here when the caller named a manufacturer. Without one the search goes on over
        // the whole index.
        if (!maker && !excepted && manufacturer && manufacturer[0]) {
            log_printf("Patch map: Can't find external head: %s %s", manufacturer, type ? type : "");
            if (mapping_report)
                std::fprintf(mapping_report, "Man not matched,%s,%s,%i,-,-,0\n", manufacturer, type ? type : "", channel_count);
            return 0;
        }
    }
    const HeadIndexEntry* best = nullptr;
    int best_score = 0;
    for (HeadIndexEntry& e : index->entries) {
        e.match_score = 0;
        const bool candidate = (!maker && !excepted) || (maker && strcasecmp(e.manufacturer, maker->manufacturer) == 0) ||
                               (excepted && strcasecmp(e.manufacturer, excepted->manufacturer) == 0);
        if (!candidate || !e.file[0] || (channel_count && e.channel_count != channel_count)) continue;
        // The extra point means that a fitting channel count alone scores 1, which is enough for a
        // poor match below. Without a channel count at least 2 is needed.
        const int score = external_name_score(t.c_str(), normalised(e.name).c_str(), raw_type.c_str(), e.name, rows) +
                          (channel_count ? 1 : 0);
        e.match_score = score;
        bool better = !best || score > best_score;
        // Equal positive scores are settled by how well extra fits the mode names; without extra
        // or a mode name the earlier entry stays.
        if (best && score == best_score && best_score > 0 && !x.empty() && e.mode[0] && best->mode[0])
            better = external_name_score(x.c_str(), normalised(e.mode).c_str(), raw_type.c_str(), e.name, rows) >
                     external_name_score(x.c_str(), normalised(best->mode).c_str(), raw_type.c_str(), best->name, rows);
        if (better) best = &e, best_score = score;
    }
    if (!best || best_score <= 0 || (!channel_count && best_score <= 1)) {
        const HeadIndexEntry* named = maker ? maker : excepted;
        log_printf("Patch map: Manufacturer %s mapped to %s but no type or chan match %s i", manufacturer ? manufacturer : "",
                   named ? named->manufacturer : "-", type ? type : "");
        if (mapping_report)
            std::fprintf(mapping_report, "Man ok but no type or chan match,%s,%s,%i,%s,-,%i\n", manufacturer ? manufacturer : "",
                         type ? type : "", channel_count, named ? named->manufacturer : "-", best ? best_score : 0);
        return 0;
    }
    // 18 separates the two words in the report and log; a poor match is still returned as found.
    if (mapping_report)
        std::fprintf(mapping_report, "%s,%s,%s,%i,%s,%s,%i\n", best_score >= 18 ? "Resolved" : "Poor match",
                     manufacturer ? manufacturer : "", type ? type : "", channel_count, best->manufacturer, best->name, best_score);
    // Works on a copy, because the folder is removed in place and the index entry must keep its
    // path.
    char file[160];
    std::snprintf(file, sizeof file, "%s", best->file);
    file_name_in_place(file);
    strip_extension(file, result);
    log_printf("Patch map: %s %s %s %i chans to %s", best_score >= 18 ? "Resolved" : "Poor match",
               manufacturer ? manufacturer : "", type ? type : "", channel_count, best->file);
    return 1;
}
