#pragma once
// Hands the console's settings and its universe table to the engine: the universe table first,
// then the two settings commands, as every settings change does.

// 1 when all three commands were queued.
int post_settings_to_engine();
