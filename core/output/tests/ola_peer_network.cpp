/*
 * Runs OLA's olad as a real network peer for output tests and reads back what it received. The
 * network object builds two namespaces joined by a veth pair, or uses an existing one, then writes
 * a configuration, starts olad there and polls until its devices show. Input ports can be patched
 * after that, since patching needs the device number found in the polling. A recording runs
 * ola_recorder in the same namespace and parses its file into frames. Child processes are held as
 * pids, with 0 for none, and the destructors stop them and remove what was set up.
 */
#include "core/output/tests/ola_peer_network.h"

#include "core/output/tests/peer_tools.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

using namespace std::chrono_literals;

// Reads the whole log again every 20 ms. A log that does not exist yet reads as empty, so this may
// be called right after starting the process. The text is checked before the deadline, so even a
// limit of 0 gets one look.
bool wait_for_capture_start(const std::string& log, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("Capture started") != std::string::npos) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// Starts a program with its output and errors in the log, and returns its pid, or 0 if it could
// not start. Entries in env replace variables of the same name; one with an empty value, such as
// "LANG=", removes the variable. argv must hold at least the program name, and the caller has to
// wait for the child.
pid_t spawn(const std::vector<std::string>& argv, const std::string& log, const std::vector<std::string>& env) {
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& v : env) {
            const size_t name = v.find('=');
            // The comparison includes the equals sign, so "LANG=C" replaces LANG but leaves
            // LANGUAGE alone.
            if (name != std::string::npos && entry.compare(0, name + 1, v, 0, name + 1) == 0) replaced = true;
        }
        if (!replaced) variables.push_back(entry);
    }
    for (const std::string& v : env)
        if (v.find('=') + 1 < v.size()) variables.push_back(v);
    // These pointers refer into the strings of variables, which must not change or go away before
    // the spawn call.
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order matters: output is opened on the log first and errors are then duplicated from it.
    // The other way round, errors would go to the caller's output.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int r = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : 0;
}

// Polls so that the wait can have a limit, and reaps the child when it has ended; its pid must not
// be used after a true result. The status is the raw one from waitpid. False means the child was
// not seen to end in time.
bool wait_for_exit(pid_t pid, std::chrono::milliseconds limit, int* status) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int s = 0;
        if (waitpid(pid, &s, WNOHANG) == pid) {
            if (status) *status = s;
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Asks with SIGTERM, and after 3 s forces the end with SIGKILL. The guard matters because kill
// with 0 or a negative pid signals whole groups of processes. Setting the caller's pid to 0 makes
// a second call harmless.
void stop_process(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!wait_for_exit(pid, 3000ms)) {
        kill(pid, SIGKILL);
        wait_for_exit(pid, 2000ms);
    }
    pid = 0;
}

// Also cleans up after a start that failed halfway, as each step checks that its part exists. olad
// goes first because it uses the namespace and the folder. setns moves the calling thread alone,
// so this must run on the thread that called enter_console. A namespace given by the caller is
// left in place.
OlaPeerNetwork::~OlaPeerNetwork() {
    stop_process(olad);
    if (original_ns >= 0) {
        setns(original_ns, CLONE_NEWNET);
        close(original_ns);
    }
    if (!console_ns.empty()) run_command("ip netns del " + console_ns + " 2>/dev/null");
    if (!peer_ns.empty() && own_namespaces) run_command("ip netns del " + peer_ns + " 2>/dev/null");
    if (!folder.empty()) run_command("rm -rf '" + folder + "'");
}

// The line goes through a shell, so command must be a single command: anything after a semicolon
// would run outside the peer's namespace.
std::string OlaPeerNetwork::in_peer(const std::string& command, int* status) {
    return run_command("ip netns exec " + peer_ns + " " + command + " 2>&1", status);
}

std::vector<std::string> OlaPeerNetwork::in_console_ns(const std::vector<std::string>& argv) const {
    std::vector<std::string> line{"ip", "netns", "exec", console_ns};
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
}

// Gives an argument list for spawn, with no shell in between, so arguments with spaces stay whole.
// ip replaces itself with the program, so the spawned pid is the program's own and signals reach
// it.
std::vector<std::string> OlaPeerNetwork::in_peer_ns(const std::vector<std::string>& argv) const {
    std::vector<std::string> line{"ip", "netns", "exec", peer_ns};
    line.insert(line.end(), argv.begin(), argv.end());
    return line;
}

