#include "reports/report_options.h"

#include <cstring>

uint32_t saved_report_options = 0xFFFF;
char report_folder[160] = "show";
bool reports_in_visualiser = false;

void reset_report_settings() {
    saved_report_options = 0xFFFF;
    std::strcpy(report_folder, "show");
}
