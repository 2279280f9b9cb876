/*
 * Patches heads that another system reports by head file, number and channel. A report enters by
 * file name or by an already loaded type, has its channel count compared with the type's, and ends
 * in place_mapped_head, which leaves the head alone, moves it from elsewhere or patches it fresh.
 * The no-output flag on a slot steers that choice: it marks a head that may be replaced, so it is
 * set and cleared around a move. A fresh patch is followed by names and part numbers, rebuilt
 * indexes and the automatic groups and palettes, in that order.
 */
#include "core/show/mapped_heads.h"

#include <cstdio>

#include "core/heads/head_index.h"
#include "core/heads/personality_counts.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/channel_slots.h"
#include "core/show/group_seam.h"
#include "core/show/groups.h"
#include "core/show/head_moves.h"
#include "core/show/patching.h"
#include "core/show/show_hooks.h"
#include "core/show/show_link_seam.h"
#include "core/show/head_file_seam.h"
#include "core/show/patch_window.h"

char last_unmatched_vis_personality[128] = "";

namespace {

// The visualiser patch mode that patches a second head rather than moving the one reported.
constexpr uint16_t vis_patch_no_moves = 2;

void redraw_windows() { call_hook(SubsystemHook::mark_all_windows_dirty); }

}  // namespace

int place_mapped_head(Personality* p, uint32_t head_number, uint32_t channel, uint32_t channel_count,
                      const char* display_name, uint16_t part) {
    if (!p || channel == 0) return 0;
    // The same head already there stays; one a visualiser is sending again (marked with no
    // output until its report comes back) is patched anew.
    if (const ChannelSlot* s = slot_of(channel); s && s->personality == p && s->head_offset == 0 &&
                                                 s->head_number == head_number &&
                                                 !(s->patch_flags & patch_no_output) && (part == 0 || s->part_number == part))
        return 0;
    // The head reported elsewhere moves here, unless the visualiser asks for no moves.
    if (vis_patch_mode != vis_patch_no_moves) {
        // A head found at this very channel but still marked no output passes both tests below and
        // reaches the fresh patch further down.
        const uint32_t at = find_head_by_type_and_number(p, head_number, part);
        if (at == channel && !(slot_of(at)->patch_flags & patch_no_output)) return 1;
        if (at && at != channel) {
            const bool was_replaceable = (slot_of(at)->patch_flags & patch_no_output) != 0;
            // The head's own channels must count as free for the fit check, since old and new
            // ranges may overlap: a 4-channel head moving from 10 to 12 lands on its own 12 and
            // 13.
            set_channels_replaceable(at, head_channel_count(at), true);
            if (!check_head_fits(channel, p)) {
                // A move refused keeps the head's output as it was.
                if (const uint32_t now = find_head_by_type_and_number(p, head_number, part))
                    set_channels_replaceable(now, head_channel_count(now), was_replaceable);
                return 0;
            }
            // Looked up again rather than trusting the earlier channel, because the fit check
            // comes in between. When the head is no longer found, control falls through and
            // patches a new one.
            if (const uint32_t now = find_head_by_type_and_number(p, head_number, part)) {
                set_channels_replaceable(now, channel_count, false);
                move_head_parts(now, channel);
                redraw_windows();
                return 1;
            }
        }
    }
    if (!patch_head_and_notify(channel, p, head_number)) return 0;
    const uint32_t n = personality_channel_count(p);
    const bool named_dimmer = display_name && display_name[0] && personality_is_generic_dimmer(p);
    for (uint32_t i = 0; i < n; ++i) {
        ChannelSlot* s = slot_of(channel + i);
        if (!s) break;
        // Only a generic dimmer takes the reported name, cut to 15 characters; other types keep
        // the text that patching gave them.
        if (named_dimmer) std::snprintf(s->text, sizeof s->text, "%.15s", display_name);
        s->part_number = part;
    }
    // Comes after the loop so that the indexes are built from slots that already carry their part
    // number.
    rebuild_patch_indexes();
    const uint16_t automatic = patch_window_options.auto_palettes;
    // Either of the two low bits asks for groups, while the palette hook runs for any non-zero
    // value and receives the whole word: 4 makes no groups but still calls the hook.
    if (automatic & 0x3) create_head_type_groups(p);
    link_head_channels(channel);
    if (auto f = show_hooks().create_head_auto_palettes; f && automatic) f(channel, automatic);
    return 1;
}

int patch_mapped_head(uint32_t head_number, uint32_t channel, const char* head_file, uint32_t channel_count,
                      const char* display_name, uint16_t part) {
    Personality* p = head_file && head_file[0] ? load_head_type_file(head_file) : nullptr;
    if (!p) {
        // The log shows the resolved path, or the name as given when it cannot be resolved; a null
        // name leaves it empty.
        char path[400] = "";
        if (head_file && !head_file_path(head_file, path, sizeof path)) std::snprintf(path, sizeof path, "%s", head_file);
        log_printf("Could not find mapped head: %s", path);
        redraw_windows();
        return 0;
    }
    return patch_mapped_type(p, head_number, channel, channel_count, display_name, part);
}

int patch_mapped_type(Personality* p, uint32_t head_number, uint32_t channel, uint32_t channel_count,
                      const char* display_name, uint16_t part) {
    if (!p) return 0;
    // With equal counts the number is shifted by the part before any look-up: number 10 with part
    // 3 is placed as head 12, while parts 0 and 1 keep 10.
    if (personality_channel_count(p) == channel_count) {
        // A multi-part fixture's later parts take the numbers after its first.
        if (part >= 2) head_number += part - 1;
        redraw_windows();
        return place_mapped_head(p, head_number, channel, channel_count, display_name, part);
    }
    if (personality_is_generic_dimmer(p)) {
        // A report of number 20 at channel 101 with 3 channels gives heads 20, 21 and 22 at 101,
        // 102 and 103. The single results are dropped, so one that does not fit does not stop the
        // rest.
        for (uint32_t i = 0; i < channel_count; ++i) place_mapped_head(p, head_number + i, channel + i, 1, display_name, 0);
        return 0;
    }
    post_command_line_message("Mismatch on channel count", true);
    return 0;
}

int patch_head_file_at(uint32_t channel, const char* head_file, uint32_t channel_count) {
    return patch_mapped_head(next_free_head_number(1), channel, head_file, channel_count, "", 0);
}
