/*
 * Runs a PulseAudio daemon and its command line clients as plain child processes. Each child gets
 * an environment that leads to the socket in the temporary folder, while the calling process's own
 * environment is left alone. start has to succeed before sinks are added or tones played, since
 * the address and the tone file both derive from the folder it makes. The ids of the daemon and
 * the player are held until the process is collected, and 0 means there is none.
 */
#include "media/src/tests/pulse_test_server.h"

#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

bool on_path(const char* tool) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    // Walks the entries between colons: for "/usr/bin:/bin" it tries /usr/bin, moves on to the
    // position after the colon, tries /bin and stops as no further colon is found. Empty entries
    // are skipped.
    for (size_t start = 0; start <= p.size();) {
        const size_t end = p.find(':', start);
        const std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

// The environment of the server and its clients: everything of the server's own below folder.
std::vector<std::string> pulse_environment(const std::string& folder, const std::string& address) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        // Inherited values are left out rather than followed by new ones, as a name listed twice
        // would leave it to the reader which one counts. Dropping the whole PULSE_ prefix also
        // keeps the user's other sound settings away from the children.
        if (s.rfind("HOME=", 0) == 0 || s.rfind("XDG_RUNTIME_DIR=", 0) == 0 || s.rfind("PULSE_", 0) == 0) continue;
        env.push_back(s);
    }
    env.push_back("HOME=" + folder);
    env.push_back("XDG_RUNTIME_DIR=" + folder);
    env.push_back("PULSE_RUNTIME_PATH=" + folder + "/pulse");
    env.push_back("PULSE_SERVER=" + address);
    return env;
}

// Starts a program found through PATH and returns its id, or 0 on failure. The pointer arrays
// borrow the strings of args and env, which stay alive until posix_spawnp has returned.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Output goes to /dev/null first, then errors are made a copy of it; in the other order errors
    // would still reach the test's own output.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&quiet, 1, 2);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    return failed ? 0 : pid;
}

// Signals the child and polls for up to 60 times 50 ms, three seconds, before killing it outright.
// The id is set to 0 once the child is collected, so a second call does nothing and cannot hit an
// unrelated process that was given the same number.
void end_process(pid_t& pid, int signal_number) {
    // kill with 0 or a negative id would signal a whole process group.
    if (pid <= 0) return;
    kill(pid, signal_number);
    for (int i = 0; i < 60; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = 0;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

}  // namespace

bool PulseTestServer::tools_installed() { return on_path("pulseaudio") && on_path("pacat") && on_path("pactl"); }

// When this fails after the folder or daemon was made, both stay recorded in the members and the
// destructor clears them up.
bool PulseTestServer::start(std::string& why) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/cv-pulse-XXXXXX";
    if (!mkdtemp(pattern)) {
        why = "no temporary folder for the sound server";
        return false;
    }
    folder = pattern;
    const std::string socket = folder + "/pulse.sock";
    // The sink before the socket: once a client can connect, the sink it plays into exists.
    server = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                    "module-null-sink sink_name=tone", "-L",
                    "module-native-protocol-unix socket=" + socket + " auth-anonymous=1"},
                   pulse_environment(folder, address()));
    if (server <= 0) {
        why = "pulseaudio did not start";
        return false;
    }
    struct stat st {};
    for (int i = 0; i < 100 && stat(socket.c_str(), &st) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (stat(socket.c_str(), &st) != 0) {
        why = "the sound server's socket never appeared";
        return false;
    }
    // Ready, not only bound: a client that finds no answer at its first use of ALSA takes the
    // machine's own ALSA default instead of the server.
    for (int i = 0; i < 100; ++i) {
        // Each probe is waited for before the next, so none pile up. Only a normal exit with
        // status 0 counts as an answer.
        const pid_t probe = spawn({"pactl", "info"}, pulse_environment(folder, address()));
        int status = -1;
        if (probe > 0) waitpid(probe, &status, 0);
        if (probe > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = "the sound server never answered";
    return false;
}

bool PulseTestServer::add_sink(const std::string& name, std::string& why) {
    const pid_t loader = spawn({"pactl", "load-module", "module-null-sink", "sink_name=" + name},
                               pulse_environment(folder, address()));
    int status = -1;
    if (loader > 0) waitpid(loader, &status, 0);
    if (loader > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    why = "pactl could not add the sink " + name;
    return false;
}

bool PulseTestServer::play_tone(double hz, int seconds, std::string& why) {
    stop_tone();
    const std::string tone_file = folder + "/tone.raw";
    // Frames times two channels: two seconds make 176400 samples. Left and right get the same
    // value, and the peak of 30000 stays inside the 16-bit limit of 32767.
    std::vector<int16_t> tone(size_t(44100) * size_t(seconds) * 2);
    for (size_t n = 0; n < tone.size() / 2; ++n)
        tone[2 * n] = tone[2 * n + 1] = int16_t(std::lround(30000 * std::sin(2 * M_PI * hz * double(n) / 44100)));
    std::ofstream f(tone_file, std::ios::binary);
    f.write(reinterpret_cast<const char*>(tone.data()), std::streamsize(tone.size() * sizeof(int16_t)));
    // Closed before the check, so that a failure while flushing the last data is noticed too.
    f.close();
    if (!f) {
        why = "cannot write the tone file";
        return false;
    }
    player = spawn({"pacat", "--playback", "-d", "tone", "--format=s16le", "--rate=44100", "--channels=2", tone_file},
                   pulse_environment(folder, address()));
    if (player <= 0) {
        why = "pacat did not start";
        return false;
    }
    return true;
}

bool PulseTestServer::tone_playing(std::string* said) {
    if (player <= 0) {
        if (said) *said = "no tone was started";
        return false;
    }
    int status = 0;
    // WNOHANG gives 0 while pacat runs. Once it has ended, this call collects it, so the status
    // can be reported only once; later calls say that no tone was started. An end by signal is
    // reported as -1.
    if (waitpid(player, &status, WNOHANG) != player) return true;
    player = 0;
    if (said) *said = "pacat ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return false;
}

void PulseTestServer::stop_tone() { end_process(player, SIGKILL); }

// SIGKILL cannot be handled, so the daemon gets no chance to take leave of its clients. The folder
// remains until the destructor.
void PulseTestServer::stop_server() {
    stop_tone();
    end_process(server, SIGKILL);
}

// The player goes before the server it is connected to, and the folder last, when neither process
// uses it. The daemon gets SIGTERM here and so can shut down in order.
PulseTestServer::~PulseTestServer() {
    stop_tone();
    end_process(server, SIGTERM);
    // With an error code, remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}
