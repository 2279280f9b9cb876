/*
 * Drives a USB DMX interface from one worker thread that searches for the device, brings it up and
 * answers its reports until the device is lost or a stop is asked for. A clock report carries the
 * keys for the scrambled reports and, in output mode, prompts an RDM request or the next part of a
 * frame; a data report brings DMX input or a piece of an RDM response. Other threads reach the
 * worker through Shared and through atomics. Stopping blanks the output before it ends the thread,
 * and the next start clears the flags the stop left set.
 */
#include "core/output/polvane.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "core/input/command_line_messages.h"
#include "core/engine/engine_tick.h"
#include "core/input/console_log.h"
#include "core/output/rdm_discovery.h"
#include "core/platform/hid_device.h"
#include "core/platform/thread_name.h"

PolvaneStatus polvane_status;
PolvaneTiming polvane_timing;

namespace {

struct RdmRequest {
    uint8_t expect_reply = 0;
    std::vector<uint8_t> bytes;
};

// Everything the GUI thread and the worker share, behind one lock.
struct Shared {
    std::mutex lock;
    std::condition_variable wake;
    bool stop_requested = false;
    uint32_t mode = 0;
    bool closing = false;
    uint8_t input[polvane_slots] = {};
    bool input_fresh = false;
    bool input_start = false;   // the report of the frame's first slots came
    std::deque<RdmRequest> requests;
    std::deque<std::vector<uint8_t>> responses;
};
Shared shared;

// A program that ends without stopping the worker still waits for it rather than aborting.
struct WorkerThread {
    std::thread thread;
    ~WorkerThread() {
        if (!thread.joinable()) return;
        {
            std::lock_guard<std::mutex> guard(shared.lock);
            shared.stop_requested = true;
        }
        shared.wake.notify_all();
        thread.join();
    }
};
// Must stay below shared: objects of one file are destroyed in reverse order, and this destructor
// still uses the lock and the condition variable.
WorkerThread worker;
bool port_registered = false;
// Stored with release and loaded with acquire, so whatever a program prepared before installing
// its source is visible to the worker that calls it.
std::atomic<PolvaneFrameSource> frame_source{nullptr};

// The worker's own state; no other thread touches it.
struct Worker {
    int device = -1;
    PolvaneKeys keys;
    uint32_t firmware = 0;
    uint32_t start_index = 0;
    // Output reports sent per clock report, from 9 down to 1; calibrate lowers it when the
    // interface cannot keep up.
    uint32_t per_clock = polvane_reports_per_frame;
    // calibration is 0 when finished and 1 to 74 while it runs; in_time and late count the rounds
    // since the last reduction.
    uint32_t calibration = 0, in_time = 0, late = 0;
    bool rdm_expected = false;
    size_t rdm_length = 0;   // non-zero while a response is assembled
    // Room for a 57-byte report at any offset the interface may name (up to 256).
    uint8_t rdm_buffer[256 + polvane_report_channels] = {};
    uint32_t random = 0x2545F491;
};

platform::HidBackend& hid() { return platform::hid_backend(); }

// True when the stop came within the wait.
bool wait_or_stop(int ms) {
    std::unique_lock<std::mutex> guard(shared.lock);
    // The condition is tested before the first wait, so a stop asked for earlier is not missed,
    // and a spurious wake does not end the wait.
    return shared.wake.wait_for(guard, std::chrono::milliseconds(ms), [] { return shared.stop_requested; });
}
bool stop_seen() {
    std::lock_guard<std::mutex> guard(shared.lock);
    return shared.stop_requested;
}

void send_report(Worker& w, const uint8_t* report, size_t length) {
    if (w.device >= 0) hid().set_output_report(w.device, report, length);
}

int get_report(Worker& w, uint8_t id, uint8_t* buffer, size_t length) {
    // Cleared first so that bytes the backend leaves unwritten read as 0; bring_up takes an
    // application version of 0 as too old.
    std::memset(buffer, 0, length);
    buffer[0] = id;
    return hid().get_input_report(w.device, buffer, length);
}

void read_information(Worker& w, uint8_t* info) {
    get_report(w, polvane_information_report, info, 13);
    w.firmware = info[3];
    polvane_status.firmware_version = info[3];
    polvane_status.application_version = info[4];
    polvane_status.build = uint32_t(info[1] << 8 | info[2]);
    // RDM came with firmware 2 and its application 8; responses come back in data reports, which
    // the first firmware does not send.
    polvane_status.rdm_capable = info[3] == 2 && info[4] >= 8 && info[4] <= 127;
}

void read_status(Worker& w) {
    uint8_t status[17];
    // Byte 1 holds the mode only when more than one byte came; otherwise the last known mode
    // stands.
    if (get_report(w, polvane_status_report, status, sizeof status) > 1) polvane_status.current_mode = status[1];
}

// With the queue full the new outcome is dropped and the ten older ones stay. Null with length 0
// makes the empty vector that stands for no response.
void queue_response(const uint8_t* bytes, size_t length) {
    std::lock_guard<std::mutex> guard(shared.lock);
    if (shared.responses.size() >= polvane_queue_limit) return;
    shared.responses.emplace_back(bytes, bytes + std::min(length, polvane_rdm_response_max));
}

// The handle of -1 is what ends serve, sends the worker back to searching and turns send_report
// into a no-op.
void device_lost(Worker& w) {
    hid().close(w.device);
    w.device = -1;
    polvane_status.device_present = false;
}

uint8_t next_random(Worker& w) {
    w.random = w.random * 1103515245u + 12345u;
    // The low bits of such a generator repeat after a few steps, so the byte comes from bits 16 to
    // 23.
    return uint8_t(w.random >> 16);
}

// An RDM request goes out in place of a frame; true when one did.
bool send_rdm_request(Worker& w) {
    RdmRequest request;
    {
        std::lock_guard<std::mutex> guard(shared.lock);
        // Requests shorter than 25 bytes cannot be RDM requests.
        while (!shared.requests.empty() && shared.requests.front().bytes.size() < 25) shared.requests.pop_front();
        if (shared.requests.empty()) return false;
        // Taken out under the lock but sent after its release, so slow USB writes do not hold up
        // the threads that queue requests or take input.
        request = std::move(shared.requests.front());
        shared.requests.pop_front();
    }
    uint8_t report[polvane_output_report_size];
    send_report(w, report, build_polvane_rdm_header(report, request.bytes.size(), request.expect_reply));
    // A request of 100 bytes goes out as 57 and 43. One of exactly 57 bytes is followed by a
    // second report with no bytes of its own, for which the inner minimum keeps the subtraction
    // from wrapping.
    for (size_t i = 0; i <= request.bytes.size() / polvane_report_channels; ++i) {
        const size_t offset = i * polvane_report_channels;
        const size_t count = std::min(polvane_report_channels, request.bytes.size() - std::min(offset, request.bytes.size()));
        build_polvane_output_report(report, w.keys, uint16_t(offset), request.bytes.data() + offset, count, next_random(w));
        send_report(w, report, sizeof report);
    }
    w.rdm_expected = request.expect_reply != 0;
    // The request took the place of a frame part, so the next frame starts again at its first
    // slots.
    w.start_index = 0;
    return true;
}

// Finds how many reports the interface takes between two clocks. It runs right after a send: if no
// report arrives within 1 ms the round counts as in time, and anything else, a read error
// included, counts as late. Seven rounds in time with at most one late end the calibration; seven
// late rounds, or seven in time with two or more late, take one report off and start the counts
// again.
void calibrate(Worker& w) {
    uint8_t report[64];
    const int got = hid().read_report(w.device, report, sizeof report, 1);
    if (got == 0) {
        ++w.in_time;
        log_printf("PLV finished in time for %d channels. Sent %u packets starting at %u", int(polvane_slots),
                   w.per_clock, w.start_index);
        if (w.in_time >= 7) {
            if (w.late <= 1) {
                w.calibration = 75;
            } else if (w.per_clock > 1) {
                --w.per_clock;
                w.in_time = w.late = 0;
                log_printf_plain("Polvane reduced number of output packets");
            }
        }
    } else {
        ++w.late;
        log_printf("PLV failed for %u packets", w.per_clock);
        if (w.late >= 7 && w.per_clock > 1) {
            --w.per_clock;
            w.in_time = w.late = 0;
            log_printf_plain("Polvane reduced number of output packets");
        }
    }
    // Ends the calibration even without a clear result: counting from 1, it reaches 75 after 74
    // rounds, and the current number of reports is kept.
    if (w.calibration < 75) ++w.calibration;
    if (w.calibration >= 75) {
        log_printf_plain("Polvane calibration finished: Using %u reports per packet", w.per_clock);
        w.calibration = 0;
    }
    while (hid().read_report(w.device, report, sizeof report, 1) > 0) log_printf("Waiting to clear");
    polvane_status.reports_per_clock = w.per_clock;
    polvane_status.calibration = w.calibration;
}

// A waiting RDM request goes first and uses up this clock, so a frame part is sent only when none
// is queued. The whole frame is read afresh at each call even if only some of its reports go out.
void polvane_send_frame(Worker& w) {
    if (polvane_status.rdm_capable && send_rdm_request(w)) return;
    uint8_t frame[polvane_slots] = {};
    if (const PolvaneFrameSource source = frame_source.load(std::memory_order_acquire))
        source(frame, polvane_slots);
    else
        engine::read_published_frame(engine::PublishedFrame::output, 1, frame, polvane_slots);
    bool blank = false;
    {
        std::lock_guard<std::mutex> guard(shared.lock);
        blank = shared.closing;
    }
    // Receivers get zeros while the interface is being closed and while calibration tries out
    // report counts.
    if (blank || w.calibration) std::memset(frame, 0, sizeof frame);
    for (uint32_t n = 0; n < w.per_clock; ++n) {
        // The ninth report starts at 8 * 57 = 456 and carries the last 56 slots, hence the minimum
        // below.
        const size_t offset = w.start_index * polvane_report_channels;
        uint8_t report[polvane_output_report_size];
        build_polvane_output_report(report, w.keys, uint16_t(offset), frame + offset,
                                    std::min(polvane_report_channels, polvane_slots - offset), next_random(w));
        send_report(w, report, sizeof report);
        // The index carries over between clocks. With 8 reports per clock, the first clock sends
        // parts 0 to 7 and the next sends part 8 and then 0 to 6, so every slot still gets its
        // turn.
        w.start_index = (w.start_index + 1) % polvane_reports_per_frame;
    }
    if (w.calibration >= 1 && w.calibration <= 74) calibrate(w);
}

// The caller must have checked for at least 8 bytes, since bytes 6 and 7 are read here. The keys
// are taken before anything else because the reports sent or decoded next depend on them.
void handle_clock(Worker& w, const uint8_t* report, size_t length) {
    read_polvane_clock(report, length, w.keys);
    const uint8_t rdm_state = report[6], rdm_length = report[7];
    if (polvane_status.rdm_capable && (rdm_state == 1 || rdm_state == 2)) {
        if (rdm_length) {
            // State 1 announces two bytes fewer than the response has: a length of 24 means 26
            // bytes to collect. The limit of 257 keeps the response within rdm_buffer.
            w.rdm_length = std::min(polvane_rdm_response_max, size_t(rdm_length) + (rdm_state == 1 ? 2 : 0));
        } else {
            queue_response(nullptr, 0);
        }
        return;
    }
    // An ordinary clock while a reply is still expected reports no response; clearing the flag
    // keeps the following clocks from repeating it.
    if (w.rdm_expected) {
        w.rdm_expected = false;
        queue_response(nullptr, 0);
    }
    ++polvane_status.clock_reports;
    if (polvane_status.current_mode == polvane_mode_output) polvane_send_frame(w);
}

void handle_data(Worker& w, const uint8_t* report, size_t length) {
    uint16_t offset = 0;
    uint8_t bytes[polvane_report_channels];
    if (w.firmware < 2 || !read_polvane_data_report(report, length, w.keys, offset, bytes)) return;
    // While a response is being assembled, data reports belong to it and not to the DMX input.
    if (w.rdm_length) {
        // An offset of 256 plus 57 bytes just fills the buffer; a higher one is not copied.
        if (offset <= 256) std::memcpy(w.rdm_buffer + offset, bytes, sizeof bytes);
        // The report that reaches the announced length completes the response. For 100 bytes the
        // report at 0 ends at 57 and is not enough, while the one at 57 ends at 114 and queues it.
        if (offset + polvane_report_channels >= w.rdm_length) {
            queue_response(w.rdm_buffer, w.rdm_length);
            w.rdm_length = 0;
        }
        return;
    }
    if (offset >= polvane_slots) return;
    // The last report of a frame carries 56 slots of the universe; the rest is not DMX.
    const size_t count = std::min(polvane_report_channels, polvane_slots - offset);
    std::lock_guard<std::mutex> guard(shared.lock);
    std::memcpy(shared.input + offset, bytes, count);
    shared.input_fresh = true;
    if (offset == 0) shared.input_start = true;
}

// Runs on each pass of serve, so a changed mode takes effect without a restart. The mode is read
// back from the interface after the request; if it was not accepted, the two still differ and the
// next pass asks again. A wanted mode of 0 sends nothing here, as the worker switches the
// interface off when it ends.
void set_mode_if_asked(Worker& w) {
    uint32_t wanted = 0;
    {
        std::lock_guard<std::mutex> guard(shared.lock);
        wanted = shared.mode;
    }
    if (wanted == polvane_status.current_mode) return;
    uint8_t report[9];
    if (wanted == polvane_mode_output) {
        send_report(w, report, build_polvane_mode_report(report, 1));
        read_status(w);
        log_printf_plain(polvane_status.current_mode == 1 ? "Polvane Enabled DMX output"
                                                          : "Polvane Didn't set DMX output mode");
    } else if (wanted == polvane_mode_input && w.firmware >= 2) {
        send_report(w, report, build_polvane_mode_report(report, 2));
        read_status(w);
        log_printf_plain(polvane_status.current_mode == 2 ? "Polvane Enabled DMX input"
                                                          : "Polvane failed to enable DMX input");
    }
}

// True when the interface is ready to serve.
bool bring_up(Worker& w) {
    log_printf_plain("Found Polvane Dongle");
    // Calibration starts over for a device that was found again, from the full nine reports per
    // clock.
    w.calibration = 1;
    w.in_time = w.late = 0;
    w.per_clock = polvane_reports_per_frame;
    uint8_t info[13];
    read_information(w, info);
    if (info[9] == 1) {
        log_printf_plain("Polvane App is already running.");
    } else {
        log_printf_plain("Polvane App is not running. Starting...");
        uint8_t start[9];
        send_report(w, start, build_polvane_start_report(start));
        // Read again because the check below and the published version must describe the
        // application after the start request.
        read_information(w, info);
        log_printf_plain("Polvane Application version: %02X.%02X %u", unsigned(info[3]), unsigned(info[4]),
                         unsigned(polvane_status.build));
        log_printf_plain(info[9] == 1 ? "Polvane Started application" : "Polvane Application hasnt started");
    }
    read_status(w);
    if (info[4] == 0) {
        post_command_line_message("The version of Polvane dongle is too old. Please contact your distributor.", true);
        // The device stays open, so the worker skips the search and tries to bring it up again
        // after the next wait.
        return false;
    }
    return true;
}

// The read has a timeout so that a silent interface still lets the loop notice a stop or a new
// mode. It returns only after a stop or once the device is gone.
void serve(Worker& w) {
    while (w.device >= 0 && !stop_seen()) {
        set_mode_if_asked(w);
        uint8_t report[64];
        const int got = hid().read_report(w.device, report, sizeof report, polvane_timing.report_timeout_ms);
        if (got == 0) continue;
        if (got < 0) {
            log_printf_plain("Polvane error in reception. Device offline");
            device_lost(w);
            return;
        }
        // A clock report below 8 bytes is ignored, as handle_clock reads up to byte 7.
        if (report[0] == polvane_clock && got >= 8) handle_clock(w, report, size_t(got));
        else if (report[0] == polvane_data) handle_data(w, report, size_t(got));
    }
}

// The wait comes before the first search too and ends at once on a stop. All HID calls are made on
// this thread, and Worker is a local, so each new thread begins with fresh keys and counters.
void polvane_worker() {
    platform::set_current_thread_name("POLVANE");
    Worker w;
    while (!wait_or_stop(polvane_timing.search_interval_ms)) {
        if (w.device < 0) {
            w.device = platform::open_hid_device(polvane_vendor_id, polvane_product_id);
            if (w.device < 0) continue;
            polvane_status.device_present = true;
            polvane_status.current_mode = 0;
        }
        if (!bring_up(w)) continue;
        serve(w);
    }
    // The device is the worker's alone: it is set off and closed here, after the blanked frames.
    if (w.device >= 0) {
        uint8_t report[9];
        send_report(w, report, build_polvane_mode_report(report, 0));
        device_lost(w);
    }
}

// A stop still pending leaves the thread to finish first.
void start_polvane_thread() {
    log_printf_plain("Polvane thread created");
    if (polvane_status.running || shared.stop_requested || worker.thread.joinable()) return;
    worker.thread = std::thread(polvane_worker);
    polvane_status.running = true;
}

}  // namespace

