#include "core/output/wing_dmx.h"

#include <algorithm>
#include <cstring>

#include "core/input/console_log.h"
#include "core/output/ftdi_wing_io.h"
#include "core/output/universe_settings.h"

std::atomic<bool> ftdi_first_dmx_write[ftdi_slot_count] = {true, true, true, true, true, true, true, true, true};

namespace {

using platform::ftdi_backend;

constexpr size_t single_universe_size = 514, chunk_size = 83;
constexpr uint32_t ticks_before_dmx = 10;

WingDmxPlan plan;   // guarded by the FTDI busy flag

bool due(uint32_t u, uint32_t tick) { return engine::universe_output_changed(u) || tick % 33 == u % 33; }

// The send of universe u to one module port: four-port modules take the seven-bit chunks. A
// frame that does not get through is sent again in the next pass, not only at the refresh.
void send_universe(const WingDmxModule& m, const engine::DmxFrame& frame, uint32_t u, uint8_t port) {
    const uint8_t* universe = frame.output + size_t(u) * 512;
    int sent;
    if (m.ports == 4) {
        uint8_t chunks[8 * chunk_size];
        const size_t n = seven_bit_universe(universe, port, chunks);
        sent = ftdi_dmx_write(m.slot, chunks, n);
    } else {
        uint8_t message[single_universe_size] = {0x10, uint8_t(0x80 + port)};
        std::memcpy(message + 2, universe, 512);
        sent = ftdi_dmx_write(m.slot, message, sizeof message);
    }
    if (!sent) engine::force_universe_resend(u);
}

// What the engine may use of a module's slot, copied under the busy flag.
struct SlotView {
    bool usable = false;
    uint32_t open_tick = 0;
};

bool module_ready(const WingDmxModule& m, const SlotView (&slots)[ftdi_slot_count], uint32_t tick) {
    if (!m.present || m.slot < 0 || m.slot >= ftdi_slot_count || !slots[m.slot].usable) return false;
    if (tick - slots[m.slot].open_tick < ticks_before_dmx) {
        ftdi_first_dmx_write[m.slot] = true;   // the enable bytes follow the first real frame
        return false;
    }
    return true;
}

bool slot_usable(const FtdiSlot& s) { return s.handle && !s.virtual_port && s.assigned_module == ftdi_no_module; }

}  // namespace

void seven_bit_group(const uint8_t (&p)[4], uint8_t (&out)[5]) {
    out[0] = uint8_t(0x80 | (p[0] >> 7) | ((p[1] >> 6) & 2) | ((p[2] >> 5) & 4) | ((p[3] >> 4) & 8));
    for (int i = 0; i < 4; ++i) out[1 + i] = uint8_t(p[i] | 0x80);
}

size_t seven_bit_universe(const uint8_t* universe, uint8_t port, uint8_t* out) {
    for (int chunk = 0; chunk < 8; ++chunk) {
        uint8_t* m = out + chunk * chunk_size;
        m[0] = 0x11;
        m[1] = uint8_t(0x80 + port);
        m[2] = uint8_t(0x80 + chunk);
        for (int group = 0; group < 16; ++group) {
            const uint8_t* v = universe + chunk * 64 + group * 4;
            const uint8_t values[4] = {v[0], v[1], v[2], v[3]};
            uint8_t bytes[5];
            seven_bit_group(values, bytes);
            std::memcpy(m + 3 + group * 5, bytes, 5);
        }
    }
    return 8 * chunk_size;
}

