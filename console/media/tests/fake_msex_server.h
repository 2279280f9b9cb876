#pragma once
// A media server's MSEX side for the console's link tests, written from the message layouts: one
// listener on 127.0.0.1, one connection at a time, answering library, element and thumbnail
// requests, or misbehaving in one of the ways the link must survive.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class FakeMsexServer {
public:
    enum class Behaviour { good, oversize, bad_cookie, stall };
    FakeMsexServer(uint16_t port, Behaviour behaviour);
    ~FakeMsexServer();
    std::atomic<int> requests{0};   // whole requests read
    std::atomic<int> connections{0};
    std::atomic<bool> peer_closed{false};   // the console closed the connection

private:
    void serve();
    bool answer(int socket, const std::vector<uint8_t>& request);
    int listener_ = -1;
    Behaviour behaviour_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The thumbnail the fake sends for an element: a 64 x 46 JPEG of one colour.
uint32_t fake_element_colour(int element);

// The fake's replies as whole messages: the library list ("ELIn"), a library's elements ("MEIn";
// library 1 holds two, at file values 0 and 1) and an element's thumbnail ("EThn").
std::vector<uint8_t> fake_library_list();
std::vector<uint8_t> fake_element_info(uint8_t library);
std::vector<uint8_t> fake_thumbnail(uint8_t library, uint8_t element);
