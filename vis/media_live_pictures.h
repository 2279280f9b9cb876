#pragma once
// A media server's live picture for the room's forms that show it, asked from the render thread.
#include <cstdint>

namespace Vis {
struct PreviewPicture;
}

// The latest whole-output picture of the media server at 0-based index `server`, rows bottom
// first; false while it has none. Each call asks the GUI thread for a fresher copy.
bool vis_media_live_picture(uint32_t server, Vis::PreviewPicture& out);
