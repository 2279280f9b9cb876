// OLA's olad as a real Art-Net node on a second host: two network namespaces joined by a veth
// pair (127.10.0.1 the console, 127.10.0.2 the node), olad running unprivileged in the node's.
#include "core/output/artnet.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/universe_settings.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Starts a program with its output in a log file; returns its pid or 0.
pid_t spawn(const std::vector<std::string>& argv, const std::string& log) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int r = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : 0;
}

// Waits up to the limit for the process to end; true when it did.
bool wait_for_exit(pid_t pid, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

void stop_process(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!wait_for_exit(pid, 3000ms)) {
        kill(pid, SIGKILL);
        wait_for_exit(pid, 2000ms);
    }
    pid = 0;
}

// The two hosts and the node; everything is removed again when it goes out of scope.
struct OlaPeerNetwork {
    std::string console_ns, peer_ns, folder;
    pid_t olad = 0;
    int device = 0;
    int original_ns = -1;

    ~OlaPeerNetwork() {
        stop_process(olad);
        if (original_ns >= 0) {
            setns(original_ns, CLONE_NEWNET);
            close(original_ns);
        }
        if (!console_ns.empty()) run_command("ip netns del " + console_ns + " 2>/dev/null");
        if (!peer_ns.empty()) run_command("ip netns del " + peer_ns + " 2>/dev/null");
        if (!folder.empty()) run_command("rm -rf '" + folder + "'");
    }

    std::string in_peer(const std::string& command, int* status = nullptr) {
        return run_command("ip netns exec " + peer_ns + " " + command + " 2>&1", status);
    }

    // False with the reason when the hosts or the node cannot be made here.
    bool start(std::string& why) {
        if (!program_available("olad") || !program_available("ola_patch")) {
            why = "OLA (olad, ola_patch) is not installed (scripts/install-deps.sh test)";
            return false;
        }
        if (geteuid() != 0) {
            why = "network namespaces need root";
            return false;
        }
        const std::string tag = std::to_string(getpid());
        const std::string a = "cvo" + tag + "a", b = "cvo" + tag + "b";
        int status = 0;
        run_command("ip netns add cvo-c-" + tag + " 2>&1", &status);
        if (status != 0) {
            why = "cannot create a network namespace (ip netns add)";
            return false;
        }
        console_ns = "cvo-c-" + tag;
        run_command("ip netns add cvo-p-" + tag + " 2>&1", &status);
        if (status != 0) {
            why = "cannot create a second network namespace";
            return false;
        }
        peer_ns = "cvo-p-" + tag;
        const std::string host = "ip link set lo up; ip addr add %s/24 brd + dev %s; ip link set %s up; "
                                 "sysctl -qw net.ipv4.conf.all.route_localnet=1 net.ipv4.conf.%s.route_localnet=1";
        auto configure = [&](const std::string& ns, const char* address, const std::string& link) {
            char script[400];
            std::snprintf(script, sizeof script, host.c_str(), address, link.c_str(), link.c_str(), link.c_str());
            int s = 0;
            run_command("ip link set " + link + " netns " + ns + " && ip netns exec " + ns + " sh -c '" + script + "' 2>&1",
                        &s);
            return s == 0;
        };
        run_command("ip link add " + a + " type veth peer name " + b + " 2>&1", &status);
        if (status != 0 || !configure(console_ns, "127.10.0.1", a) || !configure(peer_ns, "127.10.0.2", b)) {
            why = "cannot join the namespaces with a veth pair";
            return false;
        }
        folder = make_scratch_folder("cv-ola");
        if (folder.empty()) {
            why = "cannot make a scratch folder";
            return false;
        }
        if (!write_config()) {
            why = "cannot write the OLA configuration";
            return false;
        }
        olad = spawn({"ip", "netns", "exec", peer_ns, "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                      "olad", "-c", folder + "/conf", "--no-register-with-dns-sd", "--no-http"},
                     folder + "/olad.log");
        if (olad == 0) {
            why = "cannot start olad";
            return false;
        }
        // olad takes a moment to load; ask for its devices until the Art-Net one shows.
        for (int i = 0; i < 100 && device == 0; ++i) {
            std::this_thread::sleep_for(100ms);
            std::string info = in_peer("ola_dev_info");
            size_t at = info.find(": ArtNet");
            size_t number = info.rfind("Device ", at);
            if (at != std::string::npos && number != std::string::npos) device = std::atoi(info.c_str() + number + 7);
        }
        if (device == 0) {
            why = "olad did not come up with its Art-Net device";
            return false;
        }
        return true;
    }

    bool write_config() {
        const std::string conf = folder + "/conf";
        if (mkdir(conf.c_str(), 0755) != 0) return false;
        const char* off[] = {"dummy", "e131", "espnet", "ftdidmx", "gpio", "karate", "kinet", "milinst", "opendmx",
                             "openpixelcontrol", "osc", "pathport", "renard", "sandnet", "shownet", "spi", "stageprofi",
                             "uartdmx", "usbdmx", "usbserial"};
        for (const char* plugin : off) std::ofstream(conf + "/ola-" + plugin + ".conf") << "enabled = false\n";
        std::ofstream(conf + "/ola-artnet.conf") << "always_broadcast = true\nenabled = true\nip = 127.10.0.2\n"
                                                    "long_name = OLA peer node\nnet = 0\noutput_ports = 4\n"
                                                    "short_name = OLA peer\nsubnet = 0\n"
                                                    "use_limited_broadcast = false\nuse_loopback = false\n";
        const passwd* nobody = getpwnam("nobody");
        const group* nogroup = getgrnam("nogroup");
        if (!nobody || !nogroup) return false;
        run_command("chown -R nobody:nogroup '" + folder + "'");
        return true;
    }

    // Moves this process into the console's namespace.
    bool enter_console() {
        original_ns = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        int ns = open(("/run/netns/" + console_ns).c_str(), O_RDONLY | O_CLOEXEC);
        bool ok = ns >= 0 && setns(ns, CLONE_NEWNET) == 0;
        if (ns >= 0) close(ns);
        return ok;
    }
};

struct OlaPeerTest : ::testing::Test {
    OlaPeerNetwork net;
    std::vector<uint8_t> out = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);
    std::vector<uint8_t> in = std::vector<uint8_t>(size_t(max_universes) * dmx_slots);

