#include "apps/corvane-console/engine_wiring.h"
#include "apps/corvane-console/pixel_map_wiring.h"

#include "core/files/settings_to_engine.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_thread.h"
#include "core/engine/sound_to_light.h"
#include "core/input/base_task.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/artnet.h"
#include "core/output/engine_senders.h"
#include "core/output/keldnet.h"
#include "core/output/rdm_patching.h"
#include "core/output/rdm_queue.h"
#include "core/output/rdmnet.h"
#include "core/output/universe_settings.h"
#include "core/input/shell_state.h"
#include "core/platform/clock.h"
#include "core/platform/network_interfaces.h"
#include "core/output/ping.h"
#include "core/files/settings_record.h"
#include "core/files/small_show_records.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/remote/wyg_link.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/media_server_seam.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/users.h"
// Last: the window header brings Qt, whose macros clash with the engine's field names.
#include "console/windows/window_messages.h"

#include <algorithm>
#include <cstring>
#include "console/media/capture_link.h"

namespace {

int size_engine(const HookArgs& args) {
    engine::set_engine_universe_capacity(uint32_t(args.a > 0 ? args.a : 1));
    return 0;
}

int start_engine(const HookArgs&) {
    install_network_senders();
    install_vis_link_senders();
    install_capture_sender();
    if (!engine::start_engine()) return 0;
    start_pixel_map_media();
    return 1;
}

int stop_engine(const HookArgs&) {
    engine::stop_engine();
    close_wyg_socket();
    stop_pixel_map_media();
    return 0;
}

int post_settings(const HookArgs&) { return post_settings_to_engine(); }

// Patching a media server looks for its node among the Art-Net nodes that answered our polls.
uint32_t find_artnet_node(const char* text, uint32_t* address) {
    const int found = find_artnet_node_by_name(text, address);
    return found > 0 ? uint32_t(found) : 0;
}

// The Keldnet step reads the setup and the console's own universe table, and a changed node list
// redraws the NETWORK window.
constexpr int network_window = 35;
void take_keldnet_settings() {
    keldnet_settings.ip_address = setup_value(opt_ip_address);
    keldnet_settings.subnet_mask = setup_value(opt_subnet_mask);
    keldnet_settings.wings_and_interfaces = setup_value(opt_wings_and_interfaces);
    keldnet_settings.console_universes = &settings_record_state.universes;
    keldnet_settings.console_universe_count = int(settings_record_state.configured_universes);
}
int run_keldnet_stage() {
    take_keldnet_settings();
    const int result = keldnet_stage(engine::engine_tick.load(std::memory_order_relaxed));
    if (keldnet_state.network_window_changed) {
        keldnet_state.network_window_changed = false;
        mark_window_dirty(network_window);
    }
    return result;
}

// The RDM stage sends the queued requests under the console's current address; what the
// responses changed redraws the NETWORK window.
int run_rdm_stage() {
    const uint32_t now = engine::engine_tick.load(std::memory_order_relaxed);
    rdm_head_creation_step(now);
    const int result = rdm_tick(setup_value(opt_ip_address), now);
    if (rdm_take_network_window_dirty()) mark_window_dirty(network_window);
    return result;
}

int run_rdmnet_stage() { return rdmnet_tick(0); }

int handle_engine_events() { return engine::process_engine_events(); }

int write_engine_events() {
    engine::flush_engine_event_log();
    return 0;
}

// --- What the fader control surface drives ---

constexpr uint32_t option_follows_last_touched = 77;   // "Current playback follows last touched"
const ProgrammerTimes* const no_times = nullptr;

uint8_t level_byte(uint32_t level) { return uint8_t(level > 255 ? 255 : level); }
bool is_playback(uint32_t p) { return p < uint32_t(playback_count); }

void fader_sets_playback(uint32_t p, uint32_t level) {
    if (is_playback(p)) set_playback_fader_level(uint16_t(p), uint16_t(level > 256 ? 256 : level));
}
uint32_t stored_fader_level(uint32_t p) {
    if (!is_playback(p)) return 0;
    const int16_t l = playback_state.fader_level[p];
    return l <= 0 ? 0 : uint32_t(l);
}
// The buttons run the shell's playback button handling.
void fader_button(uint32_t parameter, uint32_t function, uint32_t pressed) {
    call_hook(SubsystemHook::handle_playback_button, int(parameter), int(function), int(pressed));
}
void fader_selects_playback(uint32_t p) {
    if (is_playback(p)) select_playback(uint16_t(p));
}
uint32_t current_playback() { return selected_playback; }
bool follows_last_touched() { return setup_value(option_follows_last_touched) != 0; }
uint32_t ltp_level() { return playback_options.ltp_threshold; }

void fader_sets_channel(uint32_t ch, uint32_t level) { set_channel_programmer_value(ch, level_byte(level), no_times); }
void fader_removes_channel(uint32_t ch) { remove_channel_from_programmer(ch, 0); }
void fader_sets_group(uint32_t g, uint32_t level) { set_group_intensity(g, level_byte(level), no_times); }
void fader_removes_group(uint32_t g) { remove_group_from_programmer(g); }
uint32_t programmer_level_of(uint32_t ch) { return valid_channel(ch) ? uint8_t(programmer_entry(ch).level) : 0; }
uint32_t channels_in_patch() { return patch_channel_count(); }

// A head's intensity channel, or its first channel when its personality has none.
uint32_t intensity_or_first(uint32_t head_first) {
    const ChannelSlot* s = slot_of(head_first);
    if (!s || !s->personality) return head_first;
    const uint16_t k = s->personality->coarse_channel_of[0];
    return k != no_channel_index && valid_channel(head_first + k) ? head_first + k : head_first;
}
// A "Heads" wing fader's channel: the head's intensity; for a head without one, the virtual
// dimmer its colour channel links to; else its first channel.
uint32_t head_intensity_at(uint32_t index) {
    if (!head_start_order || index >= patched_head_count) return 0;
    const uint32_t first = head_start_order[index];
    const ChannelSlot* s = slot_of(first);
    if (s && s->personality && s->personality->coarse_channel_of[0] == no_channel_index) {
        const uint16_t red = s->personality->coarse_channel_of[16];
        const ChannelSlot* colour = red != no_channel_index ? slot_of(first + red) : nullptr;
        if (colour && colour->vdim_link && valid_channel(colour->vdim_link)) return colour->vdim_link;
    }
    return intensity_or_first(first);
}
uint32_t selected_head_intensity(uint32_t index) {
    const ChannelSlot* s = nth_selected_head(index);
    return s ? intensity_or_first(s->channel) : 0;
}
uint32_t first_selected() { return first_selected_channel(); }
bool no_head_selected() { return count_selected_heads() == 0; }
bool additive_selection() { return head_select_is_additive(); }
void fader_selects_head(uint32_t ch) { select_head(ch); }
void fader_deselects_head(uint32_t ch) { deselect_head(ch); }
void fader_deselects_all() { deselect_all_heads(); }
void fader_toggles_head(uint32_t ch) { toggle_head_selection(ch); }
void fader_adds_group(uint32_t g, bool add) { add_group_to_selection(g, add, false); }
void fader_selects_group(uint32_t g) { select_group(g); }
bool group_in_selection(uint32_t g) { return group_is_selected(g) != 0; }
bool user_may_record() { return recording_allowed() != 0; }

// --- What an FX copy reads of the patch ---

// The first channel of the head starting at head_first with this attribute; fine channels (patch
// flag 0x8) take no part in FX.
uint32_t head_fx_channel(uint32_t head_first, uint16_t attribute) {
    const ChannelSlot* head = slot_of(head_first);
    if (!head || !head->personality || head->head_offset != 0) return 0;
    for (uint32_t k = 0; k < head->personality->channel_count && valid_channel(head_first + k); ++k) {
        const ChannelSlot& c = channel_slot_table[head_first + k];
        if (c.head_offset != k) break;
        if (c.attribute == attribute && !(c.patch_flags & patch_fine)) return head_first + k;
    }
    return 0;
}

// The patch facts of a channel; its partner is the virtual-dimmer link, as the show gives the
// engine its channel pairs, and its home the low byte of its home value word.
bool fx_channel_info(uint32_t ch, engine::FxShowChannel* out) {
    const ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality || !out) return false;
    out->attribute = uint16_t(s->attribute);
    out->element = s->element;
    out->head_first = ch - s->head_offset;
    out->home = uint8_t(s->default_value & 0xff);
    out->partner = s->vdim_link;
    return true;
}

