/*
 * Runs the patch window's head and channel tests and the direct channel levels other commands
 * switch on. A test goes either through the programmer or straight to the engine; the second way
 * marks the slot with prog_direct_test, and direct_count follows the number of marks.
 * patch_test_state holds the running test and its channel, which stop_patch_test leaves in place
 * so that a suspended test can be started again.
 */
#include "core/programmer/patch_tests.h"

#include <initializer_list>

#include "core/engine/control_surface.h"
#include "core/engine/engine_builders.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"

uint16_t patch_test_level = 255;
uint16_t console_test_mode = 0;
PatchTestState patch_test_state;

namespace {

PatchTestState& st = patch_test_state;

void mark_windows(std::initializer_list<int> windows) {
    for (int w : windows) call_hook(SubsystemHook::mark_window_dirty, w);
}

bool patched(const ChannelSlot* s) { return s && s->personality; }
// Patched heads go through the programmer; the rest (also heads moved aside) are driven directly.
bool through_programmer(const ChannelSlot* s) { return patched(s) && !(s->patch_flags & patch_no_output); }
bool in_programmer(const ChannelSlot* s) { return s && (s->selection_flags & prog_in_programmer); }

void post_level(uint32_t ch, uint16_t level) { engine::engine_post_channel_test_level(ch, level); }

// The mark is counted only the first time, so calling this for a channel already under test just
// changes its level.
void direct_on(ChannelSlot& s, uint16_t level) {
    if (!(s.selection_flags & prog_direct_test)) {
        s.selection_flags |= prog_direct_test;
        ++st.direct_count;
    }
    post_level(s.channel, level);
}

// Without the mark nothing is posted, so a level this test did not set is left alone.
void direct_off(ChannelSlot& s) {
    if (!(s.selection_flags & prog_direct_test)) return;
    s.selection_flags &= ~prog_direct_test;
    if (st.direct_count) --st.direct_count;
    post_level(s.channel, 0);
}

// Ends the channel test of the current channel, wherever it drives its level.
void end_current_channel_test() {
    // The slot's flags at this moment decide how the test is ended, not the way it was started.
    ChannelSlot* s = slot_of(st.current);
    if (!s) return;
    if (in_programmer(s)) {
        remove_channel_from_programmer(s->channel, 0);
        request_programmer_update(0);
    } else {
        direct_off(*s);
    }
}

// The test level is written after the locate so that it is the value left on the intensity. Only
// the first channel with attribute 0 gets it; a head without one is just located.
void test_one_head(uint32_t first) {
    locate_head(first, true);
    const uint32_t n = head_channel_count(first);
    for (uint32_t i = 0; i < n; ++i) {
        const ChannelSlot* s = slot_of(first + i);
        if (s && s->attribute == 0) {
            set_channel_programmer_value(first + i, uint8_t(patch_test_level), nullptr);
            return;
        }
    }
}

}  // namespace

// Multiplying before dividing keeps the precision: a grand master of 128 and a test level of 255
// give 32640 / 256 = 127. A grand master of 256 passes the test level unchanged.
uint16_t direct_test_level() { return uint16_t(engine::control_surface().grand_master_level * patch_test_level / 256); }

int test_head(uint32_t channel) {
    const ChannelSlot* s = slot_of(channel);
    if (!patched(s)) return 0;
    const uint32_t head = channel - s->head_offset;
    if (s->patch_flags & patch_multipart) {
        const uint32_t base = head_part_base_channel(head);
        const uint32_t n = head_channel_count(head);
        for (uint32_t c = base; c < base + n; ++c) {
            const ChannelSlot* part = slot_of(c);
            // Only the first channel of each part goes on, so every part in the range is located
            // once.
            if (!patched(part) || part->head_offset != 0) continue;
            locate_head(c, true);
            // The index counts from the part's own first channel, hence c + dimmer below.
            const uint16_t dimmer = part->personality->coarse_channel_of[0];
            if (dimmer != no_channel_index) set_channel_programmer_value(c + dimmer, uint8_t(patch_test_level), nullptr);
        }
        return 1;
    }
    test_one_head(channel);
    return 1;
}

uint32_t start_head_test(uint32_t channel) {
    // The test is recorded before test_head and whatever it returns, so it also counts as running
    // on an unpatched channel and can be moved on from there.
    st.head_test = true;
    st.current = channel;
    test_head(channel);
    mark_windows({2, 3, 7});
    return channel;
}

