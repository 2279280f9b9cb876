// The MIDI input port against a real peer: a JACK server on its dummy driver and a python3-rtmidi
// program that plays a port of its own. The port opens by the start of its name, messages of the
// wrong length are dropped, and a peer that goes and comes back is opened again.
#include "core/remote/midi_port.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/input/input_events.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/tests/peer_tools.h"

namespace {

using namespace std::chrono_literals;

// The peer: one virtual output port "cvpeer:notes"; each line on its input is a message of
// decimal bytes, "close" ends the port and "open" makes it again.
constexpr const char* peer_script = R"(
import sys, rtmidi
out = None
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
    else:
        out.send_message([int(w) for w in words])
    print("done", flush=True)
)";

std::vector<std::string>& received() {
    static std::vector<std::string> r;
    return r;
}

int record(const char* kind, const HookArgs& a) {
    std::string s = std::string(kind) + " " + std::to_string(a.a) + ":";
    for (size_t i = 0; a.text && i < a.out_size; ++i) s += " " + std::to_string(uint8_t(a.text[i]));
    received().push_back(s);
    return 1;
}

struct MidiPortTest : ::testing::Test {
    pid_t jack = 0;
    FILE* peer = nullptr;
    std::string folder;

    void SetUp() override {
        if (!program_available("jackd")) GTEST_SKIP() << "jackd (jackd2) is not installed (scripts/install-deps.sh test)";
        if (std::system("/usr/bin/python3 -c 'import rtmidi' 2>/dev/null") != 0)
            GTEST_SKIP() << "python3-rtmidi is not installed (scripts/install-deps.sh test)";
        const std::string server = "cvmidi" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        folder = make_scratch_folder("cv-midi-port");
        jack = fork();
        if (jack == 0) {
            const std::string log = folder + "/jackd.log";
            freopen(log.c_str(), "w", stdout);
            freopen(log.c_str(), "a", stderr);
            execlp("jackd", "jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "1024", nullptr);
            _exit(127);
        }
        // The server is up once a client can see its ports.
        bool up = false;
        for (int i = 0; i < 50 && !up; ++i) {
            std::this_thread::sleep_for(100ms);
            up = run_command("jack_lsp 2>/dev/null").find("system") != std::string::npos ||
                 run_command("/usr/bin/python3 -c 'import rtmidi; rtmidi.MidiIn(rtapi=rtmidi.API_UNIX_JACK)' 2>&1").empty();
        }
        if (!up) GTEST_SKIP() << "jackd -d dummy did not start here: " << run_command("cat '" + folder + "/jackd.log'");
        std::ofstream(folder + "/peer.py") << peer_script;
        peer = popen(("/usr/bin/python3 '" + folder + "/peer.py' > '" + folder + "/peer.log' 2>&1").c_str(), "w");
        ASSERT_TRUE(peer);
        for (int i = 0; i < 50 && run_command("cat '" + folder + "/peer.log'").find("ready") == std::string::npos; ++i)
            std::this_thread::sleep_for(100ms);
        reset_setup_values();
        reset_input_events();
        received().clear();
        set_subsystem_hook(SubsystemHook::handle_midi_message, [](const HookArgs& a) { return record("midi", a); });
        set_subsystem_hook(SubsystemHook::handle_msc_message, [](const HookArgs& a) { return record("msc", a); });
    }
    void TearDown() override {
        reset_midi_port();
        reset_subsystem_hooks();
        reset_input_events();
        if (peer) pclose(peer);
        if (jack > 0) {
            kill(jack, SIGTERM);
            waitpid(jack, nullptr, 0);
        }
        if (!folder.empty()) run_command("rm -rf '" + folder + "'");
        unsetenv("JACK_DEFAULT_SERVER");
    }
    void tell(const std::string& line) {
        std::fprintf(peer, "%s\n", line.c_str());
        std::fflush(peer);
        std::this_thread::sleep_for(200ms);
    }
    // Polls as the base task would, draining the input events.
    void polls(int n) {
        for (int i = 0; i < n; ++i) {
            if (poll_midi_input()) poll_midi_input();
            drain_input_events();
            std::this_thread::sleep_for(5ms);
        }
    }
};

TEST_F(MidiPortTest, OpensByNamePrefixAndPostsOnlyWholeMessages) {
    set_setup_text_value(178, "cvpeer");
    polls(1);
    ASSERT_TRUE(midi_input_is_open()) << "ports: " << list_midi_input_ports().size();
    EXPECT_EQ(midi_device_name(), "cvpeer");
    tell("146 60 100");            // note on, channel 3
    tell("144 60");                // a note of two bytes
    tell("192 5");                 // program change
    tell("240 127 1 2 1 1 49 247"); // MSC GO 1
    tell("240 127 1 2 1 1 49");    // no closing byte
    polls(3);
    EXPECT_EQ(received(), (std::vector<std::string>{"midi 3: 146 60 100", "midi 1: 192 5", "msc 7: 127 1 2 1 1 49 247"}));
}

TEST_F(MidiPortTest, APeerThatComesBackIsOpenedAgain) {
    set_setup_text_value(178, "cvpeer");
    polls(1);
    ASSERT_TRUE(midi_input_is_open());
    tell("close");
    polls(12);
    EXPECT_FALSE(midi_input_is_open()) << "the gone device is noticed within ten polls";
    tell("open");
    int needed = 0;
    while (!midi_input_is_open() && needed < 80) {
        polls(1);
        ++needed;
    }
    EXPECT_LE(needed, 62) << "reopened by name within about 60 polls";
    received().clear();
    tell("144 61 1");
    polls(2);
    EXPECT_EQ(received(), (std::vector<std::string>{"midi 1: 144 61 1"}));
}

}  // namespace
