#pragma once
// Settings records post to the engine's queue. No engine runs in these tests, so this lets the
// engine take everything waiting and hands every block back, as a running console would.
void drain_engine_queue();
