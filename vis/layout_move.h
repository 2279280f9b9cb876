#pragma once
// Moves the console's 3D layout item behind a room object; the room follows on its next pass.
#include <cstdint>

#include <QVector3D>

// By a delta (relative) or to a place; carry moves the items hanging on it too. False for an id
// the layout does not hold.
bool vis_set_head_position(uint32_t itemId, const QVector3D& v, bool relative, bool carryOnly);
