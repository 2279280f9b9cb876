#include "core/engine/engine_walk_team.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/thread_name.h"

namespace engine {

namespace {

constexpr uint32_t most_helpers = max_walk_slices - 1;
constexpr uint32_t default_share_threshold = 8192;
constexpr int spins_before_sleep = 20000;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Half the cores, less one for the engine thread, leaving the rest to the GUI, output and
// input threads.
uint32_t default_helpers() {
    const uint32_t cores = std::thread::hardware_concurrency();
    return cores >= 4 ? std::min(most_helpers, cores / 2 - 1) : 0;
}

struct WalkTeam {
    std::vector<std::thread> helpers;
    uint32_t wanted = default_helpers();
    uint32_t share_threshold = default_share_threshold;
    bool started = false;

    // The job of the current walk; written before `generation` moves on.
    WalkSliceFn fn = nullptr;
    void* context = nullptr;
    uint32_t count = 0;
    uint32_t slices = 1;

    std::atomic<uint32_t> generation{0};
    std::atomic<uint32_t> remaining{0};
    std::atomic<bool> stopping{false};

    ~WalkTeam() { stop(); }

    void stop() {
        if (!started) return;
        stopping.store(true, std::memory_order_release);
        generation.fetch_add(1, std::memory_order_acq_rel);
        generation.notify_all();
        for (std::thread& t : helpers) t.join();
        helpers.clear();
        stopping.store(false, std::memory_order_release);
        started = false;
    }

    void start() {
        started = true;
        // The helpers count walks from now: a walk handed out before one of them first runs is
        // still its to do.
        const uint32_t seen = generation.load(std::memory_order_acquire);
        for (uint32_t k = 0; k < wanted; ++k) helpers.emplace_back([this, k, seen] { helper_loop(k + 1, seen); });
    }

    void slice_bounds(uint32_t slice, uint32_t& first, uint32_t& end) const {
        first = uint32_t(uint64_t(count) * slice / slices);
        end = uint32_t(uint64_t(count) * (slice + 1) / slices);
    }

    void helper_loop(uint32_t slice, uint32_t seen) {
        platform::set_current_thread_name("VENGW" + std::to_string(slice));
        for (;;) {
            generation.wait(seen, std::memory_order_acquire);
            const uint32_t now = generation.load(std::memory_order_acquire);
            if (now == seen) continue;
            seen = now;
            if (stopping.load(std::memory_order_acquire)) return;
            if (slice < slices) {
                uint32_t first, end;
                slice_bounds(slice, first, end);
                fn(slice, first, end, context);
            }
            if (remaining.fetch_sub(1, std::memory_order_acq_rel) == 1) remaining.notify_one();
        }
    }
};

WalkTeam& team() {
    static WalkTeam t;
    return t;
}

}  // namespace

uint32_t walk_slice_count(uint32_t count) {
    const WalkTeam& t = team();
    return count >= t.share_threshold && t.wanted > 0 ? t.wanted + 1 : 1;
}

void run_walk_slices(uint32_t count, WalkSliceFn fn, void* context) {
    WalkTeam& t = team();
    const uint32_t slices = walk_slice_count(count);
    if (slices == 1) {
        fn(0, 0, count, context);
        return;
    }
    if (!t.started) t.start();
    t.fn = fn;
    t.context = context;
    t.count = count;
    t.slices = slices;
    t.remaining.store(uint32_t(t.helpers.size()), std::memory_order_release);
    t.generation.fetch_add(1, std::memory_order_acq_rel);
    t.generation.notify_all();
    uint32_t first, end;
    t.slice_bounds(0, first, end);
    fn(0, first, end, context);
    // The helpers finish about when the engine thread does: spin a little before sleeping.
    for (int i = 0; i < spins_before_sleep && t.remaining.load(std::memory_order_acquire) != 0; ++i)
        cpu_relax();
    for (uint32_t left; (left = t.remaining.load(std::memory_order_acquire)) != 0;)
        t.remaining.wait(left, std::memory_order_acquire);
}

uint32_t walk_helper_count() { return team().wanted; }

void set_walk_helper_count(uint32_t helpers) {
    WalkTeam& t = team();
    t.stop();
    t.wanted = std::min(helpers, most_helpers);
}

void set_walk_share_threshold(uint32_t count) { team().share_threshold = std::max<uint32_t>(count, 1); }

}  // namespace engine
