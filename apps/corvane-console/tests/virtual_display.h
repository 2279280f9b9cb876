#pragma once
// An X display of the test's own (Xvfb on a display number it picks itself) and what the tests
// read of it.
#include <string>
#include <sys/types.h>

bool tool_on_path(const char* tool);

struct VirtualDisplay {
    pid_t pid = -1;
    std::string name;   // ":N" once started
    int number = -1;    // set before start: that display number, else any free one

    bool start();
    ~VirtualDisplay();
};

// A connection to the display on which a request about a window that is gone only fails; null
// when the display does not answer. Every query of the tests' windows opens its own so.
struct _XDisplay;
_XDisplay* open_test_display(const std::string& display);

// The display's window tree as xwininfo lists it (names, classes, geometry).
std::string window_tree(const std::string& display);

// What a window manager sends when the operator closes the window titled so; false when there
// is none.
bool send_close_request(const std::string& display, const std::string& title);
// A left click at (x, y) of the window titled so, as the X server delivers one; false when there
// is none.
bool click_window(const std::string& display, const std::string& title, int x, int y);
