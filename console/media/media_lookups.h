#pragma once
// What a media head's channel values name: a media server's banks and items as the ranges of the
// head's folder and file channels, the packed reference of the media the head shows, the
// thumbnail file of an item, and the names of the console's own pixel mapper's media. GUI thread.
#include <cstdint>
#include <string>

#include "core/heads/attribute_range.h"

// The offset of a head's media file or folder channel (the extra pair of the own media server's
// layer: its mask file and folder), or of its layer-enable channel (the layer's intensity); -1 when
// the head has none. head is any channel of the head.
enum MediaChannel { media_channel_file, media_channel_folder, media_channel_extra_file, media_channel_extra_folder,
                    media_channel_enable };
int head_media_channel(uint32_t head, MediaChannel which);

// The list a media head's channel steps through and its length: the items of the server's bank
// the head's folder channel holds (the banks for the folder channel itself), or the names of the
// pixel mapper's media; null (count 0) for any other channel. Loads the server's index when the
// head's server or folder is not the list's, and asks the media thread for the server's names
// again when they are old, the folder changed or refresh is set (fetch: the operator asked).
const AttributeRange* lookup_media_head_item_name(uint32_t ch, uint16_t* count, bool refresh, bool fetch);
// 0xFE000000 | server << 16 | folder << 8 | file, the values taken to the starts of the server's
// ranges; 0 when ch is no media-server layer's folder or file channel. values: the head's channel
// values by offset (coarse level in the low byte), else the patch's current levels.
uint32_t media_value_reference(uint32_t ch, uint8_t value, const uint16_t* values);
// The thumbnail file name of an item for the server's kind; "" for kinds without thumbnails.
std::string media_thumbnail_name(int server, int bank, int item);
// The pixel mapper head's list for a channel (the grid and group channel, a media channel, a
// text channel) and its length; null when the channel has none.
const AttributeRange* media_item_names(uint32_t ch, uint16_t* count);
// Path slot n of the media item list (0-511), "" when empty or beyond.
const char* media_item_text(uint32_t n);
