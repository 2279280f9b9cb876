#pragma once
// Connects the show files to the console shell: the start-up load of the last show, the fresh
// backup name, the shut-down autosave, the emergency file and the timed autosave stage.
void connect_show_files_to_console();
