#pragma once
// The calls the engine library makes up into subsystems above it: the visualiser, the programmer,
// the DMX receivers, the media feed, the show's patch, groups and selection. A program's wiring
// (apps/<program>/) installs them before the engine starts; until then each one does nothing and
// gives the neutral answer, so the engine and the control surface run without it.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct PixelGridView;

enum EngineBufferId : int {
    buffer_none = 0,
    buffer_preview_output = 807,
    buffer_dmx_input = 810,
    buffer_output = 811,
};

// The patch facts of a channel, as an FX copy needs them.
struct FxShowChannel {
    uint16_t attribute;
    uint16_t element;      // 1 for a head's first element
    uint32_t head_first;   // the head's first channel
    uint8_t home;
    uint32_t partner;      // partner channel, 0 when none
};

// One universe of a network receiver's counters: the packets of its last second and the sources
// it counted as conflicting in its last five-second period.
struct ReceiverCounter {
    uint32_t packets;
    uint32_t conflicts;
};
enum ReceiverProtocol : uint16_t { receiver_artnet = 1, receiver_sacn = 2 };

// The neutral defaults: nothing done, a zero (or the given) answer.
template <class R, class... Args>
R hook_nothing(Args...) {
    return R();
}
template <auto answer, class... Args>
decltype(answer) hook_answer(Args...) {
    return answer;
}

// A channel's tracking input bytes (engine_live_palettes.h), the flags aside.
uint32_t tracking_input_of(uint32_t channel, uint16_t flags);

struct EngineHooks {
    // --- Engine thread ---
    // Visualiser: which engine frame it shows, and the live frame beside a preview.
    void (*vis_set_dmx_buffer)(EngineBufferId buffer) = &hook_nothing<void, EngineBufferId>;
    void (*vis_live_dmx_buffer)(EngineBufferId buffer) = &hook_nothing<void, EngineBufferId>;
    bool (*wyg_link_is_live)() = &hook_nothing<bool>;
    // Multi-console: true only for a console we are linked with or configured for (hot takeover).
    bool (*takeover_peer_known)(uint32_t address) = &hook_nothing<bool, uint32_t>;
    // Programmer: DMX input of universe u (from 0) taken over by hot takeover, 512 bytes.
    void (*programmer_input_copy)(uint32_t universe, const uint8_t* data) =
        &hook_nothing<void, uint32_t, const uint8_t*>;
    // DMX receivers: start or clear a universe's input stamp (command 41).
    void (*set_input_timestamp)(uint16_t universe, uint16_t flag) = &hook_nothing<void, uint16_t, uint16_t>;
    // Media frames into pixel-map grids, once per step after the channel walk: true when they wrote
    // into the output frame. The position tracker, once per step before the walk: true when it
    // wrote into channel records (the engine then wakes every channel).
    bool (*feed_grids)() = &hook_nothing<bool>;
    // Levels another console sends this one for its own outputs, into the output frame (universes
    // 512 bytes each), once per step after the walk and before the output.
    void (*read_link_dmx)(uint8_t* output) = &hook_nothing<void, uint8_t*>;
    bool (*poll_position_tracker)() = &hook_nothing<bool>;
    // The live value (16.8, fine byte included) of a channel of a live palette with those flags:
    // the pan or tilt aiming it at the palette's tracker; by default its tracking input bytes.
    uint32_t (*tracked_channel_value)(uint32_t channel, uint16_t flags) = &tracking_input_of;
    // The show's grid `number` for the pixel-map renderer: true with its read lock taken and the
    // view filled; close_pixel_grid gives the lock back.
    bool (*open_pixel_grid)(uint16_t number, PixelGridView* out) = &hook_nothing<bool, uint16_t, PixelGridView*>;
    void (*close_pixel_grid)(uint16_t number) = &hook_nothing<void, uint16_t>;
    // The live picture of media-server entry `server` (0-49) for the pixel-map renderer: asked
    // with the grid's size in *width and *height, it answers the picture's size there and its
    // pixels (red in bits 16-23, green 8-15, blue 0-7; the renderer may change them), valid until
    // media_live_done at the end of the instance; null for none.
    uint32_t* (*media_live_pixels)(int server, uint16_t* width, uint16_t* height) =
        &hook_nothing<uint32_t*, int, uint16_t*, uint16_t*>;
    void (*media_live_done)() = &hook_nothing<void>;
    // The live frames streamed to the console over the network: polls the receiver, then answers
    // slot 0-4's latest picture (0xRRGGBB per pixel) and its size, valid for this step; null
    // while the slot holds none.
    const uint32_t* (*poll_live_frames)(int slot, uint16_t* width, uint16_t* height) =
        &hook_nothing<const uint32_t*, int, uint16_t*, uint16_t*>;
    // The engine's reset: the five streamed frames are forgotten until their senders send again.
    void (*clear_live_frames)() = &hook_nothing<void>;
    // Network receivers: their counters per universe (from 0) into out; how many were written.
    uint32_t (*receiver_counters)(uint16_t protocol, ReceiverCounter* out, uint32_t capacity) =
        &hook_nothing<uint32_t, uint16_t, ReceiverCounter*, uint32_t>;

