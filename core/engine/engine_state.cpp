/*
 * Holds the engine's shared state, allocates its buffers, resets it, and applies the commands that
 * change its settings. The first engine_init allocates the arrays and a later one reuses them, so
 * the universe capacity has to be chosen before it; the ready flag is raised last. The command
 * functions copy words into es and then refresh what depends on them, such as the visualiser
 * source or the sender state. Blocks that arrived by command are given back through posted events
 * instead of being freed here. The DMX input functions keep tick stamps per universe to decide
 * when output is given up or input loss is reported, and the pixel map functions keep paired live
 * and preview records plus a render list sorted by key.
 */
#include "core/engine/engine_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_input_stats.h"
#include "core/engine/engine_levels.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_output.h"
#include "core/engine/pixel_map_fx.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_rest.h"
#include "core/engine/engine_sound.h"
#include "core/engine/engine_thread.h"
#include "core/input/console_log.h"

namespace engine {

namespace {

// The static local is built on first use, so es below can bind to it during program start. The
// memory is zeroed and no constructor is run, so a field that needs another starting value must be
// set here or in engine_init.
EngineState* state_storage() {
    // Large (curve tables, per-universe arrays): kept off the stack and zeroed once.
    static EngineState* s = [] {
        void* p = std::calloc(1, sizeof(EngineState));
        if (!p) std::abort();
        EngineState* st = static_cast<EngineState*>(p);
        st->universe_capacity = max_universes;
        // engine_init carries the hold-off over from the old settings, so its first value has to
        // be present before the first init.
        st->settings.output_holdoff = 166;
        return st;
    }();
    return s;
}

// Stored with release order at the end of engine_init and read with acquire order, so a thread
// that sees true also sees the finished buffers.
std::atomic<bool> engine_ready{false};
// Counts requested bytes, not rounded sizes, and does not shrink, since the arrays counted here
// are kept for reuse.
size_t allocated_bytes = 0;

}  // namespace

EngineState& es = *state_storage();

// Does not return on failure, so callers use the result unchecked. A request for 0 bytes allocates
// one byte, because calloc may answer a zero size with null and that would look like a failure.
void* engine_alloc_zeroed(size_t bytes, const char* what) {
    void* p = std::calloc(1, bytes ? bytes : 1);
    if (!p) {
        log_printf_plain("Engine: out of memory allocating %s (%zu bytes)", what, bytes);
        std::fprintf(stderr, "Engine: out of memory allocating %s (%zu bytes)\n", what, bytes);
        flush_console_log();
        std::exit(1);
    }
    allocated_bytes += bytes;
    return p;
}

// Channel records start on a cache line, so each record's first fields share one line. The
// array is mapped on 2 MiB boundaries and asked for huge pages: the per-step walk touches one
// record every few hundred bytes over tens of megabytes, and with small pages nearly every record
// costs a TLB miss.
static EngineChannel* alloc_channel_array(uint32_t records, const char* what) {
    constexpr size_t huge = size_t(2) << 20;
    size_t bytes = sizeof(EngineChannel) * records;
    // aligned_alloc wants a size that is a multiple of the alignment, so 5 MiB is rounded up to 6
    // MiB.
    size_t mapped = (bytes + huge - 1) / huge * huge;
    void* p = std::aligned_alloc(huge, mapped);
    if (!p) {
        log_printf_plain("Engine: out of memory allocating %s (%zu bytes)", what, bytes);
        std::fprintf(stderr, "Engine: out of memory allocating %s (%zu bytes)\n", what, bytes);
        flush_console_log();
        std::exit(1);
    }
#ifdef MADV_HUGEPAGE
    // Must come before the memset, whose first touch decides which pages are used. It is only a
    // hint, so its result is ignored.
    madvise(p, mapped, MADV_HUGEPAGE);
#endif
    // aligned_alloc does not clear memory. The rounding tail beyond the records stays
    // uninitialised.
    std::memset(p, 0, bytes);
    allocated_bytes += bytes;
    return static_cast<EngineChannel*>(p);
}

size_t engine_state_bytes() { return sizeof(EngineState) + allocated_bytes; }

namespace {

// Bytes of [p, p + bytes) backed by memory now; p starts a page.
size_t resident_bytes(const void* p, size_t bytes) {
    if (!p || !bytes) return 0;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((bytes + page - 1) / page);
    // When the system cannot answer, the whole range is counted as resident, so the figure errs
    // upwards.
    if (mincore(const_cast<void*>(p), bytes, pages.data()) != 0) return bytes;
    size_t in = 0;
    for (unsigned char v : pages) in += (v & 1) ? page : 0;
    // Whole pages were added up, so a partly used last page could push the sum above the size of
    // the array.
    return std::min(in, bytes);
}

}  // namespace

size_t engine_state_resident_bytes() {
    // The mapped arrays count by their pages in memory, everything else by its size.
    const size_t records = size_t(es.universe_capacity) * universe_size + 1;
    size_t mapped = 0, resident = 0;
    // The pointer test in the loop condition covers calls made before engine_init has allocated
    // the slots.
    for (int s = 0; s < playback_slot_count && es.engine_playback_slots; ++s) {
        if (!es.engine_playback_slots[s].channels) continue;
        mapped += sizeof(PlaybackChannel) * records;
        resident += resident_bytes(es.engine_playback_slots[s].channels, sizeof(PlaybackChannel) * records);
    }
    for (const EngineChannel* a : {es.live_channels, es.preview_channels}) {
        if (!a) continue;
        mapped += sizeof(EngineChannel) * records;
        resident += resident_bytes(a, sizeof(EngineChannel) * records);
    }
    // The arrays' full sizes are part of the total, so they are taken out and their resident part
    // put back: 100 MB in total with 80 mapped and 10 resident gives 30.
    return engine_state_bytes() - mapped + resident;
}

// Has an effect only before the first engine_init. Values are held between 1 and max_universes, so
// 0 becomes 1.
void set_engine_universe_capacity(uint32_t universes) {
    if (engine_ready.load()) return;   // the buffers are sized once
    if (universes < 1) universes = 1;
    if (universes > max_universes) universes = max_universes;
    es.universe_capacity = universes;
}

bool engine_is_ready() { return engine_ready.load(std::memory_order_acquire); }

// Follows es.current, so code that switches it to the preview array writes to the preview frame
// too. The null test matters before any array exists, when both pointers would compare equal.
uint8_t* current_output() {
    return (es.preview_channels && es.current == es.preview_channels) ? es.engine_channel_buffers.preview_output : es.engine_channel_buffers.output;
}

// Hands a block over to the receiver of engine events. The caller has to drop or replace its own
// pointer, since the block may be released at any time after the post. Null posts nothing.
void post_engine_block_event(uint16_t type, void* block) {
    if (!block) return;
    EngineCommand ev;
    ev.type = type;
    put_pointer(ev, 0, block);
    post_engine_event(ev);
}

void post_engine_free(void* block) { post_engine_block_event(ev_free_block, block); }

// link_state is derived from the link, follow and partner channels and the FX owner, so this has
// to run after any of them changes. A linked channel that also has an FX owner gets both bits.
void refresh_link_state(EngineChannel& c) {
    wake_channel(c);
    c.link_state() = uint8_t(((c.link_channel || c.follow_channel || c.partner_channel) ? link_state_linked : 0) |
                           (c.fx_owner ? link_state_fx_owner : 0));
}

void set_channel_fx_owner(EngineChannel& c, EnginePlayback* owner) {
    c.fx_owner = owner;
    // Without an owner nothing would update the FX value again, so the last one must not linger.
    if (!owner) c.fx_value = 0;
    refresh_link_state(c);
}

// Brings a record back to its unpatched state. The memset has to come first, as it would wipe the
// number and the non-zero defaults. The lane is reset on its own, and callers here allocate the
// lane array before they start this loop.
void init_engine_channel(EngineChannel& c, uint32_t number) {
    std::memset(&c, 0, sizeof c);
    c.lane() = ChannelLane{};
    c.channel = number;
    c.scaler() = 256;
    c.master_size = 256;
    c.fx_rate_scaler = 256;
    c.fx_size = 256;
    c.fx_layer[0].fade_level = 0x10000;
}

// A slot's records are indexed by channel number, but a playback touches only the channels its
// cues name. The array is mapped straight from the system, so the pages no record uses are never
// backed by memory (a heap allocation could hand back reused, written pages instead).
void alloc_playback_channel_nodes(int slot) {
    if (slot < 0 || slot >= playback_slot_count) return;
    EnginePlayback& p = es.engine_playback_slots[slot];
    // A slot that already has records keeps them, so calling this twice is harmless and leaks
    // nothing.
    if (p.channels) return;
    const size_t bytes = sizeof(PlaybackChannel) * (es.universe_capacity * universe_size + 1);
    // Anonymous pages read as zero, so no memset follows; one would touch the whole array and back
    // it all with memory.
    void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) {
        log_printf_plain("Engine: out of memory allocating playback channels (%zu bytes)", bytes);
        std::fprintf(stderr, "Engine: out of memory allocating playback channels (%zu bytes)\n", bytes);
        flush_console_log();
        std::exit(1);
    }
    allocated_bytes += bytes;
    p.channels = static_cast<PlaybackChannel*>(m);
}

