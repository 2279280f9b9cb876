/*
 * Keeps the loaded head types in one linked list, gives each an id, finds them by name or id, and
 * removes them. Registration looks for a loaded record first and creates one only if none matches,
 * evicting an unused type when the ids run out. Removal of a single type is refused while
 * personality_in_use holds; otherwise the record leaves the list and is freed. The list owns its
 * records, apart from those handed back through unlink_personality.
 */
#include "core/heads/personality_registry.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/heads/head_index.h"
#include "core/input/command_line_messages.h"
#include "core/heads/personality_memory.h"
#include "core/heads/heads_hooks.h"

Personality* personality_list = nullptr;
Personality* current_personality = nullptr;

namespace {

bool is_generic_dimmer_name(const char* name) {
    return strcasecmp(name, "Generic Dimmer") == 0 || strcasecmp(name, "Generic_Dimmer") == 0;
}

bool listed(const Personality* p) {
    for (Personality* r = personality_list; r; r = r->next)
        if (r == p) return true;
    return false;
}

void unlink_from_list(Personality* p) {
    Personality** link = &personality_list;
    while (*link && *link != p) link = &(*link)->next;
    if (*link) *link = p->next;
    p->next = nullptr;
}

// Sorted insertion: with ids 1, 2 and 5 loaded, id 4 goes between 2 and 5. If the channel array
// can't be had, the record is freed and the list stays as it was.
Personality* create(const char* file_name, uint16_t id, uint16_t channel_count) {
    Personality* p = new_personality(channel_count);
    if (!p) return nullptr;
    if (channel_count > 0) {
        p->channels = new_personality_channels(channel_count);
        if (!p->channels) {
            free_personality(p);
            return nullptr;
        }
    }
    std::snprintf(p->file_name, sizeof p->file_name, "%s", file_name);
    p->channel_count = channel_count;
    p->id = id;
    // Ascending ids: before the first record with a larger or equal id.
    if (!personality_list || personality_list->id >= id) {
        p->next = personality_list;
        personality_list = p;
    } else {
        Personality* r = personality_list;
        while (r->next && r->next->id < id) r = r->next;
        p->next = r->next;
        r->next = p;
    }
    return p;
}

// The lowest id from 2 that no record has; 1 when a generic dimmer meets the existing id 1.
uint16_t lowest_free_id(bool generic, Personality** dimmer) {
    // The search restarts after each hit, so list order doesn't matter: with 2, 3 and 5 loaded,
    // candidate climbs to 4 and the next full walk finds no match.
    uint16_t candidate = 2;
    for (Personality* r = personality_list; r;) {
        if (generic && r->id == 1) {
            *dimmer = r;
            return 1;
        }
        if (r->id == candidate) {
            ++candidate;
            r = personality_list;
            continue;
        }
        r = r->next;
    }
    return candidate;
}

}  // namespace

// A type's link to itself does not count, nor does the link of ignoring_owner, which lets a caller
// ask whether anything besides that owner holds p.
bool personality_in_use(const Personality* p, const Personality* ignoring_owner) {
    if (!p) return false;
    if (p->usage_count > 0 || p == current_personality) return true;
    for (Personality* r = personality_list; r; r = r->next)
        if (r != p && r != ignoring_owner && r->other_part == p) return true;
    return false;
}

// Returns 1 only when a new record was created. A 0 can still set out: it then gives the record
// already loaded under that name, or the one holding the id. Strict mode works with the caller's
// id and posts a message for a bad id, a known name or a clash; otherwise the id is chosen here
// and written back.
int register_personality(const char* file_name, uint16_t* id, uint16_t channel_count, bool strict, Personality** out) {
    Personality* dummy = nullptr;
    Personality*& result = out ? *out : dummy;
    result = nullptr;
    if (!file_name || !id) return 0;
    const bool generic = is_generic_dimmer_name(file_name);

    if (strict) {
        if (*id > max_personality_id) {
            post_command_line_message("Personality ID OOR", true);
            return 0;
        }
        bool id_one_taken = false;
        for (Personality* r = personality_list; r; r = r->next) {
            if (strcasecmp(r->file_name, file_name) == 0) {
                post_command_line_message("Named personality allready loaded", true);
                *id = r->id;
                result = r;
                return 0;
            }
            if (r->id == *id) {
                post_command_line_message("Personality ID clash", true);
                result = r;
                return 0;
            }
            if (r->id == 1) id_one_taken = true;
        }
        // The walk has seen every record by now, so id 1 is known to be free and the dimmer takes
        // it whatever id was asked for.
        if (generic && !id_one_taken) *id = 1;
        result = create(file_name, *id, channel_count);
        return result ? 1 : 0;
    }

    if (!personality_list) {
        *id = generic ? 1 : 2;
        result = create(file_name, *id, channel_count);
        return result ? 1 : 0;
    }
    for (Personality* r = personality_list; r; r = r->next)
        if (strcasecmp(r->file_name, file_name) == 0) {
            *id = r->id;
            result = r;
            return 0;
        }
    // Each turn either returns or frees at least one record and searches again, so the loop ends.
    for (;;) {
        Personality* dimmer = nullptr;
        uint16_t candidate = lowest_free_id(generic, &dimmer);
        if (dimmer) {
            *id = 1;
            result = dimmer;
            return 0;
        }
        if (generic) candidate = 1;
        if (candidate <= max_personality_id) {
            *id = candidate;
            result = create(file_name, candidate, channel_count);
            return result ? 1 : 0;
        }
        // Every id taken: evict the first type nothing refers to, even the generic dimmer (freeing
        // id 1 makes no room, and the search then fails).
        Personality* victim = nullptr;
        for (Personality* r = personality_list; r && !victim; r = r->next)
            if (!personality_in_use(r)) victim = r;
        if (!victim || remove_personality_parts(victim, false) == 0) {
            post_command_line_message("Too many personalities loaded already", true);
            return 0;
        }
    }
}

