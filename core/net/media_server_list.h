#pragma once
// The media-server list (type 27): the connecting end of a new link tells its peer the media
// servers it controls, the 50 rows of its table with each row's address and name.
#include <cstddef>
#include <cstdint>

// The message for the table as it stands; 0 when no row is in use (a row is in use when its type
// is set and it has a name or an address).
size_t build_media_server_list(uint8_t* out, size_t capacity);
// Sends it on the link unless the link takes windows only; 1 when sent.
int send_media_server_list(int link);
