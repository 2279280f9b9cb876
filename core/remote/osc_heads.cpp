/*
 * Keeps a ready-made binary OSC message for each listed head and sends it again with a new value
 * when the head's level changes. rebuild_osc_head_list encodes the patch texts once;
 * send_osc_heads then only overwrites the last four bytes. The two share the list and a cursor
 * that carries the round from one pass to the next.
 */
#include "core/remote/osc_heads.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/programmer/programmer_services.h"
#include "core/show/control_heads.h"
#include "core/remote/osc_message.h"
#include "core/remote/osc_output.h"
#include "core/remote/osc_text.h"
#include "core/show/channel_slots.h"

namespace {

constexpr size_t template_capacity = 1024;

struct OscHead {
    uint32_t channel = 0;
    uint8_t message[template_capacity] = {};
    size_t length = 0;
    uint8_t last_value = 0;
    bool float_argument = false, int_argument = false;
};

std::vector<OscHead> heads;
// The next head to visit; it must stay below heads.size(), so a rebuild sets it back to 0.
size_t cursor = 0;

uint8_t level_of(uint32_t channel) { return uint8_t(channel_readback_values(channel) >> 8); }

bool is_osc_head(const Personality* p) {
    return p && strcasecmp(p->manufacturer, "generic") == 0 && strcasecmp(p->short_name, "cvosc") == 0;
}

void put_be32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (24 - 8 * i));
}

}  // namespace

void rebuild_osc_head_list() {
    heads.clear();
    cursor = 0;
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (s->head_offset != 0 || !is_osc_head(s->personality)) continue;
        OscHead h;
        h.channel = s->channel;
        h.float_argument = std::strcmp(s->personality->mode, "Float (f)") == 0;
        h.int_argument = std::strcmp(s->personality->mode, "Integer (i)") == 0;
        char text[64];
        // The added argument is a placeholder that reserves four bytes: "/lamp/1" in float mode
        // becomes "/lamp/1,1.0".
        std::snprintf(text, sizeof text, "%.*s%s", int(strnlen(s->text, sizeof s->text)), s->text,
                      h.float_argument ? ",1.0" : h.int_argument ? ",1" : "");
        // A text that is not a message keeps the head in the list without a template.
        OscTextMessage built_text(text);
        h.length = built_text.build(true) && built_text.length() <= sizeof h.message ? built_text.length() : 0;
        if (h.length) std::memcpy(h.message, built_text.message(), h.length);
        // The value goes into the last argument: only where that is the placeholder.
        OscMessage built;
        // Without this check the value could overwrite the end of a string or of an argument of
        // another type.
        if ((h.float_argument || h.int_argument) && h.length &&
            (parse_osc_message(built, h.message, h.length) != 0 || !built.tags[0] ||
             built.tags[std::strlen(built.tags) - 1] != (h.float_argument ? 'f' : 'i')))
            h.length = 0;
        // The present level counts as already sent, so a rebuild alone sends nothing.
        h.last_value = level_of(h.channel);
        heads.push_back(h);
    }
}

size_t osc_head_count() { return heads.size(); }

void send_osc_heads() {
    if (heads.empty() || !osc_transmit_enabled()) return;
    // With 250 heads a pass visits 100 and the third wraps round to the start; with fewer than 100
    // no head is visited twice.
    const size_t visits = std::min<size_t>(heads.size(), osc_heads_per_pass);
    for (size_t n = 0; n < visits; ++n) {
        OscHead& h = heads[cursor];
        cursor = (cursor + 1) % heads.size();
        if (h.length < 4) continue;
        const uint8_t value = level_of(h.channel);
        if (value == h.last_value) continue;
        h.last_value = value;
        if (h.float_argument) {
            const float f = float(value) / 255.0f;
            uint32_t bits;
            // Level 255 becomes 1.0, sent as the bytes 3f 80 00 00.
            std::memcpy(&bits, &f, sizeof bits);
            put_be32(h.message + h.length - 4, bits);
        } else if (h.int_argument) {
            put_be32(h.message + h.length - 4, value);
        }
        osc_socket().send(h.message, h.length);
    }
}
