/*
 * Drives the command line widget from the base task: one stage expires and flashes its error, the
 * other hands it messages left in the shared record.
 */
#include "console/shell/command_line_errors.h"

#include "console/windows/command_button.h"
#include "console/windows/status_widget_layout.h"
#include "console/windows/window_widgets.h"
#include "core/engine/engine_clock.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"

namespace {

// Flash phase at the last pass that found an error showing.
bool last_flash_phase = false;

}  // namespace

int check_command_line_error() {
    auto* line = qobject_cast<CommandButton*>(window_widget(command_button_id));
    if (!line || line->errorExpiry() == 0) return 0;
    const uint32_t tick = engine::engine_tick.load();
    line->expireError(tick);
    // An expiry of 0 means no error, so the pass that clears it repaints once more to remove the
    // flashing look.
    if (line->errorExpiry() == 0 || flash_phase != last_flash_phase) repaint_command_line();
    last_flash_phase = flash_phase;
    return 0;
}

void flush_command_line_repaint() {
    if (!take_command_line_repaint_request()) return;
    auto* line = qobject_cast<CommandButton*>(window_widget(command_button_id));
    if (!line) return;
    // The widget paints its own copy: it takes the record's message as its slot would.
    apply_command_line_message(*line, current_command_line_message());
    repaint_command_line();
}


