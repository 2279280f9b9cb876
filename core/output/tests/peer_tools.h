#pragma once
// Helpers for the tests that check the console's packets against real peer programs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A peer socket bound to address:port that takes what arrives within a bounded wait.
struct Listener {
    int socket = 0;
    Listener(const char* address, uint16_t port);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    std::optional<std::vector<uint8_t>> take(int wait_ms = 1000);
    bool quiet() { return !take(50).has_value(); }
};

struct CapturedDatagram {
    uint32_t source;        // network byte order
    uint32_t destination;
    uint16_t source_port;
    uint16_t destination_port;
    std::vector<uint8_t> payload;
};

// Writes the datagrams as a pcap file of raw IPv4 packets, for reading with tshark -r.
bool write_pcap(const std::string& path, const std::vector<CapturedDatagram>& datagrams);

// Runs a shell command, returning its standard output; status gets the exit status.
std::string run_command(const std::string& command, int* status = nullptr);
// A UDP port some socket of this network namespace is bound to (the namespace's own table).
bool udp_port_bound(uint16_t port);
// The local addresses of the sockets of network namespace ns ("": this one) listening on a TCP
// port (tcp true) or bound to a UDP port, as ss prints them: "127.10.0.1:4914", "0.0.0.0:6454",
// "0.0.0.0%veth0:6454" for one bound to a device.
std::vector<std::string> listening_addresses(bool tcp, uint16_t port, const std::string& ns = "");
// Every listed address is the own address or a device's: none hears the whole host. Empty
// lists do not pass.
bool listens_only_on(const std::vector<std::string>& addresses, const std::string& own);
bool program_available(const char* name);
// A fresh scratch folder below the system's temporary folder.
std::string make_scratch_folder(const char* stem);
