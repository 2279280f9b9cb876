#pragma once
// Messages for the operator on the command line, from any thread. The window that shows them
// installs a sink; until then (and always, for tests) the recent messages are kept in a list.
#include <cstdint>
#include <string>
#include <vector>

struct CommandLineMessage {
    std::string text;     // UTF-8, up to 199 bytes
    bool error = false;   // errors stay highlighted for 3 seconds
    bool progress = false;
    float fraction = 0;
    uint32_t error_expiry = 0;   // set_command_line_message's error: the tick its highlight ends after
};

// The GUI's command-line widget: called on the posting thread, it queues to its own thread.
using CommandLineSink = void (*)(const CommandLineMessage& message);
void set_command_line_sink(CommandLineSink sink);

// The text cut to the message's 199 bytes without splitting a UTF-8 character.
std::string bounded_command_line_text(const char* text);

// Stores the text as the current message and hands it to the command line.
void post_command_line_message(const char* text, bool error);
void post_command_line_progress(const char* text, float fraction);
// The command line's message: shows the text as an error (true) or a comment.
void show_message(const char* text, bool error);
void clear_message();

// Forgets the current message without posting another (the command line shows nothing).
void clear_command_line_message();

// For threads that may not touch Qt at all: only the message record changes, and the command
// line repaints it at its next "check comment" stage (or sooner, when something else repaints).
void set_command_line_message(const char* text, bool error);
// True once after set_command_line_message asked for a repaint.
bool take_command_line_repaint_request();

// For the GUI thread while its event loop does not run (shut-down steps, long loads): the command
// line shows the text and repaints before this returns. Note the flag: comment, not error.
void show_command_line_message_now(const char* text, bool comment);
// The widget's own immediate entry, called on the GUI thread by the function above.
void set_command_line_now_sink(CommandLineSink sink);

// The command line's own part of show_message: on_clear empties the typed text and its keypad
// flags, redraw rebuilds the line. Installed by the status line; either may be null.
void set_show_message_hooks(void (*on_clear)(), void (*redraw)());

// The current message (text, error flag), as the command line will draw it.
CommandLineMessage current_command_line_message();

// The last messages posted, oldest first (at most 256), and a way to forget them.
std::vector<CommandLineMessage> recent_command_line_messages();
void clear_recent_command_line_messages();

// How many error messages were posted since the start: a caller can tell whether a step it ran
// gave its own reason for failing.
uint64_t command_line_errors_posted();
