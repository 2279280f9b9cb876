#include "console/shell/command_line_errors.h"

#include "console/windows/command_button.h"
#include "console/windows/window_widgets.h"
#include "core/engine/engine_clock.h"
#include "core/input/base_task.h"

namespace {

bool last_flash_phase = false;

}  // namespace

int check_command_line_error() {
    auto* line = qobject_cast<CommandButton*>(window_widget(command_button_id));
    if (!line || line->errorExpiry() == 0) return 0;
    const uint32_t tick = engine::engine_tick.load();
    line->expireError(tick);
    if (line->errorExpiry() == 0 || flash_phase != last_flash_phase) line->repaint();
    last_flash_phase = flash_phase;
    return 0;
}
