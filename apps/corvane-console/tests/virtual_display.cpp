#include "apps/corvane-console/tests/virtual_display.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <X11/Xlib.h>

namespace {

constexpr int display_start_limit_ms = 20000;
constexpr int display_stop_limit_ms = 5000;

// The wait status once pid ended within the limit, else -1.
int wait_up_to(pid_t pid, int limit_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// A window listed by a query may be gone by the next request on it (a program's dialog closing):
// Xlib's own handler would end the whole test process then, leaving its started programs behind.
// Such an error only makes that request fail.
int ignore_x_error(Display*, XErrorEvent* error) {
    if (error->error_code != BadWindow && error->error_code != BadMatch && error->error_code != BadDrawable)
        std::fprintf(stderr, "X error %d on request %d, ignored\n", int(error->error_code), int(error->request_code));
    return 0;
}

}  // namespace

Display* open_test_display(const std::string& display) {
    XSetErrorHandler(&ignore_x_error);
    return XOpenDisplay(display.c_str());
}

bool tool_on_path(const char* tool) {
    const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool VirtualDisplay::start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
        // The display goes with the test process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        // -noreset: by default the server resets whenever its last client leaves, and every
        // xwininfo poll is such a client; a program connecting during that reset is turned away.
        // The screen holds the whole main window, so every pixel of it can be read back.
        if (number >= 0) {
            const std::string display = ":" + std::to_string(number);
            execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
                   "1920x1080x24", static_cast<char*>(nullptr));
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen", "0",
               "1920x1080x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the number and its line end apart; closing the pipe before the line end is
    // read ends Xvfb.
    std::string number;
    char c = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(display_start_limit_ms);
    bool timed_out = false;
    while (pid > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd ready{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0) {
            timed_out = true;
            break;
        }
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (timed_out)
        std::fprintf(stderr, "Xvfb did not name its display within %d ms\n", display_start_limit_ms);
    if (pid < 0 || number.empty() || timed_out) return false;
    name = ":" + number;
    return true;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (wait_up_to(pid, display_stop_limit_ms) == -1) {
        std::fprintf(stderr, "Xvfb %s did not end within %d ms of SIGTERM: killed\n", name.c_str(), display_stop_limit_ms);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

std::string window_tree(const std::string& display) {
    // A display that no longer answers ends the listing after ten seconds instead of the test.
    const std::string command = "timeout 10 xwininfo -root -tree -display " + display + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, p)) out += line;
        pclose(p);
    }
    return out;
}

namespace {

// The title a window manager shows: _NET_WM_NAME when set (Qt keeps only that one up to date
// after the window was mapped), else WM_NAME.
bool has_title(Display* d, Window w, const std::string& title) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* value = nullptr;
    const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    if (XGetWindowProperty(d, w, net_name, 0, 1024, False, XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &rest,
                           &value) == Success && value) {
        const bool match = format == 8 && title == std::string(reinterpret_cast<const char*>(value), count);
        XFree(value);
        return match;
    }
    char* name = nullptr;
    if (!XFetchName(d, w, &name) || !name) return false;
    const bool match = title == name;
    XFree(name);
    return match;
}

Window find_titled(Display* d, Window w, const std::string& title) {
    if (has_title(d, w, title)) return w;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        for (unsigned k = 0; k < count && !found; ++k) found = find_titled(d, children[k], title);
        if (children) XFree(children);
    }
    return found;
}

}  // namespace

bool send_close_request(const std::string& display, const std::string& title) {
    Display* d = open_test_display(display);
    if (!d) return false;
    const Window w = find_titled(d, DefaultRootWindow(d), title);
    if (w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }
    XCloseDisplay(d);
    return w != 0;
}

bool click_window(const std::string& display, const std::string& title, int x, int y) {
    Display* d = open_test_display(display);
    if (!d) return false;
    const Window w = find_titled(d, DefaultRootWindow(d), title);
    // The point on the screen too: a popup window takes a click by where it lies there.
    int root_x = 0, root_y = 0;
    Window child = 0;
    if (w) XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &root_x, &root_y, &child);
    for (int type : {ButtonPress, ButtonRelease}) {
        if (!w) break;
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = d;
        e.xbutton.window = w;
        e.xbutton.root = DefaultRootWindow(d);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.x_root = root_x;
        e.xbutton.y_root = root_y;
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        XSendEvent(d, w, True, ButtonPressMask | ButtonReleaseMask, &e);
    }
    XFlush(d);
    XCloseDisplay(d);
    return w != 0;
}