// With the worker running, storing the mode is enough to switch between output and input.
// Otherwise the flags and queues left from the last run are cleared before the new thread can see
// them; a stop flag still set would end it at once.
void start_usb_dmx_interface_thread(uint32_t mode) {
    {
        std::lock_guard<std::mutex> guard(shared.lock);
        shared.mode = mode;
    }
    if (polvane_status.running && mode == polvane_mode_disabled) {
        stop_usb_dmx_interface();
        return;
    }
    if (polvane_status.running || mode == polvane_mode_disabled) return;
    {
        std::lock_guard<std::mutex> guard(shared.lock);
        shared.stop_requested = false;
        shared.closing = false;
        shared.requests.clear();
        shared.responses.clear();
    }
    polvane_status.rdm_capable = false;
    start_polvane_thread();
    // The registration outlives a stop and is made once; polvane_queue_rdm_request refuses
    // requests while no device is there.
    if (!port_registered) {
        rdm_register_port(polvane_rdm_port, &polvane_queue_rdm_request, 0, 0);
        port_registered = true;
    }
}

// Blocks the caller for the closing wait and then until the worker has ended, which can take a
// further report timeout. The order matters: closing must be set while the worker still answers
// clocks, or the last levels would not be replaced by zeros.
void stop_usb_dmx_interface() {
    if (polvane_status.device_present) {
        post_command_line_message("Closing Polvane device", false);
        {
            std::lock_guard<std::mutex> guard(shared.lock);
            shared.closing = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(polvane_timing.closing_wait_ms));
    }
    if (!polvane_status.running) return;
    {
        std::lock_guard<std::mutex> guard(shared.lock);
        shared.stop_requested = true;
    }
    // Wakes only a worker waiting between searches; one inside serve sees the flag after its
    // current read.
    shared.wake.notify_all();
    if (worker.thread.joinable()) worker.thread.join();
    log_printf_plain("Polvane thread deleted");
    polvane_status.running = false;
}