// Clears a slot but keeps its channel array, whose records are not cleared here. A stack still
// held would be lost by the memset, so engine_init posts it for release and clears the active
// records beforehand.
void reset_engine_playback(int slot) {
    if (slot < 0 || slot >= playback_slot_count) return;
    EnginePlayback& p = es.engine_playback_slots[slot];
    PlaybackChannel* keep = p.channels;
    std::memset(&p, 0, sizeof p);
    p.channels = keep;
    p.slot_index = uint16_t(slot);
    // Chains the FX slots into a free list in index order, ending in null.
    for (int k = 0; k < fx_slots_per_playback; ++k) {
        p.fx_slots[k].number = uint32_t(k);
        p.fx_slots[k].next = k + 1 < fx_slots_per_playback ? &p.fx_slots[k + 1] : nullptr;
    }
    p.fx_free = &p.fx_slots[0];
    p.status_word = 0xffffffffu;
    p.time_rate = 256;
    p.fx_rate = 256;
    p.function_level = 256;
    p.flags = pb_reset_mark;
}

void build_engine_tables() {
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 256; ++i) {
        es.shapes[1][i] = uint16_t(int(std::sin(i * pi / 512) * 65025));
        es.shapes[2][i] = uint16_t(65535 - int(std::cos(i * pi / 512) * 65025));
        es.shapes[3][i] = 0;
        es.shapes[4][i] = i == 0 ? 0 : 65535;
        es.shapes[5][i] = uint16_t((i * 65535) >> 8);
        es.shapes[6][i] = uint16_t((i * 65535) >> 8);
        // Shapes 7 and 8 are built from two quarter waves. Shape 7 starts slowly, is steepest
        // around the middle, where it passes 32768 at index 128, and flattens out to 65533 at
        // index 255. Shape 8 is the other way round, steep at both ends and flat in the middle.
        if (i < 128) {
            es.shapes[7][i] = uint16_t(32768 - int(std::cos(i * pi / 256) * 32768));
            es.shapes[8][i] = uint16_t(int(std::sin(i * pi / 256) * 32768));
        } else {
            es.shapes[7][i] = uint16_t(int(std::sin((i - 128) * pi / 256) * 32768) + 32768);
            es.shapes[8][i] = uint16_t(65280 - int(std::cos((i - 128) * pi / 256) * 32768));
        }
    }
    for (int s = 1; s <= 8; ++s) es.shape_present[s] = 1;
    // The first two entries are set by hand, since log10(0) has no finite value and log10(1) is 0.
    // From there the formula applies: entry 2 is 7676 and entry 255 is 61366.
    es.log_table[0] = 1;
    es.log_table[1] = 255;
    for (int j = 2; j < 256; ++j) es.log_table[j] = uint16_t(std::log10(double(j)) * 25500);
}

