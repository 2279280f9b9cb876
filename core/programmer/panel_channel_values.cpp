/*
 * Builds a legend for each channel from the patch and passes it to the panel hook only when it
 * differs from the cached text last sent. Forgetting clears just the sent marks, which is enough
 * to make the next update send everything.
 */
#include "core/programmer/panel_channel_values.h"

#include <cstdio>
#include <strings.h>

#include "core/input/subsystem_hooks.h"
#include "core/show/channel_slots.h"

namespace {

constexpr uint32_t first_button = 13, shown_channels = 48;
char sent[shown_channels + 1][16];
bool sent_once[shown_channels + 1];

// An unpatched channel, or one beyond the patch, gets an empty legend, so its old name is blanked
// on the panel.
void legend_of(uint32_t ch, char* out, size_t size) {
    out[0] = 0;
    const ChannelSlot* s = ch <= patch_channel_count() ? slot_of(ch) : nullptr;
    if (!s || !s->personality) return;
    if (s->personality->id == 1) std::snprintf(out, size, "%s", s->text);
    else if (s->personality->channels && s->head_offset < s->personality->channel_count)
        std::snprintf(out, size, "%s", s->personality->channels[s->head_offset].name);
}

}  // namespace

void update_panel_channel_values() {
    for (uint32_t ch = 1; ch <= shown_channels; ++ch) {
        char legend[16];
        legend_of(ch, legend, sizeof legend);
        // The mark is needed besides the text: a first empty legend would equal the zeroed cache
        // and never be sent.
        if (sent_once[ch] && strcasecmp(sent[ch], legend) == 0) continue;
        std::snprintf(sent[ch], sizeof sent[ch], "%s", legend);
        sent_once[ch] = true;
        HookArgs args;
        args.a = int(ch + first_button - 1);
        args.text = legend;
        call_hook(SubsystemHook::set_panel_button_legend, args);
    }
}

void refresh_panel_channel_values() { update_panel_channel_values(); }

void forget_panel_channel_values() {
    for (uint32_t ch = 0; ch <= shown_channels; ++ch) sent_once[ch] = false;
}
