#include "core/input/wing_sections.h"

#include "core/input/engine_tick_source.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/channel_slots.h"

WingSections wing_sections;

namespace {

constexpr double ticks_per_second = 33.3333;
constexpr uint32_t last_cue_page_offset = 4928;

bool head_page_mode(uint16_t mode) { return mode == 2 || mode == 10 || mode == 14 || mode == 22; }
bool cue_page_mode(uint16_t mode) { return mode == 5 || mode == 17; }

void mode_button(bool pressed) {
    WingSections& s = wing_sections;
    if (pressed) {
        s.saved_mode = s.mode;
        s.mode = wing_section_choosing;
        s.mode_button_tick = current_engine_tick();
        return;
    }
    if (!s.mode_chosen) {
        const bool tapped = double(current_engine_tick()) < double(s.mode_button_tick) + ticks_per_second;
        if (tapped) {
            // A tap swaps the two last modes.
            s.mode = s.previous_mode;
            s.previous_mode = s.saved_mode;
        } else {
            s.mode = s.saved_mode;
        }
    }
    s.mode_button_tick = 0;
    s.mode_chosen = false;
}

// The previous and next page buttons (72, 73) and the media range buttons (74-77), on the press.
void page_button(uint32_t n) {
    WingSections& s = wing_sections;
    if (s.mode >= wing_section_modes) return;
    uint16_t& offset = s.page_offsets[s.mode];
    const bool previous = n == wing_section_previous_page, next = n == wing_section_next_page;
    if (head_page_mode(s.mode)) {
        if (previous && offset != 0) offset = uint16_t(offset - wing_section_items);
        if (next && patched_head_count >= offset + wing_section_items) offset = uint16_t(offset + wing_section_items);
    } else if (cue_page_mode(s.mode)) {
        if (previous && offset != 0) offset = uint16_t(offset - wing_section_items);
        if (next && offset <= last_cue_page_offset) offset = uint16_t(offset + wing_section_items);
    }
    call_hook(SubsystemHook::update_all_playback_legends);
}

}  // namespace

void clear_wing_section_pages() {
    for (uint16_t& offset : wing_sections.page_offsets) offset = 0;
}

void wing_section_button(uint32_t /*wing*/, uint32_t n, bool pressed) {
    WingSections& s = wing_sections;
    if (n == wing_section_mode_button) return mode_button(pressed);
    if (n > wing_section_mode_button) return;
    if (n >= wing_section_items) {
        if (pressed) page_button(n);
        return;
    }
    // The choice row: the Top's upper buttons choose modes 0-11, its lower ones 12-23.
    if (s.mode == wing_section_choosing && pressed && n >= 24 && n < 48) {
        s.mode = uint16_t(n - 24);
        s.mode_chosen = true;
        s.previous_mode = s.saved_mode;
    }
}