void connect_control_surface() {
    engine::EngineHooks& h = engine::engine_hooks();
    h.set_playback_fader_level = &fader_sets_playback;
    h.stored_playback_level = &stored_fader_level;
    h.handle_playback_button = &fader_button;
    h.select_playback = &fader_selects_playback;
    h.selected_playback = &current_playback;
    h.follows_last_touched = &follows_last_touched;
    h.ltp_activate_level = &ltp_level;
    h.set_channel_programmer_value = &fader_sets_channel;
    h.remove_channel_from_programmer = &fader_removes_channel;
    h.set_group_intensity = &fader_sets_group;
    h.remove_group_from_programmer = &fader_removes_group;
    h.channel_level = &programmer_level_of;
    h.channel_count = &channels_in_patch;
    h.head_intensity_channel = &head_intensity_at;
    h.selected_head_channel = &selected_head_intensity;
    h.first_selected_channel = &first_selected;
    h.head_selection_empty = &no_head_selected;
    h.selecting_additive = &additive_selection;
    h.select_head = &fader_selects_head;
    h.deselect_head = &fader_deselects_head;
    h.deselect_all_heads = &fader_deselects_all;
    h.toggle_head_selection = &fader_toggles_head;
    h.add_group_to_selection = &fader_adds_group;
    h.select_group = &fader_selects_group;
    h.group_selected = &group_in_selection;
    h.recording_allowed = &user_may_record;
}

