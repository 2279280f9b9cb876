#include "core/output/keldnet_firmware.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/show_heap.h"
#include "core/input/status_line.h"
#include "core/output/keldnet.h"
#include "core/services/data_paths.h"
#include "core/services/file_access.h"

KeldnetUpgrade keldnet_upgrade_state;

namespace {

constexpr size_t header_size = 16;
constexpr uint32_t paged_buffer = 0x40001;   // what the paged kinds' loader holds
constexpr uint32_t page_size = 4096, first_page = 66, last_page = 123;
// The pages sent are all of an image a paged node receives: a longer one would lose its end.
constexpr uint32_t paged_image_limit = (last_page - first_page + 1) * page_size;
constexpr uint32_t page_address = 0x1D000000;
constexpr uint32_t largest_delay_ms = 40;


KeldnetUpgrade& up() { return keldnet_upgrade_state; }

void error(const char* text) { post_command_line_message(text, true); }
void comment(const char* text) { post_command_line_message(text, false); }

bool eight_port() { return keldnet_kind_of(up().target_product).kind == KeldnetKind::eight_port; }

bool paged_kind(KeldnetKind k) {
    return k == KeldnetKind::five_port || k == KeldnetKind::four_port || k == KeldnetKind::three_port ||
           k == KeldnetKind::two_output || k == KeldnetKind::output_and_input;
}

void send_word(uint16_t command, uint32_t word) {
    uint8_t p[4];
    keldnet_put32(p, word);
    send_keldnet(p, sizeof p, command, up().target_address);
}

// A block of image bytes from `from`; past the image's end it is padded with zeros.
void send_block(uint32_t address, uint32_t from) {
    uint8_t p[4 + keldnet_firmware_block_size] = {};
    keldnet_put32(p, address);
    const KeldnetUpgrade& u = up();
    for (size_t k = 0; k < keldnet_firmware_block_size && from + k < u.image_size; ++k) p[4 + k] = u.image[from + k];
    send_keldnet(p, sizeof p, keldnet_firmware_block, u.target_address);
}

void drop_image() {
    if (up().image) std::memset(up().image, 0, up().image_size);
    std::free(up().image);
    up().image = nullptr;
    up().image_size = 0;
    up().image_length = 0;
    up().header = KeldnetFirmwareHeader{};
}

void query(const char* log_text, uint32_t next_state) {
    log_printf("%s", log_text);
    up().state = next_state;
    send_word(keldnet_firmware_query, keldnet_query_guard);
}

void upload() {
    KeldnetUpgrade& u = up();
    char text[48];
    const KeldnetKind kind = keldnet_kind_of(u.target_product).kind;
    if (kind == KeldnetKind::eight_port) {
        if (u.block * keldnet_firmware_block_size < u.image_length) {
            std::snprintf(text, sizeof text, "Sending firmware %3.0f%%",
                          double(u.block) * keldnet_firmware_block_size * 100 / u.image_length);
            comment(text);
            send_block(u.block * keldnet_firmware_block_size, u.block * keldnet_firmware_block_size);
            u.state = 16;
            return;
        }
    } else if (paged_kind(kind)) {
        if (u.block == 0) u.block = first_page;
        std::snprintf(text, sizeof text, "Programming %3.0f%%", double(u.block - first_page) * 100 / (last_page - first_page + 1));
        comment(text);
        for (uint32_t k = 0; k < page_size / keldnet_firmware_block_size; ++k) {
            send_block(page_address + u.block * page_size + k * keldnet_firmware_block_size,
                       (u.block - first_page) * page_size + k * uint32_t(keldnet_firmware_block_size));
            std::this_thread::sleep_for(std::chrono::milliseconds(u.delay_ms));
        }
        log_printf("Programming %d", int(u.block));
        if (++u.block <= last_page) return;
    } else {
        return;   // a kind without a loader: the upgrade waits
    }
    log_printf("Testing uploaded firmware");
    u.block = 0;
    u.state = 17;
}

void judge_check() {
    KeldnetUpgrade& u = up();
    if (u.check_result != 0) {
        error("Upgrade failed. Retrying");
        log_printf("CRC failed. Returned %08X", unsigned(u.check_result));
        u.delay_ms += 5;
        u.state = 5;
        u.block = 0;
        if (u.delay_ms > largest_delay_ms) {
            error("Upgrade failed. Please try disabling DMX outputs and try again");
            u.state = 0;
        }
        return;
    }
    u.state = 30;
    if (eight_port()) {
        comment("Programming device. Please wait.");
        log_printf("Programming device");
    } else {
        comment("Restarting device. Please wait.");
        log_printf("Restarting device");
    }
    send_word(keldnet_firmware_finish, eight_port() ? keldnet_program_guard : keldnet_restart_guard);
    for (KeldnetDevice& d : keldnet_device_table)
        if ((d.flags & keldnet_in_use) && std::memcmp(d.mac, u.target_mac, 6) == 0) d.status = 1;
}

void watch_restart() {
    KeldnetUpgrade& u = up();
    for (const KeldnetDevice& d : keldnet_device_table) {
        if (!(d.flags & keldnet_in_use) || std::memcmp(d.mac, u.target_mac, 6) != 0) continue;
        if (d.status == u.header.identity || eight_port()) {
            comment("Device restarted successfully");
            log_printf("Device restarted successfully");
            u.state = 0;
        } else if (d.status == 0) {
            error("Device doesn't have firmware upgrade support");
            u.state = 0;
        } else if (d.status != 1) {
            error("Device didn't load new firmware.");
            log_printf("Device didn't load new firmware");
            u.state = 0;
        }
        return;
    }
}

}  // namespace

