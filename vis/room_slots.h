#pragma once
// Where the console core meets the visualiser: the five room slots (0 the live room, 1 to 3 the
// extra rooms of the quad and multi-console views, 4 the split-preview room), the count of open
// 3D views with the two worker threads they share, and the events the core posts into the live
// room. Everything here runs on the GUI thread.
#include <cstdint>
#include <functional>
#include <memory>

#include <QThread>
#include <QVector3D>

namespace Vis {
class Room;
}

constexpr int vis_room_slots = 5;
constexpr int vis_live_room = 0;
constexpr int vis_split_preview_room = 4;

// The room of a slot, made when the slot holds none; rooms 1 to 4 start as copies of room 0 and
// follow its rebuilds. A slot never owns its room: the last holder's release destroys it.
std::shared_ptr<Vis::Room> vis_get_room(int slot);
bool vis_room_exists(int slot);
bool vis_split_preview_room_exists();

// Runs fn under the room's mutex: blocking, or with a 5 ms try-lock (false when it was busy).
void withMutex(Vis::Room* room, const std::function<void()>& fn);
bool withMutexTimeOut(Vis::Room* room, const std::function<void()>& fn);

// The console's visualiser settings were re-initialised: the live room is rebuilt.
int vis_reset_settings();

QThread* vis_start_prepare_thread();
QThread* vis_start_render_thread();
void vis_add_view();
bool vis_has_views();
void vis_remove_view();
uint32_t vis_view_count();

// A palette snapshot: the views of the live room draw one (only asked while views are open), and
// the room reports it done so the console reloads that icon.
int vis_request_snapshot(uint32_t iconId, uint32_t options);
int vis_snapshot_ack(uint32_t iconId);

// Console group changes reach the live room: a change is dropped while it is not live, a removal
// makes it. The core's vis_update_group and vis_remove_group (core/show/group_seam.h) call these
// through the show hooks the programs install.
void vis_group_changed(uint32_t groupId);
void vis_group_removed(uint32_t groupId);

// The 2D plot moves and turns layout items (carrying what hangs on set objects when recursive).
void vis_move_layout_item(uint32_t itemId, const QVector3D& offset, bool recursive);
void vis_rotate_layout_item(uint32_t itemId, const QVector3D& angles, bool recursive);

// A console channel's selection word (0 for no such channel), and from it 0 not selected,
// 3 selected, 2 selected but excluded.
uint32_t vis_channel_selection_word(uint32_t channel);
uint32_t vis_channel_selection_state(uint32_t channel);