// The status line's flags. A DMX test pattern is set in bits 0x78 of a universe's second word.
int any_dmx_test_pattern(const HookArgs&) {
    const UniverseTable& t = settings_record_state.universes;
    for (uint32_t u = 0; u < console_settings.universe_count && u < max_universes; ++u)
        if (t.second[u] & 0x78) return 1;
    return 0;
}

// The network settings are invalid when the console talks to the network (a universe enabled with
// a network protocol, a net session or a sync) from an address no interface of this host holds.
int network_settings_invalid(const HookArgs&) {
    constexpr uint32_t network_protocol_bits = 0x9987000;
    bool networked = setup_value(opt_net_session_mode) != 0 || setup_value(opt_show_data_sync_type) != 0 ||
                     setup_value(opt_playback_sync_type) != 0;
    const UniverseTable& t = settings_record_state.universes;
    for (uint32_t u = 0; u < console_settings.universe_count && u < max_universes && !networked; ++u)
        networked = (t.flags[u] & universe_output_enabled) && (t.flags[u] & network_protocol_bits);
    if (!networked) return 0;
    // The setup table keeps addresses with the first octet in the low byte: network byte order.
    // The status line asks on every repaint check; reading the interfaces is a netlink dump, so
    // an answer holds for a second unless the address or mask changes.
    static uint32_t checked_address = 0, checked_mask = 0;
    static uint64_t checked_at = 0;
    static bool held = false, checked = false;
    const uint32_t address = setup_value(opt_ip_address), mask = setup_value(opt_subnet_mask);
    const uint64_t now = platform::monotonic_ms();
    if (!checked || address != checked_address || mask != checked_mask || now - checked_at >= 1000) {
        held = interface_has_address(address, mask) != 0;
        checked = true;
        checked_address = address;
        checked_mask = mask;
        checked_at = now;
    }
    return held ? 0 : 1;
}

}  // namespace

