/*
 * Copies setup options and the universe table out of their global stores and into engine commands.
 * A full post first passes the console role and a few options to take_console_settings, then
 * queues the universe table, then sends one struct filled from setup_value. The universe part can
 * also be posted alone. Nothing is cached here, so the stores must hold their new values before
 * either function is called.
 */
#include "core/files/settings_to_engine.h"

#include "core/engine/engine_builders.h"
#include "core/files/settings_record.h"
#include "core/input/base_task.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/output/output_seams.h"

#include <algorithm>

namespace {

// Setup option ids of the values the engine keeps copies of.
enum : uint32_t {
    id_visualiser = 9, id_unused_channels_return = 16, id_programmer_overrides_htp = 17,
    id_stomp_playbacks = 72, id_htp_fx_add_subtract = 73, id_go_reasserts = 74,
    id_send_to_applications = 84, id_timecode_frame_type = 115, id_timecode_continue_frames = 116,
    id_timecode_jump_detect_frames = 117, id_hot_takeover_detect_time = 129, id_message_window = 52, id_timecode_backward_jumps = 170,
};

// The setup table keeps an address with its first octet in the low byte; the engine wants it in
// the top byte.
uint32_t first_octet_high(uint32_t address) { return __builtin_bswap32(address); }

}  // namespace

int post_universe_config_to_engine() {
    // The clamp keeps the loop inside both the local array and the table's columns. A universe
    // count of 0 posts an empty table.
    const uint32_t count = std::min<uint32_t>(universe_count, max_universes);
    engine::UniverseWords words[max_universes] = {};
    const UniverseTable& t = settings_record_state.universes;
    for (uint32_t u = 0; u < count; ++u) words[u] = {t.flags[u], t.second[u], t.third[u]};
    return engine::engine_post_universe_config(count, words);
}

int post_settings_to_engine() {
    take_console_settings(console_role, setup_value(opt_sacn_priority), setup_value(opt_timecode_decode),
                          setup_value(id_message_window));
    const int universes_posted = post_universe_config_to_engine();

    engine::EngineSettingsValues v{};
    v.debug_word = setup_value(opt_debug_mode);
    v.visualiser_word = setup_value(id_visualiser);
    v.return_to_defaults = setup_value(id_unused_channels_return);
    v.timecode_jump_detect_frames = setup_value(id_timecode_jump_detect_frames);
    // Octets 1, 2, 3, 4 are stored as 0x04030201 and reach the engine as 0x01020304.
    v.own_ip = first_octet_high(setup_value(opt_ip_address));
    v.subnet_mask = first_octet_high(setup_value(opt_subnet_mask));
    v.timecode_frame_type = setup_value(id_timecode_frame_type);
    v.timecode_continue_frames = setup_value(id_timecode_continue_frames);
    v.timecode_backward_jumps = setup_value(id_timecode_backward_jumps);
    v.output_mode = setup_value(opt_reduced_rate_output);
    v.programmer_htp_mode = setup_value(id_programmer_overrides_htp);
    // This one is a deadline kept in a global, not a setup option.
    v.output_holdoff = engine_holdoff_deadline;
    v.stomp_mode = setup_value(id_stomp_playbacks);
    v.takeover_detect_time = setup_value(id_hot_takeover_detect_time);
    v.send_to_applications = setup_value(id_send_to_applications);
    v.htp_fx_mode = setup_value(id_htp_fx_add_subtract);
    v.go_reasserts = setup_value(id_go_reasserts);
    v.takeover_mode = setup_value(opt_hot_takeover_mode);
    // The && leaves the settings unsent when the universe table could not be queued. A result of 0
    // therefore does not tell how much was queued, and take_console_settings has already run by
    // then.
    return universes_posted && engine::engine_post_settings(v) ? 1 : 0;
}
