#pragma once
// Answers the engine's requests for cue copies from the cue table: whether a cue exists, and a
// copy with its FX for a cue it has none of. The program's wiring calls this once.
void install_playback_engine_hooks();
