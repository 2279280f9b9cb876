#pragma once
// The style sheet, pictures and icons compiled into the programs, the manuals HELP shows
// (":/manual"), and the user files (the inbuilt FX waves, the head library with its gel table, and
// the firmware folder) the data folder set-up installs from ":/user".

// Makes them readable under ":/"; a second call does nothing.
void load_console_resources();
