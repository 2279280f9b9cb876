#include "core/output/tests/peer_tools.h"

#include "core/platform/socket.h"

#include <poll.h>
#include <sys/socket.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/wait.h>

namespace {

void put32(std::vector<uint8_t>& b, uint32_t v) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);   // pcap headers in host order
    b.insert(b.end(), p, p + 4);
}

void put16(std::vector<uint8_t>& b, uint16_t v) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + 2);
}

void put_be16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

}  // namespace

bool write_pcap(const std::string& path, const std::vector<CapturedDatagram>& datagrams) {
    std::vector<uint8_t> file;
    put32(file, 0xA1B2C3D4);
    put16(file, 2);
    put16(file, 4);
    put32(file, 0);
    put32(file, 0);
    put32(file, 65535);
    put32(file, 101);   // raw IPv4 packets
    uint32_t second = 1;
    for (const CapturedDatagram& d : datagrams) {
        std::vector<uint8_t> ip(28 + d.payload.size());
        ip[0] = 0x45;
        put_be16(&ip[2], uint16_t(ip.size()));
        ip[8] = 64;
        ip[9] = 17;   // UDP
        std::memcpy(&ip[12], &d.source, 4);
        std::memcpy(&ip[16], &d.destination, 4);
        uint32_t sum = 0;
        for (int i = 0; i < 20; i += 2) sum += uint32_t(ip[i] << 8 | ip[i + 1]);
        while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
        put_be16(&ip[10], uint16_t(~sum));
        put_be16(&ip[20], d.source_port);
        put_be16(&ip[22], d.destination_port);
        put_be16(&ip[24], uint16_t(8 + d.payload.size()));   // checksum 0: none
        std::memcpy(&ip[28], d.payload.data(), d.payload.size());
        put32(file, second++);
        put32(file, 0);
        put32(file, uint32_t(ip.size()));
        put32(file, uint32_t(ip.size()));
        file.insert(file.end(), ip.begin(), ip.end());
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

bool udp_port_bound(uint16_t port) {
    char local[16];
    std::snprintf(local, sizeof local, ":%04X ", unsigned(port));
    return run_command("cat /proc/net/udp").find(local) != std::string::npos;
}

std::vector<std::string> listening_addresses(bool tcp, uint16_t port, const std::string& ns) {
    const std::string prefix = ns.empty() ? "" : "ip netns exec " + ns + " ";
    const std::string text =
        run_command(prefix + "ss -H -n -l" + (tcp ? "t" : "u") + " 'sport = :" + std::to_string(port) + "' 2>/dev/null");
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // State, Recv-Q, Send-Q, then the local address.
        std::istringstream fields(line);
        std::string field;
        for (int i = 0; i < 4 && fields >> field; ++i) {
        }
        if (!field.empty()) found.push_back(field);
    }
    return found;
}

bool listens_only_on(const std::vector<std::string>& addresses, const std::string& own) {
    for (const std::string& a : addresses)
        if (a.rfind(own + ":", 0) != 0 && a.find('%') == std::string::npos) return false;
    return !addresses.empty();
}

std::string run_command(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    int s = pclose(p);
    if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

bool program_available(const char* name) {
    int status = 0;
    run_command(std::string("command -v ") + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

std::string make_scratch_folder(const char* stem) {
    std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    const char* made = mkdtemp(buffer.data());
    return made ? std::string(made) : std::string();
}

Listener::Listener(const char* address, uint16_t port) {
    socket = create_socket(AF_INET, SOCK_DGRAM, 0);
    enable_socket_reuse(socket);
    // The console's sockets are bound to the interface as well as the port; binding the peer to
    // it too makes the kernel prefer the peer's more specific socket for its own address.
    bind_socket_to_interface(socket, "lo");
    if (!bind_socket(socket, inet_addr(address), port)) close_socket(socket);
}

Listener::~Listener() { close_socket(socket); }

std::optional<std::vector<uint8_t>> Listener::take(int wait_ms) {
    pollfd p{socket, POLLIN, 0};
    if (socket == 0 || poll(&p, 1, wait_ms) != 1) return std::nullopt;
    std::vector<uint8_t> d(2000);
    int n = receive_datagram(socket, d.data(), d.size(), nullptr, nullptr);
    if (n < 0) return std::nullopt;
    d.resize(size_t(n));
    return d;
}
