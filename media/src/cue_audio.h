#pragma once
// The cue stacks' sounds: one sound player per playback, made the first time that playback's
// step asks for a sound. A step's audio text names a file of the data folder's audio folder, or
// says "stop" (stop the player), "close" (drop it), "dev<n>" (the output device) or "param<a>,<b>"
// (with a of 1, volume b percent, on a player there already) or "jump" (pick up the sound of an
// earlier timecode step where this step's timecode lies in it). Every text is logged.
#include <cstdint>
#include <string>

struct CueStack;

// What a step's audio text asks for, read without touching a player.
struct CueAudioCommand {
    enum Kind { none, play, stop, close, device, volume, jump } kind = none;
    int number = 0;      // device index, or volume in percent
};
CueAudioCommand parse_cue_audio_text(const char* text);

// The sound a "jump" on step `step` of a timecode stack picks up: the file of the nearest step at or
// before it that names one, and how many seconds into that file the step's timecode lies. Both
// steps must be timecode steps, and a "stop" or "close" on the way back ends the search: false.
// Under "External timecode" the trigger times count frames of the "Timecode frame type".
bool cue_audio_jump_target(const CueStack* stack, uint16_t step, uint32_t frame_type, std::string* file,
                           float* seconds);

// Runs one audio text on playback p's player (a step's "D" command too): 1 when it played,
// stopped a player or set the volume, else 0 (a close too).
int parse_audio_data(uint16_t p, const char* text);
// The playback hooks' two calls.
void play_step_audio(uint16_t p, uint16_t step);
void stop_audio_player(uint16_t p);
// Drops every player (the program's end).
void close_cue_audio_players();
