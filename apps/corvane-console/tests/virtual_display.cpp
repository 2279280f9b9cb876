#include "apps/corvane-console/tests/virtual_display.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

bool tool_on_path(const char* tool) {
    const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool VirtualDisplay::start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid == 0) {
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
    while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (pid < 0 || number.empty()) return false;
    name = ":" + number;
    return true;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

std::string window_tree(const std::string& display) {
    const std::string command = "xwininfo -root -tree -display " + display + " 2>/dev/null";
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
    Display* d = XOpenDisplay(display.c_str());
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
    Display* d = XOpenDisplay(display.c_str());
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
