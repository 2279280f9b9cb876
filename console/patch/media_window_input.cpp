// MEDIA's encoders turned, a click on its header strip, and the periodic redraw of the windows
// while the server overview is shown or thumbnails are awaited.
#include "core/engine/engine_clock.h"
#include "core/input/key_codes.h"
#include "core/programmer/active_values.h"
#include "core/programmer/attribute_values.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/media_window.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t layer_columns = 32;
constexpr float hold_off_ticks = 16.67f;   // half a second of engine ticks

void enter_on(int window, uint32_t item) {
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    w->cursor = item;
    media_window_proc(window, message_command, command_key, window_key_press | key_enter);
}

}  // namespace

int media_encoder_turned(int window, int encoder) {
    uint32_t param = 0;
    const int32_t steps = take_encoder_steps(encoder, param, window);
    if (!steps) return 1;
    if (encoder < encoder_first_id || encoder >= encoder_first_id + encoder_count) return 1;
    const uint32_t attribute = media_encoder_attribute(window, uint32_t(encoder - encoder_first_id));
    if (attribute >= 64) return 0;
    // REMOVE or SET held: the attribute leaves the programmer or becomes active instead.
    if (key_held(key_remove)) remove_attribute_from_programmer(attribute);
    else if (key_held(key_set)) activate_attribute(attribute);
    else adjust_selected_heads_attribute(attribute, steps, nullptr, false);
    mark_data_windows_dirty();
    media_encoder_legend(window, encoder);
    return 1;
}

int media_header_click(int window, int x, int y) {
    const ConsoleWindow* w = console_window(window);
    if (!w || y >= int(w->title_height)) return 0;
    const int width = w->column_widths[0];
    if (width <= 0) return 0;
    const uint32_t base = w->columns;
    if (x > 4 * width) {
        const uint32_t c = uint32_t(x / width - 4);
        if (c < layer_columns) enter_on(window, c + 4 + base);
        return 1;
    }
    enter_on(window, 0);
    if (base >= 2) enter_on(window, base - 2);
    return 1;
}

void media_window_tick(int window) {
    MediaWindowState& st = get_media_window_state(window);
    if (st.hold_off_stamp) {
        if (float(engine::engine_tick - st.hold_off_stamp) <= hold_off_ticks) return;
        st.hold_off_stamp = 0;
    }
    if (window_is_shown(window) && (st.waiting_thumbnails || st.view == media_view_outputs)) mark_window_dirty(window);
}

int media_windows_tick() {
    media_window_tick(media_window_id);
    media_window_tick(media_info_window_id);
    return 0;
}
