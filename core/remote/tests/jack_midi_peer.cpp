/*
 * Starts a private JACK server and a Python program that plays MIDI on it, then passes that
 * program one line at a time. start must succeed before tell is of use: it isolates /dev/shm,
 * names the server in the environment, forks jackd, waits until a client can connect and only then
 * launches the script. Both processes write logs into one scratch folder, and the peer's log is
 * also the return channel, where "ready" and "done" lines are looked for. stop takes it down in
 * reverse, the peer before the server.
 */
#include "core/remote/tests/jack_midi_peer.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "core/output/tests/peer_tools.h"
#include "core/platform/tests/test_waits.h"

namespace {

using namespace std::chrono_literals;

// Each carried-out line is answered with one "done", which tell counts; a blank line gets none, so
// tell must be given real words. The explicit flush matters because the output goes to a file,
// which Python would otherwise buffer in blocks.
constexpr const char* peer_script = R"(
import sys, rtmidi
out = None
spare = None
def open_port():
    global out
    out = rtmidi.MidiOut(rtapi=rtmidi.API_UNIX_JACK, name="cvpeer")
    out.open_virtual_port("notes")
open_port()
print("ready", flush=True)
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "close":
        out.close_port(); del out; out = None
    elif words[0] == "open":
        open_port()
    elif words[0] == "hold":
        spare = rtmidi.MidiOut(rtapi=rtmidi.API_UNIX_JACK, name="cvspare")
        spare.open_virtual_port("held")
    elif words[0] == "release":
        spare.close_port(); del spare; spare = None
    else:
        out.send_message([int(w) for w in words])
    print("done", flush=True)
)";

// Tries to open a throwaway MIDI client. Python's complaint arrives through 2>&1, and "rror" finds
// both "Error" and "error".
bool jack_answers() {
    return run_command("/usr/bin/python3 -c 'import rtmidi; rtmidi.MidiIn(rtapi=rtmidi.API_UNIX_JACK)' 2>&1")
               .find("rror") == std::string::npos;
}

}  // namespace

// A false return after the fork can leave the server and the folder in place; stop, or the
// destructor, clears them.
bool JackMidiPeer::start(std::string& why, int port_limit) {
    if (!program_available("jackd")) {
        why = "jackd (jackd2) is not installed (scripts/install-deps.sh test)";
        return false;
    }
    if (std::system("/usr/bin/python3 -c 'import rtmidi' 2>/dev/null") != 0) {
        why = "python3-rtmidi is not installed (scripts/install-deps.sh test)";
        return false;
    }
    // JACK keeps its registry of servers and its semaphores in /dev/shm, machine-wide: the test's
    // own mount namespace gives it an empty one, shared with the programs it starts.
    // Once per test program: the JACK library keeps the registry it first mapped.
    static const bool private_shm =
        unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=256m,mode=1777") == 0;
    if (!private_shm) {
        why = "no private /dev/shm for the JACK server here (needs root and a single-threaded test)";
        return false;
    }
    // The process id keeps the server names of test programs running side by side apart.
    const std::string server = "cvmidi" + std::to_string(getpid());
    // Set before the fork, so that jackd, the peer and later programs inherit the same name.
    // JACK_NO_START_SERVER keeps a probing client from launching a server of its own.
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    folder = make_scratch_folder("cv-jack-peer");
    jack = fork();
    if (jack == 0) {
        const std::string log = folder + "/jackd.log";
        // The child leaves through _exit on failure, so the test program's exit handlers and
        // buffered output do not run a second time in it.
        if (!freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "a", stderr)) _exit(126);
        if (port_limit > 0) {
            const std::string limit = std::to_string(port_limit);
            execlp("jackd", "jackd", "--no-realtime", "--port-max", limit.c_str(), "-d", "dummy", "-r", "48000", "-p", "1024", nullptr);
        }
        execlp("jackd", "jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "1024", nullptr);
        _exit(127);
    }
    // A loaded machine can take seconds to bring the server up.
    bool up = false;
    const auto limit = std::chrono::steady_clock::now() + 15s;
    while (!up && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(200ms);
        up = jack_answers();
    }
    if (!up) {
        why = "jackd -d dummy did not start here: " + run_command("cat '" + folder + "/jackd.log'");
        return false;
    }
    std::ofstream(folder + "/peer.py") << peer_script;
    told = 0;
    peer = popen(("/usr/bin/python3 '" + folder + "/peer.py' > '" + folder + "/peer.log' 2>&1").c_str(), "w");
    // Up to 100 looks, 100 ms apart, so a peer that fails is given up after about ten seconds.
    for (int i = 0; peer && i < 100; ++i) {
        if (run_command("cat '" + folder + "/peer.log'").find("ready") != std::string::npos) return true;
        std::this_thread::sleep_for(100ms);
    }
    why = "the python3-rtmidi peer did not start: " + run_command("cat '" + folder + "/peer.log'");
    return false;
}

// The log keeps the answers to earlier lines, so the wait is for a total: after the third line
// three "done" lines must be there.
void JackMidiPeer::tell(const std::string& line) {
    if (!peer) return;
    std::fprintf(peer, "%s\n", line.c_str());
    std::fflush(peer);
    ++told;
    // The peer says "done" after each line.
    const std::string log = folder + "/peer.log";
    test_waits::wait_until([&] {
        std::ifstream in(log);
        int done = 0;
        for (std::string said; std::getline(in, said);) done += said == "done";
        return done >= told;
    }, 20000);
}

void JackMidiPeer::stop() {
    // pclose ends the script's input, which ends its loop, and waits for it to exit while the
    // server is still up.
    if (peer) pclose(peer);
    peer = nullptr;
    // The test also covers a failed fork: kill with -1 would signal every process it may reach.
    if (jack > 0) {
        kill(jack, SIGTERM);
        waitpid(jack, nullptr, 0);
    }
    // Resetting the fields makes a second stop harmless, as when the destructor follows an
    // explicit call.
    jack = 0;
    if (!folder.empty()) run_command("rm -rf '" + folder + "'");
    folder.clear();
    unsetenv("JACK_DEFAULT_SERVER");
}

JackMidiPeer::~JackMidiPeer() { stop(); }
