#pragma once
// The picture of a packed media id: a local bitmap, movie or animated GIF in the show folder, a
// media server's thumbnail, or a media server's text entry. GUI thread, while windows paint.
#include <cstdint>

// The path of an existing file (or the text of a media server entry), else "". The text lives in
// a buffer of this function, overwritten by the next call; never null.
const char* media_item_file_path(uint32_t id);
