#pragma once
// A program on an X display hears of the display going away only from Qt's own event handling,
// which then ends the process at once ("The X11 connection broke", exit(1)): no shut-down, threads
// still running under the static objects exit tears down. The watch notices the broken connection
// first, in the event loop iteration where Qt would, and runs on_lost there instead; on_lost is to
// shut the program down as a stop signal does and end the event loop (QCoreApplication::exit).
//
// Where Qt ends the process before the watch sees it, on_lost runs from exit and the process then
// ends with exit_code's answer (0 without one).
//
// Nothing is watched on a platform other than xcb. False when the watch could not be set up.
bool watch_for_lost_display(void (*on_lost)(), int (*exit_code)() = nullptr);
// True once the watch found the display gone: tearing the windows down would only talk to it.
bool display_was_lost();