uint32_t start_channel_test(uint32_t channel) {
    // A channel without a slot starts no test, yet the windows are still marked and the number
    // returned. A channel already under direct test keeps its level but becomes the current one.
    if (ChannelSlot* s = slot_of(channel)) {
        if (through_programmer(s)) set_channel_programmer_value(channel, 255, nullptr);
        else if (!(s->selection_flags & prog_direct_test)) direct_on(*s, direct_test_level());
        st.current = channel;
        st.channel_test = true;
    }
    mark_windows({2, 3, 7});
    return channel;
}

uint32_t stop_patch_test() {
    if (st.channel_test) {
        end_current_channel_test();
        st.channel_test = false;
    } else if (st.head_test) {
        if (patched(slot_of(st.current))) {
            remove_head_from_programmer(st.current, 0);
            request_programmer_update(0);
        }
        st.head_test = false;
    }
    // Marks can remain from toggle_channel_test or set_channel_test, which do not belong to the
    // current test; they are cleared too.
    if (st.direct_count) stop_all_patch_tests();
    mark_windows({7, 3, 2});
    return 0;
}

void suspend_patch_test() {
    // The kind of test has to be noted first, because stop_patch_test clears both flags.
    st.suspended = st.channel_test ? 1 : st.head_test ? 2 : 0;
    stop_patch_test();
}

void resume_patch_test() {
    // The test starts afresh from the channel number, so after a patch change it may take the
    // other way to the output.
    if (st.suspended == 1) start_channel_test(st.current);
    else if (st.suspended == 2) start_head_test(st.current);
}

uint32_t move_patch_test(uint32_t channel) {
    if (st.channel_test) {
        // The old channel is ended while current still names it; current changes only at the end.
        end_current_channel_test();
        ChannelSlot* s = slot_of(channel);
        if (through_programmer(s)) {
            set_channel_programmer_value(channel, 255, nullptr);
        } else if (s && !(s->selection_flags & prog_direct_test)) {
            direct_on(*s, direct_test_level());
        }
    } else if (st.head_test) {
        if (patched(slot_of(st.current))) remove_head_elements_from_programmer(st.current);
        test_head(channel);
    } else {
        // With no test running, current is left alone.
        return channel;
    }
    st.current = channel;
    mark_windows({7, 3});
    return channel;
}

uint32_t end_patch_test_at(uint32_t channel) {
    ChannelSlot* s = slot_of(channel);
    // Only the channel being tested ends its test here; for any other number nothing changes.
    if (st.channel_test && st.current == channel) {
        if (in_programmer(s)) {
            remove_channel_from_programmer(channel, 0);
            request_programmer_update(0);
            mark_windows({7});
        } else if (s) {
            direct_off(*s);
        }
        st.current = 0;
        st.channel_test = false;
    } else if (st.head_test && st.current == channel) {
        if (in_programmer(s)) {
            remove_head_from_programmer(channel, 0);
            request_programmer_update(0);
            mark_windows({7});
        }
        st.current = 0;
        st.head_test = false;
    }
    return 0;
}

int toggle_channel_test(uint32_t channel, uint16_t level) {
    ChannelSlot* s = slot_of(channel);
    if (console_test_mode || !s) return 0;
    if (s->selection_flags & prog_direct_test) {
        direct_off(*s);
        return 0;
    }
    direct_on(*s, level);
    return 1;
}

int set_channel_test(uint32_t channel, uint16_t level) {
    ChannelSlot* s = slot_of(channel);
    if (console_test_mode || !s) return 0;
    if (level) {
        direct_on(*s, level);
    } else {
        if (s->selection_flags & prog_direct_test) {
            s->selection_flags &= ~prog_direct_test;
            if (st.direct_count) --st.direct_count;
        }
        // Level 0 is posted even when the channel had no mark, unlike in direct_off.
        post_level(channel, 0);
    }
    return 1;
}

int stop_all_patch_tests() {
    const uint32_t n = patch_channel_count();
    // The whole table is searched, so every mark goes and the count can be set to 0 outright.
    for (uint32_t c = 1; c <= n; ++c)
        if (channel_slot_table[c].selection_flags & prog_direct_test) {
            channel_slot_table[c].selection_flags &= ~prog_direct_test;
            post_level(c, 0);
        }
    st.direct_count = 0;
    return 1;
}

bool channels_under_direct_test() { return patch_test_state.direct_count != 0; }

void refresh_channel_test_levels() {
    const uint32_t n = patch_channel_count();
    // All marked channels take this one level, also those switched on with a level of their own.
    const uint16_t level = direct_test_level();
    for (uint32_t c = 1; c <= n; ++c)
        if (channel_slot_table[c].selection_flags & prog_direct_test) post_level(c, level);
}
