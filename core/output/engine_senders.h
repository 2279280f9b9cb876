#pragma once
// The network protocols as the engine's output stage sees them: one sender each, installed at its
// place in the dispatch order.
namespace engine {
struct DmxSender;
}

// The Art-Net and sACN senders (for tests that install them themselves).
engine::DmxSender& artnet_engine_sender();
engine::DmxSender& sacn_engine_sender();

// Installs both senders at their places in the engine's dispatch order. Call before the engine
// starts.
void install_network_senders();
