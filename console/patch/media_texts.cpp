/*
 * Turns the page and image channels of a pixel-map head into a show text number, and reads or
 * stores the text under it. Typed text goes through store_media_text, which checks the range and
 * calls the change hook, if one is set, only after the text was replaced.
 */
#include "console/patch/media_texts.h"

#include "core/files/small_show_records.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/show/channel_slots.h"
#include "core/show/show_hooks.h"

namespace {

constexpr uint32_t attr_fx2 = 15, attr_gobo3 = 28;

}  // namespace

int32_t pixel_map_text_slot(const ChannelSlot* head, uint32_t attribute) {
    const uint32_t offset = attribute == attr_gobo3 ? 19 : attribute == attr_fx2 ? 23 : 0;
    if (!head || !offset || !personality_is_bitmap(head->personality)) return -1;
    const ChannelSlot* page = slot_of(head->channel + offset);
    const ChannelSlot* image = slot_of(head->channel + offset + 1);
    // Keeps a head too short for these offsets from reading its neighbour's channels.
    if (!page || !image || head_base_channel(page->channel) != head->channel ||
        head_base_channel(image->channel) != head->channel)
        return -1;
    // Page 2 with image 5 gives 517. Two full channels give 65535, so callers must still check the
    // range.
    return int32_t(page->value) * 256 + image->value;
}

int store_media_text(int32_t slot, const char* text) {
    if (slot < 1 || uint32_t(slot) > max_show_texts || !replace_show_text(uint32_t(slot), text)) return 0;
    if (auto changed = show_hooks().media_text_changed) changed(uint32_t(slot));
    return 1;
}

const char* media_text(int32_t slot) {
    return slot >= 1 && uint32_t(slot) <= max_show_texts ? show_text(uint32_t(slot)) : nullptr;
}

int store_typed_media_text(int32_t slot) {
    if (slot == 0) {
        post_command_line_message("Text Page 0 Image 0 always blank", true);
        return 0;
    }
    if (!store_media_text(slot, command_line_text)) return 0;
    // Reached only after a successful store; a refused slot such as -1 leaves the command mode as
    // it was.
    show_message("Stored text", false);
    clear_command_mode(1);
    return 1;
}
