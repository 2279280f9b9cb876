/*
 * Gives a head the colour tag for whatever the setup option asks to see, such as its kind, its
 * universe or whether it is parked. get_head_display_colour checks the channel first, then
 * tag_colour reads the option and picks the source of the colour. Colours are 0xRRGGBB, and 0
 * means no tag throughout.
 */
#include "core/programmer/head_tag_colour.h"

#include "core/input/setup_options.h"
#include "core/output/universe_settings.h"
#include "core/programmer/park.h"
#include "core/show/channel_slots.h"
#include "core/show/head_icons.h"
#include "core/show/layout_items.h"
#include "core/show/users.h"

namespace {

constexpr uint32_t option_col_tags = 158;
enum : uint32_t {
    tag_fixture_type = 1, tag_attach_objects = 2, tag_multi_console = 4, tag_parked = 5, tag_patch = 6, tag_zone = 7, tag_universes = 9,
    tag_users = 10
};
constexpr uint32_t zone_colours[8] = {0x804000, 0xFF0000, 0xFFA500, 0xFFFF00, 0x00FF80, 0x0000FF, 0x00FFFF, 0xFF80FF};
constexpr uint32_t head_icon_base = 0x21000000;
// By the channel's controlling console, 0-4.
constexpr uint32_t console_colours[5] = {0xFF0000, 0x0000FF, 0x00FFFF, 0xFFFF00, 0xFF80FF};

uint32_t fixture_type_colour(uint32_t channel) {
    const uint32_t icon = head_icon_id(channel);
    // The low 24 bits number the icon, so 0x21000008 gives case 8. An id with another top byte
    // turns into 0 and takes the grey default.
    switch ((icon & 0xff000000u) == head_icon_base ? icon & 0xffffff : 0) {
    case 1: return 0x0000FF;
    case 8: return 0xFF0000;
    case 9: return 0xFFFF00;
    case 30: return 0x00FFFF;
    case 36: return 0xFF80FF;
    case 38: return 0x00FF80;
    default: return 0xC0C0C0;
    }
}

// The tag of the object the head's layout item hangs on.
uint32_t attached_object_colour(uint32_t channel) {
    const LayoutItem* item = find_head_layout_item(channel);
    const LayoutItem* object = item && item->parent_id ? find_layout_item(item->parent_id) : nullptr;
    return object ? object->words[0] & 0xFFFFFF : 0;
}

uint32_t tag_colour(const ChannelSlot& s) {
    // Counted from 0 with 512 channels each: channel 512 is in universe 0 and 513 in universe 1.
    // Channel 0 would wrap, but get_head_display_colour has already refused it.
    const uint32_t universe = (s.channel - 1) >> 9;
    switch (setup_value(option_col_tags)) {
    case tag_fixture_type: return fixture_type_colour(s.channel);
    case tag_attach_objects: return attached_object_colour(s.channel);
    case tag_multi_console:
        if (!setup_value(opt_show_data_sync_type)) return 0;
        return s.channel_owner < 5 ? console_colours[s.channel_owner] : 0;
    case tag_parked: return (s.selection_flags & prog_parked) ? 0xFF0000 : 0;
    case tag_patch: return s.window_word[0] & 0xFFFFFF;   // the patch's own tag colour
    // The bound keeps the read inside the table. A stored zone of 9 shares the colour of zone 1,
    // as 9 % 8 = 1.
    case tag_zone: return universe < max_universes ? zone_colours[(engine_universe_table.third[universe] & 0xF) % 8] : 0;
    case tag_universes: return zone_colours[universe % 8];
    case tag_users: return current_user_may_control_channel(s.channel) ? 0xFF0000 : 0;
    default: return 0;
    }
}

}  // namespace

// Returns 1 only for a non-zero colour, so a black tag counts as none.
int get_head_display_colour(uint32_t channel, uint32_t* out) {
    *out = 0;
    const ChannelSlot* s = channel && channel <= patch_channel_count() ? slot_of(channel) : nullptr;
    if (!s || !s->personality) return 0;
    *out = tag_colour(*s);
    return *out != 0;
}
