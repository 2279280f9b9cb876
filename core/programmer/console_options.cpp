#include "core/programmer/console_options.h"

#include "core/input/setup_options.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/programmer_services.h"

namespace {

enum : uint32_t {
    id_activate_chans_head = 14, id_programmer_tracking = 15, id_programmer_overrides_fx = 18,
    id_record_merge_overrides_times = 23, id_update_clears_programmer = 24, id_icon_size = 40,
    id_split_crossfade = 70, id_stomp_playbacks = 72, id_go_reasserts = 74, id_fader_off_zero_reasserts = 75,
    id_tap_to_time_buttons = 79, id_playback_sync_type = 131, id_ltp_threshold = 135,
    id_playback_sync_slave_mode = 151, id_console_mode = 156,
};

uint16_t word(uint32_t id) { return uint16_t(setup_value(id)); }

}  // namespace

void take_console_options() {
    ProgrammerOptions& p = programmer_options;
    p.activate_chans_head = word(id_activate_chans_head);
    p.programmer_tracking = word(id_programmer_tracking);
    p.programmer_overrides_fx = uint16_t(setup_value(id_programmer_overrides_fx) & 1);
    p.record_merge_overrides_times = word(id_record_merge_overrides_times);
    p.icon_size = word(id_icon_size);
    p.update_clears_programmer = word(id_update_clears_programmer);

    PlaybackOptions& b = playback_options;
    b.go_reasserts = word(id_go_reasserts);
    b.ltp_threshold = word(id_ltp_threshold);
    b.playback_sync_type = word(id_playback_sync_type);
    b.playback_sync_slave_mode = word(id_playback_sync_slave_mode);
    b.tap_to_time_buttons = word(id_tap_to_time_buttons);
    b.stomp_playbacks = word(id_stomp_playbacks);
    b.fader_off_zero_reasserts = setup_value(id_fader_off_zero_reasserts) != 0;
    b.split_crossfade = word(id_split_crossfade);
    b.console_mode = word(id_console_mode);
}
