#pragma once
// Up to ten tracked positions in 3D, from the source "Remote tracker protocol" chooses: 1 "Cv
// Track" text datagrams, 2 "Spot" chunked datagrams, 3 the simulator, 5 patched "generic"
// "tracker" heads. The tracker tick runs on the engine thread; the table is read from the GUI
// thread, so every access takes its lock.
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int tracker_count = 10;
constexpr uint16_t cv_track_port = 6549, spot_port = 56565;
constexpr uint32_t tracker_none = 0, tracker_cv_track = 1, tracker_spot = 2, tracker_simulator = 3,
                   tracker_dmx_input = 4, tracker_heads = 5;

struct TrackerPosition {
    float x = 0, y = 0, z = 0;   // metres
    char name[100] = {};
    uint32_t flags = 0;          // bit 0: updated since last taken
    uint32_t tick = 0;           // engine tick of the last update
    uint32_t head_channel = 0;   // the tracker head feeding it, 0 none
};

// A copy of tracker index 0-9 as it stands; an empty entry outside.
TrackerPosition tracker_position(int index);

// The settings the engine thread works from, taken on the GUI thread; a console working another
// one as its client tracks nothing.
void publish_tracker_settings(uint32_t protocol, uint32_t own_address, bool remote_client = false);

// One engine step: the source read, the table updated and, while the engine lists live palettes,
// the heads following an updated tracker aimed at it. True when tracking bytes were written.
bool tracker_tick();

// The parsers, for each datagram as it came; the source must be trusted.
void take_cv_track_datagram(const uint8_t* bytes, size_t length);
void take_spot_datagram(const uint8_t* bytes, size_t length);
// Drain the open tracker socket ("Cv Track" text, "Spot" chunks); false on a socket error.
bool receive_cv_track();
bool receive_spot();
void simulate_trackers();
// The patched tracker heads, each bound to its tracker; how many there are.
int find_tracker_heads();
// use_input: heads patched to take (0x400) or merge (0x800) DMX input read their input bytes;
// without it a head that only takes input is left as it stands.
void read_tracker_heads(bool use_input);

// Where a head must point to hit a point: its first channel and pan and tilt as fractions 0..1.
struct TrackerAim {
    uint32_t channel;
    float pan, tilt;
};
// The visualiser's live room as the tracker asks it, from the engine thread; both answer nothing
// while the room is absent or busy (never waited for). Unset in programs without a room.
struct TrackerRoomHooks {
    std::vector<TrackerAim> (*aim_heads)(float x, float y, float z) = nullptr;
    bool (*aim_channel)(uint32_t channel, float x, float y, float z, uint16_t* pan, uint16_t* tilt) = nullptr;
};
TrackerRoomHooks& tracker_room_hooks();

// Writes into the tracking input bytes the pan and tilt aiming at tracker t's position, for the
// pan and tilt channels of every head that follows tracker t; true when any byte was written.
bool apply_tracker_focus(int t);
// The live value (16.8, fine byte included) of a channel of a live palette with those flags:
// toward the palette's tracker while a tracker source is chosen, else its tracking input bytes.
uint32_t tracked_channel_value(uint32_t channel, uint16_t flags);

void reset_position_tracker();
