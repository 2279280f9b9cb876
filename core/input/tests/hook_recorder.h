#pragma once
// The console shell tests' record of every hook call, in order.
#include <cstdint>
#include <string>
#include <vector>

// The calls made so far, oldest first (at most 4096), as "name" or "name(a,b,...)" / "name(text)".
std::vector<std::string> recent_hook_calls();
// Empties the record and makes sure the recorder watches the calls.
void clear_recent_hook_calls();

// A fake front-panel link: the messages handed to it, oldest first.
std::vector<std::vector<uint8_t>>& front_panel_link_messages();
// Installs the fake link in place of whatever serves the front panel and empties its record.
void record_front_panel_link();
