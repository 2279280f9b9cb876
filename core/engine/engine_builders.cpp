/*
 * Turns calls from the console into commands on the engine's queue. A builder makes a command of
 * one type, packs its arguments into the args words, attaches a block by pointer where the data is
 * too large, and posts it; 1 means queued and 0 means not. Ownership follows the posting helper:
 * blocks allocated here are freed if the queue refuses them, while copies passed in by the caller
 * remain the caller's to free on 0. Patch and camera data are fetched through the callbacks of the
 * show source. The word layout is a contract with the code that reads the command, so both sides
 * must change together.
 */
#include "core/engine/engine_builders.h"

#include <cstdlib>
#include <cstring>

#include "core/engine/cue_layout.h"
#include "core/engine/engine_drain.h"
#include "core/engine/fx_layout.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/input/command_line_messages.h"

namespace engine {

// One shared set of callbacks. The builders test each before calling it, so they also work while
// none is installed.
EngineShowSource& engine_show_source() {
    static EngineShowSource source;
    return source;
}

namespace {

EngineCommand make(uint16_t type) {
    EngineCommand c;
    c.type = type;
    return c;
}

// Queues the command; on a full queue the builder's blocks are freed here.
int post(const EngineCommand& c, void* own_a = nullptr, void* own_b = nullptr) {
    if (post_engine_command(c)) return 1;
    // free accepts null, so builders with one block or none use the same path.
    std::free(own_a);
    std::free(own_b);
    return 0;
}

// Blocks handed over by the show code stay the caller's when the queue refuses them.
int post_handed(const EngineCommand& c) { return post_engine_command(c); }

uint32_t show_channel_count() {
    EngineShowSource& s = engine_show_source();
    // Without a callback the largest possible count is assumed, so buffers sized from it are large
    // enough for the whole channel range.
    return s.channel_count ? s.channel_count() : max_channels;
}

bool channel_range_ok(uint32_t first, uint32_t count) {
    // The end is tested by subtraction because first + count could wrap round. The earlier tests
    // keep both subtractions from going below zero. With count equal to max_channels, only first =
    // 1 passes.
    return count != 0 && first >= 1 && count <= max_channels && first - 1 <= max_channels - count;
}

// Serves a range and a single channel differently. A range sends only its patched channels, while
// a single unpatched channel is still sent, with home and intensity_channel at 0.
int post_patch(uint32_t first, uint32_t count, bool skip_unpatched, uint16_t fail_code) {
    if (!channel_range_ok(first, count)) return 0;
    auto* records = static_cast<ChannelPatchRecord*>(std::calloc(count, sizeof(ChannelPatchRecord)));
    if (!records) {
        log_engine_event(fail_code, first, skip_unpatched ? count : 1);
        return 0;
    }
    EngineShowSource& s = engine_show_source();
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ChannelPatchRecord r{};
        r.channel = first + i;
        bool patched = s.channel_patch_record && s.channel_patch_record(r.channel, &r);
        // Written again because the callback had the whole record to fill in and may have changed
        // the number.
        r.channel = first + i;
        if (!patched) {
            if (skip_unpatched) continue;
            r.home = 0;
            r.intensity_channel = 0;
        }
        if (!(r.flags & ch_ltp)) r.home = 0;   // only latest-takes-precedence channels carry a home value
        // Records are packed without gaps: for channels 10 to 13 with only 11 and 13 patched, n
        // ends at 2 and the first record is channel 11.
        records[n++] = r;
    }
    // Nothing patched in the range also returns 0, so 0 does not by itself mean a failure.
    if (n == 0) {
        std::free(records);
        return 0;
    }
    EngineCommand c = make(cmd_channel_patch);
    c.args[0] = n;
    put_pointer(c, 1, records);
    return post(c, records);
}

int post_clear(uint32_t first, uint32_t count, uint16_t fail_code) {
    if (!channel_range_ok(first, count)) return 0;
    auto* list = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
    if (!list) {
        log_engine_event(fail_code, first, count);
        return 0;
    }
    // The clear command names its channels one by one: first 5 and count 3 give 5, 6, 7.
    for (uint32_t i = 0; i < count; ++i) list[i] = first + i;
    EngineCommand c = make(cmd_channel_clear);
    c.args[0] = count;
    put_pointer(c, 1, list);
    return post(c, list);
}

int post_curve(uint16_t type, uint16_t curve, const uint16_t* points, uint16_t point_count) {
    auto* copy = static_cast<CurveCopy*>(std::calloc(1, sizeof(CurveCopy)));
    if (!copy) return 0;
    // The copy holds 256 points at most, and further ones are cut off. With null points the count
    // is kept and the values stay 0 from calloc.
    copy->point_count = point_count > 256 ? 256 : point_count;
    if (points) std::memcpy(copy->points, points, copy->point_count * sizeof(uint16_t));
    EngineCommand c = make(type);
    c.args[0] = curve;
    put_pointer(c, 1, copy);
    return post(c, copy);
}

// Here count is the size of the block and is also what the command carries, so callers pass it
// already multiplied by the values per channel. The pointer goes to word 2, or to word 3 when word
// 2 is needed for extra.
int post_read(uint16_t type, uint32_t first, uint32_t count, uint32_t extra, uint32_t request, int pointer_word) {
    EngineReadBlock* b = new_engine_read_block(count);
    if (!b) return 0;
    b->request = request;
    EngineCommand c = make(type);
    c.args[0] = first;
    c.args[1] = count;
    if (pointer_word == 3) c.args[2] = extra;
    put_pointer(c, pointer_word, b);
    return post(c, b);
}

}  // namespace

