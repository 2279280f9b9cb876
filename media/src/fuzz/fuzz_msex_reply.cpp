// Feeds arbitrary bytes to the console's readers of the media server's replies as one received
// message, checking that every piece they point at lies inside it.
#include "media/src/msex_client_codec.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void inside(const uint8_t* data, size_t size, const uint8_t* at, size_t n) {
    if (at && (at < data || at + n > data + size)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<msex::LibraryEntry> libraries;
    msex::read_library_list(data, size, &libraries);
    msex::ElementList elements;
    if (msex::read_element_info(data, size, &elements))
        for (const msex::ElementEntry& e : elements.elements)
            if (e.name.size() > 100) std::abort();
    msex::Thumbnail t;
    if (msex::read_thumbnail(data, size, &t)) inside(data, size, t.data, t.size);
    std::vector<msex::VideoSource> sources;
    msex::read_video_sources(data, size, &sources);
    msex::StreamFrame f;
    if (msex::read_stream_frame(data, size, &f)) inside(data, size, f.data, f.size);
    msex::PeerLocation p;
    msex::read_ploc(data, size, &p);
    return 0;
}
