/*
 * Keeps the table of gel and custom colours by number and translates between numbers, names,
 * colour codes and RGB values. Numbers fall into blocks of a thousand: custom colours below 1000,
 * then four maker series. reset_gel_table gives each number a placeholder name, define_gel fills
 * in real entries, and index_gel_names must run after the last definition before
 * gel_colour_by_name can search. A start-up initialiser at the end runs the reset once, so number
 * names exist before any colour is defined.
 */
#include "core/heads/gel_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

GelEntry gel_table[gel_count];
uint16_t custom_colour_count = 0;
// Slot 0 counts the gels 1000-1999, slot 3 those from 4000 on.
uint16_t gel_series_count[4] = {};

namespace {

// A colour code carries the index into this table, so moving an entry changes what existing codes
// mean.
const uint32_t builtin_colour_table[builtin_colour_count] = {
    0x000000, 0x4080FF, 0xFF0000, 0x004080, 0xBD8400, 0x9DBDFF, 0x6C9CFF, 0x4683FF, 0xFFFF00, 0x800040, 0x000080, 0x800000,
    0x004000, 0x008000, 0x404000, 0x400040, 0x408080, 0x00FF00, 0xFF8000, 0xFFFF80, 0x80FF00, 0xFF80FF, 0xFF8080, 0xFF00FF,
    0xFF0080, 0x808000, 0x008080, 0x804000, 0x0080FF, 0x8000FF, 0x800080, 0xFFFFFF, 0x0000FF, 0x5699FE, 0x57ABFF, 0xBDF5FD,
    0x80FFFF, 0xFF0040, 0xFFFFFF, 0x00FFFF, 0xFFB3FF, 0x96CE00, 0x5151FF, 0x0000C1, 0x1562FF, 0x0062C4, 0xFF6A6A, 0xFFB0E0,
    0xECEEF5, 0xE0F1FF, 0x00EFFF, 0x00C1FF, 0x0058FF, 0x145FFF, 0x0310FF, 0x2C03FF, 0x2B00FF, 0x3800FF, 0xE293F8, 0x2900FF,
    0xEC62FE, 0xE151F4, 0xA292FF, 0xF69CD8, 0xF2D6E9, 0xE9FFEF, 0xDEFDCB, 0xF0F5A4, 0x4DF70F, 0x18FF65, 0x18F233, 0x0000FF,
};

// Pairs 0/0 are empty places.
const uint32_t split_colour_table[builtin_colour_count][2] = {
    {0x000000, 0x000000}, {0xFFFF80, 0xFFFFFF}, {0xFF0000, 0x00FF00}, {0xFF0000, 0xBF9FFF}, {0xFF0000, 0xFF00FF},
    {0xFF0000, 0x0961FB}, {0xFF0000, 0xFF0080}, {0xFF0000, 0x0000FF}, {0xFFFF00, 0x00FFFF}, {0xC08000, 0x4080FF},
    {0x0080FF, 0xC08000}, {0x72C6FE, 0x20FFFF}, {0xFFFF00, 0x4080FF}, {0xC8F000, 0xC080FF}, {0xFFFF00, 0xFFFFFF},
    {0x008000, 0xFFFFFF}, {0x008000, 0x00FFFF}, {0x3901FC, 0x0000FF}, {0x600010, 0xFF4F6D}, {0x801000, 0x71040D},
    {0x204F00, 0x00A400}, {0x008400, 0xFF00FF}, {0x500070, 0x600010}, {0x0260EC, 0x428CFD}, {0x00E7FF, 0xFF5F00},
    {0x4BC1FC, 0x0000FF}, {0x00FF00, 0xFF0000}, {0x00E800, 0x72C6FE}, {0x00FF00, 0xFFFF00}, {0x80FF80, 0x4BC1FC},
    {0x00FF00, 0xFF00FF}, {0x00FF00, 0x4080FF}, {0x00FF00, 0x0000FF}, {0x009F00, 0x5000CF}, {0x00FF00, 0x00FFFF},
    {0x428CFD, 0x426CFD}, {0, 0}, {0, 0}, {0, 0}, {0x9000FF, 0x7000FF}, {0, 0}, {0, 0},
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0xF05000, 0xFF6000}, {0x00A400, 0x00E800},
    {0x6FFF00, 0xFF8000}, {0xFF5F00, 0x00FF00}, {0xFF5F00, 0x00E7FF}, {0x4AFF7B, 0x0080FF}, {0x84FF00, 0x00FFFF},
    {0xFF6000, 0x801000}, {0xFF4F6D, 0xCFA000}, {0xFF00FF, 0x008000}, {0xFF00FF, 0xFF0000}, {0xFF00FF, 0xFFFF00},
    {0xFF00FF, 0x00FF00}, {0xFF00FF, 0x4080FF}, {0xFF00FF, 0x00FFFF}, {0x71040D, 0x204F00}, {0x80FF00, 0xFF80FF},
    {0x0080FF, 0xFF0000}, {0x0080FF, 0xFFFF00}, {0x30ABFE, 0x0260EC}, {0x4080FF, 0x00FF00}, {0x4284FF, 0x84FF00},
    {0x4080FF, 0xFF00FF}, {0x4080FF, 0x0000FF}, {0xFF84FF, 0xFF0000}, {0xC080FF, 0xFFFF00},
};

