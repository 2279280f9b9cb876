#pragma once
// Two hosts on one machine for the tests against OLA: network namespaces joined by a veth pair
// (127.10.0.1 the console, 127.10.0.2 the node) with olad running unprivileged as an Art-Net node
// in the node's namespace. Everything is removed again when the network goes out of scope.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// Starts a program with its output in a log file; returns its pid or 0. Each "NAME=value" of env
// is set (or replaced) in the program's environment, "NAME=" unsets NAME.
pid_t spawn(const std::vector<std::string>& argv, const std::string& log, const std::vector<std::string>& env = {});
// Waits up to the limit for the process to end; true when it did. status gets its wait status.
bool wait_for_exit(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr);
// SIGTERM, then SIGKILL when it has not ended within three seconds.
void stop_process(pid_t& pid);
// Waits up to the limit until the tshark writing its messages to log says its capture started
// ("Capturing on" comes before the capture runs); true when it did. A busy machine can take
// seconds before the first packet is seen.
bool wait_for_capture_start(const std::string& log, std::chrono::milliseconds limit = std::chrono::seconds(20));

struct OlaPeerNetwork {
    static constexpr const char* console_address = "127.10.0.1";
    static constexpr const char* peer_address = "127.10.0.2";

    std::string console_ns, peer_ns, folder;
    std::string node_address = peer_address;
    bool own_namespaces = true;   // false when the node runs on a host made elsewhere
    pid_t olad = 0;
    int device = 0;            // the Art-Net device
    bool with_shownet = false; // set before start: the node also runs OLA's ShowNet plugin
    int shownet_device = 0;
    bool with_dummy_rdm = false; // set before start: OLA's dummy device with its RDM responders
    int dummy_device = 0;
    int original_ns = -1;

    OlaPeerNetwork() = default;
    OlaPeerNetwork(const OlaPeerNetwork&) = delete;
    OlaPeerNetwork& operator=(const OlaPeerNetwork&) = delete;
    ~OlaPeerNetwork();

    // False with the reason when the hosts or the node cannot be made here (not root, no OLA).
    bool start(std::string& why);
    // The node alone, in an existing namespace at that address (another test's host), which it
    // leaves in place.
    bool start_node_in(const std::string& ns, const std::string& address, std::string& why);
    // Runs a shell command in the node's namespace; its output and standard error.
    std::string in_peer(const std::string& command, int* status = nullptr);
    // Moves this process into the console's namespace.
    bool enter_console();
    // The command line that runs argv in the console's or the node's namespace.
    std::vector<std::string> in_console_ns(const std::vector<std::string>& argv) const;
    std::vector<std::string> in_peer_ns(const std::vector<std::string>& argv) const;
    // Patches the node's Art-Net input port to an OLA universe (OLA universe N listens to Art-Net
    // Port-Address N for N < 16 with net and sub-net 0); true when ola_patch succeeded.
    bool patch_input(int port, int universe);

private:
    bool start_node(std::string& why);
    bool write_config();
    // The number of the device whose ola_dev_info line names the plugin, or 0.
    int find_device(const char* name);
};

// The channels one recorded frame lights, "ch=level ..." ("dark" when none).
std::string lit_channels(const std::string& frame);

// ola_recorder in the node's namespace recording one universe; stop() ends the recording the
// recorder's own way and returns the frames of that universe as the text ola_recorder wrote
// ("v1,v2,...", 512 values each).
struct OlaRecording {
    OlaPeerNetwork& net;
    int universe;
    std::string file;
    pid_t recorder = 0;

    OlaRecording(OlaPeerNetwork& network, int universe_number, const std::string& name);
    ~OlaRecording();
    bool started() const { return recorder > 0; }
    // The frames of the universe the recorder has written so far.
    std::vector<std::string> frames_so_far() const;
    // False when the recorder did not finish by itself.
    bool stop(std::vector<std::string>& frames);
};
