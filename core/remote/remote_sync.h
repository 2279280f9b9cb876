#pragma once
// Playback sync by remote text: the messages this console sends when its playbacks change, for
// the consoles that follow it ("Playback sync type"). GUI thread.
#include <cstdint>

// The playback number on the wire for a playback index, or 0 when it is not sent: indexes past
// 201 never, main playbacks under wing numbering (bit 32) only as wing playbacks 11-20, and only
// with a wing module and without bit 0x8 in the first wing's setup word.
uint32_t remote_playback_number(uint16_t index);

int send_remote_go(uint16_t index);
int send_remote_jump(uint16_t index, uint16_t step);
// level on the fader scale 0-256.
int send_remote_level(uint16_t index, uint16_t level);
int send_remote_level_activate(uint16_t index, uint16_t level);
int send_remote_release(uint16_t index);
// "pageP": the main playbacks' page; not sent under wing numbering.
int send_remote_page(uint32_t page);
// "1,onV": some playback flashes (or none any more); "4,pbV" and "5,pbV": one playback's flash on and off.
int send_remote_flash_active(bool on);
int send_remote_flash(uint16_t index, bool on);
// "72,wing,page,H" and "70,pb,step,page,level,active H": the state a following console takes over.
int send_remote_wing_page(uint32_t wing, uint32_t page);
int send_remote_playback_status(uint16_t index);
// Base-task stage "check remote send": with "Playback sync type" bit 4, the page of every wing
// and the status of the ten main playbacks (and of playbacks 11-34 when the first wing's setup
// word has 0x2 and 0x8).
int send_remote_status_round();

// The playback operations' sync messages go out as the remote text above.
void install_remote_playback_sync();
