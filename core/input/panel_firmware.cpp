#include "core/input/panel_firmware.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "core/input/base_task.h"
#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/input/panel_devices.h"
#include "core/input/subsystem_hooks.h"
#include "core/services/file_access.h"
#include "core/services/file_lookup.h"

namespace {

constexpr double ticks_per_second = 33.3333;
constexpr uint32_t two_seconds = 67;   // 66.6666 ticks, rounded up so the wait is never short
constexpr int block_size = 1000;
// The loader's start and check command: 0x5C and its guard value.
constexpr uint8_t loader_start[] = {0x5c, 0xcb, 0xd7, 0xb8, 0xb7};
constexpr uint8_t loader_erase = 0x63, loader_program = 0x61, loader_leave = 0x78;

struct ForcedUpgrade {
    int row = -1;
    char file[200] = {};
};
ForcedUpgrade forced;

PanelDeviceRow& row_of(int row) { return panel_hardware.rows[row]; }
uint32_t now() { return current_engine_tick(); }
void message(const char* text) { post_command_line_message(text, false); }
void error(const char* text) { post_command_line_message(text, true); }

void drop_pending(int row) {
    uint8_t discard[panel_message_capacity];
    while (read_panel_device(row, discard, int(sizeof discard)) > 0) {
    }
}

bool send_byte(int row, uint8_t b) { return write_panel_firmware(row, &b, 1) == 1; }

void end(int row) { release_panel_firmware(row); }

// The board code a file name must carry for the device, and the refusal without it.
bool board_code_fits(const PanelDeviceRow& r, const char* file, const char*& refusal) {
    auto has = [&](const char* code) { return std::strstr(file, code) != nullptr; };
    switch (r.device_type) {
        case panel_front: refusal = "KW726 firmware required for this product"; return has("KW726");
        case panel_front_with_module: refusal = "KW768 firmware required for this product"; return has("KW768");
        case panel_usb_module: refusal = "KW724C firmware required for this product"; return has("KW724C");
        case panel_named_wing:
        case panel_wing:
            if (r.firmware_state == 9) {
                refusal = "KW812A (Prog), KW812B (Playback), KW812C (DMX) required for this product";
                return has("KW812A") || has("KW812B") || has("KW812C");
            }
            refusal = "KW748 firmware required for this product";
            return has("KW748");
        case panel_kw812a: refusal = "KW812A firmware required for this product"; return has("KW812A");
        case panel_kw812b: refusal = "KW812B firmware required for this product"; return has("KW812B");
        case panel_kw812e: refusal = "KW812E firmware required for this product"; return has("KW812E");
        case panel_halvard_wing: refusal = "KW847F firmware required for this product"; return has("KW847F");
        default: refusal = "Product not firmware upgradeable"; return false;
    }
}

// A reply of up to 255 bytes; gone: the row was closed while reading.
int read_reply(int row, uint8_t (&reply)[panel_message_capacity], bool& gone) {
    const int n = read_panel_device(row, reply, int(sizeof reply));
    gone = row_of(row).firmware_state == 0;
    return n;
}

void send_erase(int row, const char* sent_text) {
    PanelDeviceRow& r = row_of(row);
    r.firmware_next_at = now() + two_seconds;
    if (send_byte(row, loader_erase)) {
        message(sent_text);
        return;
    }
    error("Could not send erase");
    end(row);
}

// The start or check command to the loader once what the device sent is dropped; a command that
// did not go out is tried again at the next step.
void send_loader_start(int row, uint16_t next_state, const char* sent_text) {
    PanelDeviceRow& r = row_of(row);
    drop_pending(row);
    if (r.firmware_state == 0) return message("USB link dropped before send");
    if (write_panel_firmware(row, loader_start, int(sizeof loader_start)) <= 0) return;
    r.firmware_state = next_state;
    message(sent_text);
    r.firmware_next_at = now() + two_seconds;
}

}  // namespace

int write_panel_firmware(int row, const uint8_t* bytes, int n) {
    if (row < 0 || row >= panel_row_count || n <= 0 || !row_of(row).present) return 0;
    begin_base_task("vosk_ser_wing_write_firmware");
    return hand_bytes_to_link(SubsystemHook::write_usb_firmware, row, bytes, n);
}

