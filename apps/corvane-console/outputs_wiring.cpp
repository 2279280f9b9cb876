#include "apps/corvane-console/outputs_wiring.h"

#include "console/cues/timeline_window.h"
#include "console/setup/outputs_window.h"
#include "console/windows/window_types.h"
#include "core/input/base_task.h"
#include "core/programmer/playback_seam.h"

void connect_outputs_windows() {
    for (int id : {1, 25, 33, 34}) register_window_type(id, &outputs_window_init);
    connect_outputs_engine_answers();
    playback_hooks().mark_shown_grids_changed = &outputs_mark_shown_grids_changed;
    // The display stage: the TIMELINE's marker, and the OUTPUTS windows' requests for what the
    // engine outputs (answered on its next tick) while one is open.
    set_base_stage_function(BaseStage::display, [] {
        const int moved = timeline_check_progress();
        outputs_request_engine_data();
        return moved;
    });
}
