#include "core/engine/engine_thread.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_thread_state.h"
#include "core/engine/engine_tick.h"
#include "core/engine/engine_walk_team.h"
#include "core/input/console_log.h"
#include "core/platform/thread_name.h"
#include "core/platform/start_hooks.h"

namespace engine {

namespace {

constexpr auto tick_period = std::chrono::milliseconds(30);

std::thread worker;
std::mutex stop_mutex;
std::condition_variable stop_signal;
bool stop_requested = false;

void raise_priority() {
    // The highest priority of the thread's own scheduling class; a real-time class would let a
    // stalled engine starve the GUI and the network threads.
    int policy = SCHED_OTHER;
    sched_param p{};
    if (pthread_getschedparam(pthread_self(), &policy, &p) != 0) return;
    p.sched_priority = sched_get_priority_max(policy);
    pthread_setschedparam(pthread_self(), policy, &p);
}

void engine_thread_body() {
    run_in_thread_hook();
    platform::set_current_thread_name("VENG");
    engine_thread_owner.store(std::this_thread::get_id());
    raise_priority();
    auto next = std::chrono::steady_clock::now() + tick_period;
    std::unique_lock<std::mutex> lock(stop_mutex);
    while (!stop_requested) {
        if (stop_signal.wait_until(lock, next, [] { return stop_requested; })) break;
        lock.unlock();
        engine_tick_once();
        lock.lock();
        // A precise timer: the next tick is one period on, and a tick that overran is not
        // followed by a burst of late ones (the catch-up rule makes up the lost steps).
        auto now = std::chrono::steady_clock::now();
        next += tick_period;
        if (next < now) next = now + tick_period;
    }
}

}  // namespace

bool start_engine_thread() {
    if (engine_thread_is_running.load()) return false;
    engine_init();
    set_log_tick_source(&engine_tick_for_log);
    {
        std::lock_guard<std::mutex> lock(stop_mutex);
        stop_requested = false;
    }
    try {
        worker = std::thread(engine_thread_body);
    } catch (const std::system_error&) {
        log_printf_plain("Engine: the engine thread could not start");
        return false;
    }
    engine_thread_is_running.store(true);
    return true;
}

void stop_engine() {
    if (!engine_thread_is_running.load()) return;
    {
        std::lock_guard<std::mutex> lock(stop_mutex);
        stop_requested = true;
    }
    stop_signal.notify_all();
    if (worker.joinable()) worker.join();
    engine_thread_is_running.store(false);
}

}  // namespace engine