uint32_t unscramble_keldnet_image(uint8_t* data, size_t length, uint32_t identity) {
    const uint8_t first = uint8_t(identity), second = uint8_t(identity >> 8);
    uint8_t c = 0xA5;
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= length; i += 4) {
        uint8_t k = uint8_t(((c << 4) | (c >> 4)) ^ uint8_t(i) ^ uint8_t(i >> 8)) ^ first;
        const uint8_t moved[4] = {data[i + 2], data[i], data[i + 3], data[i + 1]};
        for (size_t j = 0; j < 4; ++j) {
            k = uint8_t(uint8_t(k + 0x3B) ^ uint8_t(i + j));
            data[i + j] = moved[j] ^ k;
        }
        c = uint8_t(second ^ uint8_t(k - 0x1D));
        sum += keldnet_get32(data + i);
    }
    return sum;
}

int load_keldnet_firmware(uint16_t product, uint16_t version) {
    drop_image();
    char rel[48];
    std::snprintf(rel, sizeof rel, "firmware/firmware_%04X_%04X", unsigned(product), unsigned(version));
    FILE* f = fopen_utf8(data_path_utf8(rel), "rb");
    if (!f) {
        error("File not found");
        return 0;
    }
    uint8_t head[header_size];
    const bool whole_header = std::fread(head, 1, header_size, f) == header_size;
    const long file_size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    KeldnetFirmwareHeader h;
    if (whole_header) {
        h.product = uint16_t(head[0] | head[1] << 8);
        h.version = uint16_t(head[2] | head[3] << 8);
        h.identity = keldnet_get32(head + 4);
        h.scrambled = keldnet_get32(head + 8);
        h.offset = keldnet_get32(head + 12);
    }
    if (!whole_header || file_size < 0 || h.version != version || h.offset < header_size || h.offset > uint64_t(file_size)) {
        std::fclose(f);
        return 0;
    }
    const uint64_t file_length = uint64_t(file_size) - h.offset;
    const uint32_t length = uint32_t(file_length);
    const bool eight = keldnet_kind_of(h.product).kind == KeldnetKind::eight_port;
    // Only an image the check covers whole goes to a node: every byte scrambled and summing to 0.
    if (length == 0 || length % 4 != 0 || h.scrambled != file_length || (!eight && length > paged_image_limit)) {
        std::fclose(f);
        return 0;
    }
    const size_t size = eight ? length : paged_buffer;
    auto* image = static_cast<uint8_t*>(alloc_show_memory(size));
    if (!image) {
        std::fclose(f);
        return 0;
    }
    std::memset(image, 0, size);
    const bool read = std::fseek(f, long(h.offset), SEEK_SET) == 0 && std::fread(image, 1, length, f) == length;
    std::fclose(f);
    if (!read || unscramble_keldnet_image(image, h.scrambled, h.identity) != 0) {
        std::free(image);
        return 0;
    }
    KeldnetUpgrade& u = up();
    u.header = h;
    u.image = image;
    u.image_size = size;
    u.image_length = length;
    char text[48];
    std::snprintf(text, sizeof text, "Loaded firmware version %02X.%02X", unsigned(h.version >> 8), unsigned(h.version & 0xFF));
    comment(text);
    clear_command_line();
    return 1;
}

