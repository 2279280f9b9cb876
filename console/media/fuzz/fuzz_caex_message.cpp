// Feeds arbitrary bytes to the Capture link as a received stream: the framing, the message
// readers and the handlers (in the mode that applies what the visualiser sends), in the chunk
// sizes the first byte chooses. The readers' views must stay inside the message.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/show/show_link_seam.h"
#include "media/src/msex_codec.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/capture_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const msex::PeerMessage m = msex::read_peer_message(data, size);
    const uint8_t* end = data + size;
    if (m.items && m.items + 2 * size_t(m.count) > end) std::abort();
    if (m.data && m.kind == msex::PeerMessage::Kind::channel_block && m.data + m.count > end) std::abort();
    if (m.data && m.kind == msex::PeerMessage::Kind::live_image && m.data + m.data_size > end) std::abort();
    if (m.camera && m.camera + msex::caex_camera_size > end) std::abort();
    msex::FixtureList list;
    msex::read_fixture_list(data, size, &list);
    if (list.fixtures.size() > size) std::abort();

    vis_patch_mode = 4;
    const size_t chunk = size_t(data[0] % 64) + 1;
    for (size_t at = 1; at < size; at += chunk)
        if (!capture_take_bytes(data + at, std::min(chunk, size - at))) break;
    reset_capture_link();
    return 0;
}
