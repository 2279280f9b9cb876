#pragma once
// The live room follows the console: rebuilt from the head types, patch and 3D layout whenever the
// console marks a change (and on a new room's first pass), and on every pass its objects take the
// layout's moves and, while a 3D view is open, the heads their DMX.
namespace Vis {
class Room;
}

// Runs under the room's mutex on the GUI thread; layoutMoved is the console's "layout moved" bit.
// True when the pass changed the room beyond its heads' DMX: rebuilt it, moved objects or the
// datum, changed the selection or the trackers.
bool vis_sync_room_with_console(Vis::Room& room, bool layoutMoved);
// Bit 0 of each layout item's flags into its room object's mark (the plot draws a marked object in
// its theme's marked colour).
void vis_apply_layout_flags(Vis::Room& room);
// The console's layout items' places into the room: every item found moves and turns to its
// layout item (a move is announced and marks the room changed); the room's own item sets the datum.
void vis_apply_layout_placements(Vis::Room& room);
