#pragma once
// The four console links: TCP connections on port 4911 to other consoles, clients and
// visualisers, the listener that accepts them, the framing of each stream into messages with
// its resynchronisation, and the transmit, resend and receive areas. GUI thread only; every
// socket is non-blocking and the only wait is the 50 ms of a new connection attempt.
#include <cstddef>
#include <cstdint>

constexpr int comms_link_count = 4;
// Ticks of 1/33.3333 s.
constexpr double comms_start_timeout_ticks = 166.6665;   // 5 s
constexpr double comms_expire_ticks = 666.666;           // 20 s
// A link whose peer the trust registry does not know is dropped after 2 s.
constexpr uint32_t comms_untrusted_grace_ticks = 67;

struct CommsLink {
    int socket;
    int pending_socket;
    uint32_t ip;                 // network byte order
    uint32_t last_heard_tick;
    uint16_t link_flags;
    uint32_t peer_version;
    bool is_new;                 // this console opened the link and has not heard its first hello
    int32_t rx_expected;
    int32_t rx_received;
    int32_t resend_count;
    uint16_t window_base, window_block_size;
    bool has_window_block;
    uint16_t ownership_mode;
    uint8_t last_fader_levels[13];
    // Not on the wire: when the link opened, whether its peer is trusted, and the once-per-pass
    // mark of the link-flags handler.
    uint32_t opened_tick;
    bool trusted;
    bool flags_seen_this_pass;
};

extern CommsLink comms_links[comms_link_count];
extern uint32_t comms_message_limit;
extern bool comms_closed;
extern int comms_listener;
extern int comms_udp_socket;

// Sizes the limit from the universe count and allocates the areas (exits when memory is short).
void alloc_comms_buffers();
// The link's transmit area: build a message here, then send_comms_message.
uint8_t* comms_tx_area(int link);

int send_comms_message(int link, uint32_t length);
int queue_comms_resend(int link, uint32_t sent, uint32_t length);
int start_comms_link(uint32_t ip, uint16_t link_flags);
void open_comms_listener();
int accept_comms_link(uint32_t wanted_ip);
int send_link_request(uint32_t ip, uint16_t link_flags);
int vosk_comms_udp();
int vosk_comms_rx();
void drop_comms_link(int link, const char* reason);
void check_expired();
void drop_all_links();
void drop_net_links();
void close_comms_links();
void reopen_comms_links();
// Drops links whose peer is still untrusted 2 s after they opened.
void check_untrusted_links();

bool link_is_open(int link);
// The open link to the address, or -1.
int find_link(uint32_t ip);
bool any_link_is_visualiser();
bool any_link_is_console();
uint32_t visualiser_link_ip();
uint32_t second_visualiser_link_ip();
uint32_t console_link_ip(uint32_t ip);
int link_status_text(int link, char* text, size_t size);

// Sends a link hello with the flags on the link (a keep-alive or a reply).
int send_link_hello(int link, uint16_t hello_flags);
int send_link_flags_message(int link, uint16_t link_flags);

// Back to the state at program start, closing every socket (tests).
void reset_comms_links();
