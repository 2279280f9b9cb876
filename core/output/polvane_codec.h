#pragma once
// The reports of the Polvane USB DMX interface, a HID device: the link keys of its clock report,
// the scrambled 61-byte output reports that carry a frame 57 channels at a time, and the scrambled
// data reports that carry DMX input and RDM responses back. Pure functions over byte buffers.
#include <cstddef>
#include <cstdint>

constexpr uint16_t polvane_vendor_id = 0x10C4, polvane_product_id = 0x857E;
constexpr size_t polvane_slots = 512;
constexpr size_t polvane_report_channels = 57;
constexpr size_t polvane_reports_per_frame = polvane_slots / polvane_report_channels + 1;   // 9
constexpr size_t polvane_output_report_size = 61;
constexpr size_t polvane_rdm_request_max = 256;
constexpr size_t polvane_rdm_response_max = 257;

enum PolvaneReport : uint8_t {
    polvane_start_application = 2, polvane_information_report = 3, polvane_set_mode = 6, polvane_status_report = 7,
    polvane_clock = 9, polvane_rdm_header = 10, polvane_data = 11, polvane_output = 12,
};

// The fixed constants of the interface firmware's scramble.
struct PolvaneScramble {
    uint8_t key_a = 0x5A, key_b = 0xC3;         // combined with the clock report's key bytes
    uint8_t offset = 0x96;                      // the offset's high byte in data reports
    uint8_t output_step = 0x3D;                 // output reports: the step byte's start
    uint8_t input_running = 0x71, input_step = 0x2B, input_add = 0x4E;   // data reports
};
extern const PolvaneScramble polvane_scramble;

struct PolvaneKeys {
    uint8_t a = 0, b = 0, c = 0;
};

// The keys of a clock report (ID 9); false for another report or a short one.
bool read_polvane_clock(const uint8_t* report, size_t length, PolvaneKeys& keys);
// Output report (ID 12) for the channels at offset: count bytes of chunk (the rest zeros), the
// offset hidden with the random byte. Returns its size.
size_t build_polvane_output_report(uint8_t* out, const PolvaneKeys& keys, uint16_t offset, const uint8_t* chunk,
                                   size_t count, uint8_t random_byte);
// A data report (ID 11): its offset and the 57 unscrambled bytes; false when it is not one.
bool read_polvane_data_report(const uint8_t* report, size_t length, const PolvaneKeys& keys, uint16_t& offset,
                              uint8_t* bytes);
// The 9-byte reports to the interface: start the application, set the DMX mode.
size_t build_polvane_start_report(uint8_t* out);
size_t build_polvane_mode_report(uint8_t* out, uint8_t mode);
// The RDM request header (ID 10) for a request of length bytes.
size_t build_polvane_rdm_header(uint8_t* out, size_t length, uint8_t expect_reply);

constexpr uint8_t rotate_left8(uint8_t v, unsigned n) {
    n &= 7;
    return n ? uint8_t((v << n) | (v >> (8 - n))) : v;
}