void connect_engine_to_console() {
    set_subsystem_hook(SubsystemHook::post_universe_count, &size_engine);
    set_subsystem_hook(SubsystemHook::start_engine_thread, &start_engine);
    set_subsystem_hook(SubsystemHook::stop_engine_thread, &stop_engine);
    set_subsystem_hook(SubsystemHook::engine_post_settings, &post_settings);
    set_network_node_finder(&find_artnet_node);
    // The engine counts its ticks from its own start, just before the log opens, so the log's
    // reset has nothing to do: the GUI never writes the engine's counter.
    set_engine_tick_source(&engine::engine_tick_for_log, nullptr);
    set_engine_clock_source([](int32_t* seconds, int32_t* hundredths) {
        *seconds = engine::engine_clock_seconds.load(std::memory_order_acquire);
        *hundredths = engine::engine_clock_hundredths.load(std::memory_order_acquire);
    });
    set_base_stage_function(BaseStage::bk_event, &handle_engine_events);
    set_base_stage_function(BaseStage::write_events, &write_engine_events);
    set_base_stage_function(BaseStage::keldnet, &run_keldnet_stage);
    // Core start opens the Keldnet socket once the address is known; the stage retries later.
    set_subsystem_hook(SubsystemHook::open_keldnet_socket, [](const HookArgs&) {
        take_keldnet_settings();
        return open_keldnet_if_needed();
    });
    // A frame of the audio module's band levels (its 14 bytes in text) drives the sound-to-light
    // analysis.
    set_subsystem_hook(SubsystemHook::process_audio_band_frame, [](const HookArgs& a) {
        if (!a.text || a.out_size < engine::audio_frame_bands) return 0;
        uint8_t frame[engine::audio_frame_bands];
        std::memcpy(frame, a.text, sizeof frame);
        engine::process_audio_band_frame(frame);
        return 1;
    });
    // The remote trigger: steps waiting on it go on at the next tick; its audio bump is every band
    // at full with a beat, then quiet.
    set_subsystem_hook(SubsystemHook::latch_remote_trigger, [](const HookArgs&) {
        engine::remote_trigger_latch.store(1);
        return 1;
    });
    set_subsystem_hook(SubsystemHook::post_audio_bump, [](const HookArgs& a) {
        uint8_t levels[engine::audio_frame_bands + 1];
        std::memset(levels, a.a ? 255 : 0, sizeof levels);
        return engine::engine_post_audio_levels(0, a.a ? 0xffff : 0, levels);
    });
    set_base_stage_function(BaseStage::rdm, &run_rdm_stage);
    set_base_stage_function(BaseStage::rdmnet, &run_rdmnet_stage);
    set_subsystem_hook(SubsystemHook::rdm_state_word, [](const HookArgs&) { return rdm_state_word(); });
    set_subsystem_hook(SubsystemHook::rdm_step_device, [](const HookArgs& a) { return rdm_step_current_device(a.a != 0); });
    set_subsystem_hook(SubsystemHook::dmx_test_active, &any_dmx_test_pattern);
    set_subsystem_hook(SubsystemHook::network_config_invalid, &network_settings_invalid);
    set_subsystem_hook(SubsystemHook::ping_host, [](const HookArgs& a) {
        if (!a.text || !a.text[0]) return 0;
        return int(ping_host(0, a.text, uint32_t(std::clamp(a.a, 1, 10))));
    });
    // Command 41 reaches the DMX receivers' input stamps.
    engine::engine_hooks().set_input_timestamp = &mark_universe_takeover;
    // Command 59 reads the receivers' counters on the engine thread, for the OUTPUTS overviews.
    engine::engine_hooks().receiver_counters = &network_receiver_counters;
    // The visualiser DMX link: a session visualiser's announcement turns the preview output on.
    // Its pass runs in the "vis" stage beside the rooms' (vis_wiring.cpp).
    engine::engine_hooks().wyg_link_is_live = &wyg_link_is_live;
    // A console showing another one's display outputs the interface universes that one sends it.
    engine::engine_hooks().read_link_dmx = &vis_link_read_dmx;
    engine::engine_hooks().head_channel = &head_fx_channel;
    engine::engine_hooks().channel_info = &fx_channel_info;
    connect_control_surface();
    connect_pixel_maps_to_console();
}
