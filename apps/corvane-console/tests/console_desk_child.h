#pragma once
// The console as its main function starts it (data folder check, wiring, the main window with its
// panel, which starts the core and drives it every 40 ms), on Qt's offscreen platform in a child of
// the test, with its output in a file. The operator's steps run one after the other, each a while
// after the last, and print what they find; after the last one the child prints "steps done" and
// runs on until SIGTERM, which shuts it down as Quit does.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

using DeskStep = std::function<void()>;

// The X display the next child draws on (Mesa's software GL), instead of the offscreen platform;
// empty for offscreen.
void set_desk_child_display(const std::string& display);

// Forks; the pid, or -1 when the fork failed.
// The program's arguments after its name (a start mode and its console) may be given.
pid_t start_console_desk_child(const std::string& home, const std::string& output_file, std::vector<DeskStep> steps,
                               std::chrono::milliseconds between = std::chrono::milliseconds(300),
                               const std::vector<std::string>& arguments = {});

// Starts the child with its output in <home>/console-output.txt, waits until it says "steps done"
// (at most the limit), stops it as SIGTERM does and gives what it printed.
std::string run_console_desk(const std::string& home, std::vector<DeskStep> steps, std::chrono::milliseconds between,
                             std::chrono::seconds limit);

// Operator input in the child: a CTRL + letter shortcut of the PC keyboard (CTRL+T opens PATCH),
// a key typed on the PC keyboard, and a left click on a widget of the panel by its id (a soft
// button, an encoder, a console window).
void press_desk_shortcut(char letter);
void type_desk_key(int qt_key);
// A text typed on the PC keyboard, a key for each character.
void type_desk_text(const char* text);
void click_desk_widget(int id);
// A left click at (x, y) inside that widget.
void click_desk_widget_at(int id, int x, int y);
// A front-panel key by its code (core/input/key_codes.h) going down (1) or up (0), and pressed and
// released, as the panel poll queues it.
void post_panel_key(uint32_t code, uint16_t state);
void press_panel_key(uint32_t code);
// From a step: the steps after it are skipped and the child says "steps done" at the next one,
// so a test waiting on a slow start can give itself many steps and still end when it is through.
void end_desk_steps();
// Triggers the main window's menu entry of that text (searched through every menu).
void trigger_desk_menu(const char* text);
