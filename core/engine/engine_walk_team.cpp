#include "core/engine/engine_walk_team.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/processors.h"
#include "core/platform/thread_name.h"

namespace engine {

namespace {

constexpr uint32_t most_helpers = 3;
// Above the largest patch (200 universes): a walk of every channel takes a few milliseconds of
// the 30 ms tick on the engine thread alone, and sharing it costs the process more (the helpers'
// wake-ups and sleeps every tick) than it takes off the step.
constexpr uint32_t default_share_threshold = 1u << 17;
constexpr uint32_t least_chunk = 2048;
// After a job, a helper and the engine thread look for the next one (or the last chunks) this
// long before they sleep on the futex: long enough for jobs that follow at once, short enough
// that an idle helper costs nothing. A sleeping helper that wakes late only loses its share,
// since chunks are claimed, not assigned.
constexpr std::chrono::microseconds idle_look{4};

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
    const uint32_t cores = platform::processor_count();
    return cores >= 4 ? std::min(most_helpers, cores / 2 - 1) : 0;
}

// A walk's job word: its generation and its chunk count, so a helper waking late can tell the
// walk it woke for is over.
constexpr uint64_t job_word(uint32_t generation, uint32_t chunks) { return (uint64_t(generation) << 32) | chunks; }
constexpr uint32_t generation_of(uint64_t j) { return uint32_t(j >> 32); }
constexpr uint32_t chunks_of(uint64_t j) { return uint32_t(j); }

struct WalkTeam {
    std::vector<std::thread> helpers;
    uint32_t wanted = default_helpers();
    uint32_t share_threshold = default_share_threshold;
    bool started = false;

    // The job of the current walk; written before its generation is published.
    WalkChunkFn fn = nullptr;
    void* context = nullptr;
    uint32_t count = 0;

    std::atomic<uint32_t> generation{0};
    std::atomic<uint64_t> job{0};
    // The generation that last claimed each chunk.
    std::atomic<uint32_t> claimed[max_walk_chunks] = {};
    std::atomic<uint32_t> done{0};
    std::atomic<bool> stopping{false};
    // Until then (steady clock ticks) a helper looks for the next job without sleeping.
    std::atomic<int64_t> look_until{0};
    bool in_job = false;   // engine thread only: a job runs, so a nested one runs alone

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
        const uint32_t seen = generation.load(std::memory_order_acquire);
        for (uint32_t k = 0; k < wanted; ++k)
            helpers.emplace_back([this, k, seen] { helper_loop(k + 1, seen); });
    }

    // Claims chunk k for walk `gen` and runs it. Only an older generation gives way, so a helper
    // still on a finished walk can never take (or give back) a chunk of the current one.
    void run_chunk(uint32_t gen, uint32_t k, uint32_t chunks) {
        uint32_t seen = claimed[k].load(std::memory_order_acquire);
        do {
            if (int32_t(seen - gen) >= 0) return;
        } while (!claimed[k].compare_exchange_weak(seen, gen, std::memory_order_acq_rel, std::memory_order_acquire));
        const uint32_t first = uint32_t(uint64_t(count) * k / chunks);
        const uint32_t end = uint32_t(uint64_t(count) * (k + 1) / chunks);
        fn(k, first, end, context);
        if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks) done.notify_one();
    }

    // Thread `self` of `threads` runs its own chunks first (the same ones every step, so their
    // records stay in its cache), then any chunk nobody has taken yet.
    void take_chunks(uint32_t gen, uint32_t self) {
        const uint64_t j = job.load(std::memory_order_acquire);
        if (generation_of(j) != gen) return;
        const uint32_t chunks = chunks_of(j), threads = wanted + 1;
        for (uint32_t k = self; k < chunks; k += threads) run_chunk(gen, k, chunks);
        for (uint32_t k = 0; k < chunks; ++k)
            if (claimed[k].load(std::memory_order_relaxed) != gen) run_chunk(gen, k, chunks);
    }

    void watch_for_job(uint32_t seen) const {
        const auto until = std::chrono::steady_clock::now() + idle_look;
        while (generation.load(std::memory_order_acquire) == seen) {
            cpu_relax();
            const auto now = std::chrono::steady_clock::now();
            if (now >= until && now.time_since_epoch().count() >= look_until.load(std::memory_order_relaxed)) return;
        }
    }

    void helper_loop(uint32_t number, uint32_t seen) {
        platform::set_current_thread_name("VENGW" + std::to_string(number));
        for (;;) {
            watch_for_job(seen);
            generation.wait(seen, std::memory_order_acquire);
            const uint32_t now = generation.load(std::memory_order_acquire);
            if (now == seen) continue;
            seen = now;
            if (stopping.load(std::memory_order_acquire)) return;
            take_chunks(now, number);
        }
    }
};

