/*
 * Turns a head type into a file of fixed-size records and can list such a file back as text.
 * export_fix_file checks the head and finds the companion type that supplies element channels;
 * export_with_companion then builds one record per DMX channel plus a trailer in memory and writes
 * them in one go. exported_channel maps a DMX channel to its definition, and the put_ helpers lay
 * text and numbers at fixed offsets. The writer and list_fix_file share those offsets and the
 * scrambling, so a change to either affects both directions.
 */
#include "core/heads/fixture_file_export.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/services/file_access.h"
#include "core/heads/gel_table.h"
#include "core/heads/head_index.h"
#include "core/heads/heads_hooks.h"
#include "core/heads/personality_counts.h"
#include "core/heads/personality_registry.h"
#include "core/input/console_log.h"
#include "core/services/data_paths.h"

namespace {

constexpr size_t name_width = 50, attribute_width = 25, range_width = 30;
// The fields follow each other without gaps: 50 range names of 30 bytes run from 77 to 1576, then
// 50 low bytes, 50 high bytes and the icon, which ends at byte 1726 of the 1727.
constexpr size_t count_at = 50, attribute_at = 52, ranges_at = 77, lows_at = 1577, highs_at = 1627, icon_at = 1677;
constexpr size_t icon_width = 50;

// Every key byte has its high bit set, so a 7-bit character never scrambles to a blank or a zero.
constexpr std::array<unsigned char, 128> scramble_key = [] {
    std::array<unsigned char, 128> k{};
    // 73 is odd, so i * 73 + 41 takes each 7-bit value once over the 128 places. The first two key
    // bytes are 0xA9 and 0xF2.
    for (size_t i = 0; i < k.size(); ++i) k[i] = static_cast<unsigned char>(0x80 | ((i * 73 + 41) & 0x7f));
    return k;
}();

// fine is null when the attribute has no fine name of its own; attribute_text then appends "Fine"
// to the plain name.
struct ExportName {
    int attribute;
    const char* name;
    const char* fine;
};

// Attributes 34-39, 46-51 and 60-63 have no row, so their channels are exported under the head
// type's own channel name.
constexpr ExportName export_names[] = {
    {0, "dimmer", nullptr},          {1, "dim mode", nullptr},        {2, "shutter", nullptr},
    {3, "iris", nullptr},            {4, "pan", "panFine"},           {5, "tilt", "tiltFine"},
    {6, "color", nullptr},           {7, "color1", nullptr},          {8, "gobo", nullptr},
    {9, "gobo1", nullptr},           {10, "gobo rotation", nullptr},  {11, "gobo1 rotation", nullptr},
    {12, "focus", nullptr},          {13, "zoom", nullptr},           {14, "prism", nullptr},
    {15, "effects wheel", nullptr},  {16, "cyan", nullptr},           {17, "magenta", nullptr},
    {18, "yellow", nullptr},         {19, "white", nullptr},          {20, "control", nullptr},
    {21, "control2", nullptr},       {22, "macros", nullptr},         {23, "macro2", nullptr},
    {24, "CTO", nullptr},            {25, "CTC", nullptr},            {26, "uvlime", nullptr},
    {27, "amber", nullptr},          {28, "gobo2", nullptr},          {29, "gobo3", nullptr},
    {30, "gobo2 rotation", nullptr}, {31, "prism rotate", nullptr},   {32, "frost", nullptr},
    {33, "frost1", nullptr},         {40, "control3", nullptr},       {41, "control4", nullptr},
    {42, "control5", nullptr},       {43, "control6", nullptr},       {44, "control7", nullptr},
    {45, "control8", nullptr},       {52, "frame1", nullptr},         {53, "frame2", nullptr},
    {54, "frame3", nullptr},         {55, "frame4", nullptr},         {56, "frame5", nullptr},
    {57, "frame6", nullptr},         {58, "frame7", nullptr},         {59, "frame8", nullptr},
};

const ExportName* export_name(int attribute) {
    for (const ExportName& e : export_names)
        if (e.attribute == attribute) return &e;
    return nullptr;
}

// Attributes whose range names range_text may replace with a colour number or a bitmap name. The
// gobo attributes 8 and 9 are among them.
bool is_colour_wheel(int a) { return (a >= 6 && a <= 9) || a == 27 || a == 60; }
// Attributes whose records get no extra "init" slot in fill_channel_record.
bool takes_no_init(int a) {
    return (a >= 3 && a <= 9) || (a >= 16 && a <= 18) || (a >= 27 && a <= 29) || a == 60;
}

std::string trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Blanks go in first, so short text is padded. Text that fills the width has no terminator, which
// is why a reader must go by the width.
void put_plain(unsigned char* at, size_t width, const std::string& text) {
    std::memset(at, ' ', width);
    std::memcpy(at, text.data(), std::min(width, text.size()));
}

// Scrambles before padding, so the blanks that fill the field stay readable as its end. Just one
// "RND" is replaced, an upper-case one before a lower-case one; the replacement is equally long,
// so later characters keep their key position.
void put_scrambled(unsigned char* at, size_t width, const char* text) {
    std::string s = trimmed(text);
    size_t rnd = s.find("RND");
    if (rnd != std::string::npos) s.replace(rnd, 3, "RAN");
    else if ((rnd = s.find("rnd")) != std::string::npos) s.replace(rnd, 3, "ran");
    scramble_fixture_text(s.data(), s.size());
    put_plain(at, width, s);
}

// Writes low byte first whatever the host's byte order: 300 is stored as 0x2C, 0x01.
void put_u16(unsigned char* at, uint32_t v) {
    at[0] = static_cast<unsigned char>(v & 0xff);
    at[1] = static_cast<unsigned char>(v >> 8 & 0xff);
}

// The channel definition behind DMX channel i of the exported head: its own channels, or channel
// i mod (x's channel count) of the companion type x for the element channels. part and index name it.
const PersonalityChannel* exported_channel(const Personality* p, const Personality* x, uint16_t i,
                                           const Personality** part, uint16_t* index) {
    const uint32_t c = p->channel_count, e = p->element_count, w = p->part_channels;
    const uint32_t xc = x ? x->channel_count : 0;
    *part = p;
    uint32_t at = i;
    // The elements come first and fill e * w channels. With 2 elements of 3 channels and a
    // 3-channel companion, i = 4 is companion channel 1 and i = 6 is the head's own channel 0.
    if (p->options & person_elements_before) {
        if (i < e * w) *part = x, at = xc ? i % xc : 0;
        else at = i - e * w;
    } else if (p->options & person_elements_after) {
        // The head's own channels come first. With 10 of them and a 3-channel companion, i = 14 is
        // companion channel 4 % 3 = 1.
        if (i >= c) *part = x, at = xc ? (i - c) % xc : 0;
    } else if (p->options & person_repeat) {
        // The head's own channels recur: with 4 of them, i = 9 is channel 1.
        at = c ? i % c : 0;
    }
    // Element channels without a companion leave *part null and index unset, so the caller needs a
    // fallback for both.
    if (!*part || !(*part)->channels || !(*part)->channel_count) return nullptr;
    // Keeps the pointer inside the array; index is set afterwards and so names the same channel.
    if (at >= (*part)->channel_count) at = 0;
    *index = static_cast<uint16_t>(at);
    return &(*part)->channels[at];
}

std::string attribute_text(const Personality* part, const PersonalityChannel& ch) {
    const int a = ch.attribute;
    const bool fine = (ch.type & channel_fine) != 0;
    // Colour mixing in RGB uses the same attributes 16-18 as cyan, magenta and yellow, so the
    // option must be looked at before the name table.
    if ((part->options & person_rgb_mixing) && a >= 16 && a <= 18) {
        static const char* const rgb[] = {"Red", "Green", "Blue"};
        return std::string(rgb[a - 16]) + (fine ? "Fine" : "");
    }
    const ExportName* e = export_name(a);
    // The bounded length lets a channel name fill its whole array without a terminator.
    std::string name = e ? e->name : std::string(ch.name, strnlen(ch.name, sizeof ch.name));
    if (!fine) return name;
    // Pan gives "panFine" from the table, while dimmer has no fine name and gives "dimmerFine".
    return e && e->fine ? std::string(e->fine) : name + "Fine";
}

std::string range_text(int attribute, const AttributeRange& r) {
    const uint32_t v = static_cast<uint32_t>(r.value);
    const uint32_t top = v >> 24;
    if (is_colour_wheel(attribute)) {
        // The colour is written as a decimal number: value 0x06000002 is table entry 2, 0xFF0000,
        // and gives "16711680". 71 is the last index of the built-in colour table.
        if (top == 6 && (v & 0xffffff) <= 71) return std::to_string(gel_colour_rgb(v));
        // The bitmap number holds the value's bytes in reverse order, without bits 16-23:
        // 0x0A000102 becomes 0x02010A and gives "mc131338.bmp".
        if (top >= 10 && top <= 31)
            return "mc" + std::to_string(top | (v & 0xff00) | (v & 0xff) << 16) + ".bmp";
    }
    return std::string(r.name, strnlen(r.name, sizeof r.name));
}

// kind goes into the trailer, icon into each channel record.
struct HeadKind {
    const char* kind;
    const char* icon;
};

// Picks the kind by the first test that fits, so the order matters. n is the whole exported
// channel count, while the flags describe the main type's own channels.
HeadKind head_kind(uint16_t n, bool dimmer, bool pan, bool colour, bool cyan, bool yoke) {
    static const HeadKind par{"Par64", "\\Fixture Icons\\Par 64.bmp"},
        changer{"Colour Changer", "\\Fixture Icons\\Colour Changer.bmp"},
        moving_yoke{"Moving Yoke", "\\Fixture Icons\\Moving Yoke.bmp"},
        mirror{"Moving Mirror", "\\Fixture Icons\\Moving Mirror.bmp"}, led{"LED", "\\Fixture Icons\\LED.bmp"},
        other{"Other", "\\Fixture Icons\\Other.bmp"}, strobe{"Strobe", "\\Fixture Icons\\Strobe.bmp"};
    if (n == 1 && dimmer) return par;
    if (n == 1 && colour) return changer;
    // Stands before the tests by size, so a small head with pan is still a yoke or a mirror.
    if (pan) return yoke ? moving_yoke : mirror;
    if (n != 1 && n <= 4 && colour) return cyan ? led : other;
    // Reached without a colour wheel or with a single channel: three channels with attribute 16
    // give LED, three without it give Strobe.
    if (n <= 4) return cyan ? led : strobe;
    if (n <= 9) return cyan ? led : other;
    return other;
}

// Fills one channel record. first points at the channel's first range inside part->ranges, or is
// the shared empty range when it has none.
void fill_channel_record(unsigned char* rec, const std::string& head_name, const Personality* part,
                         const PersonalityChannel& ch, const AttributeRange* first, const char* icon) {
    put_plain(rec, name_width, head_name);
    // This is the count of the type that owns the channel, so element records carry the
    // companion's count and not the total.
    put_u16(rec + count_at, part->channel_count);
    const std::string attribute = attribute_text(part, ch);
    put_scrambled(rec + attribute_at, attribute_width, attribute.c_str());
    std::vector<std::string> names(fixture_range_slots);
    std::vector<unsigned> lows(fixture_range_slots, 0), highs(fixture_range_slots, 0);
    const int a = ch.attribute;
    int r = 0;
    // Ranges left from first to the end of the part's array. It bounds the loop below, so a
    // range_count that is too large cannot read past the array; the shared empty range lies
    // outside that array and gives 0.
    const uint32_t own = first != &shared_empty_range ? uint32_t(part->range_count - (first - part->ranges)) : 0;
    for (uint32_t k = 0; k < ch.range_count && k < own; ++k, ++r) {
        if (r >= fixture_range_slots) break;
        const AttributeRange& range = first[k];
        names[r] = range_text(a, range), lows[r] = range.low, highs[r] = range.high;
    }
    // A channel without ranges gets one slot that spans 0-255 under the attribute's name.
    if (ch.range_count == 0) {
        const ExportName* e = export_name(a);
        names[0] = e ? e->name : std::string(ch.name, strnlen(ch.name, sizeof ch.name));
        lows[0] = 0, highs[0] = 255, r = 1;
    }
    // Adds the default level as one more slot after the last range if there is room. Low and high
    // are both its low byte: a shutter default of 0x10A with three ranges puts "init" 10-10 in
    // slot 3.
    if (ch.range_count < fixture_range_slots && r < fixture_range_slots && !takes_no_init(a))
        names[r] = "init", lows[r] = highs[r] = ch.default_level & 0xff;
    // Unused slots are written too, as blank names with 0 for low and high.
    for (int k = 0; k < fixture_range_slots; ++k) {
        put_scrambled(rec + ranges_at + k * range_width, range_width, names[k].c_str());
        rec[lows_at + k] = static_cast<unsigned char>(lows[k]);
        rec[highs_at + k] = static_cast<unsigned char>(highs[k]);
    }
    put_plain(rec + icon_at, icon_width, icon);
}

// Reuses the channel layout for facts about the whole head: the first five range slots hold "20",
// the pan range, the tilt range, the kind and "Version2", unscrambled. The count here is the
// total.
void fill_trailer(unsigned char* rec, const std::string& head_name, const Personality* p, uint16_t n,
                  const char* kind) {
    std::memset(rec, ' ', fixture_record_size);
    put_plain(rec, name_width, head_name);
    put_u16(rec + count_at, n);
    put_plain(rec + ranges_at, range_width, "20");
    put_plain(rec + ranges_at + range_width, range_width, std::to_string(p->pan_range));
    put_plain(rec + ranges_at + 2 * range_width, range_width, std::to_string(p->tilt_range));
    put_plain(rec + ranges_at + 3 * range_width, range_width, kind);
    put_plain(rec + ranges_at + 4 * range_width, range_width, "Version2");
    // The low and high bytes lie side by side, so one call clears both blocks to 0 in place of the
    // blanks.
    std::memset(rec + lows_at, 0, 2 * fixture_range_slots);
}

// An existing entry counts as success, even one that is not a folder; opening the file inside it
// then fails.
bool make_folder_once(const std::string& path) { return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST; }

}  // namespace

