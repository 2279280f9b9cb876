#pragma once
// Routing of every message taken whole off a console link to the handler of its type, with the
// trust check in front of every type that can change the show, the output or the selection.
#include <cstddef>
#include <cstdint>

extern uint32_t comms_rx_link;

// Which program routes: the console takes every type; the stand-alone visualiser only the link
// control, channel words, item sync and consistency, and the visualiser types (35 to 42, 44, 45),
// those that work its room only from the console it follows. Never the window types.
enum class CommsRouterRole : uint8_t { console, visualiser };
extern CommsRouterRole comms_router_role;
bool visualiser_router_takes(uint16_t type);

// 1, or 0 for a link hello of a version below 3.
int dispatch_comms_message(int link, const uint8_t* message, uint32_t length);

// The remote channel-word table written by type 3.
constexpr uint32_t remote_channel_word_count = 200 * 512;
extern uint32_t remote_channel_words[remote_channel_word_count];
// Type 2 asks for this console's own channel words (one source word per channel: source, level,
// reference), which the engine answers a tick later; the answer goes back as type 3. The
// stand-alone visualiser, without an engine, answers from the words it received.
int request_channel_words(int link, uint32_t count, uint32_t first);
// The engine's answer to command 33; answers of other requests are left to their owners.
void answer_channel_word_request(uint32_t request, uint32_t mode, uint32_t first, const uint32_t* words,
                                 uint32_t count);
// Type 3 in blocks of 200 words, the first word being word `first`.
int send_channel_words(int link, uint32_t first, const uint32_t* words, uint32_t count);
void send_console_closing(uint16_t kind);
