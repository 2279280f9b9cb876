#pragma once
// Firmware for a Keldnet node: an image from the data folder's firmware folder, checked before it
// is taken, then sent to the node by a state machine the Keldnet stage advances once a pass. GUI
// thread only.
#include <atomic>
#include <cstddef>
#include <cstdint>

struct KeldnetDevice;

constexpr uint16_t keldnet_firmware_query = 0x1001;
constexpr uint16_t keldnet_firmware_block = 0x1002;
constexpr uint16_t keldnet_firmware_finish = 0x1003;
constexpr uint16_t keldnet_firmware_info = 0x1004;
constexpr uint16_t keldnet_firmware_echo = 0x1005;
constexpr size_t keldnet_firmware_block_size = 512;
// The words the node's loader tests before it acts on a query or a finish.
constexpr uint32_t keldnet_query_guard = 0x51554B46;
constexpr uint32_t keldnet_program_guard = 0x50524B46;
constexpr uint32_t keldnet_restart_guard = 0x52534B46;

struct KeldnetFirmwareHeader {
    uint16_t product = 0;
    uint16_t version = 0;
    uint32_t identity = 0;    // its low two bytes key the unscramble; the node reports it when done
    uint32_t scrambled = 0;   // image bytes covered by the scramble and its check
    uint32_t offset = 0;      // where the image starts in the file
};

struct KeldnetUpgrade {
    // The engine's Keldnet sync reads it to stay silent while a node is being upgraded.
    std::atomic<uint32_t> state{0};
    KeldnetFirmwareHeader header;
    uint8_t* image = nullptr;   // from alloc_show_memory; image_size bytes, zero past the image
    size_t image_size = 0;
    uint32_t image_length = 0;
    uint16_t target_product = 0;
    uint32_t target_address = 0;   // network byte order
    uint8_t target_mac[6] = {};
    uint32_t block = 0;
    uint32_t check_result = 0, info_value = 0;
    uint16_t info_short = 0;
    uint32_t delay_ms = 10;        // between page blocks; grows by 5 a retry
};
extern KeldnetUpgrade keldnet_upgrade_state;

// The image "firmware_PPPP_VVVV" of the firmware folder; 1 when it is loaded and passed its check.
int load_keldnet_firmware(uint16_t product, uint16_t version);
// With a device: starts its upgrade with the loaded image (0 when refused). Without: one step of
// the running upgrade; 1 while one runs.
int keldnet_firmware_step(const KeldnetDevice* device);
// The node's firmware info and block echoes.
// Only the node being upgraded answers: a reply from any other address is dropped.
void take_keldnet_firmware_reply(uint16_t command, const uint8_t* payload, size_t length, uint32_t source_address);
// The image's own transform, undone in groups of four bytes; the 32-bit sum of the plain words.
uint32_t unscramble_keldnet_image(uint8_t* data, size_t length, uint32_t identity);
void reset_keldnet_upgrade();
