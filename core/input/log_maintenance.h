#pragma once
// Housekeeping of the log and show folders at start-up.
#include <ctime>

// Deletes the log files whose names begin with a weekday abbreviation (any case) and that were
// last written more than 60 days before now, then the web server's log.
void prune_old_logs(std::time_t now);
// Deletes zero-length files whose names contain "backup.sbk" from the show folder.
void remove_empty_temp_saves();
// Writes log/sessionlog.txt: for every log, oldest first, its start, first line, size and how it
// ended (its last lines when it did not end cleanly). 0 when the summary cannot be created.
int write_log_summary();