int engine_post_reset(uint32_t mode) {
    EngineCommand c = make(cmd_reset);
    c.args[0] = mode;
    return post(c);
}

int engine_post_channel_range(uint32_t first, uint32_t count) { return post_patch(first, count, true, 5); }
// Passing false lets this report a channel that has just lost its patch, which the range version
// would leave out.
int engine_post_channel(uint32_t channel) { return post_patch(channel, 1, false, 4); }
int engine_post_clear_channel_range(uint32_t first, uint32_t count) { return post_clear(first, count, 7); }

int engine_post_input_watch(uint16_t watch, uint32_t count, uint32_t start, uint16_t threshold, uint16_t spare) {
    EngineCommand c = make(cmd_input_watch);
    c.args[0] = watch;
    c.args[1] = count;
    c.args[2] = start;
    c.args[3] = pack16(threshold, spare);
    return post(c);
}

int engine_post_curve(uint16_t curve, const uint16_t* points, uint16_t point_count) {
    // Both kinds of curve share one copy format; only the command type tells them apart.
    return post_curve(cmd_curve, curve, points, point_count);
}
int engine_post_dimmer_curve(uint16_t curve, const uint16_t* points, uint16_t point_count) {
    return post_curve(cmd_dimmer_curve, curve, points, point_count);
}
int engine_post_remove_curve(uint16_t curve) {
    EngineCommand c = make(cmd_remove_curve);
    c.args[0] = curve;
    return post(c);
}
int engine_post_remove_dimmer_curve(uint16_t curve) {
    EngineCommand c = make(cmd_remove_dimmer_curve);
    c.args[0] = curve;
    return post(c);
}

int engine_post_load_playback(uint16_t slot, void* stack_copy, uint16_t priority, uint16_t start_step) {
    EngineCommand c = make(cmd_load_playback);
    c.args[0] = pack16(slot, priority);
    put_pointer(c, 1, stack_copy);
    // The pointer starts at word 1 and takes two words, so the step goes in word 3.
    c.args[3] = start_step;
    return post_handed(c);
}

int engine_post_playback_levels(uint16_t slot, uint16_t level, uint16_t solo, uint16_t level_b, uint32_t function_level) {
    EngineCommand c = make(cmd_playback_levels);
    c.args[0] = pack16(slot, level);
    c.args[1] = pack16(solo, level_b);
    c.args[2] = function_level;
    return post(c);
}

