#pragma once
// Handing the patch to the engine and the four special values of every patched channel (locate,
// default, highlight, lowlight). Finding heads by head number is the show's (head_lookup.h).
#include <cstdint>

#include "core/show/head_lookup.h"

// Installs the engine's reader of channel patch records (and the show's channel count) when none
// is installed yet; the engine's patch builders read the show model's slots through it.
void install_engine_patch_handover();

// Full patch to the engine: the settings (when a source is set), then the show model's
// send_patch_to_engine (every unbroken run of patched channels and the user curves).
void post_full_patch_to_engine();
// What the patch hand-over reads of the setup options for commands 28 and 34; none: not posted.
namespace engine { struct EngineSettingsValues; }
using PatchSettingsSource = bool (*)(engine::EngineSettingsValues* out);
void set_patch_settings_source(PatchSettingsSource source);

// One head (the head of ch), or every patched head when ch is 0.
void refresh_head_attribute_info(uint32_t ch);
// Cue n changed (recorded here or taken from another console): when it is one of the cue store's
// special cues the channels' special values follow it, and the engine takes them.
void special_cue_changed(uint32_t n);
void seed_virtual_dimmer_defaults(uint32_t head);
