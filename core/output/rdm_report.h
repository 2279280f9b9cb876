#pragma once
// The RDM report "log/rdm.csv": one block per device written, with what the data tables hold.
#include "core/output/rdm_devices.h"

#include <cstddef>
#include <string>

// A text cell as the report writes it: in quotes, quotes doubled, control characters dropped, and
// a leading = + - @ made plain text so a spreadsheet does not run it as a formula.
std::string rdm_csv_text_cell(const char* text);

// Appends the device's block; 1 when written, 0 for no device or a file that cannot be opened.
int rdm_write_report(const RdmDevice* device);
// The same into a file of the caller's choosing (tests).
int rdm_write_report_to(const RdmDevice* device, const char* path);
