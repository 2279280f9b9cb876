#pragma once
// The console's visualiser window: opened, closed, placed and fed from the engine. The Visualiser
// menu, the PATCH window's visualiser button and the panel's visualiser key come here.
class QObject;
class VisWindow;

// What the console tells the control: whether a wing panel mode shows (the window then gives way
// to the VISUALISER box, as there is no room for it) and how that box opens.
struct VisWindowHooks {
    bool (*in_wing_mode)() = nullptr;
    void (*open_box)() = nullptr;
};
VisWindowHooks& vis_window_hooks();
// The console's VISUALISER box, while it exists: opening or closing the window hides it.
void vis_set_console_box(QObject* box);

// Opens the window (left where it is when open): at (10, 10), 400 x 300 with SHIFT held or when it
// was opened less than about 5 s before, else where it last stood. In a wing mode the window
// closes and the box opens instead.
void vis_show_window();
void vis_close_window();
// The window went (closed, or destroyed itself): the engine stops feeding it.
void vis_window_closed();
// The stored place becomes (0, 0), 400 x 300; an open window moves there.
void vis_reset_window_position();
// Opens it on the GL 2 renderer choice (render option 0x400 cleared); nothing when it is open.
void vis_show_old_window();
bool vis_window_shown();
VisWindow* vis_window();
// The engine feeds the visualiser while the window or a console visualiser box shows its output:
// each shower says when it starts (true) and stops (false).
void vis_feed_console_output(bool on);
