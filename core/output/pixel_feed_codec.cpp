/*
 * Parses a picture datagram into bounded fields that still point into the caller's buffer, which
 * must therefore stay unchanged until storing has copied the pixels into the feed record.
 */
#include "core/output/pixel_feed_codec.h"

#include <algorithm>
#include <cstring>

namespace {

uint16_t little16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

PixelFeedRead read_pixel_feed(const uint8_t* data, size_t length, PixelFeedDatagram& out) {
    if (length < pixel_feed_header_size) return PixelFeedRead::not_a_feed;
    if (std::memcmp(data, "KLLF", 4) != 0 && std::memcmp(data, "FLLK", 4) != 0) return PixelFeedRead::not_a_feed;
    out = PixelFeedDatagram{};
    out.feed = little16(data + 4);
    if (out.feed >= pixel_feed_count) return PixelFeedRead::bad_feed;
    out.width = little16(data + 8);
    out.height = little16(data + 10);
    const size_t announced = little16(data + 12);
    const size_t carried = length - pixel_feed_header_size;
    out.pixels = data + pixel_feed_header_size;
    // Whole pixels only: 600 announced bytes with 599 carried give 199 pixels, so the store does
    // not read past the datagram.
    out.pixel_count = std::min(std::min(announced, carried) / 3, pixel_feed_max_pixels);
    return PixelFeedRead::picture;
}

void store_pixel_feed(PixelFeed& feed, const PixelFeedDatagram& d, uint32_t source, uint32_t tick) {
    if (d.pixel_count != 0 && feed.last_tick != tick) {
        feed.width = d.width;
        feed.height = d.height;
        // The height is cut until the rows fit the record: 200 by 200 is 40000 pixels, more than
        // 34133, so the height becomes 170.
        if (d.width != 0 && size_t(d.width) * d.height > pixel_feed_max_pixels)
            feed.height = uint16_t(pixel_feed_max_pixels / d.width);
        for (size_t i = 0; i < d.pixel_count; ++i) {
            const uint8_t* p = d.pixels + 3 * i;
            feed.pixels[i] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
    }
    feed.source = source;
    feed.last_tick = tick;
}
