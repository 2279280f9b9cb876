#pragma once
// Keldnet: the console finds the maker's DMX nodes, keeps a table of them, maps their ports to
// Art-Net or sACN universes, sends them that configuration and keeps them in step with a sync
// message. The work runs in the GUI thread's base task; the engine sends only the sync.
#include "core/output/keldnet_codec.h"

#include <cstddef>
#include <cstdint>

constexpr int keldnet_device_capacity = 128;
constexpr int keldnet_max_ports = 8;

struct KeldnetPort {
    uint8_t number;
    uint8_t direction;      // 1 output to DMX, 2 input from DMX
    uint16_t node_value;    // default 33
    uint8_t protocol;       // 2 Art-Net, 3 sACN, 0 none
    uint16_t universe;      // Art-Net port-address or sACN universe number
    uint16_t values[4];     // defaults 176, 56, 12 and the slot count 512
    uint32_t reported[2];
    char name[16];
    uint32_t capability;
};

constexpr uint32_t keldnet_in_use = 0x01;
constexpr uint32_t keldnet_mode = 0x02;
constexpr uint32_t keldnet_managed = 0x04;
constexpr uint32_t keldnet_online = 0x08;
constexpr uint32_t keldnet_keeps_config = 0x10;

struct KeldnetDevice {
    uint16_t id;
    uint16_t port_count;
    KeldnetPort ports[keldnet_max_ports];
    uint32_t flags;
    uint16_t mapping;
    uint16_t firmware;
    uint32_t status;
    uint32_t address;       // network byte order
    uint32_t mask;
    uint8_t mac[6];
    uint8_t mode;           // 0 = Keldnet mode
    uint8_t dip_id;
    uint32_t version;
    uint32_t mode_word;
    uint16_t product;
    uint32_t last_seen;
    char name[52];
};

extern KeldnetDevice keldnet_device_table[keldnet_device_capacity];

// What the base-task step reads of the setup; the console's wiring fills it from the options.
struct UniverseTable;
struct KeldnetSettings {
    uint32_t ip_address = 0;    // network byte order
    uint32_t subnet_mask = 0;
    uint32_t wings_and_interfaces = 0;   // "Corvane Wings and Interfaces": 0 switches Keldnet off
    // The console's own universe table, for "Match Console Outputs"; null while there is none.
    const UniverseTable* console_universes = nullptr;
    int console_universe_count = 0;
};
extern KeldnetSettings keldnet_settings;

struct KeldnetState {
    int socket = 0;
    uint32_t last_open_try = 0;
    bool open_tried = false;
    uint32_t last_maintenance = 0;
    uint32_t pass = 0;
    uint32_t dropped_datagrams = 0;
    bool network_window_changed = false;   // the node list changed since the window last looked
};
extern KeldnetState keldnet_state;

// Every datagram's first word; tests make it predictable.
void set_keldnet_random_source(uint16_t (*source)());
void reset_keldnet_state();   // closes the socket, empties the table (tests)

int open_keldnet_socket();
int open_keldnet_if_needed();
int keldnet_stage(uint32_t tick);
int keldnet_receive(uint32_t tick);
// One unscrambled-on-arrival datagram as keldnet_receive examines it.
void handle_keldnet_datagram(const uint8_t* data, size_t length, uint32_t tick, uint32_t source_address = 0);
void keldnet_maintenance(uint32_t tick);

int send_keldnet(const uint8_t* payload, size_t length, uint16_t command, uint32_t target);
int send_keldnet_discovery();
int send_keldnet_sync(int value);
int keldnet_sync_if_managed(int value);
// The engine's sync reads no table of the console's: each base-task pass hands it whether a node
// online keeps in step with the console, and it sends from that copy.
void hand_keldnet_sync_nodes_to_engine();
int keldnet_engine_sync(int value);
int send_keldnet_device_config(const KeldnetDevice& device);
int send_keldnet_config_if_ready(const KeldnetDevice& device);
int send_keldnet_device_value(const KeldnetDevice& device, uint32_t value);
int set_keldnet_output_mode(bool on);
// A node's LED identify is its output mode: on lights all its LEDs. Whether any node is online.
inline int set_keldnet_identify(bool on) { return set_keldnet_output_mode(on); }

enum KeldnetMapping : uint16_t {
    keldnet_map_custom = 0,
    keldnet_map_acn_out = 1,
    keldnet_map_artnet_out = 2,
    keldnet_map_acn_in = 3,
    keldnet_map_artnet_in = 4,
    keldnet_map_artnet_out_same = 5,
    keldnet_map_acn_out_same = 6,
    keldnet_map_match_console = 7,
};
int map_keldnet_ports(KeldnetDevice& device, uint16_t start, uint16_t mapping);
int add_keldnet_device(uint16_t id, uint16_t mapping, uint16_t product);
int remove_keldnet_device(KeldnetDevice& device);
uint16_t next_keldnet_device_id();
void sort_keldnet_devices();

// The group a command goes to: discovery and sync to .197, node commands to the node itself,
// the rest to 239.229.223.(low byte of the device id).
uint32_t keldnet_destination(uint16_t command, uint32_t target);
