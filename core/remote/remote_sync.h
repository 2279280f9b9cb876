#pragma once
// Playback sync by remote text: the messages this console sends when its playbacks change, for
// the consoles that follow it ("Playback sync type"). GUI thread.
#include <cstdint>

// The playback number on the wire for a playback index, or 0 when it is not sent: indexes past
// 201 never, main playbacks under wing numbering (bit 32) only as wing playbacks 11-20.
uint32_t remote_playback_number(uint16_t index);

int send_remote_go(uint16_t index);
int send_remote_jump(uint16_t index, uint16_t step);
// level on the fader scale 0-256.
int send_remote_level(uint16_t index, uint16_t level);
int send_remote_level_activate(uint16_t index, uint16_t level);
int send_remote_release(uint16_t index);

// The playback operations' sync messages go out as the remote text above.
void install_remote_playback_sync();