// XORs each byte with its key byte. A byte whose result would be a blank or a zero stays as it is,
// and the second pass meets the same case and leaves it again. The first key byte 0xA9 turns 'd'
// (0x64) into 0xCD, and 0xCD back into 0x64.
void scramble_fixture_text(char* text, size_t length) {
    // Works on a copy, because the key changes during the run and each text must start from the
    // same one.
    std::array<unsigned char, 128> key = scramble_key;
    size_t i = 0;
    for (size_t n = 0; n < length && text[n]; ++n) {
        const unsigned char c = static_cast<unsigned char>(text[n]), k = key[i];
        const unsigned char x = static_cast<unsigned char>(c ^ k);
        // Blanks pad the fields and a zero ends them: neither may appear or vanish.
        if (c != ' ' && x != ' ' && x != 0) text[n] = static_cast<char>(x);
        // Moves on for skipped bytes as well, so both passes stay in step. The added 17 takes
        // effect when the key is used a second time, after 128 characters.
        key[i] = static_cast<unsigned char>(k + 17);
        i = (i + 1) % key.size();
    }
}

void read_fixture_field(const unsigned char* field, size_t width, bool scrambled, char* out) {
    std::memcpy(out, field, width);
    out[width] = 0;
    // The padding was added after scrambling, so it has to go before unscrambling. The zeros left
    // here also stop scramble_fixture_text at the end of the text.
    for (size_t n = std::strlen(out); n > 0 && out[n - 1] == ' '; --n) out[n - 1] = 0;
    if (!scrambled) return;
    scramble_fixture_text(out, width);
    for (size_t n = std::strlen(out); n > 0 && out[n - 1] == ' '; --n) out[n - 1] = 0;
}

