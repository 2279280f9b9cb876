// Ahead of Qt's headers: the head type record has a member named like Qt's "slots" keyword.
#include "core/heads/personality.h"
#include "core/platform/utf8_cut.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/key_codes.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/text_helpers.h"
#include "core/show/object_store.h"

#include "console/windows/icon_assignment.h"
#include "console/windows/icon_cache.h"
#include "console/windows/icon_library.h"
#include "core/services/data_paths.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// In bytes, without the line end; reads ask for one more so that a full line still arrives with
// its newline.
constexpr int max_line_length = 1024;

// Cuts UTF-8 text to at most size - 1 bytes without splitting a character.
void copy_utf8_cut(char* out, size_t size, const QByteArray& text) {
    // One byte is kept back for the terminator, so size must be at least 1.
    const size_t n = utf8_cut_length(text.constData(), size_t(text.size()), size - 1);
    std::memcpy(out, text.constData(), n);
    out[n] = 0;
}

// Blanks removed, lower case: the form both names and patterns are compared in.
std::string squeezed(const QByteArray& text) {
    // "Deep Blue" becomes "deepblue". Only spaces and tabs are removed; other characters take part
    // in the comparison.
    QString s = QString::fromUtf8(text).toLower();
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('\t'));
    return s.toUtf8().toStdString();
}

// A record's name field, which need not end in a NUL when it is full.
template <size_t N>
std::string field_text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The passes are the outer loop, so an exact pattern late in the file beats a partial one near its
// top; within a pass the first entry wins. For "darkred", the pattern "red" hits only in the last
// pass. The name must not be empty, since any pattern contains an empty text.
uint32_t icon_from_map(const AutoIconMapEntry* map, int count, const std::string& name) {
    for (int pass = 0; pass < 3; ++pass)
        for (int i = 0; i < count; ++i) {
            // A pattern whose icon name matched nothing must not hide a later pattern that has an
            // icon.
            if (map[i].icon == 0) continue;
            const std::string pattern = map[i].pattern;
            const bool hit = pass == 0   ? pattern == name
                             : pass == 1 ? pattern.find(name) != std::string::npos
                                         : !pattern.empty() && name.find(pattern) != std::string::npos;
            if (hit) return map[i].icon;
        }
    return 0;
}

// The name list lives only for one run; null (reported by the allocator) when there is no room.
IconNameList new_icon_name_list() {
    // 20000 slots of 16 bytes, 320000 bytes in all; the caller releases them with std::free.
    auto* names = static_cast<IconNameList>(alloc_show_memory(sizeof(char[icon_name_list_slots][icon_name_length])));
    if (names) build_icon_name_list(names);
    return names;
}

// A range whose channel number is outside the head type's channels gets floor 0, which accepts any
// icon id.
uint32_t range_floor(const Personality* p, const AttributeRange& r) {
    return r.channel < p->channel_count ? range_icon_floor(p->channels[r.channel].attribute) : 0;
}

// A range keeps its icon id in value, a preset in icon, and 0 means none. With replace set, a name
// that finds nothing writes 0 and so clears the icon that was there.
void assign_head_type_icons(Personality* p, const IconNameList names, const AutoIconMapEntry* map, int map_count,
                            bool replace) {
    for (uint16_t i = 0; i < p->range_count; ++i) {
        AttributeRange& r = p->ranges[i];
        if (r.value != 0 && !replace) continue;
        r.value = int32_t(find_icon_for_name(names, field_text(r.name).c_str(), range_floor(p, r), map, map_count));
    }
    for (PersonalityPreset* preset = p->presets; preset; preset = preset->next) {
        if (preset->icon != 0 && !replace) continue;
        preset->icon = find_icon_for_name(names, field_text(preset->name).c_str(), preset_icon_floor(preset->preset_flags), map, map_count);
    }
}

}  // namespace

// The result is a minimum, not a class: a search with the position floor also accepts the higher
// colour and beam ids.
uint32_t range_icon_floor(int32_t attribute) {
    switch (attribute) {
    case 4: case 5: return position_icon_floor;
    case 6: case 7: case 27: case 60: return colour_icon_floor;
    case 8: case 9: case 28: case 29: return beam_icon_floor;
    default: return 0;
    }
}

uint32_t preset_icon_floor(uint16_t preset_flags) {
    // The two bits are read as one number, so 0x30 is a kind of its own and not 0x20 and 0x10
    // combined; flags of 0x31 give the position floor.
    switch (preset_flags & 0x30) {
    case 0x30: return position_icon_floor;
    case 0x20: return colour_icon_floor;
    case 0x10: return beam_icon_floor;
    default: return 0;
    }
}

// Slot i belongs to icon_cache[i] by position alone, so no entry may be inserted or removed while
// the list is in use.
void build_icon_name_list(IconNameList names) {
    for (int i = 0; i < icon_cache_count && i < icon_name_list_slots; ++i) {
        IconEntry& e = icon_cache[i];
        if (i % 20 == 0) {
            char text[32];
            std::snprintf(text, sizeof text, "Checking %08x...", e.id);
            post_command_line_message(text, false);
        }
        // If the name is still empty after this, the slot holds an empty text, which
        // find_icon_for_name cannot match because it turns empty names away.
        if (e.name.isEmpty()) IconLibrary::loadIcon(e, false);
        copy_utf8_cut(names[i], icon_name_length, e.name.toLower().toUtf8());
    }
}