    void SetUp() override {
        std::string why;
        if (!net.start(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(net.enter_console());
        reset_output_seams();
        reset_artnet_state();
        std::memset(&engine_universe_table, 0, sizeof engine_universe_table);
        std::memset(universe_unicast_table, 0, sizeof universe_unicast_table);
        output_engine.ip_address = inet_addr("127.10.0.1");
        output_engine.subnet_mask = inet_addr("255.255.255.0");
        output_engine.engine_universe_count = 64;
        ASSERT_EQ(open_artnet_socket(), 1);
    }
    void TearDown() override { reset_artnet_state(); }

    // One engine output tick.
    void tick() {
        ++output_engine.engine_tick;
        artnet_output(out.data(), in.data(), 0);
    }
};

TEST_F(OlaPeerTest, OlaReceivesTheConsolesUniverse) {
    int status = 0;
    net.in_peer("ola_patch -d " + std::to_string(net.device) + " -p 0 -i -u 1", &status);
    ASSERT_EQ(status, 0);
    // Universe index 2 sends on Port-Address 1, which OLA's universe 1 listens to; broadcast.
    engine_universe_table.flags[2] = universe_output_enabled | universe_artnet_output | 0x1;
    for (int i = 0; i < 512; ++i) out[2 * 512 + i] = uint8_t((i * 13 + 5) % 256);
    const std::string record = net.folder + "/recorded.txt";
    pid_t recorder = spawn({"ip", "netns", "exec", net.peer_ns, "ola_recorder", "-r", record, "-u", "1"},
                           net.folder + "/recorder.log");
    ASSERT_GT(recorder, 0);
    for (int i = 0; i < 80; ++i) {   // about 2.4 s of engine ticks
        tick();
        std::this_thread::sleep_for(30ms);
    }
    kill(recorder, SIGINT);   // the recorder's own way to end a recording
    bool ended = wait_for_exit(recorder, 3000ms);
    if (!ended) stop_process(recorder);
    ASSERT_TRUE(ended) << "ola_recorder did not finish";
    std::ifstream file(record);
    std::string line, expected;
    for (int i = 0; i < 512; ++i) expected += (i ? "," : "") + std::to_string(out[2 * 512 + i]);
    int frames = 0;
    while (std::getline(file, line)) {
        if (line.rfind("1 ", 0) != 0) continue;
        ++frames;
        EXPECT_EQ(line.substr(2), expected);
    }
    EXPECT_GT(frames, 0) << "OLA recorded no frame of universe 1";
}

TEST_F(OlaPeerTest, ConsoleTakesOlasUniverseAndListsTheNode) {
    int status = 0;
    net.in_peer("ola_patch -d " + std::to_string(net.device) + " -p 0 -u 2", &status);
    ASSERT_EQ(status, 0);
    // Universe index 4 listens to Port-Address 2, OLA's universe 2.
    engine_universe_table.flags[4] = universe_output_enabled | universe_artnet_input | (0x2 << 4);
    net.in_peer("ola_set_dmx -u 2 -d 10,20,30,40", &status);
    ASSERT_EQ(status, 0);
    poll_artnet_nodes();
    const uint8_t* frame = in.data() + 4 * 512;
    bool seen = false;
    for (int i = 0; i < 150 && !(seen && count_artnet_nodes(true) > 0); ++i) {   // up to 4.5 s
        tick();
        seen = frame[0] == 10 && frame[1] == 20 && frame[2] == 30 && frame[3] == 40;
        if (i == 50 && !seen) net.in_peer("ola_set_dmx -u 2 -d 10,20,30,40");   // OLA resends on change
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_TRUE(seen) << "the console never took OLA's DMX";
    EXPECT_EQ(universe_input_monitor[4].last_source, inet_addr("127.10.0.2"));
    uint32_t node = 0;
    EXPECT_EQ(find_artnet_node_by_name("ola peer", &node), 1);
    EXPECT_EQ(node, inet_addr("127.10.0.2"));
}

}  // namespace
