// Any datagram on the pixel-feed port: the header read and the store into a feed record.
#include "core/output/pixel_feed_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PixelFeed feed;
    static uint32_t tick = 0;
    PixelFeedDatagram d;
    if (read_pixel_feed(data, size, d) != PixelFeedRead::picture) return 0;
    if (d.pixel_count > 0) {
        volatile uint8_t last = d.pixels[3 * d.pixel_count - 1];   // must lie inside the datagram
        (void)last;
    }
    store_pixel_feed(feed, d, 0, ++tick);
    return 0;
}