bool OlaPeerNetwork::patch_input(int port, int universe) {
    int status = 0;
    in_peer("ola_patch -d " + std::to_string(device) + " -p " + std::to_string(port) + " -i -u " +
                std::to_string(universe),
            &status);
    return status == 0;
}

// On failure, why says what was lacking and the destructor removes what was already made. Each
// namespace name is stored after its creation succeeded, so one that this object did not create is
// never deleted.
bool OlaPeerNetwork::start(std::string& why) {
    if (!program_available("olad") || !program_available("ola_patch")) {
        why = "OLA (olad, ola_patch) is not installed (scripts/install-deps.sh test)";
        return false;
    }
    if (geteuid() != 0) {
        why = "network namespaces need root";
        return false;
    }
    // The process id keeps test runs side by side apart. Linux limits interface names to 15
    // characters: "cvo", a pid of up to 7 digits and one letter make 11.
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
    // Moves the link before configuring it, because a link loses its addresses when it changes
    // namespace. The script stands in single quotes and so must contain none.
    auto configure = [&](const std::string& ns, const char* address, const std::string& link) {
        char script[400];
        std::snprintf(script, sizeof script, host.c_str(), address, link.c_str(), link.c_str(), link.c_str());
        int s = 0;
        run_command("ip link set " + link + " netns " + ns + " && ip netns exec " + ns + " sh -c '" + script + "' 2>&1",
                    &s);
        return s == 0;
    };
    run_command("ip link add " + a + " type veth peer name " + b + " 2>&1", &status);
    if (status != 0 || !configure(console_ns, console_address, a) || !configure(peer_ns, peer_address, b)) {
        why = "cannot join the namespaces with a veth pair";
        return false;
    }
    return start_node(why);
}

bool OlaPeerNetwork::start_node_in(const std::string& ns, const std::string& address, std::string& why) {
    if (!program_available("olad") || !program_available("ola_patch")) {
        why = "OLA (olad, ola_patch) is not installed (scripts/install-deps.sh test)";
        return false;
    }
    // Tells the destructor to leave the namespace to its owner.
    own_namespaces = false;
    peer_ns = ns;
    node_address = address;
    return start_node(why);
}

bool OlaPeerNetwork::start_node(std::string& why) {
    folder = make_scratch_folder("cv-ola");
    if (folder.empty()) {
        why = "cannot make a scratch folder";
        return false;
    }
    if (!write_config()) {
        why = "cannot write the OLA configuration";
        return false;
    }
    // Entering the namespace needs root, but olad refuses to run as root, so setpriv drops to
    // nobody in between.
    olad = spawn(in_peer_ns({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "olad", "-c",
                             folder + "/conf", "--no-register-with-dns-sd", "--no-http"}),
                 folder + "/olad.log");
    if (olad == 0) {
        why = "cannot start olad";
        return false;
    }
    // olad takes a moment to load; ask for its devices until the Art-Net one shows.
    auto missing = [&] {
        return device == 0 || (with_shownet && shownet_device == 0) || (with_dummy_rdm && dummy_device == 0);
    };
    // Up to 100 rounds with 100 ms pauses, so at least 10 s before giving up. The ShowNet and
    // dummy devices are waited for just when they were asked for.
    for (int i = 0; i < 100 && missing(); ++i) {
        std::this_thread::sleep_for(100ms);
        device = find_device(": ArtNet");
        if (with_shownet) shownet_device = find_device(": ShowNet");
        if (with_dummy_rdm) dummy_device = find_device(": Dummy");
    }
    if (missing()) {
        why = "olad did not come up with its devices";
        return false;
    }
    return true;
}

// Finds the name, then searches backwards for the "Device " before it and reads the number 7
// characters on: "Device 2: ArtNet" gives 2. Returns 0 when the name is not listed, which the
// start-up loop takes as not ready.
int OlaPeerNetwork::find_device(const char* name) {
    const std::string info = in_peer("ola_dev_info");
    const size_t at = info.find(name);
    const size_t number = info.rfind("Device ", at);
    return at != std::string::npos && number != std::string::npos ? std::atoi(info.c_str() + number + 7) : 0;
}

