#pragma once
// The start of every worker thread of the console's links: the thread takes its name ("MEDIA",
// "WEB", ...) for the log and the system's thread list.

// Called first on the worker thread itself.
void run_in_thread_hook(const char* name);
