// The encoders of the palette windows: the attribute a head type gives an encoder entry, the
// common legend, turn and press, and the typed times of a change.
#include <cstdio>

#include "console/patch/palette_window.h"
#include "core/show/attribute_ranges.h"
#include "core/heads/attributes.h"
#include "core/heads/personality.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/status_line.h"
#include "core/programmer/active_values.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/channel_times.h"
#include "core/programmer/programmer.h"
#include "core/programmer/typed_attribute_entry.h"
#include "core/programmer/undo.h"
#include "core/show/channel_slots.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/encoder_order.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_messages.h"

namespace {

// Turns the movement and presses of a palette window's encoders into changes of the selected
// heads' attributes, and writes the legends that show the result. Turn and press both try the held
// REMOVE, SET and MOVE keys first and touch the value only when none is down. The legend needs the
// window's current head, while the changes go to the whole selection. Attribute numbers from 64
// up, palette_no_encoder among them, mean no attribute: the legend goes blank and turn and press
// return 0.
constexpr int legend_plain = 0, legend_available = 2;
constexpr uint32_t key_remove_code = 171, key_set_code = 172, key_move_code = 173;

// The head type's name of its channel for the attribute; null when it has none.
const char* channel_name_of(const ChannelSlot* head, uint32_t attribute) {
    const Personality* p = head ? head->personality : nullptr;
    if (!p || attribute >= 64) return nullptr;
    const uint16_t k = p->coarse_channel_of[attribute];
    // The sentinel, an index past the type's channels and an empty name all give null; the legend
    // then uses the attribute's long name.
    if (k == no_channel_index || k >= p->channel_count || !p->channels[k].name[0]) return nullptr;
    return p->channels[k].name;
}

}  // namespace

// The keys are tried in the order REMOVE, SET, MOVE, and only the first one held acts. The comma
// drops the action's own result, so true says that a key was held, not that anything changed.
bool held_key_action(uint32_t attribute) {
    if (key_held(key_remove_code)) return remove_attribute_from_programmer(attribute), true;
    if (key_held(key_set_code)) return activate_attribute(attribute), true;
    if (key_held(key_move_code)) return make_attribute_hard_values(attribute), true;
    return false;
}

namespace {

// A palette window's encoder with REMOVE, SET or MOVE held acts on its attribute's whole group.
bool held_group_action(uint32_t attribute) {
    if (key_held(key_remove_code)) return remove_attribute_group_from_programmer(attribute), true;
    if (key_held(key_set_code)) return activate_attribute_group(attribute), true;
    if (key_held(key_move_code)) return make_attribute_group_hard_values(attribute), true;
    return false;
}

}  // namespace

uint32_t head_encoder_attribute(const ChannelSlot* head, uint32_t entry) {
    if (!head || !head->personality || entry > 255) return palette_no_encoder;
    return head->personality->encoder_attribute[entry];
}

// The cap keeps the button ids within 400 to 419, so a panel with 24 encoders uses the first 20.
int palette_encoder_count() { return encoder_count > 20 ? 20 : encoder_count; }

// Has to run before palette_encoder_legend, which writes only while the window owns the encoder;
// attaching here is what makes it the owner.
void attach_palette_encoders(int id) {
    // The Halvard panel has its two encoder rows the other way round.
    if (halvard_layout() == halvard_layout_kind) {
        static const int32_t order[encoder_order_count] = {4, 5, 6, 7, 0, 1, 2, 3};
        set_encoder_order(order);
    } else {
        reset_encoder_order();
    }
    for (int k = 0; k < palette_encoder_count(); ++k) {
        const int encoder = first_encoder_button + k;
        // The button face carries the encoder's presses to the window; the legend its turns.
        set_soft_button(encoder, "", "", "", id, encoder, 2);
        attach_encoder(encoder, id, encoder);
        set_encoder_legend(encoder, "", "", "", id, encoder, legend_plain, 0);
    }
}

// Falls through from least to most known: blank without an attribute, the long name without a head
// or value, "--" when the value comes back with 0 bytes, else the formatted value and its range.
void palette_encoder_legend(int id, int encoder, uint32_t attribute) {
    if (encoder_owner(encoder, id) != id) return;
    auto legend = [&](const char* l1, const char* l2, const char* l3, int style, int image) {
        set_encoder_legend(encoder, l1, l2, l3, id, encoder, style, image);
    };
    if (attribute >= 64) return legend("", "", "", legend_plain, 0);
    const ChannelSlot* head = palette_current_head(id);
    uint32_t value = 0;
    int bytes = 0;
    if (!head || !get_selected_attribute_value16(attribute, &value, &bytes))
        return legend(attribute_long_name(attribute), "", "", legend_plain, 0);
    const char* name = channel_name_of(head, attribute);
    if (!name) name = attribute_long_name(attribute);
    if (bytes == 0) return legend(name, "--", "", legend_available, 0);
    char text[40];
    const uint32_t channel = find_selected_attribute_channel(attribute);
    format_attribute_value(text, sizeof text, value, bytes, attribute, channel);
    int32_t range_colour = 0;
    // Ranges are looked up by the top byte: a 2-byte value 0x80FF is shifted by 8 to 0x80, a
    // 3-byte 0x123456 by 16 to 0x12.
    const uint8_t coarse = uint8_t(bytes >= 2 ? value >> ((bytes - 1) * 8) : value);
    const char* range = channel_range_name(channel, coarse, &range_colour, false);
    legend(name, text, range ? range : "", legend_available, range_colour);
}

int palette_encoder_turn(int, uint32_t attribute, int32_t steps, bool invert) {
    if (attribute >= 64) return 0;
    if (!held_group_action(attribute)) {
        // Empty times: a turn does not take the times typed on the command line.
        const ProgrammerTimes times{};
        adjust_selected_heads_attribute(attribute, steps, &times, invert);
    }
    mark_data_windows_dirty();
    return 1;
}

int palette_encoder_press(int id, uint32_t attribute, bool centre) {
    if (attribute >= 64) return 0;
    if (held_group_action(attribute)) return 1;
    const uint32_t channel = find_selected_attribute_channel(attribute);
    if (!channel) return 0;
    // With the SET key still down the group action above has already returned, so this branch
    // serves a SET that is pending after the key was let go. It returns 1 even when nothing is
    // stored, so typed text never ends up stepping a range.
    if ((command_mode & mode_set) && command_line_text[0]) {
        if (palette_current_head(id)) {
            set_key_down(key_shift, 0);
            if (store_typed_attribute_value(attribute, channel)) show_message("Stored value to attribute", false);
        }
        return 1;
    }
    if (centre) {
        reset_selected_heads_attribute(attribute);
    } else {
        const uint8_t from = get_channel_programmer_level(channel);
        const bool back = shift_held() || input_state.previous_step_flag;
        // The step starts from the level of the one channel found, and the resulting value then
        // goes to the selected heads alike.
        const uint16_t to = back ? previous_range_value(channel, from) : next_range_value(channel, from);
        set_selected_heads_attribute(attribute, to, nullptr, 1);
    }
    mark_data_windows_dirty();
    return 1;
}

ProgrammerTimes typed_palette_times() {
    const LevelTimes t = read_level_times();
    ProgrammerTimes times;
    times.fade_time = t.fade;
    times.fade_start = t.fade_start;
    times.delay = t.delay;
    times.delay_start = t.delay_start;
    // The given flags travel beside the times, so a time given as 0 stays distinct from no time at
    // all.
    times.spread_fade = t.fade_given ? 1 : 0;
    times.spread_delay = t.delay_given ? 1 : 0;
    times.spread = t.fan ? 1 : 0;
    return times;
}
