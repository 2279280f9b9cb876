#pragma once
// A real MIDI peer for the tests: a JACK server of the test's own on its dummy driver, and a
// python3-rtmidi program that plays the port "cvpeer:notes" on it. Programs started afterwards
// (the console too) reach the same server through JACK_DEFAULT_SERVER.
#include <string>
#include <sys/types.h>

struct JackMidiPeer {
    pid_t jack = 0;
    FILE* peer = nullptr;
    std::string folder;
    int told = 0;   // lines the peer was given

    JackMidiPeer() = default;
    JackMidiPeer(const JackMidiPeer&) = delete;
    JackMidiPeer& operator=(const JackMidiPeer&) = delete;
    ~JackMidiPeer();

    // False with the reason when jackd, python3-rtmidi or the dummy server is not to be had here.
    // A port limit caps the server's ports (jackd --port-max; a limit of n leaves room for n - 1,
    // of which the dummy driver takes four and the peer's port one).
    bool start(std::string& why, int port_limit = 0);
    // A line for the peer: decimal bytes of one message, "close" (the port goes) or "open";
    // "hold" takes one more port on the server as the client "cvspare", "release" gives it back;
    // returns when the peer has carried it out.
    void tell(const std::string& line);
    void stop();
};
