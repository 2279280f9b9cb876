#pragma once
// The nice value a thread of this process carries (Linux keeps QThread's priorities as nice values).
#include <string>

// The nice value of this process's thread of that name; 99 while there is none.
int nice_of_thread(const std::string& name);
// Waits (up to about 2 s) until the thread of that name has the expected nice value; the last read.
int wait_for_nice(const std::string& name, int expected);
