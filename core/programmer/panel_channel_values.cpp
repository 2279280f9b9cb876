#include "core/programmer/panel_channel_values.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/heads/personality.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/channel_slots.h"

bool refresh_panel_suppressed = false;

namespace {

constexpr uint16_t generic_dimmer_type = 1;
constexpr int no_value = -1;

struct PanelChannelCache {
    int values[panel_channel_count];
    char legends[panel_channel_count][16];
    bool legend_sent[panel_channel_count];
    bool valid = false;
};
PanelChannelCache cache;

void start_cache() {
    if (cache.valid) return;
    for (int& v : cache.values) v = no_value;
    std::memset(cache.legends, 0, sizeof cache.legends);
    std::memset(cache.legend_sent, 0, sizeof cache.legend_sent);
    cache.valid = true;
}

void legend_of(const ChannelSlot* s, char* out, size_t size) {
    out[0] = 0;
    if (!s || !s->personality) return;
    const Personality& p = *s->personality;
    if (p.id == generic_dimmer_type) {
        std::snprintf(out, size, "%s", s->text);
    } else if (p.channels && s->head_offset < p.channel_count) {
        std::snprintf(out, size, "%.*s", int(sizeof p.channels[0].name), p.channels[s->head_offset].name);
    }
}

}  // namespace

void update_panel_channel_values() {
    start_cache();
    const uint32_t channels = patch_channel_count();
    for (uint32_t ch = 1; ch <= panel_channel_count; ++ch) {
        const ChannelSlot* s = ch <= channels ? slot_of(ch) : nullptr;
        const int button = int(ch + panel_channel_first_button - 1);
        const int value = s ? s->value : 0;
        if (cache.values[ch - 1] != value) {
            call_hook(SubsystemHook::set_panel_button_state, button, value);
            cache.values[ch - 1] = value;
        }
        char legend[16];
        legend_of(s, legend, sizeof legend);
        if (!cache.legend_sent[ch - 1] || strcasecmp(legend, cache.legends[ch - 1]) != 0) {
            HookArgs args;
            args.a = button;
            args.text = legend;
            call_hook(SubsystemHook::set_panel_button_legend, args);
            std::snprintf(cache.legends[ch - 1], sizeof cache.legends[ch - 1], "%s", legend);
            cache.legend_sent[ch - 1] = true;
        }
    }
}

void refresh_panel_channel_values() {
    if (!refresh_panel_suppressed) update_panel_channel_values();
}

void forget_panel_channel_values() { cache.valid = false; }