int engine_post_cue(uint16_t slot, uint16_t cue, uint16_t options, void* cue_copy) {
    // One number above max_cue_number is let through: 5001 passes and 5002 is refused. After a
    // refusal cue_copy still belongs to the caller, as with a full queue.
    if (cue > 5001) return 0;
    EngineCommand c = make(cmd_cue_copy);
    c.args[0] = pack16(slot, cue);
    c.args[1] = options;
    put_pointer(c, 2, cue_copy);
    return post_handed(c);
}

int engine_post_playback_control(uint16_t slot, uint16_t step, uint16_t control, uint16_t go_time) {
    EngineCommand c = make(cmd_playback_control);
    c.args[0] = pack16(slot, step);
    c.args[1] = pack16(control, go_time);
    return post(c);
}

int engine_post_playback_reassert(uint16_t slot, uint16_t options) {
    EngineCommand c = make(cmd_playback_reassert);
    c.args[0] = pack16(slot, options);
    return post(c);
}

int engine_post_reset_playback(uint16_t slot) {
    EngineCommand c = make(cmd_reset_playback);
    c.args[0] = slot;
    return post(c);
}

int engine_post_channel_list(uint16_t slot, void* list_copy) {
    EngineCommand c = make(cmd_playback_channel_list);
    c.args[0] = slot;
    // engine_playback_channel_list reads the slot from word 0 and the list from word 1, and the
    // engine has the list freed once its entries are in the stack copy.
    put_pointer(c, 1, list_copy);
    return post_handed(c);
}

int engine_post_cue_stack(uint16_t slot, void* stack_copy, uint16_t options) {
    EngineCommand c = make(cmd_stack_update);
    c.args[0] = pack16(slot, options);
    put_pointer(c, 1, stack_copy);
    return post_handed(c);
}

int engine_post_reset_all_playbacks() { return post(make(cmd_reset_all_playbacks)); }

int engine_post_read_channel_levels(uint32_t first, uint32_t count, uint32_t request) {
    // Only the count is limited here; first is passed on unchecked.
    if (count > max_channels) return 0;
    return post_read(cmd_read_output, first, count, 0, request, 2);
}
int engine_post_read_dmx_input(uint32_t first, uint32_t count, uint32_t request) {
    if (count > max_channels) return 0;
    return post_read(cmd_read_input, first, count, 0, request, 2);
}

int engine_post_activate_playback(uint16_t slot, uint16_t level, uint16_t solo, uint16_t spare, uint16_t options,
                                  uint16_t level_b, uint16_t time_rate, uint16_t fx_rate, uint16_t priority,
                                  uint16_t go_time) {
    // Ten 16-bit values travel in five words, two to a word. Changing the order or the pairing
    // here changes what the engine reads.
    EngineCommand c = make(cmd_activate_playback);
    c.args[0] = pack16(slot, level);
    c.args[1] = pack16(solo, spare);
    c.args[2] = pack16(options, level_b);
    c.args[3] = pack16(time_rate, fx_rate);
    c.args[4] = pack16(priority, go_time);
    return post(c);
}

int engine_post_release_playback(uint16_t slot, uint16_t time, uint16_t options) {
    EngineCommand c = make(cmd_release_playback);
    c.args[0] = pack16(slot, time);
    c.args[1] = options;
    return post(c);
}

int engine_post_cue_to_playback(uint16_t slot, uint16_t cue, uint32_t fx_count, void* fx_list) {
    EngineCommand c = make(cmd_cue_fx_update);
    c.args[0] = pack16(slot, cue);
    c.args[1] = fx_count;
    put_pointer(c, 2, fx_list);
    return post_handed(c);
}

int engine_post_reload_step_cues(uint16_t slot, uint16_t first_step, uint16_t last_step) {
    EngineCommand c = make(cmd_reload_step_cues);
    c.args[0] = pack16(slot, first_step);
    c.args[1] = last_step;
    return post(c);
}

