#pragma once
// The pixel-feed socket and the five feed records the engine's pixel-map renderer reads. Engine
// thread only.
#include <cstdint>

#include "core/output/pixel_feed_codec.h"

constexpr uint16_t pixel_feed_port = 6550;

struct PixelFeedReceiver {
    int socket = 0;
    uint16_t port = pixel_feed_port;
    PixelFeed feeds[pixel_feed_count];
};
extern PixelFeedReceiver pixel_feed_receiver;

// 1 when the socket is open (opening it when needed), else 0.
int open_pixel_feed_socket();
void close_pixel_feed_socket();
// Takes up to five waiting datagrams into the feed records; tick is the engine tick. Returns 0.
int receive_pixel_feeds(uint32_t tick);
