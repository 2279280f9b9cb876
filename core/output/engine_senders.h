#pragma once
// The network protocols as the engine's output stage sees them: one sender each, installed at its
// place in the dispatch order.
#include <cstdint>

namespace engine {
struct DmxSender;
struct ReceiverCounter;
}

// The senders of each protocol (for tests that install them themselves).
engine::DmxSender& artnet_engine_sender();
engine::DmxSender& pathport_engine_sender();
engine::DmxSender& shownet_engine_sender();
engine::DmxSender& sacn_engine_sender();
engine::DmxSender& keldnet_engine_sender();

// The receivers' counters the engine reads on its thread (ReceiverProtocol): per universe the
// packets of the last second and the sources counted as conflicting in the last five seconds.
uint32_t network_receiver_counters(uint16_t protocol, engine::ReceiverCounter* out, uint32_t capacity);

// Installs every sender at its place in the engine's dispatch order. Call before the engine
// starts.
void install_network_senders();
