#pragma once
// Keldnet datagrams on UDP 25957: a 20-byte little-endian header (a fresh random word, the magic
// "TOWZ", command, version 2, payload length) and the payload, the whole datagram scrambled. The
// console scrambles with its own key and unscrambles the nodes' datagrams with theirs.
#include <cstddef>
#include <cstdint>

// Keldnet words are little-endian on the wire.
inline uint32_t keldnet_get32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
inline void keldnet_put32(uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
}

constexpr uint16_t keldnet_port = 25957;
constexpr size_t keldnet_header_size = 20;
constexpr size_t keldnet_max_datagram = 1600;

constexpr uint16_t keldnet_discovery = 0x0101;
constexpr uint16_t keldnet_announcement = 0x0201;
constexpr uint16_t keldnet_port_settings = 0x0301;
constexpr uint16_t keldnet_device_settings = 0x0302;
constexpr uint16_t keldnet_sync = 0x0501;
constexpr uint16_t keldnet_exception = 0x1011;
constexpr uint16_t keldnet_device_value = 0x1010;

constexpr size_t keldnet_port_record_size = 68;
constexpr size_t keldnet_announcement_ports_offset = 72;

// One direction's scramble: the state starts at initial; after each word it becomes the word as
// it travels, XOR mask, rotated right by (index × step) mod 16, minus subtrahend.
struct KeldnetKey {
    uint16_t initial;
    uint16_t mask;
    uint16_t subtrahend;
    uint8_t step;
};
extern const KeldnetKey keldnet_console_key;   // console to node
extern const KeldnetKey keldnet_node_key;      // node to console

// In place over the datagram as 16-bit little-endian words; an odd last byte stays as it is.
void keldnet_encode(uint8_t* data, size_t length, const KeldnetKey& key);
void keldnet_decode(uint8_t* data, size_t length, const KeldnetKey& key);
void keldnet_scramble(uint8_t* data, size_t length);     // console key
void keldnet_unscramble(uint8_t* data, size_t length);   // node key

// Header and payload, not yet scrambled; the datagram's length.
size_t build_keldnet_datagram(uint8_t* out, uint16_t random_word, uint16_t command, const uint8_t* payload,
                              size_t payload_length);

struct KeldnetDatagram {
    uint16_t command;
    uint16_t payload_length;   // within the datagram
    const uint8_t* payload;
};
// Reads an unscrambled datagram; false without the magic or with a payload past its end.
bool read_keldnet_datagram(const uint8_t* data, size_t length, KeldnetDatagram& datagram);

// The product codes of the node kinds are the model words the nodes report and the NETWORK window
// names: W69 eight outputs, V63 four outputs and an input (the kind whose configuration the
// console manages, and the one the NETWORK window inserts), W65 four outputs, the Stelmar Box's
// node (two outputs and an input, behind the server's address), Q75 two outputs, PoE an output
// and an input.
enum class KeldnetKind { eight_port, five_port, four_port, three_port, two_output, output_and_input, other };
constexpr uint16_t keldnet_product_eight_port = 0x330A;
constexpr uint16_t keldnet_product_five_port = 0x334A;
constexpr uint16_t keldnet_product_four_port = 0x342A;
constexpr uint16_t keldnet_product_three_port = 0x347A;
constexpr uint16_t keldnet_product_two_output = 0x419B;
constexpr uint16_t keldnet_product_output_and_input = 0x424A;

struct KeldnetKindInfo {
    KeldnetKind kind;
    uint8_t port_entries;
    uint8_t outputs;
    uint8_t extra_ports;
    uint8_t offset;
    uint32_t capability[8];   // 0: keep what the port has
};
const KeldnetKindInfo& keldnet_kind_of(uint16_t product);
