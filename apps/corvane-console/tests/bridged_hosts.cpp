/*
 * Builds a small network out of Linux namespaces by shell commands: a hub namespace holds a
 * bridge, and a veth pair joins each host namespace to it. Names are recorded before the commands
 * that create them, so remove() can also clear up after a make() that failed halfway. Captures run
 * as background processes known only by pid, so their start and end are found by polling.
 */
#include "apps/corvane-console/tests/bridged_hosts.h"

#include "core/output/tests/peer_tools.h"
#include "core/platform/tests/test_waits.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <thread>

bool BridgedHosts::make(const std::string& prefix, const std::string& tag, const std::string& subnet, int count,
                        std::string& error) {
    hub = prefix + "-h-" + tag;
    int status = 0;
    run_command("ip netns add " + hub + " && ip netns exec " + hub +
                    " sh -c 'ip link set lo up; ip link add br0 type bridge; ip link set br0 up' 2>&1",
                &status);
    if (status != 0) {
        error = "cannot make the hub namespace";
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const std::string letter(1, char('a' + i));
        BridgedHost h{prefix + "-" + letter + "-" + tag, prefix + letter + tag, subnet + std::to_string(i + 1)};
        const std::string far = prefix + "x" + letter + tag;
        hosts.push_back(h);
        run_command("ip netns add " + h.ns + " && ip link add " + h.device + " type veth peer name " + far +
                        " && ip link set " + h.device + " netns " + h.ns + " && ip link set " + far + " netns " + hub +
                        " && ip netns exec " + hub + " ip link set " + far + " master br0 up && ip netns exec " + h.ns +
                        " sh -c 'ip link set lo up; ip addr add " + h.address + "/24 dev " + h.device + "; ip link set " +
                        h.device + " up; sysctl -qw net.ipv4.conf.all.route_localnet=1 net.ipv4.conf." + h.device +
                        ".route_localnet=1' 2>&1",
                    &status);
        if (status != 0) {
            error = "cannot make host " + h.ns;
            return false;
        }
    }
    return true;
}

void BridgedHosts::remove() {
    for (const BridgedHost& h : hosts) run_command("ip netns del " + h.ns + " 2>/dev/null");
    hosts.clear();
    if (!hub.empty()) run_command("ip netns del " + hub + " 2>/dev/null");
    hub.clear();
}

bool enter_network_namespace(const std::string& ns) {
    const int fd = open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // CLONE_NEWNET makes setns refuse a descriptor of another namespace type. The thread stays in
    // the namespace after the descriptor is closed.
    const bool ok = setns(fd, CLONE_NEWNET) == 0;
    close(fd);
    return ok;
}

std::string start_capture(const BridgedHost& host, const std::string& filter, int seconds, const std::string& pcap) {
    std::string pid = run_command("ip netns exec " + host.ns + " dumpcap -q -i " + host.device + " -f '" + filter +
                                  "' -a duration:" + std::to_string(seconds) + " -w '" + pcap + "' >/dev/null 2>&1 & echo $!");
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    // ls prints the path itself once the file exists and nothing on stdout before, so finding the
    // path in its output means the capture file is there.
    if (!text_appears([pcap] { return run_command("ls '" + pcap + "' 2>/dev/null"); }, pcap, std::chrono::seconds(20))) {
        stop_capture(pid);
        return "";
    }
    return pid;
}

bool stop_capture(std::string& pid) {
    if (pid.empty()) return true;
    run_command("kill -INT " + pid + " 2>/dev/null");
    // Not the caller's child: ended when gone or a zombie.
    const std::string stat = "/proc/" + pid + "/stat";
    pid.clear();
    return test_waits::wait_until([&] {
        const std::string text = run_command("cat " + stat + " 2>/dev/null");
        // The stat line reads like "812 (dumpcap) Z 1 ...". The name may itself hold parentheses,
        // so the last ") " is the one before the state letter. An empty read means the process is
        // gone.
        const size_t name_end = text.rfind(") ");
        return name_end == std::string::npos || text[name_end + 2] == 'Z';
    }, 20000);
}

bool text_appears(const std::function<std::string()>& read, const std::string& text, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Reads at least once, even with a zero limit.
    do {
        if (read().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}