bool OlaPeerNetwork::write_config() {
    const std::string conf = folder + "/conf";
    if (mkdir(conf.c_str(), 0755) != 0) return false;
    const char* off[] = {"e131", "espnet", "ftdidmx", "gpio", "karate", "kinet", "milinst", "opendmx",
                         "openpixelcontrol", "osc", "pathport", "renard", "sandnet", "spi", "stageprofi",
                         "uartdmx", "usbdmx", "usbserial"};
    // Plugins the tests do not use are turned off by name, so that olad does not reach for
    // hardware or extra sockets.
    for (const char* plugin : off) std::ofstream(conf + "/ola-" + plugin + ".conf") << "enabled = false\n";
    std::ofstream(conf + "/ola-dummy.conf") << (with_dummy_rdm ? "enabled = true\n" : "enabled = false\n");
    if (with_shownet)
        std::ofstream(conf + "/ola-shownet.conf") << "enabled = true\nip = " << node_address << "\nname = OLA peer\n";
    else
        std::ofstream(conf + "/ola-shownet.conf") << "enabled = false\n";
    std::ofstream(conf + "/ola-artnet.conf") << "always_broadcast = true\nenabled = true\nip = " << node_address
                                             << "\nlong_name = OLA peer node\nnet = 0\noutput_ports = 4\n"
                                                "short_name = OLA peer\nsubnet = 0\n"
                                                "use_limited_broadcast = false\nuse_loopback = false\n";
    const passwd* nobody = getpwnam("nobody");
    const group* nogroup = getgrnam("nogroup");
    if (!nobody || !nogroup) return false;
    // Comes after the files are written, so that olad, running as nobody, owns them along with the
    // folder.
    run_command("chown -R nobody:nogroup '" + folder + "'");
    return true;
}

// Keeps a handle on the current namespace for the destructor to return to, so call it once. Only
// the calling thread moves, and sockets that are already open stay where they were made; open the
// console's sockets afterwards.
bool OlaPeerNetwork::enter_console() {
    original_ns = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    int ns = open(("/run/netns/" + console_ns).c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = ns >= 0 && setns(ns, CLONE_NEWNET) == 0;
    if (ns >= 0) close(ns);
    return ok;
}

// Keeps a reference to the network, which must outlive the recording; the file lies in its folder
// and goes with it. If the recorder cannot start, its pid is 0 and stop returns false.
OlaRecording::OlaRecording(OlaPeerNetwork& network, int universe_number, const std::string& name)
    : net(network), universe(universe_number), file(network.folder + "/" + name + ".txt") {
    recorder = spawn(net.in_peer_ns({"ola_recorder", "-r", file, "-u", std::to_string(universe)}),
                     net.folder + "/" + name + ".log");
}

OlaRecording::~OlaRecording() { stop_process(recorder); }

bool OlaRecording::stop(std::vector<std::string>& frames) {
    frames.clear();
    if (recorder <= 0) return false;
    kill(recorder, SIGINT);   // the recorder's own way to end a recording
    bool ended = wait_for_exit(recorder, 3000ms);
    // wait_for_exit has already reaped the process, so the pid is cleared to keep the destructor
    // from signalling a number that may be in use again.
    if (ended)
        recorder = 0;
    else
        stop_process(recorder);
    frames = frames_so_far();
    return ended;
}

std::vector<std::string> OlaRecording::frames_so_far() const {
    std::vector<std::string> frames;
    std::ifstream in(file);
    // The space keeps universe 1 from matching lines of universe 10. "1 255,0" becomes the frame
    // "255,0", and lines without the prefix are skipped.
    const std::string prefix = std::to_string(universe) + " ";
    std::string line;
    // A line still being written has no end yet: only whole lines are frames.
    while (std::getline(in, line) && !in.eof())
        if (line.rfind(prefix, 0) == 0) frames.push_back(line.substr(prefix.size()));
    return frames;
}

// Lists the channels that are not 0, counting from 1: "0,255,0,128" gives "2=255 4=128 ", with a
// space after the last one too. An empty frame, like one full of zeros, gives "dark".
std::string lit_channels(const std::string& frame) {
    std::string s;
    std::stringstream in(frame);
    std::string value;
    for (int ch = 1; std::getline(in, value, ','); ++ch)
        if (value != "0") s += std::to_string(ch) + "=" + value + " ";
    return s.empty() ? "dark" : s;
}
