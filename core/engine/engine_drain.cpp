/*
 * Empties the engine's command queue in one pass and settles the costly follow-up work once per
 * batch. Each command passes a gate that wakes the channels unless it only reads, refuses bad slot
 * numbers and points es.current at the preview channels for the preview slot; a switch then hands
 * it to its handler. The channel index is rebuilt once per run of patch commands, while channel
 * pairs and playback levels wait until the queue is empty. Blocks attached to refused slot
 * commands go back by event, and a readback is answered in the block that came with it.
 */
#include "core/engine/engine_drain.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/engine/engine_bookkeeping.h"
#include "core/engine/engine_capture.h"
#include "core/engine/engine_channel_setup.h"
#include "core/engine/engine_clock.h"
#include "core/engine/engine_fx.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_input_stats.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_playback_levels.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_rest.h"
#include "core/engine/engine_running_update.h"
#include "core/engine/engine_sound.h"
#include "core/engine/engine_state.h"

namespace engine {

// Header and data are one zeroed allocation, so a single free releases both. capacity counts data
// bytes only and is the limit read_bytes checks against. Returns null when the allocation fails.
EngineReadBlock* new_engine_read_block(uint32_t capacity) {
    void* p = std::calloc(1, sizeof(EngineReadBlock) + capacity);
    if (!p) return nullptr;
    EngineReadBlock* b = static_cast<EngineReadBlock*>(p);
    b->capacity = capacity;
    return b;
}

void free_engine_read_block(EngineReadBlock* block) { std::free(block); }

namespace {

// These commands carry a playback slot in the low half of args[0]. apply_engine_command checks
// that slot before dispatch and switches to the preview channels when it is the preview
// programmer's. cmd_playback_time_offset and cmd_step_range_lock are not listed, so their cases
// check the slot themselves.
bool is_slot_command(uint16_t type) {
    switch (type) {
        case cmd_load_playback: case cmd_playback_levels: case cmd_cue_copy: case cmd_playback_control:
        case cmd_playback_reassert: case cmd_reset_playback: case cmd_playback_channel_list: case cmd_stack_update:
        case cmd_activate_playback: case cmd_release_playback: case cmd_cue_fx_update: case cmd_reload_step_cues:
        case cmd_tracked_jump:
            return true;
        default: return false;
    }
}

uint32_t slot_of(const EngineCommand& c) { return low16(c.args[0]); }

// Hands back whatever block a command carries, by the event its kind uses.
void return_attached(const EngineCommand& c) {
    // The index given to get_pointer must match where the command's handler reads its block, such
    // as 2 for a cue copy and 1 for a group copy. A new command that carries a block needs a case
    // here, or a refusal would lose the block.
    switch (c.type) {
        case cmd_load_playback: post_engine_block_event(ev_free_stack, get_pointer<void>(c, 1)); break;
        case cmd_stack_update: post_engine_block_event(ev_free_stack, get_pointer<void>(c, 1)); break;
        case cmd_cue_copy: post_engine_block_event(ev_free_cue, get_pointer<void>(c, 2)); break;
        case cmd_playback_channel_list: post_engine_free(get_pointer<void>(c, 1)); break;
        case cmd_cue_fx_update: release_fx_instance_list(get_pointer<void>(c, 2)); break;
        case cmd_group_copy: post_engine_free(get_pointer<void>(c, 1)); break;
        case cmd_snapshot: post_engine_free(get_pointer<void>(c, 2)); break;
        case cmd_read_channel_sources: case cmd_read_engine_values: case cmd_dmx_test:
            post_engine_free(get_pointer<void>(c, 3));
            break;
        case cmd_read_receiver_counters:
            post_engine_free(get_pointer<void>(c, 2));
            break;
        case cmd_programmer_capture:
            post_engine_free(get_pointer<void>(c, 3));
            post_engine_free(get_pointer<void>(c, 5));
            break;
        default: break;
    }
}

// Both reads copy from a byte-per-channel buffer; a refused read hands its block back unanswered.
void read_bytes(uint32_t first, uint32_t count, EngineReadBlock* b, const uint8_t* src, uint16_t answer) {
    const uint16_t refused = answer == ev_dmx_read ? 8 : 9;
    // The sum is taken in 64 bits because a 32-bit one could wrap: first 0xffffffff with count 2
    // would come to 1 and pass. The capacity test keeps the copy inside the block. Without a block
    // there is nothing to return, so only the log entry remains.
    if (!b || !src || uint64_t(first) + count > es.channel_count || count > b->capacity) {
        log_engine_event(refused, count, first);
        if (b) post_engine_free(b);
        return;
    }
    b->first = first;
    b->count = count;
    std::memcpy(b->data, src + first, count);
    // With the loopback debug bit the input view shows the loopback test's error counters.
    if (answer == ev_dmx_read && (es.settings.debug_word & 0x80))
        std::memcpy(b->data, es.loopback_errors, std::min<size_t>(count, sizeof es.loopback_errors));
    EngineCommand ev;
    ev.type = answer;
    ev.args[0] = b->first;
    ev.args[1] = b->count;
    // The block leaves with the event, so it must not be touched or freed here afterwards.
    put_pointer(ev, 2, b);
    post_engine_event(ev);
}

void dispatch(const EngineCommand& c) {
    switch (c.type) {
        case cmd_reset: engine_reset(c); break;
        case cmd_load_playback: engine_load_playback(c); break;
        case cmd_cue_copy: engine_cue_copy(c); break;
        case cmd_playback_control: engine_control_playback(c); break;
        case cmd_playback_reassert: engine_reassert_playback(c); break;
        case cmd_stack_update: engine_update_playback_stack(c); break;
        case cmd_activate_playback: engine_activate_playback(c); break;
        case cmd_release_playback: engine_release_playback(c); break;
        case cmd_cue_fx_update: engine_cue_fx_update(c); break;
        case cmd_reload_step_cues: engine_reload_step_cues(c); break;
        case cmd_manual_crossfade: engine_manual_crossfade(c); break;
        case cmd_remove_cue: engine_remove_cue(c); break;
        case cmd_playback_rates: engine_set_rates(c); break;
        case cmd_group_copy: engine_group_copy_command(c); break;
        case cmd_move_playback: engine_move_playback(c); break;
        case cmd_channel_patch: apply_channel_patch(c); break;
        case cmd_channel_clear: apply_channel_clear(c); break;
        case cmd_input_watch: apply_input_watch(c); break;
        case cmd_curve: apply_curve(c, false); break;
        case cmd_remove_curve: remove_curve(c, false); break;
        case cmd_dimmer_curve: apply_curve(c, true); break;
        case cmd_remove_dimmer_curve: remove_curve(c, true); break;
        // Only records the values; drain_engine_commands applies them once the queue is empty.
        // Several fader moves for one slot in the same drain overwrite each other, and the last
        // one costs a single rescale.
        case cmd_playback_levels: {
            uint32_t slot = slot_of(c);
            if (slot >= uint32_t(playback_slot_count)) break;
            EnginePlayback& p = es.engine_playback_slots[slot];
            p.requested_level = p.pending_level = high16(c.args[0]);
            p.pending_solo = low16(c.args[1]);
            p.requested_level_b = p.pending_level_b = high16(c.args[1]);
            p.pending_function_level = c.args[2];
            p.flags |= pb_levels_changed;
            break;
        }
        case cmd_reset_playback: engine_reset_playback(slot_of(c)); break;
        case cmd_reset_all_playbacks:
            for (int s = 0; s < playback_slot_count; ++s) engine_reset_playback(uint32_t(s));
            break;
        case cmd_read_output: engine_read_output_levels(c.args[0], c.args[1], get_pointer<EngineReadBlock>(c, 2)); break;
        case cmd_read_input: engine_read_dmx_input(c.args[0], c.args[1], get_pointer<EngineReadBlock>(c, 2)); break;
        case cmd_settings_a: apply_engine_settings(c); break;
        case cmd_settings_b: apply_output_settings(c); break;
        case cmd_release_channels: apply_release_channels(c); break;
        case cmd_channel_test_level: apply_channel_test_level(c); break;
        case cmd_universe_config: apply_universe_config(c); break;
        case cmd_input_timestamp:
            engine_hooks().set_input_timestamp(low16(c.args[0]), high16(c.args[0]));
            break;
        case cmd_channel_links: apply_channel_links(c); break;
        case cmd_playback_time_offset: {
            uint32_t slot = slot_of(c);
            if (slot >= uint32_t(playback_slot_count)) break;
            es.engine_playback_slots[slot].clock_offset_s = c.args[1];
            es.engine_playback_slots[slot].clock_offset_cs = c.args[2];
            break;
        }
        case cmd_channel_pairs: store_channel_pairs(c); break;
        case cmd_channel_flags: apply_camera_mask_command(c); break;
        case cmd_sync_universes: apply_sync_universes(c); break;
        case cmd_step_range_lock: {
            uint32_t slot = slot_of(c);
            if (slot >= uint32_t(playback_slot_count)) break;
            EnginePlayback& p = es.engine_playback_slots[slot];
            // The lowest bit of the high half turns the lock on or off. The range is stored either
            // way, so an unlock also replaces the old limits.
            if (high16(c.args[0]) & 1)
                p.flags |= 0x800;
            else
                p.flags &= ~0x800u;
            p.range_first = low16(c.args[1]);
            p.range_last = high16(c.args[1]);
            break;
        }
        case cmd_palette_list: set_palette_list(c); break;
        case cmd_vis_source: set_vis_source(c); break;
        case cmd_channel_trace:
            es.channel_trace.channel = c.args[0];
            es.channel_trace.source_output = low16(c.args[1]);
            break;
        case cmd_remote_solo: engine_remote_solo(low16(c.args[0])); break;
        case cmd_audio_levels: engine_audio_levels(c); break;
        case cmd_tracked_jump: engine_tracked_jump(c); break;
        case cmd_playback_channel_list: engine_playback_channel_list(c); break;
        case cmd_programmer_capture: engine_programmer_capture(c); break;
        case cmd_read_channel_sources: engine_read_channel_sources(c); break;
        case cmd_read_engine_values: engine_read_engine_values(c); break;
        case cmd_snapshot: engine_snapshot(c); break;
        case cmd_dmx_test: engine_dmx_test(c); break;
        case cmd_read_receiver_counters: engine_read_receiver_counters(c); break;
        default:
            // Playback, cue, group, FX and read-back handlers live with the playback runtime;
            // until a handler takes a block, it goes straight back so nothing leaks.
            return_attached(c);
            break;
    }
}

// Commands that change no channel: the output and input readbacks, the input statistics and the
// channel trace, which the console may post every tick.
bool reads_only(uint32_t type) {
    // A command missing from this list wakes all channels whenever it is applied, so a new
    // readback belongs here. One that changes anything a level depends on must stay out.
    return type == cmd_read_output || type == cmd_read_input || type == cmd_channel_trace ||
           type == cmd_read_channel_sources || type == cmd_read_engine_values || type == cmd_dmx_test ||
           type == cmd_read_receiver_counters;
}

}  // namespace

void engine_read_output_levels(uint32_t first, uint32_t count, EngineReadBlock* destination) {
    read_bytes(first, count, destination, es.engine_channel_buffers.output, ev_levels_read);
}

void engine_read_dmx_input(uint32_t first, uint32_t count, EngineReadBlock* destination) {
    read_bytes(first, count, destination, es.engine_channel_buffers.dmx_input, ev_dmx_read);
}

void apply_engine_command(const EngineCommand& c) {
    // Type 0 is the empty-queue mark. The upper bound relies on cmd_read_receiver_counters having
    // the highest command number, so a command added after it must move this limit.
    if (c.type == 0 || c.type > cmd_read_receiver_counters) return;
    // A command may change anything a level is computed from; the readers only read.
    if (!reads_only(c.type)) wake_all_channels();
    // The preview programmer is the highest slot, so anything above it is out of range. Its block
    // goes back before the return, because no handler will see the command.
    if (is_slot_command(c.type) && slot_of(c) > uint32_t(slot_preview_programmer)) {
        return_attached(c);
        return;
    }
    // With preview channels present but the 0x2 bit of vis_flags off, the command is refused and
    // its block returned. With no preview channels at all, it is dispatched against the live ones.
    if (es.preview_channels && is_slot_command(c.type) && slot_of(c) == uint32_t(slot_preview_programmer)) {
        if (!(es.vis_flags & 0x2)) {
            return_attached(c);
            return;
        }
        es.current = es.preview_channels;
    }
    dispatch(c);
    // Put back after every dispatch, so the preview's channels never carry over into the next
    // command.
    es.current = es.live_channels;
}

void drain_engine_commands() {
    // Cleared before the loop, so that a flag found set afterwards means a level command came in
    // during this drain.
    for (int s = 0; s < playback_slot_count; ++s) es.engine_playback_slots[s].flags &= ~pb_levels_changed;
    es.pairs_pending = false;
    bool in_patch_run = false;
    EngineCommand c;
    for (;;) {
        take_engine_command(c);
        bool patch = c.type == cmd_channel_patch || c.type == cmd_channel_clear;
        // Tested before the end-of-queue check, so a run that ends the queue is also rebuilt. For
        // patch, patch, clear, cue copy the index is rebuilt once, just before the cue copy is
        // applied, and that command already meets the new index.
        if (in_patch_run && !patch) {
            rebuild_channel_index();
            in_patch_run = false;
        }
        if (c.type == 0) break;
        apply_engine_command(c);
        if (patch) in_patch_run = true;
    }
    // Pairs wait for the whole queue, so they are applied once, after the last patch and its index
    // rebuild.
    if (es.pairs_pending) apply_channel_pairs();
    // Stops one short because the last slot is the preview programmer, which needs its own
    // channels and is handled below.
    for (int s = 0; s < playback_slot_count - 1; ++s) {
        EnginePlayback& p = es.engine_playback_slots[s];
        if (!(p.flags & pb_levels_changed)) continue;
        // The solo value was stored as the low 16 bits of an argument; the cast restores its sign,
        // so 0xffff arrives as -1.
        apply_playback_levels(p, p.pending_level, int16_t(p.pending_solo), p.pending_level_b, p.pending_function_level);
    }
    // The preview programmer's fader rescales the preview channels only, as its other commands do.
    EnginePlayback& preview = es.engine_playback_slots[slot_preview_programmer];
    // The preview channels are tested here as well, because without them a level command for this
    // slot is still dispatched and sets the flag. Its level is then left unapplied, and es.current
    // is not set to null.
    if ((preview.flags & pb_levels_changed) && (es.vis_flags & 0x2) && es.preview_channels) {
        es.current = es.preview_channels;
        apply_playback_levels(preview, preview.pending_level, int16_t(preview.pending_solo), preview.pending_level_b,
                              preview.pending_function_level);
        es.current = es.live_channels;
    }
}

}  // namespace engine
