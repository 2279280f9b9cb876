#include "core/files/tests/engine_queue_drain.h"

#include "core/engine/engine_builders.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_state.h"

void drain_engine_queue() {
    engine::engine_init();
    engine::drain_engine_commands();
    // Stacks the playbacks took stay with the engine until it lets them go.
    engine::engine_post_reset_all_playbacks();
    engine::drain_engine_commands();
    engine::process_engine_events();
}