void release_panel_firmware(int row) {
    if (row < 0 || row >= panel_row_count) return;
    PanelDeviceRow& r = row_of(row);
    std::free(r.firmware_buffer);
    r.firmware_buffer = nullptr;
    r.firmware_size = r.firmware_sent = 0;
    r.firmware_state = 0;
}

int check_panel_firmware(int row) {
    if (row < 0 || row >= panel_row_count || !row_of(row).present) {
        show_message("No i/f present", true);
        return 0;
    }
    PanelDeviceRow& r = row_of(row);
    r.firmware_state = 7;
    drop_pending(row);
    show_message("Starting firmware check update", false);
    r.firmware_next_at = now() + 1;
    return 1;
}

int start_panel_firmware_upgrade(int row, const char* file, bool force) {
    if (row < 0 || row >= panel_row_count || !file) return 0;
    PanelDeviceRow& r = row_of(row);
    if (!r.present) {
        if (!force) {
            show_message("No i/f present", true);
            return 0;
        }
        forced.row = row;
        std::snprintf(forced.file, sizeof forced.file, "%s", file);
        show_message("Forcing upgrade of i/f when it next appears", true);
        return 1;
    }
    if (r.firmware_state != 0 && r.firmware_state != 9) {
        show_message("Upgrade in progress", true);
        return 0;
    }
    if (!file_or_resource_exists(QString::fromUtf8(file))) {
        show_message("Firmware not found", true);
        return 0;
    }
    const char* refusal = nullptr;
    if (!force && !board_code_fits(r, file, refusal)) {
        show_message(refusal, true);
        return 0;
    }
    std::free(r.firmware_buffer);
    r.firmware_buffer = nullptr;
    FILE* f = fopen_utf8(file, "rb");
    if (!f) {
        show_message("Firmware not loaded", true);
        return 0;
    }
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size <= 0 || size > 0x7fffffff) {
        std::fclose(f);
        show_message("Firmware not loaded", true);
        return 0;
    }
    r.firmware_buffer = static_cast<uint8_t*>(std::malloc(size_t(size)));
    if (!r.firmware_buffer) {
        std::fclose(f);
        show_message("Could not allocate firmware buffer", true);
        return 0;
    }
    const size_t got = std::fread(r.firmware_buffer, 1, size_t(size), f);
    std::fclose(f);
    if (got != size_t(size)) {
        release_panel_firmware(row);
        show_message("Firmware not loaded", true);
        return 0;
    }
    r.firmware_size = int32_t(size);
    r.firmware_sent = 0;
    r.firmware_state = 1;
    drop_pending(row);
    show_message("Starting firmware update", false);
    r.firmware_retries = 0;
    r.firmware_next_at = now() + 1;
    return 1;
}

bool start_forced_firmware_upgrade(int row) {
    if (forced.row != row) return false;
    return start_panel_firmware_upgrade(row, forced.file, true) == 1;
}

