#pragma once
// The timed message (id 100): a text that comes up at once or after a delay and stays for a time
// or until a key or click. A delayed message is sent on to the linked consoles when it comes up.
#include <cstdint>

#include "console/windows/popup_dialog.h"

struct MessageDialogState {
    int32_t open = 0;
    char text[1000] = {};
    uint16_t duration = 0;     // seconds
    uint32_t flags = 0;        // bit 0: flash the panel lamps
    uint32_t show_tick = 0;    // engine tick a delayed message comes up at, 0 for none
    uint32_t hide_tick = 0;    // engine tick after which it goes, 0: until closed
};
extern MessageDialogState message_dialog_state;

inline constexpr int message_design_width = 400;
inline constexpr int message_design_height = 135;
inline constexpr int message_top_margin = 205;

// 0 without doing anything when the "Message Window" option has no screen; else opens the message
// or schedules it after delay seconds, and 1.
int open_message_dialog(const char* text, int delay_seconds, int duration_seconds, uint32_t flags);
// Hides the message when open; always forgets the hide tick. 1.
int close_message_dialog();
// Every base-task pass: takes a message handed over from the network, removes an expired message,
// brings up a delayed one. 1.
int poll_message_dialog();
// Command 273 for id 100: any key command closes the message. 1.
int message_dialog_command(uint16_t code, int parameter);

// A message received from a linked console, from any thread (the network input runs on the
// engine thread): kept until the next poll opens it on the GUI thread. A newer one replaces a
// message still waiting. 1.
int hand_over_network_message(const char* text, int delay_seconds, int duration_seconds, uint32_t flags);

class MessageDialog : public PopupDialog {
public:
    explicit MessageDialog(QWidget* panel);
    int handleWindowMessage(int message, uint16_t code, int parameter) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    int buttonAt(int, int) const override { return -1; }
    void setCursorTo(int) override {}
};
