/*
 * Runs a throwaway dbus-daemon and fake players as child processes for tests. start() has to
 * succeed first, because start_player() uses the folder and address it sets. Each player gets its
 * own record file: the first line signals readiness, and calls() returns the rest. The destructor
 * ends the children and deletes the folder, so records must be read before then.
 */
#include "core/remote/tests/private_session_bus.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/output/tests/peer_tools.h"
#include "core/platform/tests/test_waits.h"

namespace {

// The guard matters because kill() would take 0 as the test's own process group and -1, a failed
// fork, as every process it may signal. waitpid() blocks until the child exits, leaving no zombie.
void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

}  // namespace

PrivateSessionBus::~PrivateSessionBus() {
    for (pid_t p : players) stop(p);
    stop(daemon);
    if (!folder.empty()) run_command("rm -rf '" + folder + "'");
}

bool PrivateSessionBus::start(std::string& why) {
    if (!program_available("dbus-daemon")) {
        why = "dbus-daemon is not installed (scripts/install-deps.sh test)";
        return false;
    }
    folder = make_scratch_folder("cv-session-bus");
    const std::string socket = folder + "/bus";
    address = "unix:path=" + socket;
    daemon = fork();
    if (daemon == 0) {
        const std::string listen = "--address=" + address;
        // With --nofork the daemon stays in the forked child, so the stored pid is the one to
        // stop.
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", listen.c_str(), nullptr);
        _exit(127);
    }
    struct stat st {};
    if (daemon < 0 || !test_waits::wait_until([&] { return stat(socket.c_str(), &st) == 0; }, 10000)) {
        why = "the private dbus-daemon did not open its socket " + socket;
        return false;
    }
    return true;
}

std::string PrivateSessionBus::start_player(const std::string& name, long position_ms, int track, const char* kind,
                                            std::string& why) {
    const std::string record = folder + "/" + name + ".calls";
    std::remove(record.c_str());   // a record left by an earlier player of that name is not its "ready"
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        const std::string position = std::to_string(position_ms), index = std::to_string(track);
        execl(FAKE_MEDIA_PLAYER, FAKE_MEDIA_PLAYER, name.c_str(), record.c_str(), position.c_str(), index.c_str(),
              kind, nullptr);
        _exit(127);
    }
    if (pid < 0) {
        why = "fork failed";
        return "";
    }
    // Stored before the wait, so the destructor also stops a player that never gets ready.
    players.push_back(pid);
    const bool ready = test_waits::wait_until([&] {
        // Reopened on each poll, since the file may not exist yet or its first line may be
        // incomplete.
        std::ifstream in(record);
        std::string first;
        return std::getline(in, first) && first == "ready";
    }, 10000);
    if (!ready) {
        why = "the fake player " + name + " did not come onto the private bus";
        return "";
    }
    return record;
}

std::vector<std::string> PrivateSessionBus::calls(const std::string& record) {
    std::ifstream in(record);
    std::vector<std::string> lines;
    std::string line;
    // A missing or empty record fails here and gives an empty list.
    std::getline(in, line);   // "ready"
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}
