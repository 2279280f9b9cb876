/*
 * Keeps an init function and a widget maker per window id in two parallel arrays. One range check
 * guards both, so a foreign id is ignored when registering and yields null when looked up;
 * registering again replaces the earlier entry.
 */
#include "console/windows/window_types.h"

#include "console/windows/window_records.h"

namespace {

WindowTypeInit type_inits[console_window_count];
WindowBoxMaker box_makers[console_window_count];

bool valid(int id) { return id >= 1 && id <= last_console_window_id; }

}  // namespace

void register_window_type(int id, WindowTypeInit init) {
    if (valid(id)) type_inits[id] = init;
}
void register_window_box(int id, WindowBoxMaker make) {
    if (valid(id)) box_makers[id] = make;
}
WindowTypeInit registered_window_type(int id) { return valid(id) ? type_inits[id] : nullptr; }
WindowBoxMaker registered_window_box(int id) { return valid(id) ? box_makers[id] : nullptr; }
void reset_window_types() {
    for (int id = 0; id < console_window_count; ++id) type_inits[id] = nullptr, box_makers[id] = nullptr;
}
