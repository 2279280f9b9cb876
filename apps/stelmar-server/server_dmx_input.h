#pragma once
// The stand-alone media server's control input: one universe of Art-Net (UDP 6454), sACN (UDP
// 5568) or Pathport (UDP 3792), or the frames of the maker's USB DMX interface, read with the DMX
// decoder's every pass. The consoles' hellos heard on the Art-Net socket go to the console list.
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
    // The USB interface's worker runs only while the interface is chosen.
    void setProtocol(unsigned protocol);
    bool read(uint8_t* out) override;
    // The packets taken for the universe and protocol listened to; 0 for any other.
    uint64_t inputStamp(unsigned universe, unsigned protocol) const override;
    bool reportsEveryRead() const override { return false; }
    bool listening() const;
    // The Art-Net socket, opened when not yet: the pixel-map output sends through it, since a
    // second socket bound to UDP 6454 would take the control universe's unicast datagrams.
    int artnetSocket();
    // The server's own pixel-map ArtDmx come back to it as broadcast: datagrams from this address
    // (network byte order) and UDP 6454 are not control input.
    void ignoreOwnOutput(uint32_t address) { own_output_ = address; }
    // Ties the input to the interface holding address (network byte order): the sockets hear that
    // network only. A move to another interface opens them afresh there (a socket keeps the first
    // device it was tied to); true when the Art-Net socket changed, for its other users.
    bool setInterface(uint32_t address);

private:
    void joinGroup();
    void take(const uint8_t* values, unsigned first, unsigned count);

    std::atomic<int> sockets_[4] = {};
    std::atomic<unsigned> protocol_{artnet};
    std::atomic<unsigned> universe_{0};
    std::atomic<uint32_t> own_output_{0};
    std::atomic<uint32_t> interface_{0};
    char device_[16] = {};   // the interface the open sockets are tied to, "" for none
    uint8_t slots_[512] = {};
    uint64_t packets_ = 0;
};
