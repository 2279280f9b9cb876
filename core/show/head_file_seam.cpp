/*
 * Turns a head-file name into a head type, trying the built-in generic dimmer first, then the
 * types already loaded, and calling the installed reader just for what is left.
 */
#include "core/show/head_file_seam.h"

#include <strings.h>

#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/show/show_hooks.h"

void set_head_type_loader(HeadTypeLoader l) { show_hooks().read_head_type_file = l; }

Personality* load_head_type_file(const char* name) {
    if (!name) return nullptr;
    if (strcasecmp(name, "generic_dimmer") == 0) return generic_dimmer();
    if (Personality* p = find_personality_by_file(name)) return p;
    auto read = show_hooks().read_head_type_file;
    return read ? read(name) : nullptr;
}
