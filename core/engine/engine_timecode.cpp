/*
 * Keeps a playback on the cue step that a running time calls for, counted in hundredths of a
 * second. Each check works out the time, compares it with tc_last and tc_next, and mostly returns
 * early while no trigger is reached. Otherwise a search through the timecode steps picks a target,
 * moves the playback there and gives back the next trigger time. A tc_last of 0xffffffff means no
 * time was followed before, so the next one counts as a move backwards.
 */
#include "core/engine/engine_timecode.h"

#include "core/engine/engine_clock.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_running_update.h"

namespace engine {

namespace {

constexpr uint32_t external_timecode = 0x20000000;   // first option word
constexpr uint32_t timecode_off = 0x2000;            // second option word
constexpr uint32_t stack_clock_paused = 0x1000;      // summary
constexpr uint32_t no_time = 0xffffffffu;
constexpr uint32_t log_forward_jumps = 0x40;         // debug word

bool is_timecode_step(const CueStep* s) { return s && (s->step_flags & st_timecode); }

void reassert(EnginePlayback& p) {
    EngineCommand c;
    c.type = cmd_playback_reassert;
    c.args[0] = pack16(p.slot_index, es.settings.go_reasserts);
    engine_reassert_playback(c);
}

void control(EnginePlayback& p, uint16_t bits, uint16_t step) {
    EngineCommand c;
    c.type = cmd_playback_control;
    c.args[0] = pack16(p.slot_index, step);
    c.args[1] = bits;
    engine_control_playback(c);
}

// The time the playback follows now; false when it follows none this step.
bool playback_time(EnginePlayback& p, uint32_t& t) {
    if (first_options(p) & external_timecode) {
        t = es.current_timecode < 0 ? 0 : uint32_t(es.current_timecode);
        return true;
    }
    if (p.stack->options.summary & stack_clock_paused) return false;
    // The sum is signed, so hundredths may borrow from seconds: started at 10 s 50 and now at 12 s
    // 20 gives 200 + 20 - 50 = 170.
    int64_t v = (int64_t(engine_clock_seconds.load()) - p.clock_start_s) * 100 + engine_clock_hundredths.load() -
                int64_t(p.clock_start_cs);
    // The offset words carry signed values: a clock set back to 0 has a negative offset.
    if (p.clock_offset_s || p.clock_offset_cs)
        v += int64_t(int32_t(p.clock_offset_s)) * 100 + int32_t(p.clock_offset_cs);
    // The upper bound stops one short of 0xffffffff, which is kept for no time.
    t = v < 0 ? 0 : v > 0xfffffffe ? 0xfffffffeu : uint32_t(v);
    return true;
}

// A jump is followed only once it has lasted the configured number of steps.
bool still_counting(EnginePlayback& p, uint32_t detect) {
    // With detect at 3, three steps are counted and skipped and the fourth is followed; with 0 a
    // jump is followed at once.
    if (p.tc_jump_count >= detect || p.tc_jump_count == 0xffff) return false;
    ++p.tc_jump_count;
    return true;
}

}  // namespace

void request_timecode_jump(int32_t hundredths) {
    timecode_value.store(hundredths, std::memory_order_release);
    timecode_state.fetch_or(0x2, std::memory_order_acq_rel);
}

void receive_timecode_frame(int32_t value) {
    timecode_value.store(value, std::memory_order_release);
    timecode_state.fetch_or(0x1, std::memory_order_acq_rel);
}

int stack_timecode_range(EnginePlayback& p) {
    p.tc_range_low = p.tc_range_high = 0;
    const uint16_t n = stack_step_count(p);
    if (n == 0) return 0;
    bool first = true;
    for (uint16_t i = 0; i < n; ++i) {
        const CueStep* s = stack_step(p, i);
        if (!is_timecode_step(s)) continue;
        // Low and high are the first and last triggers in stack order, not the smallest and
        // largest, so the range relies on trigger times that rise along the stack.
        if (first) p.tc_range_low = s->trigger_time;
        first = false;
        p.tc_range_high = s->trigger_time;
    }
    return 1;
}

uint32_t follow_timecode(EnginePlayback& p, uint32_t t) {
    stack_timecode_range(p);
    // With triggers from 1000 to 5000, t is followed from 500 to 6000. The sums are 64-bit so that
    // large times do not wrap.
    if (uint64_t(t) + 500 < p.tc_range_low || uint64_t(t) > uint64_t(p.tc_range_high) + 1000) return p.tc_next;
    const uint16_t n = stack_step_count(p);
    const uint16_t step = p.step;
    uint16_t target = step;
    int32_t next = -1, first_passed = -1;
    // A move back searches from step 0, since any step may be the right one. With triggers 100,
    // 500 and 900 on steps 0 to 2, t = 600 gives target 1 and returns 900.
    if (t < p.tc_last) {
        for (uint16_t i = 0; i < n; ++i) {
            const CueStep* s = stack_step(p, i);
            if (!is_timecode_step(s)) continue;
            if (s->trigger_time <= t) {
                target = i;
                if (first_passed < 0) first_passed = i;
            } else if (next < 0) {
                next = i;
            }
        }
        if (target != step || first_passed >= 0) {
            log_engine_event(31, target, step);
            log_engine_event(32, t, p.tc_last);
            reassert(p);
            control(p, 0x1, target);
            start_tracked_jump(p, target);
        }
    } else {
        uint16_t s = step;
        // Walks back over triggers still ahead of t, so that the forward search below can find
        // them as the next trigger.
        for (uint16_t j = step; j >= 1; --j) {
            const CueStep* st = stack_step(p, j);
            if (!is_timecode_step(st)) continue;
            if (st->trigger_time <= t) break;
            s = uint16_t(j - 1);
        }
        for (uint32_t i = s + 1u; i < n; ++i) {
            const CueStep* st = stack_step(p, i);
            if (!is_timecode_step(st)) continue;
            if (st->trigger_time <= t) {
                target = uint16_t(i);
                if (first_passed < 0) first_passed = int32_t(i);
            } else if (next < 0) {
                next = int32_t(i);
            }
        }
        if (target != step || first_passed >= 0) {
            if (step > target || (es.settings.debug_word & log_forward_jumps)) log_engine_event(31, target, step);
            reassert(p);
            if (target == step + 1) {
                control(p, 0x4, 0);
            } else {
                const bool recalculates = (first_options(p) & so_recalculate_on_jumps) != 0;
                const uint16_t from = recalculates && first_passed >= 0 ? uint16_t(first_passed) : target;
                // When the stack recalculates on jumps, passed steps run in order too: from step
                // 2, with triggers passed on 3, 4 and 5, all three are controlled instead of 5
                // alone.
                for (uint32_t j = from; j <= target; ++j) control(p, 0x1, uint16_t(j));
                start_tracked_jump(p, target);
            }
        }
    }
    const CueStep* ns = next >= 0 ? stack_step(p, uint32_t(next)) : nullptr;
    return is_timecode_step(ns) ? ns->trigger_time : no_time;
}

void follow_playback_timecode(EnginePlayback& p) {
    if (!p.stack) return;
    if ((p.flags & pb_range_lock) && p.range_first <= p.next_step && p.next_step <= p.range_last) return;
    if (second_options(p) & timecode_off) {
        // Forgetting the last time makes the next followed one search the whole stack.
        p.tc_last = no_time;
        return;
    }
    uint32_t t;
    if (!playback_time(p, t)) {
        p.tc_last = no_time;
        return;
    }
    const uint32_t detect = es.settings.timecode_jump_detect_ticks;
    const uint64_t last = p.tc_last, near = last + 100;
    // "Backward jumps > 1 second" (bit 1 alone) is the advanced following with its ignore rule:
    // the rule acts only there, and the choice would otherwise do nothing.
    const bool advanced = (es.timecode_backward_mode & 0x3) || (es.settings.debug_word & log_forward_jumps);
    bool jump = false;
    if (!advanced) {
        if (t < last) jump = true;
        else if (t == last) return;
        else if (t < p.tc_next) {
            // No trigger is reached yet, so the time is only remembered; even a leap of several
            // seconds is no jump while it stays below tc_next.
            p.tc_last = t;
            return;
        } else if (t <= near) p.tc_jump_count = 0;
        else jump = true;
    } else {
        if (t == last && last != no_time) return;
        // Every 33rd tick goes on to the search without a trigger being reached, which renews
        // tc_next if trigger times have changed.
        const bool counted_step = engine_tick.load(std::memory_order_relaxed) % 33 == 0;
        if (t > last && t < p.tc_next && !counted_step) {
            p.tc_last = t;
            return;
        }
        if (t < last) {
            // tc_last stays as it was during the count, so each step is compared with the time
            // from before the jump.
            if (still_counting(p, detect)) return;
            p.tc_jump_count = 0;
            // Ignores a move back of up to one second: after 1000, a t of 950 changes nothing and
            // 850 is followed.
            if ((es.timecode_backward_mode & 0x2) && last != no_time && last - t <= 100) return;
        } else if (t <= near) {
            p.tc_jump_count = 0;
        } else {
            jump = true;
        }
    }
    if (jump) {
        if (still_counting(p, detect)) return;
        p.tc_jump_count = 0;
    }
    p.tc_next = follow_timecode(p, t);
    p.tc_last = t;
}

}  // namespace engine
