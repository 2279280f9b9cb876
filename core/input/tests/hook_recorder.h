#pragma once
// The console shell tests' record of every hook call, in order.
#include <string>
#include <vector>

// The calls made so far, oldest first (at most 4096), as "name" or "name(a,b,...)" / "name(text)".
std::vector<std::string> recent_hook_calls();
// Empties the record and makes sure the recorder watches the calls.
void clear_recent_hook_calls();
