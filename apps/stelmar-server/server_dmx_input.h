#pragma once
// The stand-alone media server's control input: one universe of Art-Net (UDP 6454), sACN (UDP
// 5568) or Pathport (UDP 3792), read with the DMX decoder's every pass. The maker's USB DMX
// interface has no receiver here: choosing it gives no input.
#include "media/src/dmx_decoder.h"

#include <atomic>
#include <cstdint>

class ServerDmxInput : public DmxInput {
public:
    enum Protocol : unsigned { artnet = 0, sacn = 1, pathport = 2, usb_interface = 3 };

    // Listens to Art-Net until told otherwise.
    ServerDmxInput();
    ~ServerDmxInput() override;
    // The 0-based universe listened to, 0 to 255 (sACN universe number universe + 1); any other
    // value listens to nothing.
    void setUniverse(unsigned universe);
    // Opens the protocol's socket the first time it is chosen; the others stay open but unread.
    void setProtocol(unsigned protocol);
    bool read(uint8_t* out, uint64_t* stamp) override;
    bool listening() const { return sockets_[protocol_] != 0; }

private:
    void joinGroup();
    void take(const uint8_t* values, unsigned first, unsigned count);

    std::atomic<int> sockets_[4] = {};
    std::atomic<unsigned> protocol_{artnet};
    std::atomic<unsigned> universe_{0};
    uint8_t slots_[512] = {};
    uint64_t packets_ = 0;
};
