#pragma once
// FX instance copies for the engine, made on the posting (GUI) thread. Each copy is one malloc
// block: the instance, its own copy of the wave (so the engine never reads a wave the show may
// free), the member table, the per-member step values resolved from palettes, and the extra
// records of a group FX (phase offset and direction of each channel). std::free (or
// free_fx_instance) releases a copy whole.
#include <cstdint>

#include "core/engine/engine_copy_frees.h"
#include "core/engine/engine_hooks.h"

struct Cue;
struct FxInstance;

namespace engine {

// The show's patch and groups come through engine_hooks(): until the show installs them, group
// FX resolve no channels and palette values fall back only to direct entries.

// Null when the instance is null or memory runs out.
FxInstance* clone_fx_instance(const FxInstance* fx);
// The next channel of member row `row` by the show's patch and groups; 0 at the end.
uint32_t show_fx_row_channel(const FxInstance& fx, uint32_t row, uint32_t& cursor);
// Clones the show cue's FX list into the copy, instance by instance up to its FX count, stopping
// at the first failure; the copy's count is the number cloned.
void clone_cue_fx_list(const Cue& show_cue, Cue& copy);
// Command 13 with a cue copy that carries its FX; 0 when nothing was posted (nothing stays allocated).
// A cue marked re-recorded is sent once with the restart option, and loses the mark once queued.
int engine_post_cue_with_fx(uint16_t slot, Cue* cue, uint16_t options);
// Command 26 with a fresh FX list of the cue; 0 when the cue has no FX or the post failed.
int engine_post_cue_fx(uint16_t slot, const Cue* cue);

// Phase offsets and flags of the extra records of a group FX whose member m has channel counts
// counts[m]; exposed for tests. `phases` and `flags` hold one entry per channel, member-major.
void group_fx_records(const FxInstance& fx, uint16_t first_column_attribute, uint16_t columns,
                      const uint32_t* counts, uint16_t* phases, uint16_t* flags);

}  // namespace engine
