#pragma once
// The report options (Vis::ReportOptions) are one value shared by the report dialogs and kept in
// the console's settings.
#include <cstdint>

#include "core/files/settings_record.h"
#include "vis/settings.h"

// The folder report files were last saved into (UTF-8, at most 159 bytes; "show" by default, the
// show folder of the data folder); it lives in the settings record of the status file beside the
// report options word (saved_report_options), which keeps both between runs; both come back to
// their defaults with the rest of the record (reset_settings_record_state).
inline char (&report_folder)[160] = settings_record_state.second_show_folder;
// Set by the stand-alone visualiser: its page headers name it.
extern bool reports_in_visualiser;
