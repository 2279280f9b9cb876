#pragma once
// An X display of the test's own (Xvfb on a display number it picks itself) and what the tests
// read of it.
#include <string>
#include <sys/types.h>

bool tool_on_path(const char* tool);

struct VirtualDisplay {
    pid_t pid = -1;
    std::string name;   // ":N" once started

    bool start();
    ~VirtualDisplay();
};

// The display's window tree as xwininfo lists it (names, classes, geometry).
std::string window_tree(const std::string& display);
