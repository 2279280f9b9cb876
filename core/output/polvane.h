#pragma once
// The Polvane USB DMX interface's worker: one thread of its own finds the HID device, starts its
// application firmware, sets its DMX mode from "Polvane mode", and serves its reports: each clock
// report asks for the next frame of the first universe, which it reads itself (the engine's
// published output frame, or its program's source); data reports bring DMX input and RDM responses. The GUI thread starts and stops it
// and hands it RDM requests; the engine thread takes its DMX input; every hand-off is locked or
// atomic.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/output/polvane_codec.h"

constexpr uint32_t polvane_mode_disabled = 0, polvane_mode_output = 1, polvane_mode_input = 2;
constexpr size_t polvane_queue_limit = 10;
constexpr int polvane_rdm_port = 1;

// What the console's windows show; written by the worker.
struct PolvaneStatus {
    std::atomic<bool> running{false}, device_present{false};
    std::atomic<uint32_t> firmware_version{0}, application_version{0}, build{0}, current_mode{0};
    std::atomic<uint32_t> clock_reports{0}, reports_per_clock{polvane_reports_per_frame}, calibration{0};
    std::atomic<bool> rdm_capable{false};
};
extern PolvaneStatus polvane_status;

// Tests shorten the waits; the interface's own are 1000 ms between searches, 220 ms per report.
struct PolvaneTiming {
    int search_interval_ms = 1000, report_timeout_ms = 220, closing_wait_ms = 1000;
};
extern PolvaneTiming polvane_timing;

// The base-task stage: starts the worker when "Polvane mode" is set, stops it when it is cleared.
void start_usb_dmx_interface_thread(uint32_t mode);
// Blanks the output, sets the interface off and closes it, and stops the worker (also at shutdown).
void stop_usb_dmx_interface();

// Where the worker takes the frame it sends: fills up to count levels, returns how many it had
// (the rest go out as 0). None installed: the console engine's published output frame, its first
// universe. A program that drives the interface with frames of its own installs its source.
using PolvaneFrameSource = size_t (*)(uint8_t* levels, size_t count);
void set_polvane_frame_source(PolvaneFrameSource source);
// The DMX input frame of the first universe, 512 slots; false when none arrived since the last call.
// frame_start: whether the report of its first slots was among what arrived.
bool polvane_take_input_frame(uint8_t* levels, bool* frame_start = nullptr);

// The RDM port's send function (universe index 0 only); see rdm_register_port.
bool polvane_queue_rdm_request(uint32_t universe, const uint8_t* packet, size_t length, bool expect_reply);
// The oldest RDM outcome (empty for "no response"); false when none is queued.
bool polvane_take_rdm_response(std::vector<uint8_t>& reply);
// Hands the queued RDM outcomes (an empty vector for "no response") to the RDM layer; GUI thread.
void polvane_flush_rdm_responses(uint32_t now);