// The cache is sorted by id, so among equal matches the lowest id at or above the floor wins. With
// floor 0x0A000000, "open" passes over an icon "open" at 0x05000010 and takes one at 0x0A000003.
uint32_t find_icon_for_name(const IconNameList names, const char* name, uint32_t lower_bound,
                            const AutoIconMapEntry* map, int map_count) {
    if (!name) return 0;
    const std::string wanted = squeezed(QByteArray(name));
    // An unnamed range would otherwise take whatever pattern or icon comes first.
    if (wanted.empty()) return 0;
    // A pattern hit ends the search without looking at lower_bound.
    if (map)
        if (const uint32_t icon = icon_from_map(map, map_count, wanted)) return icon;
    if (!names) return 0;
    // Slots past the cache count were not filled by build_icon_name_list and must not be read.
    const int count = std::min(icon_cache_count, icon_name_list_slots);
    // Slots hold at most 15 bytes, so a longer name matches none of them, here or in the next
    // loop.
    for (int i = 0; i < count; ++i)
        if (icon_cache[i].id >= lower_bound && wanted == names[i]) return icon_cache[i].id;
    for (int i = 0; i < count; ++i)
        if (icon_cache[i].id >= lower_bound && std::strstr(names[i], wanted.c_str())) return icon_cache[i].id;
    return 0;
}

int load_auto_icon_map(AutoIconMapEntry* map, int capacity, const char* path, const IconNameList names) {
    QFile file(QString::fromUtf8(path ? path : ""));
    if (!path || !file.open(QIODevice::ReadOnly)) return -1;
    // Reading stops after the file's first capacity lines, whatever they hold.
    int count = 0;
    // Each line adds at most one entry, so count cannot pass capacity. Blank lines count too,
    // which keeps the logged numbers equal to those in the file.
    for (int line_number = 1; line_number <= capacity && !file.atEnd(); ++line_number) {
        QByteArray line = file.readLine(max_line_length + 1);
        const bool complete = line.endsWith('\n') || file.atEnd();
        // The rest of an over-long line is skipped with it, never read as lines of its own.
        if (!complete)
            while (!file.atEnd() && !file.readLine(max_line_length + 1).endsWith('\n')) {}
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        // The first reason found is the one logged. NUL bytes need a check of their own because
        // the fields are read from the line as a C string.
        const char* why = nullptr;
        if (!complete) why = "is too long";
        else if (line.contains('\0')) why = "holds a NUL byte";
        char pattern_field[max_line_length + 1], icon_field[max_line_length + 1];
        const size_t after = read_csv_field(line.constData(), 0, pattern_field, sizeof pattern_field);
        read_csv_field(line.constData(), after, icon_field, sizeof icon_field);
        // A second field exists only if a comma stands just before the position where the first
        // read stopped: for "blue,Sky" that is 5, with the comma at 4. Testing for 0 first avoids
        // an index of -1.
        if (!why && (after == 0 || line[int(after) - 1] != ',')) why = "has no icon name";
        const std::string pattern = squeezed(QByteArray(pattern_field));
        const QByteArray icon_name(icon_field);
        if (!why && pattern.empty()) why = "has an empty pattern";
        // An icon name made up of blanks counts as missing.
        if (!why && squeezed(icon_name).empty()) why = "has no icon name";
        if (why) {
            log_printf("autoiconmap.csv line %i %s; skipped", line_number, why);
            continue;
        }
        // The entry is counted even if its icon turns out to be 0. A pattern over 15 bytes is
        // stored cut, and its full name then still hits in the last pass of icon_from_map.
        AutoIconMapEntry& e = map[count++];
        copy_utf8_cut(e.pattern, sizeof e.pattern, QByteArray::fromStdString(pattern));
        // No map is passed, as the icon name must be looked up among real icons and not among the
        // patterns being loaded.
        e.icon = find_icon_for_name(names, icon_name.constData(), 0, nullptr, 0);
    }
    return count;
}

// The name list is built first because load_auto_icon_map needs it to turn icon names into ids. An
// empty pattern file is no failure: its count of 0 leaves the search to the icon names.
int auto_assign_head_icons(Personality* p) {
    if (!p) return 0;
    IconNameList names = new_icon_name_list();
    if (!names) return 0;
    auto* map = static_cast<AutoIconMapEntry*>(std::calloc(auto_icon_map_capacity, sizeof(AutoIconMapEntry)));
    const QByteArray path = show_file_path(QStringLiteral("icons/autoiconmap.csv")).toUtf8();
    // A failed allocation takes the same way out as a file that cannot be opened.
    const int map_count = map ? load_auto_icon_map(map, auto_icon_map_capacity, path.constData(), names) : -1;
    if (map_count < 0) {
        post_command_line_message("Could not find autoiconmap.csv", true);
        std::free(map);
        std::free(names);
        return 0;
    }
    assign_head_type_icons(p, names, map, map_count, ctrl_held());
    std::free(map);
    std::free(names);
    return 1;
}

int auto_assign_all_icons() {
    IconNameList names = new_icon_name_list();
    if (!names) return 0;
    // Head types are never overwritten here, whatever CTRL says; the key counts only for the
    // palettes below.
    for (Personality* p = personality_list; p; p = p->next) assign_head_type_icons(p, names, nullptr, 0, false);
    const bool replace = ctrl_held();
    // Indexed by type - 1, so palette_type_count must not exceed 4; a further palette type needs a
    // floor here. Type 0 gets no icons.
    const uint32_t floors[] = {position_icon_floor, colour_icon_floor, beam_icon_floor};
    for (int type = 1; type < palette_type_count; ++type)
        for (Palette* palette : palette_tables[type])
            if (palette && (palette->icon_id == 0 || replace))
                palette->icon_id = find_icon_for_name(names, field_text(palette->name).c_str(), floors[type - 1], nullptr, 0);
    std::free(names);
    return 1;
}
