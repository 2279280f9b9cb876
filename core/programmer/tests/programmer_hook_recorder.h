#pragma once
// Recording functions for the programmer's hooks: each call is kept in order as
// "name p a b" (only the arguments the hook has), so a test can check what went out.
#include <string>
#include <vector>

namespace programmer_test {

// Installs a recorder in every PlaybackHooks member and empties the record. Hooks that answer
// give the neutral answer.
void record_playback_hooks();
std::vector<std::string>& recorded_hook_calls();
bool hook_called(const std::string& line);
// How many recorded calls start with "name" (followed by nothing or by its arguments).
size_t hook_call_count(const std::string& name);

}  // namespace programmer_test
