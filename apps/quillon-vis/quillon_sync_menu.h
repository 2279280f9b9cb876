#pragma once
// The File menu's start and stop of the synchronisation with a console. Stopped, the program
// shows what its DMX inputs receive and its title the show it holds; started again, it looks for
// a console and leaves the multi-console mode.
class QString;
class VisWindow;
namespace Vis {
class Settings;
}

// True while the operator has stopped the sync (the heartbeat's view of it).
bool quillon_sync_off();
void quillon_start_sync(VisWindow& window);
void quillon_stop_sync();
// A show from a file for the one view: the program stops following a console, leaves the
// multi-console mode and closes its links, and the title names the file. A file that is no show
// changes nothing (false).
bool quillon_load_show(const QString& path, Vis::Settings& settings);
// "&Load Show" (the file dialog, then the above), "Start network sync" and "Stop network sync" at the top of the window's File menu, enabled by
// the connection state: start only while the show comes from a file, stop in every other state.
void add_quillon_sync_actions(VisWindow& window, Vis::Settings& settings);