    // --- Posting thread: FX copies read the show's patch and groups ---
    // The head first channels of a show group; null when the group has gone.
    const uint32_t* (*group_heads)(uint16_t group, uint32_t* count) = &hook_nothing<const uint32_t*, uint16_t, uint32_t*>;
    // The patch facts of a channel; false when it is not patched.
    bool (*channel_info)(uint32_t channel, FxShowChannel* out) = &hook_nothing<bool, uint32_t, FxShowChannel*>;
    // The channel of attribute a in the head starting at head_first (not excluded from FX), 0 when none.
    uint32_t (*head_channel)(uint32_t head_first, uint16_t attribute) = &hook_nothing<uint32_t, uint32_t, uint16_t>;

    // --- GUI thread: what the fader control surface drives ---
    // Playbacks and the programmer.
    void (*set_playback_fader_level)(uint32_t playback, uint32_t level) = &hook_nothing<void, uint32_t, uint32_t>;
    uint32_t (*stored_playback_level)(uint32_t playback) = &hook_nothing<uint32_t, uint32_t>;   // 0-256
    void (*handle_playback_button)(uint32_t parameter, uint32_t function, uint32_t pressed) =
        &hook_nothing<void, uint32_t, uint32_t, uint32_t>;
    void (*select_playback)(uint32_t playback) = &hook_nothing<void, uint32_t>;
    uint32_t (*selected_playback)() = &hook_nothing<uint32_t>;
    void (*update_all_playback_legends)() = &hook_nothing<void>;
    // "Current playback follows last touched" and "Level above 0 to activate LTP".
    bool (*follows_last_touched)() = &hook_nothing<bool>;
    uint32_t (*ltp_activate_level)() = &hook_nothing<uint32_t>;
    void (*set_channel_programmer_value)(uint32_t channel, uint32_t level) = &hook_nothing<void, uint32_t, uint32_t>;
    void (*remove_channel_from_programmer)(uint32_t channel) = &hook_nothing<void, uint32_t>;
    void (*set_group_intensity)(uint32_t group, uint32_t level) = &hook_nothing<void, uint32_t, uint32_t>;
    void (*remove_group_from_programmer)(uint32_t group) = &hook_nothing<void, uint32_t>;
    // The patch: a channel's current level 0-255 and how many channels there are.
    uint32_t (*channel_level)(uint32_t channel) = &hook_nothing<uint32_t, uint32_t>;
    uint32_t (*channel_count)() = &hook_nothing<uint32_t>;
    // The intensity channel (else the first channel) of the head at this place in head-number
    // order; 0 when there is none.
    uint32_t (*head_intensity_channel)(uint32_t index) = &hook_nothing<uint32_t, uint32_t>;
    // The selection. Of the index-th selected head (each head once): its intensity channel, or its
    // first channel when its personality has none; 0 beyond the selection.
    uint32_t (*selected_head_channel)(uint32_t index) = &hook_nothing<uint32_t, uint32_t>;
    // The first channel of the first selected head that is not excluded; 0 when none.
    uint32_t (*first_selected_channel)() = &hook_nothing<uint32_t>;
    bool (*head_selection_empty)() = &hook_answer<true>;
    bool (*selecting_additive)() = &hook_nothing<bool>;
    void (*select_head)(uint32_t channel) = &hook_nothing<void, uint32_t>;
    void (*deselect_head)(uint32_t channel) = &hook_nothing<void, uint32_t>;
    void (*deselect_all_heads)() = &hook_nothing<void>;
    void (*toggle_head_selection)(uint32_t channel) = &hook_nothing<void, uint32_t>;
    void (*add_group_to_selection)(uint32_t group, bool add) = &hook_nothing<void, uint32_t, bool>;
    void (*select_group)(uint32_t group) = &hook_nothing<void, uint32_t>;
    bool (*group_selected)(uint32_t group) = &hook_nothing<bool, uint32_t>;
    // Users: whether the user may record (else select buttons flash).
    bool (*recording_allowed)() = &hook_nothing<bool>;
    // Panel hardware: drives a motorised fader.
    void (*set_motor_fader)(uint32_t fader, uint32_t level) = &hook_nothing<void, uint32_t, uint32_t>;
    // The command line and the wing sections' page offsets.
    void (*clear_command_mode)() = &hook_nothing<void>;
    void (*clear_wing_section_pages)() = &hook_nothing<void>;
    // Channels under test in the patch window get their test levels again after all levels.
    bool (*channels_under_test)() = &hook_nothing<bool>;
    void (*refresh_channel_test_levels)() = &hook_nothing<void>;
    // The sound-to-light analyser heard beats (bit c: beat channel c): stacks following the audio
    // tempo take their chase speed from them.
    void (*update_beat_tempo)(uint16_t beats) = &hook_nothing<void, uint16_t>;
};

