#pragma once
// A D-Bus session bus of the test's own (a dbus-daemon on a socket in a scratch folder, never the
// user's bus) and fake media players on it, each recording the calls it takes.
#include <sys/types.h>

#include <string>
#include <vector>

struct PrivateSessionBus {
    std::string folder;
    std::string address;   // "unix:path=..."
    pid_t daemon = 0;
    std::vector<pid_t> players;

    PrivateSessionBus() = default;
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    ~PrivateSessionBus();
    // Starts the daemon; false with the reason when it did not come up.
    bool start(std::string& why);
    // Starts a player named org.mpris.MediaPlayer2.<name> at the play position and playlist index,
    // of the kind (fake_media_player.cpp: "track-list", "no-track-list", "bare"), and waits until it
    // is on the bus. Its record file, or "" with the reason.
    std::string start_player(const std::string& name, long position_ms, int track, const char* kind, std::string& why);
    // The lines the player recorded after its "ready".
    static std::vector<std::string> calls(const std::string& record);
};
