#include "core/net/sync_roles.h"

#include "core/input/setup_options.h"

namespace {
uint32_t sync_type() { return setup_value(opt_show_data_sync_type); }
}  // namespace

bool sync_master() { return sync_type() == 4 || sync_type() == 6; }
bool sync_slave() { return sync_type() == 3 || sync_type() == 5; }
bool sync_control_master() { return sync_type() == 6; }
