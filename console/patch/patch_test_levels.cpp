/*
 * Keeps one test, a run of consecutive channels held at one level, and posts that level to the
 * engine. Starting a test sets the run and posts at once; refresh_patch_test_levels posts again,
 * and does nothing while the test is suspended or empty. Suspending keeps the run so that resuming
 * can post it again, while stopping clears the run but keeps the level for the next test.
 */
#include "console/patch/patch_test_levels.h"

#include "console/patch/patch_rows.h"
#include "console/patch/patch_state.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/engine/engine_builders.h"
#include "core/show/channel_slots.h"

namespace {

struct PatchTest {
    uint32_t first = 0;   // first tested channel, 0 none
    uint32_t count = 0;
    uint8_t level = 255;
    bool suspended = false;
};
PatchTest test;

void post_levels(uint8_t level) {
    for (uint32_t k = 0; k < test.count; ++k) engine::engine_post_channel_test_level(test.first + k, level);
}

}  // namespace

int start_channel_test(uint32_t ch) {
    if (!valid_channel(ch)) return 0;
    test.first = ch;
    test.count = 1;
    post_levels(test.level);
    return 1;
}

// Any channel of a head will do: the run starts at the head's base channel and covers its whole
// channel count.
int start_head_test(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return 0;
    test.first = head_base_channel(ch);
    test.count = head_channel_count(ch);
    post_levels(test.level);
    return 1;
}

void stop_patch_test() {
    // The engine's own levels come back on the next pass once nothing is re-posted.
    test = PatchTest{0, 0, test.level, false};
}

bool patch_test_running() { return test.count != 0 && !test.suspended; }
uint8_t patch_test_level() { return test.level; }
// A level set while the test is stopped or suspended is only stored; the next start or resume
// posts it.
void set_patch_test_level(uint8_t level) {
    test.level = level;
    if (patch_test_running()) post_levels(level);
}
void refresh_patch_test_levels() {
    if (patch_test_running()) post_levels(test.level);
}
void suspend_patch_window_test() { test.suspended = true; }
void resume_patch_window_test() {
    test.suspended = false;
    refresh_patch_test_levels();
}

int toggle_patch_test(uint16_t view) {
    const ConsoleWindow* w = console_window(patch_window_id);
    if (!w || w->columns == 0) return 0;
    const uint32_t row = w->cursor / w->columns;
    // Both answers depend on the count, which stop_patch_test zeroes, so they are read before it
    // runs.
    const bool was_running = patch_test_running();
    const bool was_channel = test.count == 1;
    stop_patch_test();
    if (view == patch_view_channels) {
        if (!(was_running && was_channel)) start_channel_test(row + 1);
    } else if (!(was_running && !was_channel)) {
        start_head_test(patch_row_head(view, row));
    }
    mark_window_dirty(patch_window_id);
    return 1;
}
