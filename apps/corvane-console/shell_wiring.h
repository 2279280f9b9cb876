#pragma once
// The console shell's calls into the subsystems corvane-console has built: the faders, the
// programmer, the playbacks and pages, users, key macros and the status-line sources.
void connect_shell_hooks();