// Each buffer is tested separately, so a repeated call fills in what is absent and leaves the rest
// alone. The existing preview values survive such a call.
void alloc_preview_channels() {
    uint32_t capacity = es.universe_capacity * universe_size;
    if (!es.preview_channels) {
        es.preview_channels =
            alloc_channel_array(capacity + 1, "preview channels");
        es.preview_lane = static_cast<ChannelLane*>(
            engine_alloc_zeroed(sizeof(ChannelLane) * (capacity + 1), "preview channel lane"));
        // Has to come before the patch is copied, because it clears the whole record.
        for (uint32_t n = 0; n <= capacity; ++n) init_engine_channel(es.preview_channels[n], n);
        // Made after the show was patched: the preview starts from the live patch (later patch
        // commands change both arrays).
        for (uint32_t n = 1; n <= es.channel_count && es.live_channels; ++n) {
            const EngineChannel& from = es.live_channels[n];
            EngineChannel& to = es.preview_channels[n];
            to.flags() = from.flags();
            // Only the following bit is taken over; other bits of flags2, such as the pixel map
            // instance flag, stay clear in the preview.
            to.flags2() = uint16_t(from.flags2() & f2_following);
            to.low_limit() = from.low_limit();
            to.high_limit() = from.high_limit();
            to.home = from.home;
            to.link_channel = from.link_channel;
            to.partner_channel = from.partner_channel;
            to.curve = from.curve;
            to.axis_channel = from.axis_channel;
            to.fine_channel = from.fine_channel;
            to.dark_channel = from.dark_channel;
            to.attribute = from.attribute;
            to.head_offset = from.head_offset;
            // Runs after the link and partner channels are in place, because the link state is
            // computed from them.
            refresh_link_state(to);
        }
        es.preview_active.channels =
            static_cast<uint32_t*>(engine_alloc_zeroed(sizeof(uint32_t) * (capacity + 1), "preview active list"));
        es.preview_active.count = 0;
    }
    if (!es.engine_channel_buffers.preview_output)
        es.engine_channel_buffers.preview_output = static_cast<uint8_t*>(engine_alloc_zeroed(capacity, "preview output"));
    if (!es.engine_channel_buffers.preview_sent)
        es.engine_channel_buffers.preview_sent = static_cast<uint8_t*>(engine_alloc_zeroed(capacity, "preview sent copy"));
    if (!es.preview_work_frame)
        es.preview_work_frame = static_cast<uint8_t*>(engine_alloc_zeroed(capacity, "preview work frame"));
}

