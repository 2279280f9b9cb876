/*
 * Plays the server side of an MSEX link over loopback TCP, with fixed replies built byte by byte.
 * One background thread accepts a connection, cuts the incoming bytes into whole messages and
 * passes each to the answering method, which picks a reply by its four-letter code. The chosen
 * behaviour spoils only the library list reply; element info and thumbnails are sent intact.
 * Connections are served one at a time, so a second client waits until the first has closed.
 */
#include "console/media/tests/fake_msex_server.h"

#include <QBuffer>
#include <QImage>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Low byte first whatever the host's byte order: 0x1234 goes out as 34 12.
void put16(std::vector<uint8_t>& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, uint16_t(v));
    put16(b, uint16_t(v >> 16));
}
// Each character takes two bytes and a 16-bit zero ends the name, so "Sea" fills 8 bytes.
void put_name(std::vector<uint8_t>& b, const char* text) {
    for (const char* c = text; *c; ++c) put16(b, uint8_t(*c));
    put16(b, 0);
}

std::vector<uint8_t> message(const char* code, const std::vector<uint8_t>& body) {
    static const uint8_t head[22] = {'C', 'I', 'T', 'P', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'M', 'S', 'E', 'X', 1, 0};
    std::vector<uint8_t> m(sizeof head + 4 + body.size());
    std::memcpy(m.data(), head, sizeof head);
    std::memcpy(m.data() + sizeof head, code, 4);
    if (!body.empty()) std::memcpy(m.data() + sizeof head + 4, body.data(), body.size());
    const uint32_t n = uint32_t(m.size());
    // The header's length field counts the whole message, headers included: a 2-byte body gives 22
    // + 4 + 2 = 28, stored as 1c 00 00 00.
    for (int i = 0; i < 4; ++i) m[8 + i] = uint8_t(n >> (8 * i));
    return m;
}

bool send_all(int s, const std::vector<uint8_t>& m) {
    size_t sent = 0;
    while (sent < m.size()) {
        // One send may take only part of the message, hence the loop. Without MSG_NOSIGNAL, a
        // client that has already hung up would end the test process with SIGPIPE.
        const ssize_t n = ::send(s, m.data() + sent, m.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

}  // namespace

// Library 0 is empty; library 1 starts at DMX 10 and holds two elements.
std::vector<uint8_t> fake_library_list() {
    std::vector<uint8_t> b = {1, 2};
    b.insert(b.end(), {0, 0, 9});
    put_name(b, "");
    b.push_back(0);
    b.insert(b.end(), {1, 10, 19});
    put_name(b, "Clips");
    b.push_back(2);
    return message("ELIn", b);
}

// Agrees with the library list: two elements for library 1, a count of zero for any other.
std::vector<uint8_t> fake_element_info(uint8_t library) {
    std::vector<uint8_t> b = {library, uint8_t(library == 1 ? 2 : 0)};
    if (library != 1) return message("MEIn", b);
    const char* names[2] = {"Sky, blue", "Sea"};
    for (int e = 0; e < 2; ++e) {
        b.insert(b.end(), {uint8_t(e), uint8_t(e), uint8_t(e)});
        put_name(b, names[e]);
        b.insert(b.end(), 8, 0);
        put16(b, 64);
        put16(b, 46);
        put32(b, 100);
        b.push_back(25);
    }
    return message("MEIn", b);
}

std::vector<uint8_t> fake_thumbnail(uint8_t library, uint8_t element) {
    QImage image(64, 46, QImage::Format_RGB32);
    image.fill(fake_element_colour(element));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    std::vector<uint8_t> b = {1, library, element, 'J', 'P', 'E', 'G'};
    put16(b, 64);
    put16(b, 46);
    // The size field is 16 bits and is known only after encoding, so the picture is compressed
    // before the message is laid out.
    put16(b, uint16_t(jpeg.size()));
    b.insert(b.end(), jpeg.begin(), jpeg.end());
    return message("EThn", b);
}

uint32_t fake_element_colour(int element) { return element == 0 ? 0xffff0000u : 0xff0000ffu; }

FakeMsexServer::FakeMsexServer(uint16_t port, Behaviour behaviour) : behaviour_(behaviour) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If the port cannot be had, no thread starts and the listener stays at -1, which the
    // destructor checks for.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 4) != 0) {
        ::close(listener_);
        listener_ = -1;
        return;
    }
    thread_ = std::thread([this] { serve(); });
}

FakeMsexServer::~FakeMsexServer() {
    stop_ = true;
    // The thread polls the listener, so it must have ended before that socket is closed.
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

bool FakeMsexServer::answer(int s, const std::vector<uint8_t>& request) {
    const char* code = reinterpret_cast<const char*>(request.data() + 22);
    if (std::memcmp(code, "GELI", 4) == 0) {
        std::vector<uint8_t> reply = fake_library_list();
        switch (behaviour_) {
        case Behaviour::good: break;
        // Only the length field changes: 0x011170 is 70000, while the bytes sent stay as few as
        // before.
        case Behaviour::oversize: reply[8] = 0x70, reply[9] = 0x11, reply[10] = 0x01; break;   // 70000 bytes
        case Behaviour::bad_cookie: reply[0] = 'X'; break;
        // The length field still promises the full message and the connection stays open, so the
        // reader is left waiting.
        case Behaviour::stall: reply.resize(24); break;   // a header, then nothing more
        }
        return send_all(s, reply);
    }
    if (std::memcmp(code, "GEIn", 4) == 0) return send_all(s, fake_element_info(request[27]));
    if (std::memcmp(code, "GETh", 4) == 0) return send_all(s, fake_thumbnail(request[36], request[38]));
    return true;
}

void FakeMsexServer::serve() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // The 50 ms limit lets the loop notice the stop flag even when nobody connects.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int s = ::accept(listener_, nullptr, nullptr);
        if (s < 0) continue;
        ++connections;
        std::vector<uint8_t> pending;
        while (!stop_) {
            pollfd q{s, POLLIN, 0};
            if (::poll(&q, 1, 50) <= 0) continue;
            uint8_t chunk[4096];
            const ssize_t n = ::recv(s, chunk, sizeof chunk, 0);
            if (n <= 0) {
                peer_closed = true;
                break;
            }
            pending.insert(pending.end(), chunk, chunk + n);
            // TCP keeps no message borders: one read may hold half a request or several, so the
            // remainder stays in the buffer for the next read.
            while (pending.size() >= 20) {
                const uint32_t length = uint32_t(pending[8] | pending[9] << 8 | pending[10] << 16 | pending[11] << 24);
                // 26 bytes is the least that holds the code at offsets 22 to 25.
                if (length < 26 || pending.size() < length) break;
                const std::vector<uint8_t> request(pending.begin(), pending.begin() + length);
                pending.erase(pending.begin(), pending.begin() + length);
                ++requests;
                answer(s, request);
            }
        }
        ::close(s);
    }
}
