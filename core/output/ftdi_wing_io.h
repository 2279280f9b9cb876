#pragma once
// Byte I/O of the maker's wings, panels and modules on the FTDI device slots: read, write with a
// pending queue per slot for bytes that meet a running DMX write, rewrite of the queue and the
// firmware write. The panel rows of the shell are the slots; a driver failure closes the row there.
#include <cstddef>
#include <cstdint>

#include "core/output/ftdi_devices.h"

constexpr size_t ftdi_pending_capacity = 2000;

struct FtdiWingSlot {
    uint8_t pending[ftdi_pending_capacity] = {};
    uint32_t pending_length = 0;
    uint32_t bytes_written = 0, bytes_read = 0, writes = 0, reads = 0, errors = 0, queued_writes = 0;
    uint8_t last_short_write[10] = {};
};
struct FtdiWingIo {
    FtdiWingSlot slots[ftdi_slot_count];
    uint32_t short_writes = 0;
};
extern FtdiWingIo ftdi_wing_io;

// 1 when all bytes went out; bytes that meet the busy flag are queued and 0 returned.
int ftdi_wing_write(int slot, const uint8_t* data, size_t length);
int ftdi_wing_read(int slot, uint8_t* buffer, size_t limit);
// 1 when the queue is empty afterwards.
int ftdi_rewrite_pending(int slot);
int ftdi_write_firmware(int slot, const uint8_t* data, uint16_t length);
// With the busy flag held by the caller: the queue written first, 1 when it is empty afterwards,
// 0 when part of it is left, -1 when the driver failed (the queue is dropped).
int ftdi_rewrite_held(int slot);
// Counts a write that took fewer bytes than asked and keeps its first bytes; text starts the log line.
void note_short_write(int slot, const char* text, const uint8_t* data, size_t length, size_t written);

// A slot with neither an FTDI device nor a virtual port: no serial wing link on this platform,
// so nothing is written or closed (0).
int serial_wing_write(int slot, const uint8_t* data, size_t length);
int serial_wing_close(int slot);

// The panel thread's device search: lists the FTDI devices, hands each newly opened slot to the
// panel rows with its kind, and closes the rows whose device went away.
int search_panel_devices(bool other_interfaces);
// The USB modules the panel code holds, handed to the engine's DMX output (GUI thread).
void publish_panel_modules();
// The start-up log line of the panel devices open now and of the front panel's serial link.
void log_panel_devices();
