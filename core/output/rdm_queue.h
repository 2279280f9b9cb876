#pragma once
// Every RDM GET and SET the console makes waits in one queue and leaves it one request per pass
// of the GUI base task, from the RDM stage, which also runs the information sweep over all
// devices. The operations here are the NETWORK window's and the show file's.
#include "core/output/rdm_devices.h"

#include <cstddef>
#include <cstdint>

struct RdmRequest {
    RdmUid target;
    uint8_t command_class;   // 0 once the sender dropped it
    uint16_t pid;
    uint32_t value;
};

constexpr int rdm_queue_capacity = 1000;   // holds 999
struct RdmRequestQueue {
    RdmRequest entries[rdm_queue_capacity];
    int write = 0;
    int read = 0;
};
extern RdmRequestQueue rdm_request_queue;

struct RdmJob {
    int kind = 0;          // 1 information sweep, 2 head type from a device (stepped above)
    int steps_left = 0;    // 0: no job
    int index = 0;
    uint32_t stamp = 0;
};

struct RdmQueueState {
    uint32_t awaiting_reply = 0;   // tick the last Art-Net request left, 0 when none is awaited
    RdmJob job;
    bool test_mode = false;
    uint32_t now = 0;              // the tick of the stage's pass
};
extern RdmQueueState rdm_queue_state;
// The tick after which the information sweep starts, 0 when none is pending.
extern uint32_t rdm_sweep_deadline;
// The NETWORK window's cursor into the device table.
extern int rdm_current_device;

void reset_rdm_state();   // empties the table, the queue and the job (tests)

// Appends a request; false when the queue is full.
bool rdm_queue_request(const RdmUid& target, uint8_t command_class, uint16_t pid, uint32_t value = 0);
int rdm_queued_requests();
// An accepted response ends the wait for a reply.
void rdm_reply_arrived();
// A new device starts the sweep about a second later.
void rdm_note_new_device();

// The base-task stage: own_address is the console's IPv4 address, now the engine tick.
int rdm_tick(uint32_t own_address, uint32_t now);
int rdm_send_next_request();
int rdm_send_to_device(const RdmDevice& device, const uint8_t* packet, size_t length);
int rdm_refresh_all();

int rdm_set_current_device(int index);
void rdm_set_test_mode(bool on);
bool rdm_test_mode();
int rdm_identify_device(const RdmDevice& device, bool on);
int rdm_set_dmx_address(const RdmDevice& device, int address);
int rdm_set_personality(const RdmDevice& device, int personality);
// A show's stored settings for a device found on the wire: personality, then start address.
void rdm_apply_stored_settings(uint64_t uid, uint8_t personality, uint16_t address);
int rdm_reset_factory_defaults(const RdmDevice& device);
int rdm_set_curve(const RdmDevice& device, int curve);
int rdm_set_modulation_frequency(const RdmDevice& device, int frequency);
int rdm_request_personalities(const RdmDevice* device);
int rdm_request_dimmer_settings(const RdmDevice* device);
int rdm_request_sensors(const RdmDevice* device);
int rdm_request_parameters(const RdmDevice* device);
// SET of a manufacturer-specific PID with a value, no message.
int rdm_queue_set(const RdmUid& uid, uint16_t pid, uint32_t value);
int rdm_request_slots(const RdmDevice* device, bool without_descriptions);

// Art-Net: the nodes' tables of devices.
int rdm_request_tod_all();
int rdm_start_discovery();