namespace {

int export_with_companion(const Personality* p, const Personality* x, bool list, const char* root);

}  // namespace

int export_fix_file(const Personality* p, bool list, const char* root) {
    if (!p || (p->options & person_master)) return 0;
    // Counts the whole head, elements included, before a companion is read from disk.
    if (personality_channel_count(p) > fixture_max_channels) return 0;
    if (!personality_is_two_part(p)) return export_with_companion(p, nullptr, list, root);
    // The element channels are the companion type's: the loaded one, else read from its head file
    // for the export and released after it.
    Personality* loaded = nullptr;
    const Personality* x = p->other_part;
    if (!x && heads_hooks().load_companion_head_type) x = loaded = heads_hooks().load_companion_head_type(p);
    const int written = x && x->channel_count ? export_with_companion(p, x, list, root) : 0;
    // Comes after the export, which reads the companion's channels. A companion that was already
    // loaded is left alone.
    if (loaded) release_unused_personality(loaded, false);
    return written;
}

namespace {

// Checks the names and folders first, then builds every record in memory, so the file is opened
// only once its content is complete.
int export_with_companion(const Personality* p, const Personality* x, bool list, const char* root) {
    if (!root) root = data_path_utf8("mega");
    const uint16_t n = personality_channel_count(p);
    const std::string name(p->short_name, strnlen(p->short_name, sizeof p->short_name));
    const std::string mode(p->mode, strnlen(p->mode, sizeof p->mode));
    const std::string maker(p->manufacturer, strnlen(p->manufacturer, sizeof p->manufacturer));
    // "Spot" with mode "16ch" becomes "Spot_16ch"; without a mode the name stands alone.
    const std::string base = mode.empty() ? name : name + "_" + mode;
    // Both names become path parts: a separator, ".." or a control character would leave the folder.
    if (!is_plain_file_name(maker.c_str()) || !is_plain_file_name(base.c_str())) {
        log_printf("Fixture file export: \"%s\" \"%s\" is not a plain file name", maker.c_str(), base.c_str());
        return 0;
    }
    struct stat st;
    if (stat(root, &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
    const std::string folder = std::string(root) + "/" + maker;
    if (!make_folder_once(folder)) return 0;

    // The kind is the main head type's: its own channels decide.
    bool dimmer = false, pan = false, colour = false, cyan = false;
    for (uint16_t i = 0; p->channels && i < p->channel_count; ++i) {
        const PersonalityChannel* ch = &p->channels[i];
        dimmer |= ch->attribute == 0, pan |= ch->attribute == 4, colour |= ch->attribute == 6;
        // On an RGB-mixing head attribute 16 is red, so such heads count as colour mixing here
        // too.
        cyan |= ch->attribute == 16;
    }
    const HeadKind kind = head_kind(n, dimmer, pan, colour, cyan, (p->options & person_moving_yoke) != 0);

    // One record more than there are channels, for the trailer. 32 channels give 33 * 1727 = 56991
    // bytes.
    std::vector<unsigned char> bytes((n + 1) * fixture_record_size, ' ');
    for (uint16_t i = 0; i < n; ++i) {
        const Personality* part = nullptr;
        uint16_t index = 0;
        const PersonalityChannel* ch = exported_channel(p, x, i, &part, &index);
        static const PersonalityChannel none{};
        // The companion is a plain type: an offset in it is its channel index.
        const AttributeRange* first =
            !ch ? &shared_empty_range : personality_first_range_at_offset(part, part == p ? i : index);
        // part is null when a channel has no type behind it; the record then takes its count and
        // options from the main type.
        fill_channel_record(&bytes[i * fixture_record_size], base, part ? part : p, ch ? *ch : none, first,
                            kind.icon);
    }
    fill_trailer(&bytes[n * fixture_record_size], base, p, n, kind.kind);

    const std::string path = folder + "/" + base + ".FIX";
    FILE* f = fopen_utf8(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing flushes the buffered bytes and can fail itself, so both results count. The close
    // stands first in the test so that it also runs after a short write.
    if (std::fclose(f) != 0 || !written) return 0;
    // The listing is an extra: its result does not change the export's.
    if (list) list_fix_file(path.c_str());
    return 1;
}

}  // namespace

// Reads the records back with the writer's offsets and prints name, attributes, ranges, icons and
// trailer as lines of text. Each call replaces the previous listing.
int list_fix_file(const char* path) {
    FILE* in = path ? fopen_utf8(path, "rb") : nullptr;
    if (!in) return 0;
    // Room for 57 whole records, more than the 33 of the largest export. Bytes beyond the buffer
    // are not read.
    std::vector<unsigned char> bytes(100000);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    const size_t records = bytes.size() / fixture_record_size;
    if (records == 0) return 0;
    const std::string out_path = heads_folder_path() + "/decode.fix";
    FILE* out = fopen_utf8(out_path.c_str(), "w");
    if (!out) return 0;
    // The widest field read into it is 50 bytes, plus the terminator.
    char text[range_width * 2];
    read_fixture_field(bytes.data(), name_width, false, text);
    std::fprintf(out, "%s\n", text);
    if (bytes[count_at] != 0) {
        // The first record, then each next one while its number is below its own channel-count
        // byte; the record after the last listed one (its name, the trailer fields) must be there.
        size_t more = 0;
        while (more + 1 < records && more + 1 < bytes[(more + 1) * fixture_record_size + count_at]) ++more;
        // Leaves one record for the trailer. A 16-channel export has 17 records: the loop stops at
        // more = 15, which gives 16 channels and makes record 16 the trailer. A file with a single
        // record lists no channels.
        const size_t channels = std::min(more + 1, records - 1);
        for (size_t i = 0; i < channels; ++i) {
            const unsigned char* rec = &bytes[i * fixture_record_size];
            read_fixture_field(rec + attribute_at, attribute_width, true, text);
            std::fprintf(out, "%s\n", text);
            for (int k = 0; k < fixture_range_slots; ++k) {
                read_fixture_field(rec + ranges_at + k * range_width, range_width, true, text);
                std::fprintf(out, "%s,", text);
            }
            std::fprintf(out, "\n");
            for (int k = 0; k < fixture_range_slots; ++k) std::fprintf(out, "%d,", rec[lows_at + k]);
            std::fprintf(out, "\n");
            for (int k = 0; k < fixture_range_slots; ++k) std::fprintf(out, "%d,", rec[highs_at + k]);
            std::fprintf(out, "\n");
            read_fixture_field(rec + icon_at, icon_width, false, text);
            std::fprintf(out, "%s\n", text);
            // Reads the name of the following record, which for the last channel is the trailer.
            read_fixture_field(rec + fixture_record_size, name_width, false, text);
            std::fprintf(out, "%s\n\n", text);
        }
        const unsigned char* trailer = &bytes[channels * fixture_record_size];
        // The trailer's first three slots hold numbers as text: "20", the pan range and the tilt
        // range.
        for (int k = 0; k < 3; ++k) {
            read_fixture_field(trailer + ranges_at + k * range_width, range_width, false, text);
            std::fprintf(out, "%d,", std::atoi(text));
        }
        read_fixture_field(trailer + ranges_at + 3 * range_width, range_width, false, text);
        std::fprintf(out, "\n%s\n", text);
    }
    const bool ok = std::fclose(out) == 0;
    return ok ? 1 : 0;
}
