/*
 * Applies a wand's encoder turns to the selected heads and builds the texts and the name list that
 * report on them. A turn's id is mapped to an attribute, the step is handed on for the selection,
 * and the first selected head's value is then read back and posted as a command line message.
 * Values are brought to 16 bits before printing, whatever width they are read in. The name list is
 * written straight into the shared send buffer, so it must be sent before another message is
 * begun.
 */
#include "core/remote/wand_attributes.h"

#include <cstdio>
#include <cstring>

#include "core/heads/attributes.h"
#include "core/heads/personality.h"
#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/attribute_values.h"
#include "core/remote/wand_message.h"
#include "core/remote/wand_remote.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"

namespace {

constexpr uint32_t attribute_pan = 4, attribute_tilt = 5;

// The tests run in order: a null type and attributes from 64 up are turned away before the table
// is read. A channel index at or past channel_count counts as absent, so attribute_name can index
// channels with it.
bool type_has(const Personality* type, uint32_t attribute) {
    return type && attribute < 64 && type->coarse_channel_of[attribute] != no_channel_index &&
           type->coarse_channel_of[attribute] < type->channel_count;
}

// The head type's own name of the attribute, else the console's.
const char* attribute_name(const Personality* type, uint32_t attribute) {
    if (type_has(type, attribute)) {
        const char* own = type->channels[type->coarse_channel_of[attribute]].name;
        if (own[0]) return own;
    }
    return attribute_long_name(attribute);
}

// The first selected head's value of the attribute as 16 bits.
uint32_t value16(uint32_t attribute) {
    uint32_t value = 0;
    int bytes = 0;
    get_selected_attribute_value16(attribute, &value, &bytes);
    // A one-byte value moves to the high byte, so 255 becomes 65280 and prints as 99.611%; a
    // three-byte value loses its lowest byte.
    if (bytes == 1) return value << 8;
    if (bytes == 3) return value >> 8;
    return value;
}

void format_value(uint32_t value, char* out, size_t size) {
    const uint32_t display = setup_value(opt_attribute_display);
    // 32768 prints as 50.001% here, as 32768 in mode 2 and as its high byte, 128, otherwise.
    if (display == 1 || display == 3) std::snprintf(out, size, "%2.3f%%", double(value) * 100.0 / 65535.0);
    else if (display == 2) std::snprintf(out, size, "%u", unsigned(value));
    else std::snprintf(out, size, "%u", unsigned(value >> 8));
}

}  // namespace

const char* wand_attribute_value_text(uint32_t attribute, char* out, size_t size) {
    const ChannelSlot* head = first_selected_slot();
    // With nothing selected out is left unwritten, so callers must test the result before using
    // the text.
    if (!head) return nullptr;
    const unsigned number = unsigned(head->head_number);
    char a[24], b[24];
    // Pan and tilt are shown as a pair, whichever of them was asked for.
    if (attribute == attribute_pan || attribute == attribute_tilt) {
        format_value(value16(attribute_pan), a, sizeof a);
        format_value(value16(attribute_tilt), b, sizeof b);
        std::snprintf(out, size, "Hd %u pan %s tilt %s", number, a, b);
    } else {
        format_value(value16(attribute), a, sizeof a);
        std::snprintf(out, size, "Hd %u %.15s %s", number, attribute_name(head->personality, attribute), a);
    }
    return out;
}

const char* wand_colour_value_text(char* out, size_t size) {
    const ChannelSlot* head = first_selected_slot();
    if (!head) return nullptr;
    char c[24], m[24], y[24];
    format_value(value16(16), c, sizeof c);
    format_value(value16(17), m, sizeof m);
    format_value(value16(18), y, sizeof y);
    std::snprintf(out, size, "Hd %u cyan %s mag %s yel %s", unsigned(head->head_number), c, m, y);
    return out;
}

int turn_wand_encoder(uint16_t id, int16_t value) {
    // Id 261 gives attribute 5; an id outside the known ones falls to attribute 0, as 256 does.
    const uint32_t position = id == 1 ? attribute_pan : id == 2 ? attribute_tilt : (id >= 256 && id < 320) ? id - 256u : 0;
    // Widened before the sign is turned, so -32768 becomes 32768 without overflow.
    const int32_t step = -int32_t(value);
    char text[80];
    // During the encoder test the turn is only reported and no head changes.
    if (board_test_active && board_test_encoders) {
        if (id == 1 || id == 2) std::snprintf(text, sizeof text, "Board test mode.  Wand enc %c val %i", id == 1 ? 'A' : 'B', int(step));
        else std::snprintf(text, sizeof text, "Board test mode.  Wand attrib %u val %i", unsigned(position), int(step));
        post_command_line_message(text, false);
        return 1;
    }
    const ChannelSlot* head = first_selected_slot();
    if (!head) return 0;
    // The first head's type decides the step for the whole selection: 300 stays 300 if it has the
    // attribute, else becomes 1, and steps smaller than 256 become 0.
    adjust_selected_heads_attribute_fine(position, type_has(head->personality, position) ? step : step / 256, nullptr, false);
    if (wand_attribute_value_text(position, text, sizeof text)) post_command_line_message(text, false);
    call_hook(SubsystemHook::mark_data_windows_dirty);
    return 1;
}

int send_wand_attribute_names(uint32_t address, bool head_order) {
    uint8_t* p = wand_payload();
    uint16_t count = 0;
    auto put = [&](int slot, int32_t attribute, const char* name) {
        // Ids take 4 bytes each from 6 and names 16 bytes each from 262, so slot 63 ends at 1286,
        // the length sent. A null name stays empty because wand_payload cleared the buffer.
        put_u32(p + 6 + 4 * slot, uint32_t(attribute));
        if (name) std::snprintf(reinterpret_cast<char*>(p + 262 + 16 * slot), 16, "%s", name);
    };
    if (head_order) {
        const ChannelSlot* head = first_selected_slot();
        const Personality* type = head ? head->personality : nullptr;
        // Without a selected head all 64 slots are sent as -1.
        for (uint32_t a = 0; a < 64; ++a) {
            if (type_has(type, a)) put(int(a), int32_t(a), attribute_name(type, a));
            else put(int(a), -1, nullptr);
        }
        count = 64;
    } else {
        // The encoder pairs: attributes 2k and 2k + 1; the reserved attribute is no attribute.
        for (uint32_t pair = 0; pair < 32; ++pair) {
            const uint32_t first = 2 * pair, second = first + 1;
            const bool has_second = second != uint32_t(no_attribute);
            put(count, int32_t(first), attribute_long_name(first));
            put(count + 1, has_second ? int32_t(second) : -1, has_second ? attribute_long_name(second) : nullptr);
            count = uint16_t(count + 2);
        }
        for (int slot = count; slot < 64; ++slot) put(slot, -1, nullptr);
    }
    put_u16(p + 4, count);
    return send_wand_message(address, wand_attribute_names, 1286);
}
