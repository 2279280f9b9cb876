#include "core/output/rdmnet.h"

int rdmnet_tick(int) { return 0; }

int rdmnet_request_endpoints() { return 1; }
