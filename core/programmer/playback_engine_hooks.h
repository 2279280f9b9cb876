#pragma once
// Points the stack and cue pushes, the playbacks' FX posts and the engine's requests for cue
// copies at the real playback table, page loading, stack options and engine copies (the recording
// defaults stay for the tests that read them).
void install_playback_engine_hooks();
