#pragma once
// The settings a new show starts with: the show's options, its special cues, the cue-stack and
// programmer defaults, no show name until it is saved, then the show folder's "defaults.set" over
// them. GUI thread.

// 1 when "defaults.set" was read, 0 when the start values stay.
int load_default_settings();
