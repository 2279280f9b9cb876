#pragma once
// The pixel-feed socket and the five feed records the engine's pixel-map renderer reads. Engine
// thread only.
#include <cstdint>

#include "core/output/pixel_feed_codec.h"

constexpr uint16_t pixel_feed_port = 6550;

struct PixelFeedReceiver {
    int socket = 0;
    uint16_t port = pixel_feed_port;
    uint32_t bound_address = 0;   // the console's address the socket is tied to
};
extern PixelFeedReceiver pixel_feed_receiver;
extern PixelFeed pixel_feed_table[pixel_feed_count];

// 1 when the socket is open (opening it when needed), else 0. It hears the interface of the
// console's address only and is opened afresh when that address moves.
int open_pixel_feed_socket();
// Forgets every feed's picture, sender and tick: the engine's reset starts without old pictures.
void clear_pixel_feeds();
void close_pixel_feed_socket();
// Takes up to five waiting datagrams into the feed records; tick is the engine tick. A picture
// drives heads, so one from a host the trust registry does not name is dropped. Returns 0.
int receive_pixel_feeds(uint32_t tick);