// Chooses what the visualiser shows: the preview frame if a mode is set, bit 0x2 is on and the
// buffer exists, otherwise the DMX input or the output depending on the debug word. It has to be
// called again whenever one of these changes. With a preview shown, the real output is passed as
// the second buffer.
static void point_visualiser() {
    EngineHooks& h = engine_hooks();
    bool preview = es.vis_mode != 0 && (es.vis_flags & 0x2) && es.engine_channel_buffers.preview_output;
    h.vis_set_dmx_buffer(preview ? buffer_preview_output : ((es.settings.debug_word & 0x4) ? buffer_dmx_input : buffer_output));
    h.vis_live_dmx_buffer(preview ? buffer_output : buffer_none);
}

// Serves both as first start and as reset. The order matters: old blocks are given back, then
// buffers allocated if this is the first run, then everything cleared, then the hooks and senders
// told, and finally the ready flag raised.
void engine_init() {
    // Once the engine runs, only its own thread (the reset command) may rebuild its state.
    if (!engine_state_writable_here()) {
        log_printf_plain("Engine: reset from another thread refused");
        return;
    }
    uint32_t capacity = es.universe_capacity * universe_size;
    if (engine_ready.load(std::memory_order_acquire)) {
        // Whatever a previous run left with the playbacks goes back before the slots are cleared.
        for (int s = 0; s < playback_slot_count; ++s) {
            EnginePlayback& p = es.engine_playback_slots[s];
            for (PlaybackChannel* r = p.active_channels; r;) {
                // The next pointer is saved first because clearing the record wipes it.
                PlaybackChannel* next = r->next;
                *r = PlaybackChannel{};
                r = next;
            }
            if (p.stack) post_engine_block_event(ev_free_stack, p.stack);
            p.stack = nullptr;
        }
        release_all_engine_cues();
    }
    if (!engine_ready.load(std::memory_order_acquire)) {
        es.engine_playback_slots = static_cast<EnginePlayback*>(
            engine_alloc_zeroed(sizeof(EnginePlayback) * playback_slot_count, "playback slots"));
        // Records are mapped for slots 0 to 33 and 202 to 208 only. Any other slot has a null
        // channels pointer until alloc_playback_channel_nodes is called for it.
        for (int s = 0; s <= 33; ++s) alloc_playback_channel_nodes(s);
        for (int s = 202; s <= 208; ++s) alloc_playback_channel_nodes(s);
        es.live_channels =
            alloc_channel_array(capacity + 1, "engine channels");
        es.live_lane = static_cast<ChannelLane*>(engine_alloc_zeroed(sizeof(ChannelLane) * (capacity + 1), "channel lane"));
        es.engine_channel_buffers.output = static_cast<uint8_t*>(engine_alloc_zeroed(capacity, "output frame"));
        es.engine_channel_buffers.dmx_input = static_cast<uint8_t*>(engine_alloc_zeroed(capacity, "DMX input frame"));
        es.engine_channel_buffers.camera_values = static_cast<uint8_t*>(engine_alloc_zeroed(capacity, "camera values"));
        es.linked_channels = static_cast<uint32_t*>(engine_alloc_zeroed(sizeof(uint32_t) * (capacity + 1), "links"));
        es.live_active.channels =
            static_cast<uint32_t*>(engine_alloc_zeroed(sizeof(uint32_t) * (capacity + 1), "active list"));
        es.rest_marks = static_cast<uint32_t*>(engine_alloc_zeroed(sizeof(uint32_t) * (capacity + 1), "rest marks"));
        es.rest_blocks = static_cast<uint8_t*>(engine_alloc_zeroed(rest_block_count(capacity), "rest blocks"));
        // Set on the first run only, so a later reset keeps the universe count from the last
        // configuration.
        es.universe_count = es.universe_capacity;
        es.channel_count = capacity;
    }
    es.current = es.live_channels;
    // Runs over the full capacity, not channel_count, since a later universe configuration can
    // raise the count and those records must be ready. Record 0 is included.
    for (uint32_t n = 0; n <= capacity; ++n) init_engine_channel(es.live_channels[n], n);
    // The preview channels follow the live ones: unpatched again, held by nobody.
    if (es.preview_channels) {
        for (uint32_t n = 0; n <= capacity; ++n) init_engine_channel(es.preview_channels[n], n);
        es.preview_active.count = 0;
    }
    std::memset(es.engine_channel_buffers.output, 0, capacity);
    std::memset(es.engine_channel_buffers.dmx_input, 0, capacity);

    std::memset(es.watch_pairs, 0, sizeof es.watch_pairs);
    std::memset(es.watch_report, 0, sizeof es.watch_report);
    for (InputWatch& w : es.watches) w = InputWatch{1, 0, 0, 0, 0};
    // With the flags at 0 no universe has its output bit set, so output stays off until a universe
    // configuration arrives.
    std::memset(es.universe_flags, 0, sizeof es.universe_flags);
    std::memset(es.universe_mapping, 0, sizeof es.universe_mapping);
    std::memset(es.universe_zone, 0, sizeof es.universe_zone);

    for (int s = 0; s < playback_slot_count; ++s) reset_engine_playback(s);
    es.active_playbacks = nullptr;
    es.live_active.count = 0;
    // Marks are 0 while the epoch restarts at 1, so no old mark can equal the new epoch.
    std::memset(es.rest_marks, 0, sizeof(uint32_t) * (capacity + 1));
    std::memset(es.rest_blocks, 1, rest_block_count(capacity));
    es.frame_overwritten = true;
    es.rest_epoch = 1;
    es.solo_count = 0;

    // Blocks still held are posted for release before their pointers are cleared; the other way
    // round they would leak.
    if (es.engine_channel_buffers.camera_mask) post_engine_free(es.engine_channel_buffers.camera_mask);
    if (es.channel_pairs) post_engine_free(es.channel_pairs);
    es.engine_channel_buffers.camera_mask = nullptr;
    es.engine_channel_buffers.camera_mask_length = 0;
    std::memset(es.engine_channel_buffers.camera_addresses, 0, sizeof es.engine_channel_buffers.camera_addresses);
    es.channel_pairs = nullptr;
    es.channel_pair_count = 0;
    std::memset(es.camera_block_flags, 0, sizeof es.camera_block_flags);
    es.sync_peer = 0;
    std::memset(es.sync_universe, 0, sizeof es.sync_universe);

    // The memset wipes the links, so the free list is chained again afterwards, the last event
    // pointing to null.
    std::memset(es.step_event_pool, 0, sizeof es.step_event_pool);
    for (int k = 0; k < step_event_pool_size; ++k)
        es.step_event_pool[k].next = k + 1 < step_event_pool_size ? &es.step_event_pool[k + 1] : nullptr;
    es.engine_channel_buffers.step_event_free = &es.step_event_pool[0];
    // Drops loaded shapes and dimmer curves as well as the built-in shapes, which
    // build_engine_tables then puts back. The present flags are cleared first so that only shapes
    // 1 to 8 are marked.
    std::memset(es.shapes, 0, sizeof es.shapes);
    std::memset(es.dimmer_curves, 0, sizeof es.dimmer_curves);
    std::memset(es.shape_present, 0, sizeof es.shape_present);
    std::memset(es.dimmer_curve_present, 0, sizeof es.dimmer_curve_present);
    build_engine_tables();

    std::memset(es.linked_channels, 0, sizeof(uint32_t) * (capacity + 1));
    es.linked_count = 0;
    reset_pixmap_instances();

    std::memset(es.pass_state, 0, sizeof es.pass_state);
    std::memset(es.repeat, 0, sizeof es.repeat);
    // The output hold-off and the timecode settings copies keep their values.
    const uint32_t holdoff = es.settings.output_holdoff, jump_detect = es.settings.timecode_jump_detect_ticks;
    // Replacing the whole struct sets the remaining settings to their defaults, so values that
    // must survive are read out before this line and any special start value is written after it.
    es.settings = EngineSettings{};
    es.settings.output_holdoff = holdoff;
    es.settings.timecode_jump_detect_ticks = jump_detect;
    es.settings.programmer_htp_mode = 1;
    es.settings.takeover_detect_ticks = 166;
    es.current_timecode = 0;
    current_timecode_published.store(0);
    es.ownership_changed = false;
    es.remote_trigger_this_tick = 0;
    es.remote_solo = 0;
    reset_audio_band_levels();
    es.vis_mode = 0;
    es.vis_flags = 0;
    if (es.palette_list) post_engine_free(es.palette_list);
    es.palette_list = nullptr;
    es.palette_count = 0;
    reset_dmx_test();
    es.active_list_changed = true;
    es.test_counter = 0;
    es.loopback_errors_held = false;
    std::memset(es.loopback_errors, 0, sizeof es.loopback_errors);

    engine_hooks().clear_live_frames();
    std::memset(es.universe_used, 0, sizeof es.universe_used);

    // vis_mode is 0 by now, so this takes the visualiser off a preview frame left from before the
    // reset.
    point_visualiser();
    reset_universe_input_stamps();
    reopen_network_outputs();
    // Last on purpose: a thread that sees the flag may use the buffers and tables at once.
    engine_ready.store(true, std::memory_order_release);
}