// One custom colour for the search by name. length is kept so that a typed text can be compared
// over just this name's characters.
struct ColourName {
    char name[30];  // lower case
    uint16_t length;
    uint16_t number;
};
// Must stay defined above gel_table_ready, whose initialiser clears it: variables of one source
// are set up in the order they are written.
std::vector<ColourName> colour_name_index;
// For each letter, the first index entry that starts with it or a later character; the 27th slot
// closes the range after z.
uint16_t first_of_letter[27];

// Sum of the differences of the three colour bytes, 0 to 765: 0x4080FF and 0x4683FF are 6 + 3 + 0
// = 9 apart.
uint32_t distance(uint32_t a, uint32_t b) {
    uint32_t d = 0;
    for (int shift = 0; shift < 24; shift += 8)
        d += static_cast<uint32_t>(std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
    return d;
}

std::string lower(const char* text) {
    std::string s(text ? text : "");
    // The cast keeps bytes above 127 from reaching tolower as negative values, which it does not
    // accept.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A text shorter than the prefix fails at its terminator, so nothing is read beyond it.
bool starts_with_nocase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix))) return false;
    return true;
}

// The name equals the text, or one of the name's tails after a blank does.
bool name_matches(const char* name, const std::string& text) {
    // "light rose pink" matches "rose pink" and "pink", but not "rose".
    const std::string n = lower(name);
    if (n == text) return true;
    for (size_t b = n.find(' '); b != std::string::npos; b = n.find(' ', b + 1))
        if (n.compare(b + 1, std::string::npos, text) == 0) return true;
    return false;
}

// Looks for the typed text inside the word, not the other way round, so the shortened "whi" counts
// as "white".
bool part_of(const std::string& text, const char* word) { return std::strstr(word, text.c_str()) != nullptr; }

// Tries ever looser matches: the full name or a tail of it, then the word white, then a name that
// begins with the text, then one that contains it. The replacement words "violet" and "cyan" are
// used in the last step alone. 0 also means that nothing was found.
uint16_t gel_number_by_name(const char* text) {
    const std::string t = lower(text);
    for (uint16_t n = 0; n < gel_count; ++n)
        if (name_matches(gel_table[n].name, t)) return n;
    if (part_of(t, "white")) return 0;
    std::string sought = t;
    if (part_of(t, "congo") || part_of(t, "uv")) sought = "violet";
    else if (part_of(t, "teal")) sought = "cyan";
    for (uint16_t n = 0; n < gel_count; ++n)
        if (starts_with_nocase(gel_table[n].name, text)) return n;
    for (uint16_t n = 0; n < gel_count; ++n)
        if (lower(gel_table[n].name).find(sought) != std::string::npos) return n;
    return 0;
}

}  // namespace

void reset_gel_table() {
    static const char* const formats[] = {"C%i", "L%i", "R%i", "G%i", "A%i0"};
    for (uint16_t n = 0; n < gel_count; ++n) {
        GelEntry& g = gel_table[n];
        // The thousands choose the format and the rest is the number: 2042 gives "R42", 4012 gives
        // "A120".
        std::snprintf(g.name, sizeof g.name, formats[n / 1000], n % 1000);
        std::snprintf(g.short_name, sizeof g.short_name, formats[n / 1000], n % 1000);
        g.colour = 0;
        g.defined = 0;
    }
    custom_colour_count = 0;
    std::fill(std::begin(gel_series_count), std::end(gel_series_count), 0);
    // The index holds numbers into the table, so it has to be emptied along with it.
    colour_name_index.clear();
    std::fill(std::begin(first_of_letter), std::end(first_of_letter), 0);
}