int engine_post_settings(const EngineSettingsValues& v) {
    EngineCommand a = make(cmd_settings_a);
    // The position in the array is the word number in the command, so a new value must not be put
    // in the middle without changing the reader.
    const uint32_t wa[9] = {v.debug_word,       v.visualiser_word,     v.return_to_defaults,
                            v.timecode_jump_detect_frames, v.own_ip,   v.subnet_mask,
                            v.timecode_frame_type, v.timecode_continue_frames, v.timecode_backward_jumps};
    std::memcpy(a.args, wa, sizeof wa);
    EngineCommand b = make(cmd_settings_b);
    const uint32_t wb[9] = {v.output_mode,          v.programmer_htp_mode, v.output_holdoff,
                            v.stomp_mode,           v.takeover_detect_time, v.send_to_applications,
                            v.htp_fx_mode,          v.go_reasserts,        v.takeover_mode};
    std::memcpy(b.args, wb, sizeof wb);
    // The second command is not tried if the first is refused. If only the second is refused, the
    // first is already queued, so 0 can mean that half of the settings went out.
    return post(a) && post(b);
}

int engine_post_release_channels(uint32_t first, uint32_t count, uint32_t options) {
    EngineCommand c = make(cmd_release_channels);
    c.args[0] = first;
    c.args[1] = count;
    c.args[2] = options;
    return post(c);
}

int engine_post_channel_test_level(uint32_t channel, uint16_t level) {
    EngineCommand c = make(cmd_channel_test_level);
    c.args[0] = channel;
    c.args[1] = level;
    return post(c);
}

int engine_post_manual_crossfade(uint16_t slot, uint16_t in_position, uint16_t out_position) {
    EngineCommand c = make(cmd_manual_crossfade);
    c.args[0] = pack16(slot, in_position);
    c.args[1] = out_position;
    return post(c);
}

int engine_post_remove_cue(uint16_t cue) {
    EngineCommand c = make(cmd_remove_cue);
    c.args[0] = cue;
    return post(c);
}

int engine_post_read_channel_sources(uint32_t first, uint32_t count, uint16_t mode, uint32_t request) {
    if (count > max_channels) return 0;
    // Four values per channel: 100 channels ask for a block of 400, and 400 is also the count
    // sent. The limit is tested before multiplying, which keeps the product small.
    return post_read(cmd_read_channel_sources, first, count * 4, mode, request, 3);
}

int engine_post_snapshot_request(uint16_t slot_filter, uint16_t options, uint16_t size) {
    // Without a size: the cue header, an entry and an FX member per channel, and 15 FX headers
    // (with room to align them).
    const size_t bytes = size ? size
                              : sizeof(::Cue) + (sizeof(CueEntry) + sizeof(FxChannelEntry)) * size_t(show_channel_count()) +
                                    15 * (sizeof(FxInstance) + alignof(FxInstance)) + 16 * alignof(FxInstance);
    // One zeroed block has to hold the whole snapshot. A size given by the caller is used as it
    // stands, without comparing it with the computed need.
    void* buffer = std::calloc(1, bytes);
    if (!buffer) {
        post_command_line_message("No room for snapshot data", true);
        return 0;
    }
    EngineCommand c = make(cmd_snapshot);
    c.args[0] = pack16(slot_filter, options);
    // The size travels with the buffer, because the pointer alone does not tell how much fits.
    c.args[1] = uint32_t(bytes);
    put_pointer(c, 2, buffer);
    return post(c, buffer);
}

int engine_post_playback_step(uint16_t slot, uint16_t step, uint16_t spare) {
    EngineCommand c = make(cmd_tracked_jump);
    c.args[0] = pack16(slot, step);
    c.args[1] = spare;
    return post(c);
}

int engine_post_universe_config(uint32_t count, const UniverseWords* table) {
    if (!table || count > max_universes) return 0;
    // At least three words are allocated, since calloc may return null for size 0 and an empty
    // table would then look like a lack of memory.
    auto* block = static_cast<uint32_t*>(std::calloc(3 * (count ? count : 1), sizeof(uint32_t)));
    if (!block) return 0;
    for (uint32_t u = 0; u < count; ++u) {
        // Three arrays lie one after another in the block. With count 4, flags take words 0 to 3,
        // mapping 4 to 7 and zone 8 to 11.
        block[u] = table[u].flags;
        block[count + u] = table[u].mapping;
        block[2 * count + u] = table[u].zone;
    }
    EngineCommand c = make(cmd_universe_config);
    c.args[0] = count;
    put_pointer(c, 1, block);
    return post(c, block);
}