void apply_engine_settings(const EngineCommand& cmd) {
    const uint32_t* w = cmd.args;
    // Compared before the old value is overwritten, so the rebuild happens on the change to 1 and
    // not on each settings command. The setting is stored first so that the rebuild already runs
    // under it.
    if (w[2] == 1 && es.settings.return_to_defaults != 1) {
        es.settings.return_to_defaults = 1;
        rebuild_output_from_channels();
    }
    es.settings.debug_word = w[0];
    es.settings.visualiser_word = w[1];
    es.settings.return_to_defaults = w[2];
    es.settings.timecode_jump_detect_ticks = w[3];
    es.settings.own_ip = w[4];
    es.settings.subnet_mask = w[5];
    es.timecode_frame_type = w[6];
    es.timecode_continue_ticks = w[7];
    es.timecode_backward_mode = w[8];
    reset_universe_input_stamps();
    reopen_network_outputs();
    // The debug word may have changed, and it takes part in choosing the visualiser's source.
    point_visualiser();
}

void apply_output_settings(const EngineCommand& cmd) {
    const uint32_t* w = cmd.args;
    es.settings.output_mode = w[0];
    es.settings.programmer_htp_mode = w[1];
    es.settings.output_holdoff = w[2];
    es.settings.stomp_mode = w[3];
    // The detect time has a floor of 66 ticks: 10 becomes 66, while 200 is kept.
    es.settings.takeover_detect_ticks = w[4] < 66 ? 66 : w[4];
    es.settings.send_to_applications = w[5];
    es.settings.htp_fx_mode = w[6];
    es.settings.go_reasserts = w[7];
    es.settings.takeover_mode = w[8];
    // Allocated with the first output settings and kept from then on.
    if (!es.engine_channel_buffers.last_sent) {
        // Without it every universe counts as changed, so a failure here is not fatal.
        es.engine_channel_buffers.last_sent = static_cast<uint8_t*>(std::calloc(1, es.universe_capacity * universe_size));
        if (es.engine_channel_buffers.last_sent) allocated_bytes += es.universe_capacity * universe_size;
    }
}

