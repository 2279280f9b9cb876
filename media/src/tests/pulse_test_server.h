#pragma once
// A PulseAudio daemon of a test's own, on a socket in a temporary folder: one null sink "tone"
// whose monitor, "tone.monitor", is the only input. Tests point their sound library at it with
// PULSE_SERVER and play tones into the sink with pacat. Plain processes, no Qt: a test may fork
// a Qt program after starting it.
#include <string>
#include <sys/types.h>

class PulseTestServer {
public:
    PulseTestServer() = default;
    PulseTestServer(const PulseTestServer&) = delete;
    PulseTestServer& operator=(const PulseTestServer&) = delete;
    ~PulseTestServer();

    // False when pulseaudio, pacat or pactl is not installed (a reason to skip).
    static bool tools_installed();
    // Starts the daemon and waits until it answers; false with the reason when it did not.
    bool start(std::string& why);
    // "unix:<socket>", for PULSE_SERVER.
    std::string address() const { return "unix:" + folder + "/pulse.sock"; }
    // Plays a loud sine of `hz` on both sides into the sink for `seconds`; false with the reason
    // when pacat did not start.
    bool play_tone(double hz, int seconds, std::string& why);
    // True while the tone is still playing; pacat's exit status in `said` when it is not.
    bool tone_playing(std::string* said = nullptr);
    void stop_tone();
    // A further null sink, its monitor a further input, as a device plugged in; false with the
    // reason when pactl failed.
    bool add_sink(const std::string& name, std::string& why);
    // Ends the daemon under its clients' feet, as a sound server that dies does.
    void stop_server();

private:
    std::string folder;
    pid_t server = 0, player = 0;
};

// The name the sink's monitor is listed under.
inline const char* pulse_test_monitor_name() { return "tone.monitor"; }
