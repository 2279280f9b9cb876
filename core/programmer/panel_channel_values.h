#pragma once
// The front panel's programmer buttons 13 to 60 stand for channels 1 to 48: each button's legend
// names its channel, a dimmer by its head's text, any other head by its head type's channel name.
// The legends follow the patch; their levels the panel reads itself.

// Sends every legend that changed since it was last sent (compared without regard to case).
void update_panel_channel_values();
// The same, after a patch change.
void refresh_panel_channel_values();
// Forgets what was sent, so that the next update sends every legend (a new panel, tests).
void forget_panel_channel_values();