// Takes over the table block and posts it for release once its words are copied. A null table
// changes nothing.
void apply_universe_config(const EngineCommand& cmd) {
    uint32_t n = cmd.args[0];
    const uint32_t* table = get_pointer<uint32_t>(cmd, 1);
    if (!table) return;
    if (n > es.universe_capacity) n = es.universe_capacity;
    // Block layout: n flags words, n mapping words, n zone words.
    const uint32_t* flags = table;
    // The offsets use the count as sent, not the clamped n, because the sender laid out the block:
    // with 100 sent and a capacity of 64, the mapping still starts at word 100.
    const uint32_t* mapping = table + cmd.args[0];
    const uint32_t* zone = table + 2 * cmd.args[0];
    // Needs the old mapping, so it is worked out before the loop that overwrites it. It becomes
    // true when some universe had any of the bits 0x78 and now has none.
    bool mode_ended = false;
    for (uint32_t u = 0; u < n; ++u)
        if ((es.universe_mapping[u] & 0x78) && !(mapping[u] & 0x78)) mode_ended = true;
    uint32_t now = engine_tick.load(std::memory_order_relaxed);
    for (uint32_t u = 0; u < n; ++u) {
        // The exclusive or isolates the output bit, so the tick is stamped when output is switched
        // on or off and not for other flag changes.
        if ((es.universe_flags[u] ^ flags[u]) & 0x80000000u) es.output_change_tick[u] = now;
        es.universe_flags[u] = flags[u];
        es.universe_mapping[u] = mapping[u];
        es.universe_zone[u] = zone[u];
    }
    // Universes past the new count lose their output bit but keep their mapping and zone words.
    for (uint32_t u = n; u < max_universes; ++u) {
        if (es.universe_flags[u] & 0x80000000u) es.output_change_tick[u] = now;
        es.universe_flags[u] &= ~0x80000000u;
    }
    es.universe_count = n;
    es.channel_count = n * universe_size;
    post_engine_free(const_cast<uint32_t*>(table));
    // Comes after the new flags and counts are stored, so the rebuild works with the new
    // configuration.
    if (mode_ended) rebuild_output_from_channels();
    reset_sender_universe_state();
}

void set_vis_source(const EngineCommand& cmd) {
    uint32_t mode = low16(cmd.args[0]);
    uint32_t flags = high16(cmd.args[0]);
    // The preview arrays are made on the first use of a mode other than 0, so a show without
    // preview does not pay for them.
    if (mode != 0 && !es.preview_channels && !es.engine_channel_buffers.preview_output) alloc_preview_channels();
    // Compares with the old mode and flags, which is why both are stored only after the refill.
    bool refill = ((flags & 0x2) && !(es.vis_flags & 0x2)) || mode != es.vis_mode;
    if (refill && es.engine_channel_buffers.preview_output) {
        for (uint32_t n = 1; n <= es.channel_count; ++n) {
            const EngineChannel& c = es.live_channels[n];
            // The low byte of the home value is held between the high bytes of the two limits: a
            // home of 200 with a high limit of 0x8000 gives 128. The high limit is applied last
            // and wins if the two cross. Channels count from 1 and frame bytes from 0, hence n - 1
            // below.
            uint8_t b = uint8_t(c.home & 0xff);
            if (b < (c.low_limit() >> 8)) b = uint8_t(c.low_limit() >> 8);
            if (b > (c.high_limit() >> 8)) b = uint8_t(c.high_limit() >> 8);
            es.engine_channel_buffers.preview_output[n - 1] = b;
        }
    }
    es.vis_mode = mode;
    es.vis_flags = flags;
    point_visualiser();
}

