#include "core/programmer/tests/test_head_types.h"

#include <cstdio>

#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"

Personality* make_test_head_type(const char* name, std::initializer_list<int> attributes, uint32_t options,
                                 std::initializer_list<uint32_t> types) {
    uint16_t id = 0;
    Personality* p = nullptr;
    register_personality(name, &id, static_cast<uint16_t>(attributes.size()), false, &p);
    std::snprintf(p->short_name, sizeof p->short_name, "%s", name);
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", "Test");
    p->options = options;
    int k = 0;
    for (int a : attributes) {
        p->channels[k].attribute = a;
        p->channels[k].type = a == 0 ? channel_htp : channel_ltp;
        ++k;
    }
    k = 0;
    for (uint32_t t : types) p->channels[k++].type |= t;
    finalise_personality_channels(p);
    return p;
}
