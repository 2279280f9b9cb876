#pragma once
// Hands the console's settings and its universe table to the engine: the universe table first,
// then the two settings commands, as every settings change does.

// 1 when all three commands were queued.
int post_settings_to_engine();
// The universe table alone (outputs switched on or off by the multi-console takeover); 1 when
// queued.
int post_universe_config_to_engine();
