#include "apps/corvane-console/colour_picker_wiring.h"

#include "console/shell/main_window.h"
#include "console/tools/colour_dialog.h"
#include "console/tools/select_audio_device_dialog.h"
#include "console/windows/window_hooks.h"

void connect_colour_picker_to_console() {
    window_hooks().open_colour_picker = [] { open_colour_picker(main_window); };
    window_hooks().reload_colour_picker = &reload_colour_picker;
    window_hooks().open_sound_input_dialog = [] { open_sound_input_dialog(main_window); };
}
