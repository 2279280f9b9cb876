#pragma once
// Bang texts: "!" or "!!" (the second sets the message's flag), an optional "delay[,time]!" and the
// message. The console shows the message after delay seconds for time seconds (default 0 and 5)
// and passes it to the consoles of its session, as the "Message Window" option says (a screen in
// its low two bits, 4 no network, 8 network only). Steps run their comment as a bang text. GUI
// thread.
#include <cstdint>
#include <string>

struct BangText {
    bool flag = false;
    int delay = 0;
    int time = 5;
    std::string message;
};

// False when the text does not start with "!".
bool parse_bang_text(const char* text, BangText& out);
// 1 when the message was shown or passed on.
int run_bang_command(const char* text);
// The step's bang text on playback p (nothing without one).
int run_step_bang_text(uint16_t p, uint16_t step);

// The console's local message window (text, delay, time, flag); none: nothing is shown here.
using BangMessageSink = int (*)(const char* text, int delay_seconds, int duration_seconds, uint32_t flags);
void set_bang_message_sink(BangMessageSink sink);
