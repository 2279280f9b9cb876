// The display helpers the started-program tests look for windows with, on a display where windows
// come and go while they look (a program's dialogs opening and closing): a window gone between
// the listing and the question about it is no match, never the end of the test process.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <X11/Xlib.h>

#include "apps/corvane-console/tests/virtual_display.h"

namespace {

// Maps and destroys titled windows one after the other until told to stop.
void churn_windows(const std::string& name, const std::atomic<bool>& stop, std::atomic<int>& made) {
    Display* d = XOpenDisplay(name.c_str());
    if (!d) return;
    while (!stop) {
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 20, 20, 0, 0, 0);
        XStoreName(d, w, "Going");
        XMapWindow(d, w);
        XFlush(d);
        XDestroyWindow(d, w);
        XSync(d, False);
        ++made;
    }
    XCloseDisplay(d);
}

}  // namespace

TEST(TestDisplay, ATitleSearchOutlivesWindowsThatGoWhileItLooks) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    std::thread churn(churn_windows, display.name, std::cref(stop), std::ref(made));
    int found = 0;
    for (int i = 0; i < 400; ++i) {
        found += send_close_request(display.name, "Never shown") ? 1 : 0;
        found += click_window(display.name, "Never shown", 1, 1) ? 1 : 0;
    }
    stop = true;
    churn.join();
    EXPECT_EQ(found, 0);
    EXPECT_GT(made.load(), 100) << "the windows came and went while the searches ran";
}