// Takes ownership of the new list and posts the previous one for release. A block sent with a
// count of 0 is given back too, so an empty list is held as null.
void set_palette_list(const EngineCommand& cmd) {
    if (es.palette_list) post_engine_free(es.palette_list);
    es.palette_count = cmd.args[0];
    es.palette_list = get_pointer<uint16_t>(cmd, 1);
    if (es.palette_count == 0 && es.palette_list) {
        post_engine_free(es.palette_list);
        es.palette_list = nullptr;
    }
}

// Clearing the reported tick re-arms the loss report, so a universe that falls silent again is
// reported after one detect time without waiting out the repeat interval.
void note_dmx_input_seen(uint32_t u) {
    if (u >= max_universes) return;
    es.input_seen_stamp[u] = engine_tick.load(std::memory_order_relaxed);
    es.input_loss_reported[u] = 0;
}

void reset_universe_input_stamps() {
    // A zero takeover stamp means no takeover is being timed, so each settings change starts that
    // decision afresh.
    std::memset(es.takeover_stamp, 0, sizeof es.takeover_stamp);
    std::memset(es.input_loss_reported, 0, sizeof es.input_loss_reported);
    // Only in the first second: every settings command comes through here, and a console taking
    // over from a master needs the time it last heard that master's input.
    if (engine_tick.load(std::memory_order_relaxed) < 33) std::memset(es.input_seen_stamp, 0, sizeof es.input_seen_stamp);
    std::memset(es.output_change_tick, 0, sizeof es.output_change_tick);
}

// Posts the report with 0 in its second half, where report_dmx_input_data sends 1, and then
// switches the universe's output bit off. Clearing the stamp ends any timing in progress.
static void stop_output_for_takeover(uint32_t u) {
    EngineCommand ev;
    ev.type = ev_dmx_input_report;
    ev.args[0] = pack16(u, 0);
    post_engine_event(ev);
    es.universe_flags[u] &= ~0x80000000u;
    es.takeover_stamp[u] = 0;
}

// Decides whether foreign DMX input makes this console give up its output. Modes 2 and 5 ignore
// it, mode 4 yields at once without asking who sends, modes 1 and 3 can give up all qualifying
// universes together, and remaining modes give up just this one. Nothing happens unless both flag
// bits are set, so a universe already stopped is not reported again.
void report_dmx_input_universe(uint32_t u, uint32_t sender) {
    if (u >= es.universe_count) return;
    const uint32_t both = 0x80000000u | 0x20000000u;
    if ((es.universe_flags[u] & both) != both) return;
    uint32_t mode = es.settings.takeover_mode;
    if (mode == 5) return;
    // Only a console we know may take our output: any other host sending DMX changes nothing.
    if (mode != 4 && !engine_hooks().takeover_peer_known(sender)) return;
    if (mode == 4) {
        stop_output_for_takeover(u);
        return;
    }
    uint32_t now = engine_tick.load(std::memory_order_relaxed);
    uint32_t s = es.takeover_stamp[u];
    // For 166 ticks after a stamp, further input is ignored.
    if (s && now <= s + 166) return;
    // Mode 3 yields straight away; mode 1 does so at once unless our address is the higher one. In
    // that case input at tick 1000 stores stamp 900, input up to tick 1066 is ignored, and input
    // from 1067 to 1233 makes us yield after all. Later input starts the timing again.
    if (mode == 1 || mode == 3) {
        // Addresses compare with the first octet most significant, as written.
        if ((s && now <= s + 333) || mode == 3 || !(es.settings.own_ip > sender)) {
            for (uint32_t v = 0; v < es.universe_count; ++v)
                if ((es.universe_flags[v] & both) == both) stop_output_for_takeover(v);
        } else if (now > 99) {
            es.takeover_stamp[u] = now - 100;   // 99.9999 ticks back, truncated
        }
        return;
    }
    if (mode == 2) return;
    stop_output_for_takeover(u);
}

// Returns 1 when a loss report was posted and 0 otherwise. It depends on note_dmx_input_seen
// stamping the universe whenever input arrives.
int report_dmx_input_data(uint32_t u, const uint8_t* data) {
    if (u >= es.universe_count || !data) return 0;
    uint32_t mode = es.settings.takeover_mode;
    if (mode == 4 || mode == 5) return 0;
    uint32_t now = engine_tick.load(std::memory_order_relaxed);
    uint32_t t = es.input_seen_stamp[u];
    // A stamp of 0 means no input was heard. In the first 333 ticks it is treated as heard at tick
    // 0, so a universe that is silent from the start can still be reported.
    if (t == 0 && now > 333) return 0;   // 333.333 ticks: the first ten seconds
    if (t + es.settings.takeover_detect_ticks < now) {
        // Once a detect time: the console switches the output on, or a slave gives it back.
        const uint32_t reported = es.input_loss_reported[u];
        // Limits repeats: with input last seen at tick 1000 and a detect time of 166, the first
        // report goes out at 1167 and the next at 1334 at the earliest.
        if (reported && now <= reported + es.settings.takeover_detect_ticks) return 0;
        es.input_loss_reported[u] = now;
        EngineCommand ev;
        ev.type = ev_dmx_input_report;
        ev.args[0] = pack16(u, 1);
        post_engine_event(ev);
        return 1;
    }
    // A frame came in since the last tick: a takeover holds the levels the sender last sent. It is
    // kept as it arrives, not when its loss is noticed: a slave that promotes itself when the
    // master falls silent takes the output before the loss is reported, and a frame its receiver
    // later cleared is never kept.
    if (t != 0 && now - t <= 1) engine_hooks().programmer_input_copy(u, data);
    return 0;
}

