#pragma once
// Connects the CUE STACK windows 14 and 26: their type, the playbacks' step changes and the end
// of a choose, and the framework's lookup of typed cue ids.
void connect_cue_stack_windows();