int engine_post_input_timestamp(uint16_t universe, uint16_t value) {
    EngineCommand c = make(cmd_input_timestamp);
    c.args[0] = pack16(universe, value);
    return post(c);
}

int engine_post_playback_rates(uint16_t slot, uint16_t time_rate, uint16_t options, uint16_t fx_rate) {
    EngineCommand c = make(cmd_playback_rates);
    c.args[0] = pack16(slot, time_rate);
    c.args[1] = pack16(options, fx_rate);
    return post(c);
}

int engine_post_audio_levels(uint16_t spare, uint16_t beats, const uint8_t levels[15]) {
    EngineCommand c = make(cmd_audio_levels);
    c.args[0] = pack16(spare, beats);
    // The 15 bytes are copied raw over words 1 to 4, leaving the last byte of word 4 unused. They
    // must be read back as bytes, not as whole words.
    if (levels) std::memcpy(&c.args[1], levels, 15);
    return post(c);
}

int engine_post_remote_solo(uint16_t on) {
    EngineCommand c = make(cmd_remote_solo);
    c.args[0] = on;
    return post(c);
}

int engine_post_dmx_test_buffer(uint32_t first, uint32_t end, const uint8_t* buffer, uint32_t length, uint16_t mode,
                                uint32_t request) {
    if (length > max_channels) return 0;
    // The engine works on its own copy, so the poster's buffer may go at any time.
    EngineReadBlock* b = new_engine_read_block(length);
    if (!b) return 0;
    if (buffer && length) std::memcpy(b->data, buffer, length);
    // Set here because the block already carries data when it is posted, unlike the read requests,
    // whose builders leave count alone. A null buffer still gives the full length.
    b->count = length;
    b->request = request;
    EngineCommand c = make(cmd_dmx_test);
    c.args[0] = first;
    c.args[1] = end;
    c.args[2] = mode;
    put_pointer(c, 3, b);
    return post(c, b);
}

int engine_post_read_engine_values(uint32_t first, uint32_t count, uint16_t options, uint32_t request) {
    if (count > max_channels) return 0;
    // Two values per channel, so the count sent is twice the number of channels.
    return post_read(cmd_read_engine_values, first, count * 2, options, request, 3);
}

int engine_post_playback_time_offset(uint16_t slot, uint32_t seconds, uint32_t hundredths) {
    EngineCommand c = make(cmd_playback_time_offset);
    c.args[0] = slot;
    c.args[1] = seconds;
    c.args[2] = hundredths;
    return post(c);
}

int engine_post_group(uint16_t spare, void* group_copy) {
    EngineCommand c = make(cmd_group_copy);
    c.args[0] = spare;
    put_pointer(c, 1, group_copy);
    return post_handed(c);
}

int engine_post_programmer_capture(uint32_t first, uint32_t count, uint16_t mode) {
    if (count > max_channels) return 0;
    // The two blocks have the sizes of a source read and a value read, four and two per channel,
    // but word 1 carries the plain channel count.
    EngineReadBlock* sources = new_engine_read_block(count * 4);
    EngineReadBlock* values = new_engine_read_block(count * 2);
    // Either allocation may have failed alone, so both pointers are freed; the null one is
    // ignored.
    if (!sources || !values) {
        std::free(sources);
        std::free(values);
        return 0;
    }
    EngineCommand c = make(cmd_programmer_capture);
    c.args[0] = first;
    c.args[1] = count;
    c.args[2] = mode;
    put_pointer(c, 3, sources);
    put_pointer(c, 5, values);
    return post(c, sources, values);
}