#define CORVANE_ENGINE_HOOK_NAMES(X)                                                                  \
    X(vis_set_dmx_buffer) X(vis_live_dmx_buffer) X(wyg_link_is_live) X(takeover_peer_known)            \
    X(programmer_input_copy) X(set_input_timestamp) X(feed_grids) X(read_link_dmx) X(poll_position_tracker) X(tracked_channel_value) X(open_pixel_grid) X(close_pixel_grid) \
    X(media_live_pixels) X(media_live_done) X(poll_live_frames) X(clear_live_frames)                  \
    X(receiver_counters)                                                                              \
    X(group_heads) X(channel_info) X(head_channel)                                                    \
    X(set_playback_fader_level) X(stored_playback_level) X(handle_playback_button) X(select_playback)  \
    X(selected_playback) X(update_all_playback_legends) X(follows_last_touched) X(ltp_activate_level)  \
    X(set_channel_programmer_value) X(remove_channel_from_programmer) X(set_group_intensity)          \
    X(remove_group_from_programmer) X(channel_level) X(channel_count) X(head_intensity_channel)       \
    X(selected_head_channel) X(first_selected_channel) X(head_selection_empty) X(selecting_additive)  \
    X(select_head) X(deselect_head) X(deselect_all_heads) X(toggle_head_selection)                    \
    X(add_group_to_selection) X(select_group) X(group_selected) X(recording_allowed)                  \
    X(set_motor_fader) X(clear_command_mode) X(clear_wing_section_pages) X(channels_under_test)       \
    X(refresh_channel_test_levels) X(update_beat_tempo)

EngineHooks& engine_hooks();
// Every hook back to its neutral default.
void reset_engine_hooks();
// Appends the name of every hook still at its default (the console's wiring test reads it).
void list_unconnected_engine_hooks(std::vector<std::string>& out);

}  // namespace engine
