#pragma once
// Freeing the FX instances and cue copies the engine is handed: each instance, and each cue copy
// with its FX list, is one malloc block. The defaults of the engine's free events when the
// console installs none.
struct FxInstance;

namespace engine {
struct PixelMapInstance;
}

// Clears the instance's marker (a freed instance is never taken for a valid one), releases its
// grid control block when it has one, and frees it.
void free_fx_instance(FxInstance* fx);
// Null allowed.
void free_grid_control(engine::PixelMapInstance* control);

namespace engine {

// Frees each instance of a list; returns 1 (null accepted).
int free_fx_instance_list(FxInstance* list);
// The same for a list handed back as a block (the default for event 139).
void free_fx_list_block(void* list);
// Frees an engine cue copy and its FX list (the default for event 138); returns 1 (null accepted).
int free_cue_copy(void* cue);
// Frees a cue stack copy with its steps and channel list (event 137); returns 1 (null accepted).
int free_stack_copy(void* stack);

}  // namespace engine
