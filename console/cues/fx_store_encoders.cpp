/*
 * Changes size, offset, crossfade and speed of the programmer's FX from encoder turns and one
 * button, and writes the encoder legends. A turn becomes a small clamping function that is run
 * over each FX entry lying on the selection; the FX instances touched are then brought in line and
 * marked as changed. The legends and the offset button work differently: they use the single entry
 * that the selection lookup returns. Both paths end by renewing the legends and marking the
 * windows that show FX.
 */
#include "console/cues/fx_store_encoders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/show/cue_table.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/fx_lists.h"
#include "core/show/fx_table.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/display_times.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_messages.h"

namespace {

constexpr int programmer_window = 2, fx_window = 24, prog_info_window = 30;
// 405 is missing from the run because the FX window uses that encoder for scrolling.
constexpr int size_encoder = 403, offset_encoder = 404, xfade_encoder = 406, speed_encoder = 407;

// For an FX laid out on groups the entry's channel is a group number, otherwise a channel slot. A
// slot that is selected but also excluded does not count.
bool entry_on_selection(const FxInstance& fx, const FxChannelEntry& e) {
    if (fx.layout_flags & fx_on_groups) return group_at(e.channel) && group_is_selected(e.channel);
    const ChannelSlot* s = slot_of(e.channel);
    return s && (s->selection_flags & SEL_SELECTED) && !(s->selection_flags & SEL_EXCLUDED);
}

// Runs the change on each matching entry of the programmer's FX and tells whether there was one.
// Without a programmer cue the loop has no list to walk and the result is false.
template <typename Change>
bool change_selected_entries(Change change) {
    bool changed = false;
    for (FxInstance* fx = programmer_cue ? programmer_cue->fx_list : nullptr; fx; fx = fx->next) {
        bool touched = false;
        for (uint32_t i = 0; i < fx->channel_count; ++i)
            if (entry_on_selection(*fx, fx->channels[i])) change(fx->channels[i]), touched = true;
        // Past this point at least one entry matched, so the list is not empty and entry 0 exists.
        if (!touched) continue;
        // The instance's own values follow its first entry.
        const FxChannelEntry& first = fx->channels[0];
        // The entry's size is signed and the instance's is not: -5 has to become 0 here, or it
        // would turn into 65531. The first entry is used even when it is not itself on the
        // selection.
        fx->size = uint16_t(std::max<int16_t>(first.size, 0));
        fx->xfade = first.xfade;
        fx->period_ms = uint32_t(std::max<int32_t>(first.period_ms, 1));
        mark_programmer_fx_changed(fx);
        changed = true;
    }
    return changed;
}

void fx_changed_windows() {
    for (int w : {fx_window, programmer_window, prog_info_window}) mark_window_dirty(w);
}

}  // namespace

void fx_encoder_legend(int id) {
    const FxChannelEntry* e = find_selected_programmer_fx_entry();
    const int encoders[4] = {size_encoder, offset_encoder, xfade_encoder, speed_encoder};
    const char* names[4] = {"Size", "Offset", "Crossfade", "Speed"};
    for (int k = 0; k < 4; ++k) {
        if (!e) {
            set_encoder_legend(encoders[k], "Sel Hds FX", names[k], "", id, encoders[k], 0, 0);
            continue;
        }
        char value[24];
        switch (encoders[k]) {
        case size_encoder:
            // Sizes from 256 up are marked as oversize; a turn gets there only with SHIFT held.
            if (e->options & fx_entry_zero_size) std::snprintf(value, sizeof value, "%03d (0 size)", int(e->size));
            else std::snprintf(value, sizeof value, e->size < 256 ? "%03d" : "%03d oversize", int(e->size));
            break;
        // Offsets are held in tenths of a percent, so 455 shows as 45%.
        case offset_encoder: std::snprintf(value, sizeof value, "%d%%", e->offset / 10); break;
        case xfade_encoder: std::snprintf(value, sizeof value, "%d%%", e->xfade / 10); break;
        default:
            // The period is shown in seconds, with a note when the entry's run bit is off. A
            // negative period is raised to 0 before it is made unsigned.
            std::snprintf(value, sizeof value, (e->options & fx_entry_run) ? "%.2fs" : "%.2fs (stop)",
                          ms_to_seconds(uint32_t(std::max<int32_t>(e->period_ms, 0))));
            break;
        }
        set_encoder_legend(encoders[k], "Sel hds FX", names[k], value, id, encoders[k], 2, 0);
    }
}

int fx_encoder_turned(int id, int encoder, int32_t t) {
    // The limit applies to the result and not just to the step: an entry at 600 turned up by 1
    // without SHIFT drops to 255.
    const int size_limit = shift_held() ? 2047 : 255;
    bool changed = false;
    switch (encoder) {
    case size_encoder:
        changed = change_selected_entries([&](FxChannelEntry& e) { e.size = int16_t(std::clamp(e.size + t, 0, size_limit)); });
        break;
    case offset_encoder:
        // Stops at both ends instead of wrapping round; 999 is 99.9%.
        changed = change_selected_entries([&](FxChannelEntry& e) { e.offset = uint16_t(std::clamp(e.offset + t, 0, 999)); });
        break;
    case xfade_encoder:
        changed = change_selected_entries([&](FxChannelEntry& e) { e.xfade = uint16_t(std::clamp(e.xfade + t, 0, 4096)); });
        break;
    case speed_encoder:
        // Turning up makes the period shorter.
        changed = change_selected_entries([&](FxChannelEntry& e) { e.period_ms = std::max<int32_t>(e.period_ms - t, 1); });
        break;
    default: return 0;
    }
    if (changed) mark_programmer_fx_changed(nullptr);
    fx_encoder_legend(id);
    fx_changed_windows();
    return 1;
}

int fx_offset_button(int id) {
    FxChannelEntry* e = find_selected_programmer_fx_entry();
    if (!e) return 0;
    // Rounds down to a ten before stepping: 47 goes to 50, or to 30 with SHIFT. In tenths of a
    // percent one press is therefore 1%.
    int offset = e->offset / 10 * 10 + (shift_held() ? -10 : 10);
    // A typed value replaces the step and is in the same tenths: 250 means 25%. Text that does not
    // start with a number reads as 0.
    if ((command_mode & mode_set) && command_line_text[0]) {
        offset = int(std::strtol(command_line_text, nullptr, 10));
        post_command_line_message("Stored value to offset", false);
        clear_command_mode(1);
    }
    // Stepping up from 990 gives 1000, which is held at 999; stepping down from 5 gives -10, held
    // at 0.
    e->offset = uint16_t(std::clamp(offset, 0, 999));
    // The entry has no link back to its instance, so the owner is found by checking whose channel
    // array the pointer lies in.
    for (FxInstance* fx = programmer_cue->fx_list; fx; fx = fx->next)
        if (e >= fx->channels && e < fx->channels + fx->channel_count) mark_programmer_fx_changed(fx);
    fx_encoder_legend(id);
    fx_changed_windows();
    return 1;
}
