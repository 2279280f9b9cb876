#include "apps/quillon-vis/quillon_wiring.h"

#include "vis/room_update.h"
#include "vis/vis_hooks.h"

void connect_quillon_program() { reset_vis_hooks(); }

int quillon_tick() { return vis_update_rooms(); }
