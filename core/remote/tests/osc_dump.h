#pragma once
// The real OSC peer oscdump (liblo-tools) on a UDP port, its printed lines read one at a time.
#include <sys/types.h>

#include <cstdint>
#include <string>

// A port nothing holds now, found by binding port 0 on loopback.
uint16_t free_udp_port();

// Fresh settings with OSC transmit on, from 127.0.0.1/8 to 127.0.0.1 on tx_port; console role 0.
void use_loopback_osc_settings(uint16_t tx_port);

class OscDump {
public:
    explicit OscDump(uint16_t port);
    ~OscDump();
    OscDump(const OscDump&) = delete;
    OscDump& operator=(const OscDump&) = delete;
    // The next printed line without oscdump's time tag, or "" when none comes within the wait.
    std::string line(int wait_ms);

private:
    pid_t pid = -1;
    int out = -1;
};