// listed compares addresses only, so it must run before personality_in_use reads the record.
// Announcing comes before the free because it needs the id.
int remove_personality(Personality* p, bool announce) {
    if (!p || !listed(p) || personality_in_use(p)) return 0;
    if (announce) send_remove_personality(p->id);
    unlink_from_list(p);
    free_personality(p);
    return 1;
}

int remove_personality_parts(Personality* p, bool announce) {
    if (!p || personality_in_use(p)) return 0;
    if (Personality* other = p->other_part) {
        // The link goes even when the additional head stays (something else still uses it).
        p->other_part = nullptr;
        // With the link cleared, p no longer counts as a user of other, which is now freed unless
        // something else holds it.
        remove_personality(other, announce);
    }
    return remove_personality(p, announce);
}

int release_unused_personality(Personality* p, bool announce) {
    if (!p || personality_in_use(p)) return 0;
    return remove_personality_parts(p, announce);
}

// The record stays allocated and the caller takes it over.
int unlink_personality(Personality* p, bool announce) {
    if (!p || !listed(p) || personality_in_use(p)) return 0;
    if (announce) send_remove_personality(p->id);
    unlink_from_list(p);
    return 1;
}

uint16_t next_free_personality_id() {
    Personality* dimmer = nullptr;
    return lowest_free_id(false, &dimmer);
}

// Folder and last extension are dropped before the comparison, which ignores case:
// heads/Acme_Spot.hed looks for Acme_Spot.
Personality* find_personality_by_file(const char* text) {
    if (!text) return nullptr;
    const char* base = text;
    for (const char* c = text; *c; ++c)
        if (*c == '/' || *c == '\\') base = c + 1;
    char name[256];
    std::snprintf(name, sizeof name, "%s", base);
    if (char* dot = std::strrchr(name, '.')) *dot = 0;
    for (Personality* r = personality_list; r; r = r->next)
        if (strcasecmp(r->file_name, name) == 0) return r;
    return nullptr;
}

Personality* find_personality_by_id(uint16_t id) {
    for (Personality* r = personality_list; r; r = r->next)
        if (r->id == id) return r;
    return nullptr;
}

// Frees without asking whether a type is in use, so pointers held elsewhere are dead afterwards.
void clear_personality_list() {
    while (personality_list) {
        Personality* p = personality_list;
        personality_list = p->next;
        free_personality(p);
    }
    current_personality = nullptr;
}

// The result lies in a static buffer that the next call overwrites. Maker Acme, name Spot and mode
// Std give Acme_Spot_Std.hed; null gives an empty string.
const char* personality_file_name(const Personality* p) {
    static char buffer[180];
    buffer[0] = 0;
    if (!p) return buffer;
    if (p->mode[0]) std::snprintf(buffer, sizeof buffer, "%s_%s_%s.hed", p->manufacturer, p->short_name, p->mode);
    else std::snprintf(buffer, sizeof buffer, "%s_%s.hed", p->manufacturer, p->short_name);
    return buffer;
}

bool personality_is_bitmap(const Personality* p) {
    if (!p || strcasecmp(p->manufacturer, "Generic") != 0) return false;
    return strcasecmp(p->short_name, "Bitmap") == 0 || strcasecmp(p->short_name, "BitmapFX") == 0 ||
           strcasecmp(p->short_name, "BitmapFX2") == 0 || strcasecmp(p->short_name, "Generic Bitmap") == 0;
}

bool personality_is_generic_dimmer(const Personality* p) {
    return p && strcasecmp(p->manufacturer, "Generic") == 0 && strcasecmp(p->short_name, "Dimmer") == 0;
}