void set_polvane_frame_source(PolvaneFrameSource source) { frame_source.store(source, std::memory_order_release); }

// Slots that did not arrive since the last call keep their earlier levels, so levels is filled in
// full even when only one report came. It must have room for 512 bytes.
bool polvane_take_input_frame(uint8_t* levels, bool* frame_start) {
    std::lock_guard<std::mutex> guard(shared.lock);
    if (!shared.input_fresh) return false;
    std::memcpy(levels, shared.input, polvane_slots);
    shared.input_fresh = false;
    if (frame_start) *frame_start = shared.input_start;
    shared.input_start = false;
    return true;
}

// False means the port cannot send now. True does not prove that the request was queued: an empty
// packet and one that meets a full queue are dropped and still give true.
bool polvane_queue_rdm_request(uint32_t universe, const uint8_t* packet, size_t length, bool expect_reply) {
    if (universe != 0 || !polvane_status.rdm_capable || !polvane_status.device_present ||
        polvane_status.current_mode != polvane_mode_output)
        return false;
    if (!packet || length == 0) return true;
    std::lock_guard<std::mutex> guard(shared.lock);
    if (shared.requests.size() >= polvane_queue_limit) return true;
    // Without the RDM start code.
    const size_t count = std::min(length - 1, polvane_rdm_request_max);
    // A packet of 26 bytes leaves 25 here, the shortest that send_rdm_request will send.
    shared.requests.push_back({uint8_t(expect_reply ? 1 : 0), std::vector<uint8_t>(packet + 1, packet + 1 + count)});
    return true;
}

bool polvane_take_rdm_response(std::vector<uint8_t>& reply) {
    std::lock_guard<std::mutex> guard(shared.lock);
    if (shared.responses.empty()) return false;
    reply = std::move(shared.responses.front());
    shared.responses.pop_front();
    return true;
}

// The lock is held only inside each take, so the RDM layer may queue a new request from its
// response handler without a deadlock.
void polvane_flush_rdm_responses(uint32_t now) {
    std::vector<uint8_t> reply;
    while (polvane_take_rdm_response(reply))
        rdm_port_response(polvane_rdm_port, 0, reply.empty() ? nullptr : reply.data(), reply.size(), now);
}