bool define_gel(uint16_t number, const char* name, uint32_t rgb) {
    if (number >= gel_count || !name) return false;
    GelEntry& g = gel_table[number];
    std::snprintf(g.name, sizeof g.name, "%s", name);
    g.colour = rgb & 0xffffff;
    g.defined = 1;
    // Custom colours also take the name as short name and enter the name index. Maker gels keep
    // their number, such as "L201", as short name.
    if (number < 1000) {
        std::snprintf(g.short_name, sizeof g.short_name, "%s", name);
        ++custom_colour_count;
        ColourName entry{};
        std::snprintf(entry.name, sizeof entry.name, "%s", lower(g.name).c_str());
        entry.length = static_cast<uint16_t>(std::strlen(entry.name));
        entry.number = number;
        // Appended unsorted, so index_gel_names has to follow before a search.
        colour_name_index.push_back(entry);
    } else {
        ++gel_series_count[number / 1000 - 1];
    }
    return true;
}

void index_gel_names() {
    // The stable sort keeps equal names in the order they were defined, so the earlier one is
    // found first.
    std::stable_sort(colour_name_index.begin(), colour_name_index.end(),
                     [](const ColourName& a, const ColourName& b) { return std::strcmp(a.name, b.name) < 0; });
    // For "amber", "blue" and "red", a gets 0, b gets 1, c to r get 2 and the rest 3. A letter
    // without names thus points at a later letter's entry or the end, where the search stops at
    // once.
    for (int letter = 0; letter <= 26; ++letter) {
        size_t i = 0;
        while (i < colour_name_index.size() && static_cast<unsigned char>(colour_name_index[i].name[0]) < 'a' + letter) ++i;
        first_of_letter[letter] = static_cast<uint16_t>(i);
    }
}

// The top byte must be 6 and the rest an index: 0x06000002 gives 0xFF0000. The 0 for a bad code is
// also the colour of entry 0.
uint32_t gel_colour_rgb(uint32_t code) {
    if ((code >> 24) != 0x06 || (code & 0xffffff) >= builtin_colour_count) return 0;
    return builtin_colour_table[code & 0xffffff];
}

uint32_t nearest_colour_code(uint32_t rgb) {
    rgb &= 0xffffff;
    int best = 0;
    uint32_t best_distance = UINT32_MAX;
    for (int n = 0; n < builtin_colour_count; ++n) {
        // An exact hit returns at once, also for black at entry 0. Of equal entries the first
        // wins: white is 31, not 38.
        if (builtin_colour_table[n] == rgb) return builtin_colour_base + static_cast<uint32_t>(n);
        const uint32_t d = distance(builtin_colour_table[n], rgb);
        if (d < best_distance) {
            best_distance = d;
            best = n;
        }
    }
    // Entry 0 as a mere nearest match gives 0 and not a code: 0x000001 is 1 away from black and
    // returns 0.
    return best == 0 ? 0 : builtin_colour_base + static_cast<uint32_t>(best);
}

uint32_t nearest_split_colour_code(uint32_t first, uint32_t second) {
    first &= 0xffffff;
    second &= 0xffffff;
    int best = 0;
    uint32_t best_distance = UINT32_MAX;
    for (int n = 0; n < builtin_colour_count; ++n) {
        const uint32_t* pair = split_colour_table[n];
        // Empty places would otherwise attract dark pairs. As entry 0 is one of them, best always
        // ends on a real pair.
        if (pair[0] == 0 && pair[1] == 0) continue;
        if (pair[0] == first && pair[1] == second) return split_colour_base + static_cast<uint32_t>(n);
        // The order of the two colours counts: red with green is entry 2, green with red is entry
        // 26.
        const uint32_t d = distance(pair[0], first) + distance(pair[1], second);
        if (d < best_distance) {
            best_distance = d;
            best = n;
        }
    }
    return split_colour_base + static_cast<uint32_t>(best);
}

