/*
 * Takes the engine's waiting events off their queue and turns them into calls on the handlers the
 * console has installed. process_engine_events pops the ring under the event mutex, passes each
 * event to handle, then does the same for the entries kept aside when the ring was full. Many
 * events carry a heap block whose ownership comes with them: it is released here after the handler
 * returns, so a handler must copy what it wants to keep. A small state shared by the events of one
 * pass merges repeated cue requests and defers the redraw mark to the end.
 */
#include "core/engine/engine_events.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/engine/engine_capture.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_copy_frees.h"
#include "core/engine/engine_input_stats.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_universe_modes.h"

namespace engine {

// Built on the first call with null pointers, so handlers can be installed in whatever order the
// subsystems start.
EngineEventHandlers& engine_event_handlers() {
    static EngineEventHandlers handlers;
    return handlers;
}

namespace {

// The blocks' bytes are copied out: the engine wrote them without regard to alignment.
void hand_over_capture(const EngineCommand& ev, const EngineEventHandlers& h) {
    const auto* sources = get_pointer<EngineReadBlock>(ev, 3);
    const auto* steps = get_pointer<EngineReadBlock>(ev, 5);
    // The caller frees both blocks whatever happens here, so leaving early leaks nothing.
    if (!h.programmer_capture || !sources || !steps) return;
    // In a capture answer the count is in channels, not bytes: 10 channels copy 40 bytes of
    // readback and 20 bytes of steps. The smaller count keeps both arrays the same length.
    const uint32_t count = std::min(sources->count, steps->count);
    std::vector<uint32_t> readback(count);
    std::vector<uint16_t> step_words(count);
    if (count) {
        std::memcpy(readback.data(), sources->data, size_t(count) * 4);
        std::memcpy(step_words.data(), steps->data, size_t(count) * 2);
    }
    h.programmer_capture(sources->first, readback.data(), step_words.data(), count);
}

// have_cue is kept apart from last_cue because 0 passes the range check as a cue number and cannot
// stand for none.
struct DrainState {
    bool dirty = false;
    bool have_cue = false;
    uint16_t last_cue = 0;
};

// A missing handler skips its call, yet the block that came with the event is still freed.
void handle(const EngineCommand& ev, DrainState& d) {
    EngineEventHandlers& h = engine_event_handlers();
    const uint32_t* w = ev.args;
    switch (ev.type) {
        case ev_playback_status:
            if (h.apply_playback_status) h.apply_playback_status(low16(w[0]), high16(w[0]), low16(w[2]), low16(w[3]), w[4]);
            break;
        case ev_levels_read:
        case ev_dmx_read: {
            auto* b = get_pointer<EngineReadBlock>(ev, 2);
            auto fn = ev.type == ev_levels_read ? h.levels_read : h.dmx_input_read;
            if (b && fn) fn(b->request, b->first, b->data, b->count);
            free_engine_read_block(b);
            d.dirty = true;
            break;
        }
        case ev_cue_needed: {
            uint16_t cue = high16(w[0]);
            // A cue asked for twice in succession within a pass is copied once, whichever slot
            // asks: requests for 12, 12, 15, 12 post copies of 12, 15 and 12.
            if (cue <= 5000 && h.cue_exists && h.cue_exists(cue) && !(d.have_cue && d.last_cue == cue)) {
                if (h.post_cue_copy) h.post_cue_copy(low16(w[0]), cue);
                d.have_cue = true;
                d.last_cue = cue;
            }
            break;
        }
        case ev_step_done:
            if (h.apply_step_event) h.apply_step_event(low16(w[0]), high16(w[0]), high16(w[1]));
            break;
        case ev_input_watch:
            // A watch number of 8 or more is ignored and not re-armed.
            if (w[0] < 8) {
                // The report is copied now: once re-armed, the watch writes its next one.
                uint8_t pairs[24][2];
                const uint32_t count = copy_input_watch_report(w[0], &pairs[0][0], w[2]);
                if (h.apply_dmx_input_faders) h.apply_dmx_input_faders(uint16_t(w[0]), &pairs[0][0], count);
                if (h.rearm_input_watch) h.rearm_input_watch(uint16_t(w[0]));
            }
            break;
        case ev_free_block: std::free(get_pointer<void>(ev, 0)); break;
        case ev_step_changed:
            if (h.apply_step_change) h.apply_step_change(low16(w[0]), high16(w[0]), w[1]);
            break;
        case ev_free_stack: free_stack_copy(get_pointer<void>(ev, 0)); break;
        case ev_free_cue: free_cue_copy(get_pointer<void>(ev, 0)); break;   // with its FX list
        case ev_free_fx_list: free_fx_list_block(get_pointer<void>(ev, 0)); break;
        case ev_channel_data: {
            if (low16(w[4]) && h.set_programmer_refresh_pending) h.set_programmer_refresh_pending();
            auto* b = get_pointer<EngineReadBlock>(ev, 5);
            if (b && (h.channel_sources_read || h.link_channel_sources_read)) {
                // The count is in bytes and a trailing partial word is dropped: 10 bytes give 2
                // words. The copy also gives the handlers aligned words.
                std::vector<uint32_t> words(b->count / 4);
                if (!words.empty()) std::memcpy(words.data(), b->data, words.size() * 4);
                if (h.channel_sources_read)
                    h.channel_sources_read(b->request, w[2], b->first, words.data(), uint32_t(words.size()));
                if (h.link_channel_sources_read)
                    h.link_channel_sources_read(b->request, w[2], b->first, words.data(), uint32_t(words.size()));
            }
            std::free(b);
            d.dirty = true;
            break;
        }
        case ev_dmx_input_report:
            if (h.handle_takeover_input)
                h.handle_takeover_input(low16(w[0]), high16(w[0]), low16(w[1]), high16(w[1]), low16(w[2]));
            break;
        case ev_snapshot_done: {
            void* block = get_pointer<void>(ev, 2);
            if (block && h.snapshot_programmer) h.snapshot_programmer(block, high16(w[0]));
            std::free(block);
            break;
        }
        case ev_picture_request:
            if (h.picture_request) h.picture_request(ev);
            break;
        case ev_dmx_test_done: {
            auto* b = get_pointer<EngineReadBlock>(ev, 2);
            const uint16_t mode = uint16_t(w[4] & 0xf);
            if (b && h.dmx_test_read) h.dmx_test_read(b->request, mode, b->first, b->data, b->count);
            // Only the input check's end means the capture's input states are complete.
            if (mode == dmx_test_input_check && h.grab_input_to_programmer) h.grab_input_to_programmer();
            std::free(b);
            d.dirty = true;
            break;
        }
        case ev_receiver_counters_read: {
            auto* b = get_pointer<EngineReadBlock>(ev, 2);
            if (b && h.receiver_counters_read) {
                // Takes the smaller of the announced number and what the filled bytes can hold, so
                // the copy cannot run past the data.
                std::vector<ReceiverCounter> counters(std::min<uint32_t>(w[1], b->count / sizeof(ReceiverCounter)));
                if (!counters.empty()) std::memcpy(counters.data(), b->data, counters.size() * sizeof(ReceiverCounter));
                h.receiver_counters_read(b->request, low16(w[0]), counters.data(), uint32_t(counters.size()));
            }
            std::free(b);
            d.dirty = true;
            break;
        }
        case ev_engine_values_read:
            // Looked at before the answer's form, so the cue update finishes even when no block
            // came.
            if ((w[1] & 1) && h.finish_cue_update) h.finish_cue_update();
            // A capture answer holds two blocks, at words 3 and 5; a plain one holds a single
            // block at word 3. Word 5 is therefore read as a pointer only under the flag.
            if (w[1] & capture_answer_flag) {
                hand_over_capture(ev, h);
                std::free(get_pointer<void>(ev, 5));
            } else if (const auto* b = get_pointer<EngineReadBlock>(ev, 3); b && h.engine_values_read) {
                std::vector<uint16_t> words(b->count / 2);
                if (!words.empty()) std::memcpy(words.data(), b->data, words.size() * 2);
                h.engine_values_read(b->request, b->first, words.data(), uint32_t(words.size()));
            }
            std::free(get_pointer<void>(ev, 3));
            break;
        case ev_playback_audio:
            if (h.start_playback_audio) h.start_playback_audio(low16(w[0]));
            break;
        default: break;
    }
}

}  // namespace

int process_engine_events() {
    // Held while the handlers run too: one that locked this mutex again on the same thread would
    // break, as std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(engine_event_queue.mutex);
    EngineRing& r = engine_event_queue;
    DrainState d;
    int handled = 0;
    while (r.read_index != r.write_index) {
        EngineCommand ev = r.slots[r.read_index];
        r.read_index = r.read_index + 1 >= ring_slots ? 0 : uint16_t(r.read_index + 1);
        handle(ev, d);
        ++handled;
    }
    // Blocks that met a full ring were kept aside: hand them back now.
    std::vector<EngineCommand> kept;
    // The swap empties the shared list first, so no kept entry is handled twice.
    kept.swap(engine_event_overflow());
    for (const EngineCommand& ev : kept) {
        handle(ev, d);
        ++handled;
    }
    // One mark for the whole pass, however many answers set the flag.
    if (d.dirty && engine_event_handlers().mark_level_windows_dirty) engine_event_handlers().mark_level_windows_dirty();
    return handled;
}

}  // namespace engine
