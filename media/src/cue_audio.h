#pragma once
// The cue stacks' sounds: one sound player per playback, made the first time that playback's
// step asks for a sound. A step's audio text names a file of the data folder's audio folder, or
// says "stop" (stop the player), "close" (drop it), "dev<n>" (the output device) or "param<a>,<b>"
// (with a of 1, volume b percent, on a player there already). Every text is logged.
#include <cstdint>

// What a step's audio text asks for, read without touching a player.
struct CueAudioCommand {
    enum Kind { none, play, stop, close, device, volume } kind = none;
    int number = 0;      // device index, or volume in percent
};
CueAudioCommand parse_cue_audio_text(const char* text);

// Runs one audio text on playback p's player (a step's "D" command too): 1 when it played,
// stopped a player or set the volume, else 0 (a close too).
int run_cue_audio_text(uint16_t p, const char* text);
// The playback hooks' two calls.
void play_step_audio(uint16_t p, uint16_t step);
void stop_audio_player(uint16_t p);
// Drops every player (the program's end).
void close_cue_audio_players();