void reset_pixmap_instances() {
    // The FX-driven instances are found through the render list: let them go while it still holds them.
    reset_pixel_map_fx();
    for (int i = 0; i < pixmap_instance_count; ++i) {
        // Assigning an empty record also clears its key and list link, so the instance counts as
        // free. The number is the plain index here and is replaced by 2018 plus the index when the
        // instance is claimed.
        es.pixmap_live[i] = PixelMapInstance{};
        es.pixmap_preview[i] = PixelMapInstance{};
        es.pixmap_live[i].number = uint16_t(i);
        es.pixmap_preview[i].number = uint16_t(i);
    }
    es.render_list = nullptr;
}

// Keeps the render list in ascending key order; a record with an equal key goes behind those
// already there. The key must be set beforehand, and the record must not already be in the list.
// Walking by the address of the link makes the head no special case.
void insert_pixmap_instance(PixelMapInstance* record) {
    PixelMapInstance** at = &es.render_list;
    while (*at && (*at)->key <= record->key) at = &(*at)->render_next;
    record->render_next = *at;
    *at = record;
}

// Sets the key to 0 even if the record was not in the list, which marks the instance as free to
// claim.
void remove_pixmap_instance(PixelMapInstance* record) {
    for (PixelMapInstance** at = &es.render_list; *at; at = &(*at)->render_next) {
        if (*at == record) {
            *at = record->render_next;
            break;
        }
    }
    record->render_next = nullptr;
    record->key = 0;
}

// Overwrites the list link as well, so it may be used only on a record that is not in the render
// list.
static void init_pixmap_instance(PixelMapInstance& r, uint32_t key, int index) {
    r = PixelMapInstance{};
    r.key = key;
    r.number = uint16_t(2018 + index);
    for (uint16_t& s : r.scalers) s = 256;
    r.position = r.step = r.grid = -1;
}

// Returns 1 if an instance was assigned, and 0 for channel 0, for a channel that already has one,
// or when none is free. Channel 0 is refused because a key of 0 marks a free record.
int claim_pixmap_instance(uint32_t channel) {
    if (channel == 0) return 0;
    for (const PixelMapInstance& r : es.pixmap_live)
        if (r.key == channel) return 0;
    for (int i = 0; i < pixmap_instance_count; ++i) {
        if (es.pixmap_live[i].key != 0) continue;
        // The instance flag sits on the record 33 channels on; beyond the last channel there is none.
        if (EngineChannel* c = channel_at(channel + 33)) c->flags2() |= f2_pixmap_instance;
        init_pixmap_instance(es.pixmap_live[i], channel, i);
        init_pixmap_instance(es.pixmap_preview[i], channel, i);
        // Only the live record enters the render list; its preview partner is found by having the
        // same index.
        insert_pixmap_instance(&es.pixmap_live[i]);
        return 1;
    }
    return 0;
}

// The channel passed in lies 33 above the instance's key, so channel 133 addresses the instance
// claimed for channel 100. Without the test for a zero key, channel 33 would match a free record.
// Live and preview receive the same value.
static void set_pixmap_scaler(uint32_t channel, int which, uint16_t value) {
    for (int i = 0; i < pixmap_instance_count; ++i)
        if (es.pixmap_live[i].key != 0 && es.pixmap_live[i].key + 33 == channel) {
            es.pixmap_live[i].scalers[which] = value;
            es.pixmap_preview[i].scalers[which] = value;
            return;
        }
}

// Despite the letters, the first of these two writes the speed scaler and the second the size
// scaler.
void set_pixmap_instance_size_a(uint32_t channel, uint16_t value) { set_pixmap_scaler(channel, pixmap_scaler_speed, value); }
void set_pixmap_instance_size_b(uint32_t channel, uint16_t value) { set_pixmap_scaler(channel, pixmap_scaler_size, value); }

// Undoes a claim. The flag on the record 33 channels on is cleared even when no instance is found.
void release_pixmap_instance(uint32_t channel) {
    if (EngineChannel* c = channel_at(channel + 33)) c->flags2() &= uint16_t(~f2_pixmap_instance);
    for (int i = 0; i < pixmap_instance_count; ++i) {
        if (channel != 0 && es.pixmap_live[i].key == channel) {
            remove_pixmap_instance(&es.pixmap_live[i]);
            // The preview record was not put in the render list by the claim, so clearing its key
            // is enough; its other fields are rewritten by the next claim.
            es.pixmap_preview[i].key = 0;
        }
    }
}

}  // namespace engine
