#pragma once
// The sound library (ALSA) writes its own complaints to stderr: on a computer without a sound
// card over a hundred lines at every start, one set for each device Qt's audio plugin tries. The
// program says in its log what it makes of the sound devices instead, so these are dropped.
void quiet_sound_library_messages();
