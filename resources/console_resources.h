#pragma once
// The style sheet, pictures and icons compiled into the programs.

// Makes them readable under ":/"; a second call does nothing.
void load_console_resources();
