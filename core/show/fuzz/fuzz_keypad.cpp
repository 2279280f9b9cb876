// Whatever the operator types goes through every keypad parser and both Enter commands.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/groups.h"
#include "core/show/keypad_parse.h"
#include "core/programmer/level_commands.h"
#include "core/show/object_store.h"
#include "core/show/patching.h"
#include "core/show/selection.h"
#include "core/show/tests/show_hook_recorder.h"

namespace {

// Heads 1 to 20 are dimmers on the channels of the same number; heads 21 to 30 are spots placed 16
// channels apart from 100, the last starting at 244.
void build_rig() {
    console_settings.universe_count = 2;
    allocate_channel_slots();
    Personality* dimmer = generic_dimmer();
    Personality* spot = generic_spot_16ch();
    for (uint32_t n = 1; n <= 20; ++n) patch_personality_at(n, n, dimmer, "Dimmer");
    for (uint32_t n = 0; n < 10; ++n) patch_personality_at(100 + n * 16, 21 + n, spot, "Spot");
    rebuild_patch_indexes();
    // The members are deliberately varied: both head types, and not in ascending order.
    Group* g = new_group(1, 3);
    g->members[0] = 1;
    g->members[1] = 100;
    g->members[2] = 5;
    group_table[1] = g;
}

}  // namespace

// The rig is built once per process, so selections and levels left by one input are still there
// for the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        build_rig();
        ready = true;
    }
    char text[command_line_capacity];
    // Longer input is cut to leave room for the terminator. A zero byte inside the data ends the
    // text early.
    const size_t n = size < sizeof text - 1 ? size : sizeof text - 1;
    std::memcpy(text, data, n);
    text[n] = 0;

    set_command_line_text(text);
    static std::vector<uint32_t> out(head_list_capacity);
    parse_head_list(out.data(), out.size(), false);
    // A second pass with room for just 16 heads exercises the output limit.
    parse_head_list(out.data(), 16, true);
    parse_dmx_address_text();
    parse_playback_number_text();
    TimingEntry t{};
    parse_timing_text(text, &t);
    parse_time_of_day(text);
    parse_time_hundredths(text, true);
    uint8_t bytes[32];
    parse_byte_list(text, bytes, sizeof bytes);
    uint32_t a = 0, b = 0;
    int f1, f2, f3, f4;
    parse_patch_address_text(text, &a, &b, &f1, &f2, &f3, &f4);
    float x, y;
    parse_value_range_text(text, &x, &y);

    // The text is set again before each command, since the one before may have changed the command
    // line.
    set_command_line_text(text);
    // The input size picks the flags, so both values get tried: a size of 6 passes false here and
    // true to the selection below.
    execute_level_command(size % 2 == 1);
    set_command_line_text(text);
    select_from_command_line(size % 3 == 0);
    set_command_line_text(text);
    set_extra_addresses_from_text(100, text);
    refresh_all_extra_address_links();
    char title[120];
    format_selection_title(title, sizeof title);
    // No engine runs here: what the input queued for it is taken and freed.
    clear_recorded_engine_posts();
    return 0;
}