void step_panel_firmware_upgrade(int row) {
    if (row < 0 || row >= panel_row_count) return;
    PanelDeviceRow& r = row_of(row);
    if (int32_t(now() - r.firmware_next_at) < 0) return;
    uint8_t reply[panel_message_capacity];
    bool gone = false;
    const double since_due = double(now() - r.firmware_next_at);
    switch (r.firmware_state) {
        case 1: return send_loader_start(row, 2, "Sent start upgrade");
        case 2: {
            const int n = read_reply(row, reply, gone);
            if (gone) return message("USB link dropped");
            if (n < 3) {
                if (since_due > 5 * ticks_per_second) {
                    message("No ack to start upgrade");
                    end(row);
                }
                return;
            }
            if ((reply[0] == 'K' && reply[1] == 'W') || forced.row == row) {
                r.firmware_state = 3;
                return send_erase(row, "Requested erase");
            }
            error("Bad response to upgrade");
            return end(row);
        }
        case 3: {
            const int n = read_reply(row, reply, gone);
            if (gone) return message("USB link dropped");
            if (n <= 0) {
                if (since_due > 10 * ticks_per_second) send_erase(row, "Resent erase request");
                return;
            }
            if (reply[0] != 'Y') {
                error("Bad response to erase");
                return end(row);
            }
            r.firmware_state = 4;
            r.firmware_sent = 0;
            if (!send_byte(row, loader_program)) {
                error("Could not send program");
                r.firmware_state = 6;
                r.firmware_next_at = now() + two_seconds;
            }
            return;
        }
        case 4: {
            if (r.firmware_sent >= r.firmware_size) return;
            const int chunk = std::min(block_size, int(r.firmware_size - r.firmware_sent));
            const int written = write_panel_firmware(row, r.firmware_buffer + r.firmware_sent, chunk);
            if (written > 0) r.firmware_sent += written;
            if (r.firmware_sent < r.firmware_size) {
                char text[64];
                std::snprintf(text, sizeof text, "Sent firmware %i", int(r.firmware_sent));
                message(text);
                return;
            }
            message("Sent all firmware data");
            r.firmware_state = 5;
            return;
        }
        case 5: {
            const int n = read_reply(row, reply, gone);
            if (gone) return message("USB link dropped");
            if (n <= 0) return;
            if (reply[0] == 'Y') {
                message("Programmed ok");
            } else if (r.firmware_retries == 0) {
                ++r.firmware_retries;
                error("Program failed - retrying");
                r.firmware_state = 6;
                r.firmware_next_at = now() + two_seconds;
                return;
            } else {
                error("Programed with errors.");
            }
            send_byte(row, loader_leave);
            if (forced.row == row) forced = ForcedUpgrade{};
            return end(row);
        }
        case 6:
            drop_pending(row);
            if (!send_byte(row, loader_erase)) {
                error("Could not send erase");
                return end(row);
            }
            r.firmware_state = 3;
            r.firmware_next_at = now() + two_seconds;
            return;
        case 7: return send_loader_start(row, 8, "Sent check upgrade");
        case 8: {
            const int n = read_reply(row, reply, gone);
            if (gone) return message("USB link dropped");
            if (n < 3) {
                if (since_due > 5 * ticks_per_second) {
                    forced = ForcedUpgrade{};
                    message("No ack to chk upgrade");
                    end(row);
                }
                return;
            }
            if (reply[0] == 'K' && reply[1] == 'W') {
                end(row);
                r.firmware_next_at = now() + two_seconds;
                if (send_byte(row, loader_leave)) message("Firmware updateable - ok");
                else error("Could not send X - reset wing");
                return;
            }
            error("Bad response to check upgrade");
            forced = ForcedUpgrade{};
            return end(row);
        }
        default: return;
    }
}

int send_panel_hex_string(const char* text) {
    // Raw bytes reach the panel hardware only during its service test.
    if (!board_test_active || !text) return 0;
    uint8_t bytes[256];
    int n = 0;
    bool in_number = false;
    unsigned value = 0;
    for (const char* c = text;; ++c) {
        if (*c && std::isxdigit(static_cast<unsigned char>(*c))) {
            value = value * 16 + unsigned(std::isdigit(static_cast<unsigned char>(*c)) ? *c - '0' : (std::tolower(*c) - 'a' + 10));
            in_number = true;
            continue;
        }
        if (in_number && n < 256) bytes[n++] = uint8_t(value);
        in_number = false;
        value = 0;
        if (!*c) break;
    }
    // A separator after the last number adds a 0 byte.
    const size_t length = std::strlen(text);
    if (n > 0 && n < 256 && length && !std::isxdigit(static_cast<unsigned char>(text[length - 1]))) bytes[n++] = 0;
    if (n == 0) return 0;
    const uint32_t options = panel_hardware.debug_options;
    const int port = int((options >> 8) & 0x0f);
    if (port >= 1) {
        const int row = port - 1;
        if (row < panel_row_count && row_of(row).firmware_state == 9) write_panel_firmware(row, bytes, n);
        else send_to_panel_device(row, bytes, n);
    } else if (options & debug_capture_usb) {
        send_to_panel_device(panel_hardware.front.row, bytes, n);
    } else {
        send_to_front_panel(bytes, n);
    }
    if (options & 0x20) send_to_panel_device(panel_hardware.wings[0].row, bytes, n);
    std::string shown = "Sent";
    for (int i = 0; i < n; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", bytes[i]);
        shown += hex;
    }
    show_message(shown.c_str(), false);
    return n;
}
