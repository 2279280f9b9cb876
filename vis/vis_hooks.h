#pragma once
// What the visualiser takes from the program it runs in: the DMX frames its rooms decode. The
// console reads its engine's published frames; quillon-vis will read the frames it receives from
// the network. A program's wiring (apps/<program>/) installs them; until then no frame is read.
#include <cstdint>
#include <string>
#include <vector>

class QImage;
class QString;
class QWidget;
class VisWindow;
class QVector3D;
namespace Vis {
struct PreviewPicture;
class Settings;
}

enum class VisFrame : int { output, dmx_input, preview_output };

// What a show load from the window's File menu is for.
enum VisShowViews : int { vis_show_for_one_view, vis_show_for_quad_training, vis_show_for_tri_mc, vis_show_for_quad_mc };

struct VisHooks {
    // quillon-vis: one pass of the program's heartbeat and its connection state, run by the
    // settings' checkConnectionState; the console has none (its slot does nothing).
    void (*check_connection_state)(Vis::Settings& settings) = nullptr;
    // Copies count bytes of the frame from channel 1 into dst; the number of bytes copied.
    uint32_t (*read_dmx_frame)(VisFrame frame, uint8_t* dst, uint32_t count) = nullptr;
    // Focus values for the selected heads go into the programmer as one unnamed palette of
    // (channel, value) entries: the console's own, or in quillon-vis the console's followed.
    void (*apply_focus_entries)(const struct FocusEntry* entries, uint32_t count) = nullptr;
    // Console only: the focus line goes to the peer consoles.
    void (*send_focus_line)(const struct FocusLineRecord& record) = nullptr;
    // A palette snapshot the visualiser drew is done: the console reads the icon again; quillon-vis
    // tells the console that asked for it.
    void (*reload_icon)(uint32_t iconId) = nullptr;
    // Console only: a palette snapshot's 64 x 64 picture goes into the show's icon library.
    void (*write_snapshot_icon)(uint32_t iconId, const QImage& picture) = nullptr;
    // Console only, from the render thread: a console icon's picture at 512 x 512, read from its
    // icon file; a null image for an unknown icon or one without a picture.
    QImage (*icon_image)(uint32_t iconId) = nullptr;
    // Console only: position tracker i (0-9) as it stands: its position, its name (100 bytes) and
    // how many engine ticks ago it was updated; false when it never was.
    bool (*tracker_record)(int i, float* xyz, char* name, uint32_t* age) = nullptr;
    // Console only, from the render thread: a copy of the latest live picture of a media server
    // (0-based), its whole output; false while it sends none.
    bool (*media_live_image)(uint32_t serverIndex, Vis::PreviewPicture& out) = nullptr;
    // quillon-vis only (the console leaves it empty, so it is not listed below): a head picked in a
    // view also goes to the console followed, as a channel action (1 exclusion, 2 select, 3 add to
    // the selection, 4 deselect, 5 deselect all).
    void (*send_channel_action)(uint32_t channel, uint32_t action) = nullptr;
    // quillon-vis only: a layout item moved (or turned) here by the offsets (angles) moves on the
    // console followed too; children when the items hanging on it went along.
    void (*send_layout_item_move)(uint32_t itemId, const QVector3D& values, bool turn, bool children) = nullptr;
    // quillon-vis only: the operator clicked a console in the settings' console list (network byte
    // order): the console to follow, or in multi-console mode one chosen or let go. Set, the
    // settings dialog shows its Network tab.
    void (*choose_console)(uint32_t ip) = nullptr;
    // quillon-vis only: true while a console is linked; a DMX camera follows its channels only then.
    bool (*console_linked)() = nullptr;
    // quillon-vis only: true when the show visualised comes from a compact Pellix console; each
    // rebuild of the live room tells the settings, which then offer no source menu.
    bool (*show_is_pellix)() = nullptr;
    // quillon-vis only: a file the console's layout names (a form's picture), fetched from the
    // console followed to the same place under the data folder before it is looked for; nothing
    // while no console is followed.
    void (*fetch_console_file)(const char* path) = nullptr;
    // The File menu's Paperwork: the program's report dialog on the live room, modal over parent.
    void (*open_report_dialog)(QWidget* parent) = nullptr;
    // quillon-vis only: the show file picked in the window's File menu loaded, for one view
    // (vis_show_for_one_view), the four training views, or the multi-console views in the tri or
    // quad layout.
    void (*load_show)(VisWindow& window, const QString& path, int views) = nullptr;
    // quillon-vis only: the window starts a sync or loads a show, and what it received of the
    // consoles before starts afresh.
    void (*sync_reset)() = nullptr;
    // quillon-vis only: the quad and multi-console modes show their views, named, in a framed grid,
    // and the Window menu offers the multi-console layouts; the console's window shows only its
    // menu bar in those modes.
    bool named_multi_views = false;
};

VisHooks& vis_hooks();
// The console icon's picture for an icon texture (a null image where no program gives one).
QImage vis_icon_image(uint32_t iconId);
void reset_vis_hooks();
// The window starts a sync or loads a show: the program's sync reset (nothing in the console).
void vis_window_sync_reset();
// The visualiser module's start-up, first thing in a program that runs it; it has nothing to set
// up before the application exists.
void vis_init_module();
void list_unconnected_vis_hooks(std::vector<std::string>& out);
