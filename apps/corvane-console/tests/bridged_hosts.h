#pragma once
// Hosts for the tests of several started consoles: network namespaces on one bridge, each with a
// loopback-range address on a /24 (route_localnet on, so 127.x addresses leave the host), and the
// wait for a text to appear in what a console writes.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct BridgedHost {
    std::string ns, device, address;
};

struct BridgedHosts {
    std::string hub;
    std::vector<BridgedHost> hosts;
    // count hosts named <prefix>-a-<tag>, <prefix>-b-<tag>, ... at <subnet>1, <subnet>2, ...;
    // false (with what failed in error) when a namespace or link could not be made.
    bool make(const std::string& prefix, const std::string& tag, const std::string& subnet, int count, std::string& error);
    // Deletes every namespace made (their links go with them).
    void remove();
};

// The calling thread (and what it forks) moves into the namespace.
bool enter_network_namespace(const std::string& ns);
// dumpcap on the host's interface writing pcap, for at most `seconds`: its pid, returned once the
// capture file is there ("" when it never came).
std::string start_capture(const BridgedHost& host, const std::string& filter, int seconds, const std::string& pcap);
// Ends the capture (dumpcap finishes its file on SIGINT) and clears pid; true once dumpcap ended.
bool stop_capture(std::string& pid);
// Polls read() every 200 ms until it holds the text or the limit passes.
bool text_appears(const std::function<std::string()>& read, const std::string& text, std::chrono::seconds limit);
