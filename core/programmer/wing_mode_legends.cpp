/*
 * Turns a wing fader into the texts that name what it controls. The wing's mode decides where the
 * item comes from: its number on the wing plus the wing offset for heads and channels, or the
 * engine's fader target for the selection and groups. Both legend builders then find the head
 * through head_at and finish with the engine's pick-up mark.
 */
#include "core/programmer/wing_mode_legends.h"

#include <cstdio>

#include "core/engine/control_surface.h"
#include "core/heads/personality.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/show_records.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/playback_tables.h"

namespace {

// Wing playbacks start at 10 with 24 to a wing, so playback 35 is position 1 of wing 1. A p below
// 10 would wrap to a huge index; callers rule it out first.
uint32_t wing_of_fader(uint16_t p) { return uint32_t(p - 10) / 24; }

// The fader's item number J: its position plus the wing's offset.
uint32_t fader_item(uint16_t p) {
    return uint32_t(p - 10) % 24 + engine::control_surface().wing_offset[wing_of_fader(p)];
}

// The head whose start channel is ch, or null.
const ChannelSlot* head_at(uint32_t ch) {
    // Any channel of a patched head will do: head_start leads to the record holding the name and
    // number, and 0 means ch's own record is used. An unpatched channel gives null.
    const ChannelSlot* s = slot_of(ch);
    return s && s->personality ? &channel_slot_table[s->head_start ? s->head_start : ch] : nullptr;
}

const char* head_name(const ChannelSlot& head) { return head.text; }

}  // namespace

uint16_t wing_fader_mode(uint16_t p) {
    if (p < 10 || p >= playback_count) return 0;
    // Bit 0 is masked off, so it never affects which mode is chosen.
    return uint16_t(engine::control_surface().wing_mode[wing_of_fader(p)] & 0xfe);
}

// Returns 0 with the legend untouched in playback mode. For a missing item most modes leave the
// title, name and legend_mode as the caller set them, so the caller has to pass a prepared legend.
int build_wing_mode_legend(uint16_t p, playback_legend& out) {
    const uint16_t mode = wing_fader_mode(p);
    if (mode == 0) return 0;
    const uint32_t j = fader_item(p), item = engine::get_fader_target(p);
    switch (mode) {
    case engine::wing_heads:
        if (head_start_order && j < patched_head_count) {
            if (const ChannelSlot* h = head_at(head_start_order[j])) {
                std::snprintf(out.title, sizeof out.title, "H%u", unsigned(h->head_number));
                std::snprintf(out.name, sizeof out.name, "%.19s", head_name(*h));
                out.legend_mode = 2;
            }
        }
        break;
    case engine::wing_dmx_channels:
        // j counts from 0 across universes of 512: j = 600 gives "CH 2-89". The title is written
        // even where nothing is patched.
        std::snprintf(out.title, sizeof out.title, "CH %u-%u", unsigned((j >> 9) + 1), unsigned((j & 511) + 1));
        if (const ChannelSlot* h = head_at(j + 1); h && head_name(*h)[0]) {
            std::snprintf(out.name, sizeof out.name, "%.19s", head_name(*h));
            out.legend_mode = 2;
        }
        break;
    case engine::wing_selected_intensities:
        if (const ChannelSlot* h = head_at(item)) {
            std::snprintf(out.title, sizeof out.title, "Sel %u", unsigned(j + 1));
            std::snprintf(out.name, sizeof out.name, "%.19s", head_name(*h));
            std::snprintf(out.next_text, sizeof out.next_text, "H%u", unsigned(h->head_number));
            out.legend_mode = 2;
        }
        break;
    case engine::wing_selected_head:
        if (const ChannelSlot* h = head_at(item)) {
            std::snprintf(out.title, sizeof out.title, "Sel H%u", unsigned(h->head_number));
            std::snprintf(out.name, sizeof out.name, "%.19s", head_name(*h));
            std::snprintf(out.next_text, sizeof out.next_text, "%.15s", h->personality->mode);
            out.legend_mode = 2;
        }
        break;
    case engine::wing_groups:
        if (const Group* g = group_at(item)) {
            std::snprintf(out.title, sizeof out.title, "Group %u", unsigned(item));
            std::snprintf(out.name, sizeof out.name, "%.15s", g->name);
            const ChannelSlot* first = g->member_count ? head_at(g->members[0]) : nullptr;
            std::snprintf(out.next_text, sizeof out.next_text, "%.15s", first ? head_name(*first) : "");
            out.legend_mode = 2;
        }
        break;
    default: break;
    }
    out.go_lamp = out.pause_lamp = out.flash_lamp = 0;
    const char pickup = engine::fader_pickup_mark(p);
    if (pickup == 'v' || pickup == '^') {
        out.flash_lamp = pickup == 'v' ? 1 : 2;
        std::snprintf(out.status_text, sizeof out.status_text, "%c", pickup);
    }
    return 1;
}

// Needs a wing playback and a size of at least 1. Any mode other than heads is shown as a channel,
// numbered j + 1.
void wing_mode_display_legend(uint16_t p, char* text, size_t size) {
    const uint16_t mode = wing_fader_mode(p);
    const uint32_t j = fader_item(p);
    text[0] = 0;
    if (mode == engine::wing_heads) {
        const ChannelSlot* h = head_start_order && j < patched_head_count ? head_at(head_start_order[j]) : nullptr;
        if (h && head_name(*h)[0]) std::snprintf(text, size, "%s", head_name(*h));
        else if (h) std::snprintf(text, size, "%u", unsigned(h->head_number));
    } else {
        const ChannelSlot* h = head_at(j + 1);
        if (h && head_name(*h)[0]) std::snprintf(text, size, "%s", head_name(*h));
        else std::snprintf(text, size, "%u", unsigned(j + 1));
    }
    const char pickup = engine::fader_pickup_mark(p);
    if (pickup != ' ') {
        // The padded text goes through a second buffer because snprintf must not read from the
        // buffer it is writing.
        char cut[16];
        std::snprintf(cut, sizeof cut, "%-6.6s  %c", text, pickup);
        std::snprintf(text, size, "%s", cut);
    }
}