// Called with the busy flag free; takes it for the device calls.
int ftdi_dmx_write(int slot, const uint8_t* message, size_t length) {
    if (slot < 0 || slot >= ftdi_slot_count) return 0;
    if (!ftdi_try_begin()) return 0;
    const FtdiSlot& s = ftdi_devices.slots[slot];
    if (!slot_usable(s)) {
        ftdi_end();
        return 0;
    }
    FtdiWingSlot& w = ftdi_wing_io.slots[slot];
    // Wing bytes queued meanwhile go first, so the device sees them in order.
    if (ftdi_rewrite_held(slot) <= 0) {
        ftdi_end();
        return 0;
    }
    ++w.writes;
    w.bytes_written += uint32_t(length);
    size_t written = 0;
    if (ftdi_backend().write(s.handle, message, length, written) != platform::ftdi_ok) {
        ftdi_report_error_handle(platform::ftdi_io_error, s.handle, "Write DMX Data failed.");
        if (written == 0) {
            ftdi_end();
            return 0;
        }
    }
    if (written < length) {
        note_short_write(slot, "USB DMX write", message, length, written);
        const size_t rest = length - written;
        if (w.pending_length + rest < ftdi_pending_capacity) {
            std::memcpy(w.pending + w.pending_length, message + written, rest);
            w.pending_length += uint32_t(rest);
        }
    }
    if (ftdi_first_dmx_write[slot].exchange(false)) {
        static const uint8_t enable[] = {0x03, 0xaf, 0xdf};
        size_t sent = 0;
        if (ftdi_backend().write(s.handle, enable, sizeof enable, sent) != platform::ftdi_ok)
            ftdi_report_error_handle(platform::ftdi_io_error, s.handle, "Write DMX Data first time failed.");
    }
    ftdi_end();
    return 1;
}

bool publish_wing_dmx_plan(const WingDmxPlan& next) {
    if (!ftdi_try_begin()) return false;
    plan = next;
    ftdi_end();
    return true;
}

int wing_dmx_output(const engine::DmxFrame& frame) {
    if (!ftdi_try_begin()) return 0;
    const WingDmxPlan now = plan;
    SlotView slots[ftdi_slot_count];
    for (int i = 0; i < ftdi_slot_count; ++i)
        slots[i] = {slot_usable(ftdi_devices.slots[i]), ftdi_devices.slots[i].open_tick};
    ftdi_end();
    // A universe set to a dual device ("Cv Dual DMX", "Cv Direct") stops the auto DMX.
    const uint32_t module_bits = universe_dual_dmx_output | universe_direct_usb_output;
    bool named = false;
    for (uint32_t u = 0; u < frame.universe_count && u < uint32_t(max_universes); ++u) {
        const uint32_t flags = engine::engine_universe_flags(u);
        if (!(flags & module_bits)) continue;
        named = true;
        if (!(flags & universe_output_enabled)) continue;
        const WingDmxModule& m = now.modules[(flags >> 2) & 3];
        if (!module_ready(m, slots, frame.tick) || !due(u, frame.tick)) continue;
        send_universe(m, frame, u, uint8_t(flags & 3));
    }
    if (named || !now.auto_dmx) return 1;
    const WingDmxModule& first = now.modules[0];
    if (!module_ready(first, slots, frame.tick)) return 1;
    for (uint32_t u = 0; u < uint32_t(first.ports) && u < frame.universe_count; ++u)
        if (due(u, frame.tick)) send_universe(first, frame, u, uint8_t(u));
    return 1;
}

int vcp_wing_dmx_output(const engine::DmxFrame&) { return 0; }

// The console's own wing and interface DMX ports.
void send_dmx_to_panel_ports(const engine::DmxFrame& frame) {
    if (!ftdi_try_begin()) return;   // a wing write runs: this pass sends nothing
    const bool virtual_ports = plan.serial_driver;
    ftdi_end();
    if (virtual_ports)
        vcp_wing_dmx_output(frame);
    else
        wing_dmx_output(frame);
}

namespace {

struct PanelPortsSender : engine::DmxSender {
    void send(const engine::DmxFrame& frame) override { send_dmx_to_panel_ports(frame); }
};

}  // namespace

void install_panel_ports_sender() {
    static PanelPortsSender sender;
    engine::install_dmx_sender(engine::SenderSlot::panel_ports, &sender);
}
