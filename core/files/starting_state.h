#pragma once
// The console-wide starting state: every setup option at its start value
// before the saved settings are read. GUI thread.

// Number and choice options 0 (texts and the options the setup window flags as kept stay as they
// are), then the named start values, and every universe on Art-Net out and in at its own index.
void reset_options_to_defaults();
