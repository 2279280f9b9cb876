#include "reports/report_options.h"

#include <cstring>

bool reports_in_visualiser = false;

void reset_report_settings() {
    saved_report_options = 0xFFFF;
    std::strcpy(report_folder, "show");
}
