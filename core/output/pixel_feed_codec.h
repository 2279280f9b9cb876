#pragma once
// Live pictures streamed to the console for pixel mapping: one UDP datagram per picture, "KLLF"
// (or "FLLK"), feed index, width, height, data length, then red, green, blue per pixel.
#include <cstddef>
#include <cstdint>

constexpr size_t pixel_feed_header_size = 14;
constexpr int pixel_feed_count = 5;
constexpr size_t pixel_feed_max_pixels = 34133;

struct PixelFeedDatagram {
    uint16_t feed = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    const uint8_t* pixels = nullptr;   // inside the datagram
    size_t pixel_count = 0;            // whole pixels the datagram carries, at most the feed's size
};

enum class PixelFeedRead { picture, not_a_feed, bad_feed };

// Reads a datagram. The pixel count is the announced length when the datagram holds it, else
// what it does hold, never more than the feed record keeps; a datagram shorter than its header is
// not a feed.
PixelFeedRead read_pixel_feed(const uint8_t* data, size_t length, PixelFeedDatagram& out);

struct PixelFeed {
    uint16_t height = 0;
    uint16_t width = 0;
    uint32_t source = 0;      // sender of the last datagram, network byte order
    uint32_t last_tick = 0;   // engine tick of the last datagram
    uint32_t pixels[pixel_feed_max_pixels] = {};   // 0xRRGGBB
};

// Takes a read datagram into its feed record: its picture only when it carries pixels and none
// came in this tick, then the sender and the tick in every case.
void store_pixel_feed(PixelFeed& feed, const PixelFeedDatagram& datagram, uint32_t source, uint32_t tick);
