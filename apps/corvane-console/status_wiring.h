#pragma once
// Connects the status files and the settings record to the console shell's start-up, shut-down
// and the show load.
void connect_status_files_to_console();