int keldnet_firmware_step(const KeldnetDevice* device) {
    KeldnetUpgrade& u = up();
    if (device) {
        if (!u.image) return 0;
        if (u.header.product != device->product) {
            error("The loaded firmware is for a different product");
            return 0;
        }
        u.delay_ms = 10;
        u.block = 0;
        u.target_product = device->product;
        u.target_address = device->address;
        if (keldnet_kind_of(device->product).kind == KeldnetKind::three_port) {
            uint8_t a[4];
            std::memcpy(a, &u.target_address, 4);
            ++a[3];
            std::memcpy(&u.target_address, a, 4);
        }
        std::memcpy(u.target_mac, device->mac, 6);
        u.state = 5;
        uint8_t a[4];
        std::memcpy(a, &u.target_address, 4);
        log_printf("Updating firmware on %08X from %04X to %04X", unsigned(a[0] << 24 | a[1] << 16 | a[2] << 8 | a[3]),
                   unsigned(device->firmware), unsigned(u.header.version));
        return 1;
    }
    switch (u.state.load()) {
    case 0:
        if (u.image) drop_image();
        return 0;
    case 5:
        comment("Querying device status. Waiting for reply");
        query("Querying device status", 10);
        break;
    case 11: u.state = 15; [[fallthrough]];
    case 15: upload(); break;
    case 17: query("Sending device query", 20); break;
    case 21: judge_check(); break;
    case 30: watch_restart(); break;
    default: break;   // 10, 16, 20: waiting for the node
    }
    return u.state != 0 ? 1 : 0;
}

void take_keldnet_firmware_reply(uint16_t command, const uint8_t* payload, size_t length, uint32_t source_address) {
    KeldnetUpgrade& u = up();
    if (u.target_address == 0 || source_address != u.target_address) return;
    if (command == keldnet_firmware_info && length >= 10 && (u.state == 10 || u.state == 20)) {
        u.check_result = keldnet_get32(payload);
        u.info_value = keldnet_get32(payload + 4);
        u.info_short = uint16_t(payload[8] | payload[9] << 8);
        if (u.state == 10) log_printf("Received firmware info");
        ++u.state;
        return;
    }
    if (command != keldnet_firmware_echo || u.state != 16 || !eight_port()) return;
    const uint32_t at = u.block * keldnet_firmware_block_size;
    bool same = length >= 4 + keldnet_firmware_block_size && keldnet_get32(payload) == at;
    for (size_t k = 0; same && k < keldnet_firmware_block_size; ++k)
        same = payload[4 + k] == (at + k < u.image_size ? u.image[at + k] : 0);
    if (!same) {
        error("Upgrade failed - data does not match.");
        u.state = 0;
        return;
    }
    ++u.block;
    u.state = 15;
}

void reset_keldnet_upgrade() {
    KeldnetUpgrade& u = up();
    drop_image();
    u.state = 0;
    u.target_product = 0;
    u.target_address = 0;
    std::memset(u.target_mac, 0, sizeof u.target_mac);
    u.block = 0;
    u.check_result = u.info_value = 0;
    u.info_short = 0;
    u.delay_ms = 10;
}
