#include "core/show/head_file_seam.h"

#include <strings.h>

#include "core/heads/builtin_heads.h"

namespace {
Personality* builtin_loader(const char* name) {
    return name && strcasecmp(name, "generic_dimmer") == 0 ? generic_dimmer() : nullptr;
}
HeadTypeLoader loader = builtin_loader;
}  // namespace

void set_head_type_loader(HeadTypeLoader l) { loader = l ? l : builtin_loader; }
Personality* load_head_type_file(const char* name) { return loader(name); }