int engine_post_move_playback(uint16_t source, uint16_t destination, uint16_t spare) {
    EngineCommand c = make(cmd_move_playback);
    // Unlike the other playback commands, the spare value comes first in word 0 and the source
    // slot second.
    c.args[0] = pack16(spare, source);
    c.args[1] = destination;
    return post(c);
}

int engine_post_channel_flags(uint16_t spare) {
    EngineShowSource& s = engine_show_source();
    EngineCommand c = make(cmd_channel_flags);
    c.args[0] = spare;
    uint8_t* mask = nullptr;
    uint32_t total = show_channel_count();
    // A mask is built only with camera input on and a callback to ask; otherwise the command goes
    // out without one.
    if (s.camera_input_enabled && s.camera_input_enabled() && s.camera_flag) {
        mask = static_cast<uint8_t*>(std::calloc(total ? total : 1, 1));
        if (!mask) {
            log_engine_event(26, total, 0);
            return 0;
        }
        bool any = false;
        // The assignment runs for each channel whatever any already holds, so the mask is filled
        // completely. Channel 1 is byte 0.
        for (uint32_t ch = 1; ch <= total; ++ch) any |= (mask[ch - 1] = s.camera_flag(ch)) != 0;
        // A mask with no flag set is dropped, so the engine gets the same command as with camera
        // input off.
        if (!any) {
            std::free(mask);
            mask = nullptr;
        }
    }
    if (mask) {
        c.args[1] = total;
        if (s.camera_words) s.camera_words(&c.args[2]);
        put_pointer(c, 6, mask);
    }
    // Reports whether a mask was built, before it is known whether the queue takes the command.
    if (s.set_camera_mask_status) s.set_camera_mask_status(mask != nullptr);
    return post(c, mask);
}

int engine_post_sync_universes(uint16_t spare, uint32_t peer, const bool* universe_synced, uint32_t universe_count) {
    EngineCommand c = make(cmd_sync_universes);
    c.args[0] = spare;
    c.args[1] = peer;
    // One bit per universe from word 2 on: universe 40 is bit 8 of word 3. The limit of 224 fills
    // seven words, 2 to 8. With peer 0 no bits are set.
    if (peer && universe_synced)
        for (uint32_t u = 0; u < universe_count && u < 224; ++u)
            if (universe_synced[u]) c.args[2 + u / 32] |= 1u << (u % 32);
    return post(c);
}

int engine_post_step_range_lock(uint16_t slot, uint16_t options, uint16_t first, uint16_t last) {
    EngineCommand c = make(cmd_step_range_lock);
    c.args[0] = pack16(slot, options);
    c.args[1] = pack16(first, last);
    return post(c);
}

int engine_post_palette_list(const uint16_t* pairs, uint32_t count) {
    EngineCommand c = make(cmd_palette_list);
    uint16_t* list = nullptr;
    // A null or empty list is still posted, with no block. Running out of memory returns 0
    // instead, so it cannot pass for an empty list.
    if (pairs && count) {
        list = static_cast<uint16_t*>(std::calloc(count, 2 * sizeof(uint16_t)));
        if (!list) return 0;
        std::memcpy(list, pairs, count * 2 * sizeof(uint16_t));
        c.args[0] = count;
        put_pointer(c, 1, list);
    }
    return post(c, list);
}

int engine_post_vis_source(uint16_t source, uint16_t flags) {
    EngineCommand c = make(cmd_vis_source);
    c.args[0] = pack16(source, flags);
    return post(c);
}

int engine_post_channel_trace(uint32_t channel, uint16_t source) {
    EngineCommand c = make(cmd_channel_trace);
    c.args[0] = channel;
    c.args[1] = source;
    return post(c);
}

int engine_post_read_receiver_counters(uint16_t protocol, uint32_t request) {
    // The size is in bytes and gives room for 256 counters, whatever the protocol.
    EngineReadBlock* b = new_engine_read_block(256 * sizeof(ReceiverCounter));
    if (!b) return 0;
    b->request = request;
    EngineCommand c = make(cmd_read_receiver_counters);
    c.args[0] = protocol;
    put_pointer(c, 2, b);
    return post(c, b);
}

}  // namespace engine
