#include "console/windows/box_factory.h"

#include "console/windows/boxs.h"
#include "console/windows/qt_box.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "console/windows/window_widgets.h"
#include "core/input/core_startup.h"

namespace {

// The windows with a class of their own (PATCH 3, the 3D view 36, MEDIA PLAYER 37, stage plot
// 38, curve editor 41, media-server preview 42) come with the subsystems that draw them; until
// then, and in the client start modes ("wand", "remote", "multiwin") for the Qt-drawn ones,
// which need the local show and engine, a plain Boxs stands in, whose record keeps the title
// saying the window is not available.
QWidget* construct_box(QWidget* parent, int id) {
    if (start_flags.remote && is_qtbox_window(id)) return new Boxs(parent, id);
    if (WindowBoxMaker make = registered_window_box(id)) return make(parent, id);
    return new Boxs(parent, id);
}

}  // namespace

QWidget* create_box_for_window(int id) {
    if (id < 1 || id > last_console_window_id) return window_widget(id);
    if (QWidget* live = window_widget(id)) return live;
    QWidget* box = construct_box(panel_widget(), id);
    set_window_widget(id, box);
    // A class of its own may name its window in its constructor, before the widget is registered.
    if (!window_qtbox(id)) set_window_title(id, console_window_table[id].title);
    if (window_placement_state[id] != window_placement_panel) box->setWindowFlags(box->windowFlags() | Qt::Window);
    place_window(id);
    return window_widget(id);
}
