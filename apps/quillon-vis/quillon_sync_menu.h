#pragma once
// The File menu's start and stop of the synchronisation with a console. Stopped, the program
// shows what its DMX inputs receive and its title the show it holds; started again, it looks for
// a console and leaves the multi-console mode.
#include <cstdint>

class QString;
class VisWindow;
namespace Vis {
class Settings;
}

// True while the operator has stopped the sync (the heartbeat's view of it).
bool quillon_sync_off();
// A show from a file for the one view: the program stops following a console, closes its links,
// the window (when given) leaves the quad and multi-console layouts for the 3D view, and the title
// names the file. A file that is no show, or that does not load, changes nothing (false): the show
// held before stays.
bool quillon_load_show(const QString& path, Vis::Settings& settings, VisWindow* window = nullptr);
// The same show for four views: the quad layout ("Load Show Quad Training") shows one copy per
// console, each listening on the next block of universes; the multi-console layout ("Load Show
// Multi Console") shows what up to four consoles send over the visualiser DMX link, each in its
// slot's block, with the combined output above them. A show of more than 50 universes leaves four
// blocks no room and is refused (false, nothing changed), as is a file that is no show.
enum class QuillonShowViews { quad_training, multi_console, multi_console_quad };
constexpr uint32_t quillon_multi_view_universe_limit = 50;
// A show file with more universes than that (the window refuses it for those views).
bool quillon_show_too_big_for_views(const QString& path);
bool quillon_load_show_for_views(const QString& path, Vis::Settings& settings, VisWindow& window, QuillonShowViews views);
// "&Load Show" (the file dialog, then the above), "Start network sync" and "Stop network sync" at the top of the window's File menu, enabled by
// the connection state: start only while the show comes from a file, stop in every other state;
// "E&xit" at its end closes the window. The paperwork offers no printing in this program.
void add_quillon_sync_actions(VisWindow& window, Vis::Settings& settings);
// The window's show loads in this program (views as the window's File menu asks, VisShowViews):
// the picked file loaded, or a warning that it could not be.
void quillon_load_picked_show(VisWindow& window, const QString& path, int views);
// Every window of this program, the main one and those it opens: the title follows the
// connection, the File menu above, and the web button in the menu bar's corner.
constexpr const char* quillon_web_host = "www.corvane.com";
void quillon_dress_window(VisWindow& window);
