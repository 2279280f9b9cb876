#pragma once
// The playback mirror: while this console's playback sync is inhibited ("Playback sync slave
// mode" 1), the remote text it receives is recorded here instead of executed, and applied when
// the console becomes master. GUI thread.
#include <cstdint>

#include "core/show/page_table.h"
#include "core/programmer/playback_tables.h"

struct RemoteCommand;

struct MirroredPlayback {
    uint16_t page = 0;   // page of its stack, 0 = none recorded
    bool active = false;
    int32_t start_seconds = 0, start_hundredths = 0;
    uint16_t step = 0;
    uint16_t level = 0;   // 0-256
};

struct PlaybackMirror {
    MirroredPlayback playbacks[playback_count];
    uint16_t wing_pages[current_page_count];
    bool swap = false;
};
extern PlaybackMirror playback_mirror;

void reset_playback_mirror();
void record_mirrored_command(const RemoteCommand& command);
// Up to 30 datagrams from the remote port into the mirror; the number read.
int receive_mirrored_commands();
// The console became master: every playback is unloaded and set up as the mirror describes.
void apply_playback_mirror();
