/*
 * Turns a transcript file of timings into new cues and timecode steps. cue_stack_import_timings
 * opens the file chooser and marks the window as waiting, cue_stack_take_timings_file loads the
 * answer into the shared transcript table, and cue_stack_make_cues later builds steps from that
 * table. The table must therefore be loaded first, and an empty one is refused.
 */
#include "console/cues/cue_stack_timings.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/cues/cue_stack_buttons.h"
#include "console/cues/cue_stack_state.h"
#include "console/cues/cue_stack_window.h"
#include "core/files/transcript.h"
#include "core/services/file_access.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/cue_ops.h"
#include "core/show/cue_table.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/text_helpers.h"
#include "core/services/data_paths.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/programmer/free_numbers.h"
#include "core/show/keypad_parse.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_link_seam.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"

namespace {

constexpr uint16_t pending_timings_file = 15;
// Chase, halt, scheduled and remote triggers give way to timecode that follows on.
constexpr uint32_t step_triggers_cleared = step_follows_chase | step_wait_for_go | step_trigger_b | step_trigger_c;

std::string show_folder() {
    const char* show = show_dir_path();
    return show && show[0] ? show : ".";
}

// Flags outside step_triggers_cleared, such as the tracking ones, stay as the step had them.
void make_timecode_step(CueStep& step) {
    step.step_flags = (step.step_flags & ~step_triggers_cleared) | step_timecode | step_follows_previous;
}

}  // namespace

int cue_stack_import_timings(int id) {
    cue_stack_window_state(id).pending = pending_timings_file;
    clear_command_line_message();
    const std::string folder = show_folder();
    if (auto open = window_hooks().open_file_chooser) open(id, folder.c_str(), ".csv", 16);
    return 1;
}

void cue_stack_take_timings_file(const char* answer) {
    const std::string folder = show_folder();
    const std::string name = plain_name_in_folder(answer, folder);
    const std::string path = folder + "/" + name;
    // The answer is cut down to a plain name inside the show folder; an empty result is refused
    // before loading, as the path would then be the folder alone.
    if (name.empty() || !load_transcript(path.c_str())) {
        post_command_line_message("Failed to Import Cue timings", true);
        return;
    }
    post_command_line_message("Imported Timecode Cue timings", false);
}

int cue_stack_make_cues(int id) {
    if (transcript_count == 0) {
        post_command_line_message("Timecode timings not loaded", true);
        return 0;
    }
    CueStack* s = cue_stack_window_state(id).shown;
    int result = 1;
    // A failure part way breaks out with result 0, but the steps already made stay and the stack
    // is still recalculated and pushed below.
    for (uint32_t k = 0; k < transcript_count; ++k) {
        const TranscriptEntry& t = transcript_table[k];
        const uint32_t n = find_free_cue_number(1);
        Cue* cue = n ? new_cue(uint16_t(n), 0, 0) : nullptr;
        if (!cue) {
            result = 0;
            break;
        }
        copy_default_times_to_cue(cue);
        recalc_cue_max_times(cue);
        cue->flags |= cue_flag_changed;
        // The cue goes into the table before any step is made, since the step refers to it by
        // number and the next search for a free number has to find this one taken.
        cue_table[n] = cue;
        const uint32_t before = s ? s->step_count : 0;
        if (s) {
            if (!insert_cue_step(s, n, s->step_count, 0, false)) {
                result = 0;
                break;
            }
        } else {
            // The first timing makes the stack on the selected playback's page.
            const uint16_t page = playback_page(selected_playback);
            if (!record_cue_to_playback(page, selected_playback, n, false)) {
                result = 0;
                break;
            }
            cue_stack_window_state(id);
            const uint32_t made = page_stack_number(page, selected_playback);
            s = made >= 1 && made <= max_cue_stack_number ? cue_stack_table[made] : nullptr;
            if (!s || s->step_count == 0) {
                result = 0;
                break;
            }
        }
        CueStep& step = s->steps[s->step_count - 1];
        make_timecode_step(step);
        // A stack that held a single step gets that step turned to timecode as well. With one old
        // step and three timings, only the first pass sees before == 1; the next two see 2 and 3.
        // The old step's trigger time is not touched.
        if (before == 1) make_timecode_step(s->steps[0]);
        std::snprintf(step.text, sizeof step.text, "%s", t.name);
        // An empty transcript text leaves the step's comment alone; otherwise the old text is
        // freed before its pointer is replaced.
        if (t.text[0]) {
            free_show_text(step.comment_text);
            step.comment_text = dup_show_text(t.text);
        }
        step.trigger_time = t.time;
        note_cue_changed(cue);
    }
    if (s) {
        recalc_stack_flags(s);
        cue_stack_window_push_stack(id);
    }
    cue_stack_set_view(id, cue_view_list, 0);
    for (int other : {16, 13, 17}) mark_window_dirty(other);
    mark_windows_14_26_dirty();
    return result;
}
