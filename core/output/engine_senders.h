#pragma once
// The network protocols as the engine's output stage sees them: one sender each, installed at its
// place in the dispatch order.
namespace engine {
struct DmxSender;
}

// The senders of each protocol (for tests that install them themselves).
engine::DmxSender& artnet_engine_sender();
engine::DmxSender& pathport_engine_sender();
engine::DmxSender& shownet_engine_sender();
engine::DmxSender& sacn_engine_sender();
engine::DmxSender& keldnet_engine_sender();

// Installs every sender at its place in the engine's dispatch order. Call before the engine
// starts.
void install_network_senders();