WalkTeam& team() {
    static WalkTeam t;
    return t;
}

}  // namespace

uint32_t walk_chunk_count(uint32_t count) {
    const WalkTeam& t = team();
    if (count < t.share_threshold || t.wanted == 0) return 1;
    return std::clamp<uint32_t>(count / least_chunk, 2, max_walk_chunks);
}

void run_walk_chunks(uint32_t count, WalkChunkFn fn, void* context) {
    run_team_chunks(count, walk_chunk_count(count), fn, context);
}

void run_team_chunks(uint32_t count, uint32_t chunks, WalkChunkFn fn, void* context) {
    WalkTeam& t = team();
    chunks = std::clamp<uint32_t>(chunks, 1, max_walk_chunks);
    if (chunks == 1 || t.wanted == 0 || t.in_job) {
        for (uint32_t k = 0; k < chunks; ++k)
            fn(k, uint32_t(uint64_t(count) * k / chunks), uint32_t(uint64_t(count) * (k + 1) / chunks), context);
        return;
    }
    if (!t.started) t.start();
    t.in_job = true;
    t.fn = fn;
    t.context = context;
    t.count = count;
    t.done.store(0, std::memory_order_relaxed);
    const uint32_t gen = t.generation.load(std::memory_order_relaxed) + 1;
    // Every chunk starts one generation old, so the comparison in run_chunk never spans more
    // than a walk, however long a chunk went unused (generations wrap after years of steps).
    for (uint32_t k = 0; k < chunks; ++k) t.claimed[k].store(gen - 1, std::memory_order_relaxed);
    t.job.store(job_word(gen, chunks), std::memory_order_release);
    t.generation.store(gen, std::memory_order_release);
    t.generation.notify_all();
    t.take_chunks(gen, 0);
    // The last chunks finish about when the engine thread's do: look a little before sleeping.
    const auto until = std::chrono::steady_clock::now() + idle_look;
    while (t.done.load(std::memory_order_acquire) != chunks && std::chrono::steady_clock::now() < until) cpu_relax();
    for (uint32_t d; (d = t.done.load(std::memory_order_acquire)) != chunks;)
        t.done.wait(d, std::memory_order_acquire);
    t.in_job = false;
}

void rouse_walk_helpers(std::chrono::microseconds look) {
    WalkTeam& t = team();
    if (t.wanted == 0 || t.in_job) return;
    if (!t.started) t.start();
    t.look_until.store((std::chrono::steady_clock::now() + look).time_since_epoch().count(), std::memory_order_relaxed);
    // An empty job: the helpers wake, find nothing to take, and look for the next one.
    const uint32_t gen = t.generation.load(std::memory_order_relaxed) + 1;
    t.job.store(job_word(gen, 0), std::memory_order_release);
    t.generation.store(gen, std::memory_order_release);
    t.generation.notify_all();
}

uint32_t walk_helper_count() { return team().wanted; }

void set_walk_helper_count(uint32_t helpers) {
    WalkTeam& t = team();
    t.stop();
    t.wanted = std::min(helpers, most_helpers);
}

void set_walk_share_threshold(uint32_t count) { team().share_threshold = std::max<uint32_t>(count, 1); }
uint32_t walk_share_threshold() { return team().share_threshold; }

}  // namespace engine
