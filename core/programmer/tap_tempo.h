#pragma once
// The tap-tempo counter: up to four taps in engine ticks give a beat period in ms.
#include <cstdint>

struct TapTempo {
    uint16_t count;        // valid stamps, 0-4
    uint32_t stamps[4];    // engine ticks of the taps, oldest first
};

// One tap record per playback (0-201), for the playbacks' tap tempo.
constexpr int tap_playback_count = 202;
extern TapTempo playback_tap_records[tap_playback_count];

// The last valid period tap_tempo produced, for the buttons that show the tapped tempo.
extern uint32_t last_tap_period_ms;

// One tap at the current engine tick; the period in ms (1-9999) or 0.
uint32_t tap_tempo(TapTempo& record);
// Clears the record once the taps paused for two beats or more; returns 1.
int expire_tap_tempo(TapTempo& record);
