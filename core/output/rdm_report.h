#pragma once
// The RDM report "log/rdm.csv": one block per device written, with what the data tables hold.
#include "core/output/rdm_devices.h"

#include <cstddef>
#include <string>

// Appends the device's block; 1 when written, 0 for no device or a file that cannot be opened.
int rdm_write_report(const RdmDevice* device);
// The same into a file of the caller's choosing (tests).
int rdm_write_report_to(const RdmDevice* device, const char* path);
