/*
 * Builds the status text of one row in a stack's list: a marker followed by a word such as a fade
 * percentage, a countdown or what the row waits for. It first takes a snapshot of the window's
 * playback, then picks the word from the row's fading flag and its place relative to the current
 * step. The current row may then have that word replaced, and the row due next gets a waiting
 * marker.
 */
#include "console/cues/cue_stack_status.h"

#include <cstdio>
#include <cstring>

#include "console/cues/cue_stack_state.h"
#include "console/cues/cue_stack_timecode.h"
#include "core/engine/engine_clock.h"
#include "core/input/setup_options.h"
#include "core/programmer/masters.h"
#include "core/programmer/playback_clock.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/time_format.h"
#include "core/show/cue_table.h"
#include "core/show/display_times.h"

namespace {

constexpr uint32_t fading_bit = 1;

// The window's playback as far as it holds the shown stack.
struct PlaybackView {
    // These defaults stand when the playback doesn't hold the shown stack: nothing runs, the rate
    // is normal and there is no crossfade. p means something only when loaded is true.
    bool loaded = false, active = false, running = false;
    uint16_t current = 0, rate = 256, crossfade = 0;
    uint16_t p = 0;
};

PlaybackView view_of(const CueStackWindowState& st, const CueStack& s) {
    PlaybackView v;
    v.current = s.current_step;
    if (st.playback >= playback_count || playback_state.stack[st.playback] != &s) return v;
    v.p = st.playback;
    v.loaded = true;
    v.active = playback_state.active[v.p] != 0;
    v.running = playback_state.step_running[v.p] != 0;
    v.current = playback_state.current_step[v.p];
    v.rate = playback_state.speed_rate[v.p];
    v.crossfade = playback_state.xfade_state[v.p];
    return v;
}

// Times on a playback running off normal speed last 256 / rate as long.
int64_t at_rate(int64_t ticks, uint16_t rate) { return rate == 0 || rate == 256 ? ticks : ticks * 256 / rate; }

int64_t now() { return int64_t(engine::engine_tick.load()); }

const Cue* cue_of(const CueStep& step) {
    return step.cue_number && step.cue_number <= max_cue_number ? cue_table[step.cue_number] : nullptr;
}

// The order decides when several flags are set: step_trigger_c wins over timecode, and timecode
// over step_trigger_b.
const char* trigger_word(const CueStep& step) {
    if (step.step_flags & step_trigger_c) return "Wait Rem";
    if (step.step_flags & step_timecode) return "Wait TC";
    if (step.step_flags & step_trigger_b) return "Wait Sch";
    return "Wait Go";
}

bool moving_when_dark(const CueStack& s, const PlaybackView& v) {
    return v.loaded && stack_has_a(&s, sa_move_when_dark) && playback_state.mwd_pending[v.p] != 0;
}

// A fading step's progress through its fade (a chase step's through its step time), as the
// playback legends show it. False once it has passed 100 %.
bool fade_word(const CueStack& s, uint32_t row, const PlaybackView& v, char* word, size_t size) {
    const StepProgress progress = step_progress(v.p, &s, uint16_t(row));
    // Neither a chase nor a faded step, so there is no percentage to show. The result is false
    // here as well while the playback runs, which gives the current row the "||" marker.
    if (!progress.chase && !progress.faded) {
        std::snprintf(word, size, "%s", v.running ? "Complete   " : "Wait Go");
        return !v.running;
    }
    if (progress.progress >= 100) {
        std::snprintf(word, size, "%s", "Complete   ");
        return false;
    }
    // R stands for a running playback and H for one that isn't; 42.3 while running reads "R42%".
    // Negative progress is shown as 0.
    std::snprintf(word, size, "%c%2.0f%%", v.running ? 'R' : 'H', double(progress.progress < 0 ? 0 : progress.progress));
    return true;
}

// The crossfade level a manual crossfade follows: the playback's own fader when its stack says
// so, else the crossfade master (or the split crossfade's in half).
int crossfade_level(const CueStack& s, const PlaybackView& v) {
    int level;
    if (stack_has_b(&s, sb_fader_manual_xfade)) level = playback_state.fader_level[v.p];
    else if (setup_value(opt_split_crossfade) == 0) level = master_faders.crossfade_master_position;
    else level = master_faders.crossfade_in_level;
    return level < 0 ? 0 : level > 255 ? 255 : level;
}

// The row c's link leads to, while c has started and is not fading: what it waits for.
void waiting_prefix(const CueStackWindowState& st, const CueStack& s, const CueStep& step, const PlaybackView& v,
                    char* prefix, size_t size) {
    if (step.step_flags & step_trigger_c) {
        std::snprintf(prefix, size, "%s", "||  Wait Rem");
        return;
    }
    std::snprintf(prefix, size, "%s", "||  ");
    // The bare "||" stays unless the step waits on timecode that is in use. The active test also
    // ensures that v.p names a playback holding this stack before it is read below.
    if (!(step.step_flags & step_timecode) || !v.active || stack_has_b(&s, stack_timecode_off)) return;
    int64_t t;
    if (!stack_on_external_timecode(&s)) t = playback_elapsed_time(v.p);
    else if (st.tc_record) t = engine::timecode_value.load();
    else t = int64_t(step.trigger_time) - engine::timecode_value.load();
    format_timecode(prefix, int(size), uint32_t(t < 0 ? 0 : t));
}

}  // namespace

