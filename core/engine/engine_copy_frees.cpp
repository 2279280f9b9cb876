#include "core/engine/engine_copy_frees.h"

#include <cstdlib>

#include "core/engine/cue_layout.h"
#include "core/engine/fx_layout.h"

void free_fx_instance(FxInstance* fx) {
    if (!fx) return;
    fx->marker = 0;
    free_grid_control(fx->pixel_map);
    std::free(fx);
}

void free_grid_control(engine::PixelMapInstance* control) { std::free(control); }

namespace engine {

int free_fx_instance_list(FxInstance* list) {
    while (list) {
        FxInstance* next = list->next;
        free_fx_instance(list);
        list = next;
    }
    return 1;
}

void free_fx_list_block(void* list) { free_fx_instance_list(static_cast<FxInstance*>(list)); }

// A stack copy is one block: the record with its steps and channel list behind it.
int free_stack_copy(void* block) {
    std::free(block);
    return 1;
}

int free_cue_copy(void* block) {
    if (!block) return 1;
    auto* cue = static_cast<Cue*>(block);
    free_fx_instance_list(cue->fx_list);
    std::free(cue);
    return 1;
}

}  // namespace engine