// Reads a series prefix and a number, as in "L201" for 1201 or "R42" for 2042; bare digits belong
// to the 1000 series. Text that does not fit this form is looked up as a name.
uint16_t parse_gel_number(const char* text) {
    if (!text) return 0;
    unsigned base = 0;
    size_t skip = 0;
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    // The word prefixes must be tried before the single letters, which would skip one character
    // and leave no number. The min keeps a text of three or four letters from being skipped past
    // its end.
    if (starts_with_nocase(text, "lee")) base = 1000, skip = 3;
    else if (starts_with_nocase(text, "ros")) base = 2000, skip = std::min<size_t>(5, std::strlen(text));
    else if (first == 'L') base = 1000, skip = 1;
    else if (first == 'R' || first == '.') base = 2000, skip = 1;
    else if (first == 'G') base = 3000, skip = 1;
    else if (first == 'A') base = 4000, skip = 1;
    else if (std::isdigit(static_cast<unsigned char>(first))) base = 1000;
    if (base) {
        const char* rest = text + skip;
        size_t digits = 0;
        while (std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
        // Digits must end at a blank or the end of the text. "Red" also starts with R, but "ed" is
        // no number, so it goes on to the name search.
        const bool number = (digits > 0 && (rest[digits] == 0 || rest[digits] == ' ')) || rest[0] == ' ';
        if (number) {
            unsigned short n = 0;
            if (std::sscanf(rest, "%hu", &n) != 1) n = 0;
            return n != 0 && base + n <= 4999 ? static_cast<uint16_t>(base + n) : 0;
        }
    }
    return gel_number_by_name(text);
}

// Returns white when nothing fits, so a caller cannot tell an unknown name from a white one.
uint32_t gel_colour_by_name(const char* text) {
    if (!text || !*text || !gel_names_loaded()) return 0xffffff;
    char sought[30];
    // Cuts the text to 29 characters, as the index entries are.
    std::snprintf(sought, sizeof sought, "%s", lower(text).c_str());
    const unsigned char letter = static_cast<unsigned char>(sought[0]);
    if (letter < 'a' || letter > 'z') return 0xffffff;
    // Walks the names with the same first letter. One matches when the text begins with it, so
    // "red wine" finds "red".
    for (size_t i = first_of_letter[letter - 'a']; i < colour_name_index.size() && colour_name_index[i].name[0] == sought[0]; ++i)
        if (std::strncmp(sought, colour_name_index[i].name, colour_name_index[i].length) == 0)
            return gel_table[colour_name_index[i].number].colour;
    return 0xffffff;
}

// Only custom colours enter the index, so maker gels alone leave this false.
bool gel_names_loaded() { return !colour_name_index.empty(); }

// Series 0 takes 1-999, series 1-3 take 0-999, and series 4 drops the last digit, so 120 becomes
// 4012. Numbers out of range and gels not yet defined give 0.
uint16_t gel_number_by_maker(int series, int number) {
    int gel = 0;
    if (series == 0 && number >= 1 && number <= 999) gel = number;
    else if (series >= 1 && series <= 3 && number >= 0 && number <= 999) gel = series * 1000 + number;
    else if (series == 4 && number >= 0 && number <= 9999) gel = 4000 + number / 10;
    return gel && gel_table[gel].defined ? static_cast<uint16_t>(gel) : 0;
}

bool gel_exists(int series, int number) { return gel_number_by_maker(series, number) != 0; }

// Puts full opacity in the top byte; an unknown gel comes out white.
uint32_t gel_qcolor(int series, int number) {
    const uint16_t gel = gel_number_by_maker(series, number);
    return 0xff000000u | (gel ? gel_table[gel].colour : 0xffffffu);
}

const char* gel_name(int series, int number) {
    const uint16_t gel = gel_number_by_maker(series, number);
    return gel ? gel_table[gel].name : "";
}

// Numbers beyond the table are printed into one static buffer, which the next such call
// overwrites.
const char* gel_display_name(uint16_t gel) {
    if (gel < gel_count) return gel_table[gel].name;
    static char text[8];
    std::snprintf(text, sizeof text, "%u", gel);
    return text;
}

namespace {
// The table holds its series names from the start, before any colour file is read.
const bool gel_table_ready = (reset_gel_table(), true);
}  // namespace
