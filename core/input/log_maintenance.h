#pragma once
// Housekeeping of the log and show folders at start-up.
#include <ctime>

// Deletes the log files whose names begin with a weekday abbreviation (any case) and that were
// last written more than 60 days before now, then the web server's log.
void delete_old_log_files(std::time_t now);
// Deletes zero-length files whose names contain "backup.sbk" from the show folder.
void delete_empty_backup_files();
// Writes log/sessionlog.txt: for every log, oldest first, its start, first line, size and how it
// ended (its last lines when it did not end cleanly). 0 when the summary cannot be created.
int write_session_log();
