#pragma once
// The stand-alone media server's control input: ArtDmx datagrams on UDP 6454 for the configured
// universe, read with the DMX decoder's every pass.
#include "media/src/dmx_decoder.h"

#include <atomic>
#include <cstdint>

class ServerDmxInput : public DmxInput {
public:
    ServerDmxInput();
    ~ServerDmxInput() override;
    // The port-address listened to, 0 to 255; any other value listens to nothing.
    void setUniverse(unsigned universe) { universe_ = universe; }
    bool read(uint8_t* out, uint64_t* stamp) override;
    bool listening() const { return socket_ != 0; }

private:
    int socket_ = 0;
    std::atomic<unsigned> universe_{0};
    uint8_t slots_[512] = {};
    uint64_t packets_ = 0;
};
