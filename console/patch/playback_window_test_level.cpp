#include "console/patch/playback_window.h"

#include <cstdio>
#include <cstdlib>

#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/playback_commands.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_tables.h"
#include "core/show/display_times.h"
#include "core/show/keypad_parse.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t test_mode_option = 7;        // non-zero: testing from the windows is disabled
constexpr uint32_t follow_touched_option = 77;  // "Current playback follows last touched"
constexpr uint16_t full_test = 256;

bool testing_disabled() { return setup_value(test_mode_option) != 0; }

CueStack* window_page_stack(uint32_t p) {
    const uint16_t page = playback_window_state().window_page;
    return page <= max_page_number ? page_table[page].stacks[p] : nullptr;
}

// Also true with nothing loaded: a test then plays the window page's stack, rather than reporting
// a test of a playback that holds nothing.
bool loaded_from_other_page(uint32_t p) {
    return !playback_state.stack[p] || playback_state.loaded_page[p] != playback_window_state().window_page;
}

// A playback holding another page's stack takes the window page's stack, unless it is running
// (then "Playback already active"). 1 when the test may go on.
int take_window_page_stack(uint16_t p, bool need_stack) {
    if (playback_state.active[p] || playback_state.output_level[p]) {
        post_command_line_message("Playback already active", true);
        return 0;
    }
    if (need_stack && !window_page_stack(p)) return 0;
    unload_playback_stack(p);
    playback_state.output_level[p] = 0;
    load_page_stack_into_playback(p, playback_window_state().window_page);
    return 1;
}

void start_test(uint16_t p, uint16_t level) {
    if (setup_value(follow_touched_option)) select_playback(p);
    post_command_line_message("Testing Playback", false);
    set_playback_test_level(p, level);
}

void stop_test(uint16_t p) {
    post_command_line_message("Stopped testing Playback", false);
    set_playback_test_level(p, 0);
}

// The test level typed on the command line (relative to the current one while encoder 404 turns).
int playback_test_from_command_line(uint16_t p) {
    if (playback_window_state().view_active) return 0;
    int level = std::atoi(command_line_text);
    const uint16_t current = playback_state.test_level[p];
    if (playback_window_state().relative_test) level = current + level;
    if (level < 0) level = 0;
    if (level > 255) level = 255;
    if (testing_disabled() || level == current) return 0;
    if (loaded_from_other_page(p)) {
        if (!take_window_page_stack(p, level != 0)) return 0;
    } else if (level && !window_page_stack(p)) {
        return 0;
    }
    if (level) start_test(p, uint16_t(level));
    else stop_test(p);
    mark_window_dirty(playback_window_id);
    return 1;
}

}  // namespace

int playback_select_item(int id, uint32_t item) {
    (void)id;
    const uint32_t p = playback_window_item_playback(item);
    if (p >= uint32_t(playback_count) || playback_window_state().view_active || testing_disabled()) return 0;
    const uint16_t playback = uint16_t(p);
    const bool testing = playback_state.test_level[p] != 0;
    if (loaded_from_other_page(p)) {
        if (!take_window_page_stack(playback, !testing)) return 0;
    } else if (!testing && !window_page_stack(p)) {
        return 0;
    }
    if (playback_state.test_level[p]) stop_test(playback);
    else start_test(playback, full_test);
    playback_test_legend();
    mark_window_dirty(playback_window_id);
    return 1;
}

int playback_set_item(int id, uint32_t item) {
    (void)id;
    const uint32_t p = playback_window_item_playback(item);
    if (p >= uint32_t(playback_count)) return 0;
    if (command_line_not_numeric()) return name_playback_stack(playback_window_state().window_page, uint16_t(p));
    const int done = playback_test_from_command_line(uint16_t(p));
    playback_test_legend();
    return done;
}

void playback_test_legend() {
    const ConsoleWindow* w = console_window(playback_window_id);
    if (!w) return;
    const uint32_t p = playback_window_item_playback(w->cursor);
    if (p >= uint32_t(playback_count)) return;
    const bool loaded = playback_state.stack[p] != nullptr;
    char level[16] = "";
    const uint16_t t = playback_state.test_level[p];
    if (loaded) {
        if (t > 255) std::snprintf(level, sizeof level, "%s", "100%");
        else if (t == 127) std::snprintf(level, sizeof level, "%s", "50%");
        else std::snprintf(level, sizeof level, "%d%%", int(dmx_percent_table[t]));
    }
    set_soft_button(404, "100-50-0%", "", "", playback_window_id, 404, loaded ? 2 : 0);
    set_encoder_legend(404, loaded ? "Cursor" : "", level, "", playback_window_id, 404, 2, 0);
}
