/*
 * Keeps the known icons in one fixed array sorted by id, so that lookups can use binary search,
 * and tracks which of the show's own icon ids are taken. A folder scan fills the array in bulk and
 * sorts it afterwards, while single entries are inserted or removed in place. Both shift entries,
 * so a pointer into the array holds only until the next change. The in-use flags are separate:
 * they follow the show objects, not the array.
 */
#include "console/windows/icon_cache.h"

#include "core/engine/engine_clock.h"
#include "core/files/icon_files.h"
#include "core/input/setup_options.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/programmer/palette_table.h"
#include "core/show/groups.h"
#include "core/show/page_table.h"
#include "core/services/data_paths.h"

#include <QDir>
#include <algorithm>
#include <cstring>

// The first icon_cache_count entries are in use, in rising id order without duplicates; the rest
// are kept empty.
IconEntry icon_cache[icon_cache_capacity];
int icon_cache_count = 0;
uint8_t generated_icon_table[show_icon_count];

namespace {

// Returns the position one past the last entry when all ids are smaller, so callers compare with
// the end before reading.
IconEntry* lower_bound_of(uint32_t id) {
    return std::lower_bound(icon_cache, icon_cache + icon_cache_count, id,
                            [](const IconEntry& e, uint32_t key) { return e.id < key; });
}

}  // namespace

IconEntry* find_cached_icon(uint32_t id) {
    IconEntry* e = lower_bound_of(id);
    return e != icon_cache + icon_cache_count && e->id == id ? e : nullptr;
}

IconEntry* touch_icon_cache_entry(uint32_t id) {
    IconEntry* e = lower_bound_of(id);
    if (e == icon_cache + icon_cache_count || e->id != id) {
        if (icon_cache_count == icon_cache_capacity) return nullptr;
        // Opens a gap at the id's place: with ids 10 and 30, touching 20 moves 30 up one slot. The
        // gap still holds leftovers of the old entry, so it is reset before the id is set.
        std::move_backward(e, icon_cache + icon_cache_count, icon_cache + icon_cache_count + 1);
        ++icon_cache_count;
        *e = IconEntry();
        e->id = id;
    }
    e->last_used = engine::engine_tick.load(std::memory_order_relaxed);
    e->icon = QIcon();
    e->selected_icon = QIcon();
    return e;
}

// Walks the unbroken run of ids: with 5, 6 and 8 held, starting from 5 gives 7. The test for the
// highest id stops the increment from wrapping to 0.
uint32_t next_free_icon_id(uint32_t id) {
    for (IconEntry* e = lower_bound_of(id); e != icon_cache + icon_cache_count && e->id == id; ++e) {
        if (id == UINT32_MAX) return 0;
        ++id;
    }
    return id;
}

int reset_icon_cache_entries() {
    // Assigning an empty entry releases names and pictures, which lowering the count alone would
    // not do.
    for (int i = 0; i < icon_cache_count; ++i) icon_cache[i] = IconEntry();
    icon_cache_count = 0;
    return 1;
}

int remove_cached_icon(uint32_t id) {
    IconEntry* e = find_cached_icon(id);
    if (!e) return 0;
    std::move(e + 1, icon_cache + icon_cache_count, e);
    // After the shift the last slot is a leftover and has to be emptied as well.
    icon_cache[--icon_cache_count] = IconEntry();
    return 1;
}

void clear_icon_cache() {
    reset_icon_cache_entries();
    std::memset(generated_icon_table, 0, sizeof generated_icon_table);
}

namespace {

// Appends in folder order, so the array is unsorted until scan_icon_files sorts it; no lookup may
// run in between. Files whose name yields id 0 are skipped.
void add_icon_files(const QString& folder) {
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.mc2")}, QDir::Files);
    for (const QString& name : names) {
        if (icon_cache_count == icon_cache_capacity) return;
        const uint32_t id = icon_id_from_file_name(name);
        if (id != 0) icon_cache[icon_cache_count++].id = id;
    }
}

}  // namespace

void scan_icon_files(const char* folder) {
    reset_icon_cache_entries();
    if (folder) {
        add_icon_files(QString::fromUtf8(folder));
    } else {
        // The show folder comes first, so its icons get their places before the table can fill up.
        add_icon_files(QString::fromUtf8(show_dir_path()) + QStringLiteral("/icons"));
        for (const QString& data : data_dir_path_list()) add_icon_files(data + QStringLiteral("/icons"));
    }
    auto by_id = [](const IconEntry& a, const IconEntry& b) { return a.id < b.id; };
    std::sort(icon_cache, icon_cache + icon_cache_count, by_id);
    IconEntry* end = std::unique(icon_cache, icon_cache + icon_cache_count,
                                 [](const IconEntry& a, const IconEntry& b) { return a.id == b.id; });
    // Ids 7, 3, 7 sort to 3, 7, 7 and shrink to 3, 7. The slots behind them are emptied because
    // add_icon_files sets only the id and expects the rest to be blank.
    for (IconEntry* e = end; e != icon_cache + icon_cache_count; ++e) *e = IconEntry();
    icon_cache_count = int(end - icon_cache);
}

void refresh_show_icons() {
    if (icon_size_setting() == 0)
        reset_icon_cache_entries();
    else
        scan_icon_files(nullptr);
}

namespace {

constexpr uint32_t show_icon_base = 0x2A000000;

// Ids outside the show's block or its 5000 numbers are ignored: 0x2A000007 sets flag 7, 0x2A001388
// (number 5000) sets nothing.
void mark_show_icon(uint32_t id) {
    if ((id & 0xFF000000u) == show_icon_base && (id & 0xFFFFFFu) < uint32_t(show_icon_count))
        generated_icon_table[id & 0xFFFFFFu] = 1;
}

}  // namespace

// Starts from zero, so an id that was allocated but is not yet stored in a show object becomes
// free again.
void rebuild_generated_icon_table() {
    std::memset(generated_icon_table, 0, sizeof generated_icon_table);
    for (const Cue* c : cue_table)
        if (c) mark_show_icon(c->icon_id);
    for (const FxWave* w = wave_list; w; w = w->next) mark_show_icon(w->icon_id);
    for (const auto& type : palette_tables)
        for (const Palette* p : type)
            if (p) mark_show_icon(p->icon_id);
    for (const Group* g : group_table)
        if (g) mark_show_icon(g->icon);
    for (const CueStack* s : cue_stack_table)
        if (s) mark_show_icon(s->icon_id);
    for (const Fx* fx : fx_table)
        if (fx) mark_show_icon(fx->icon_id);
    for (const Page& page : page_table) mark_show_icon(page.icon_id);
}

// Takes the lowest free number and marks it at once, so two calls in a row give different ids. It
// adds no cache entry.
uint32_t allocate_generated_icon_id() {
    for (int n = 0; n < show_icon_count; ++n)
        if (!generated_icon_table[n]) {
            generated_icon_table[n] = 1;
            return show_icon_base + uint32_t(n);
        }
    return 0;
}