// The row must be below the stack's step count, since it indexes the steps directly. Returns true
// when the current row is moving while dark, even if a later branch replaces the "MWD" word.
bool cue_stack_status_text(const CueStackWindowState& st, const CueStack& s, uint32_t row, char* out, size_t size) {
    const PlaybackView v = view_of(st, s);
    const CueStep& step = s.steps[row];
    char prefix[64] = "   ", word[64] = "";
    bool dark = false, past = false;
    const bool fading = (step.runtime_flags & fading_bit) != 0;
    // Null when the current step lies outside the stack, so no row is then treated as coming next.
    const CueStep* c = v.current < s.step_count ? &s.steps[v.current] : nullptr;
    if (!fading) {
        if (row == v.current) {
            // A current step that has not started names its trigger, and only on an active
            // playback; otherwise the word stays empty.
            if (!v.running && step.start_tick == 0) {
                if (v.active) std::snprintf(word, sizeof word, "%s", trigger_word(step));
            } else if (moving_when_dark(s, v)) {
                std::snprintf(word, sizeof word, "%s", "MWD");
                dark = true;
            } else {
                std::snprintf(word, sizeof word, "%s", "Complete");
            }
        } else if (c && v.running && c->next_step == row && !(c->runtime_flags & fading_bit) &&
                   !(step.step_flags & step_follows_previous)) {
            // The countdown uses this row's own wait, measured from the start of the current step.
            // With wait 500, start 1000, now 1200 and a longest total of 100, 200 ticks are left,
            // or 100 at rate 512. The sum is signed because it can drop below zero, and it is
            // clamped before the unsigned conversion.
            int64_t left = int64_t(step.wait) + c->start_tick - now();
            if (const Cue* cue = cue_of(*c)) left -= cue->longest_total;
            left = at_rate(left, v.rate);
            std::snprintf(word, sizeof word, "W%.2fs", ticks_to_seconds(uint32_t(left < 0 ? 0 : left)));
        }
    } else {
        past = !fade_word(s, row, v, word, sizeof word);
    }
    if (row == v.current) {
        // On the last step of a running stack that halts there, "(End)" replaces whatever word was
        // chosen, and the marker stays blank.
        if (row + 1 == s.step_count && stack_has_a(&s, sa_halt_at_last_step) && v.running) {
            std::snprintf(word, sizeof word, "%s", "(End)");
        } else {
            std::snprintf(prefix, sizeof prefix, "%s", !fading ? "*  " : (!v.running || past) ? "||  " : "> ");
            if (v.crossfade > 1) {
                const int level = crossfade_level(s, v);
                // A level of 64 gives 25% when rising and 74% when falling, as the division rounds
                // down. Other crossfade states above 1 read 100%.
                const int percent = v.crossfade == xf_rising    ? level * 100 / 255
                                    : v.crossfade == xf_falling ? (255 - level) * 100 / 255
                                                                : 100;
                std::snprintf(word, sizeof word, "M%i%%", percent);
            }
        }
    } else if (c && following_step(&s, *c) == row && c->start_tick != 0 && !(c->runtime_flags & fading_bit)) {
        // Only the prefix is set, so a countdown found above still follows it in the same text.
        waiting_prefix(st, s, step, v, prefix, sizeof prefix);
    }
    std::snprintf(out, size, "%s%s", prefix, word);
    return dark;
}
