/*
 * Gives the visualiser flag its one definition, false at start.
 */
#include "reports/report_options.h"

bool reports_in_visualiser = false;
