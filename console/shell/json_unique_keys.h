#pragma once
// Qt's JSON reader leaks the earlier value of a key that an object gives twice when that value is
// an object or an array: a peer repeating keys would grow the console a little with every reply.
// Text read from outside is checked with this before it is handed to the reader.
#include <QByteArray>

// False when some object in the text names one key twice (keys compared after their escapes are
// read). Text that is not JSON passes: the reader itself refuses it.
bool json_keys_unique(const QByteArray& text);
