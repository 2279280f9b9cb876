// Bang texts: the header's delay, time and flag, and where the message goes by the "Message
// Window" option.
#include "core/remote/bang_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

namespace {

// The recording lambdas capture nothing, so they write to these file-level lists, which each case
// clears before its run.
std::vector<std::string> shown, sent;

// Each row pairs a text with the fields it must give. A number left out keeps its default, delay 0
// or time 5, so "!,7!x" sets only the time.
TEST(BangText, HeadersGiveDelayTimeAndFlag) {
    struct Case {
        const char* text;
        bool parsed, flag;
        int delay, time;
        const char* message;
    } cases[] = {
        {"!2,10!Hello", true, false, 2, 10, "Hello"},
        {"!Hello", true, false, 0, 5, "Hello"},
        {"!!3!Hi", true, true, 3, 5, "Hi"},
        {"!5 apples", true, false, 0, 5, "5 apples"},   // no closing "!": all message
        {"!,7!x", true, false, 0, 7, "x"},
        {"!99999999999!big", true, false, 999999, 5, "big"},   // saturated, never wrapped
        {"Hello", false, false, 0, 5, ""},
    };
    for (const Case& c : cases) {
        BangText b;
        EXPECT_EQ(parse_bang_text(c.text, b), c.parsed) << c.text;
        // For a text without a header only the return value is checked; the row's other values are
        // not compared.
        if (!c.parsed) continue;
        EXPECT_EQ(b.flag, c.flag) << c.text;
        EXPECT_EQ(b.delay, c.delay) << c.text;
        EXPECT_EQ(b.time, c.time) << c.text;
        EXPECT_EQ(b.message, c.message) << c.text;
    }
}

// The one text carries flag 1, delay 2 and time 10, so only the option differs between cases. The
// rows show 8 suppressing the screen and 4 the network, each on top of 1.
TEST(BangText, TheMessageWindowOptionChoosesScreenAndNetwork) {
    reset_subsystem_hooks();
    set_bang_message_sink([](const char* text, int delay, int time, uint32_t flags) {
        // Recorded as text/delay/time/flags, here "Hi/2/10/1".
        shown.push_back(std::string(text) + "/" + std::to_string(delay) + "/" + std::to_string(time) + "/" +
                        std::to_string(flags));
        return 1;
    });
    set_subsystem_hook(SubsystemHook::send_message_to_linked_consoles, [](const HookArgs& a) {
        // The linked consoles get no delay, only time and flag, hence "Hi/10/1".
        sent.push_back(std::string(a.text) + "/" + std::to_string(a.a) + "/" + std::to_string(a.b));
        return 1;
    });
    struct Case {
        uint32_t option;
        std::vector<std::string> shown, sent;
    } cases[] = {
        {0, {}, {}},                          // no message window: nothing at all
        {1, {"Hi/2/10/1"}, {"Hi/10/1"}},     // shown after its delay, sent at once
        {1 | 8, {}, {"Hi/10/1"}},             // network only
        {1 | 4, {"Hi/2/10/1"}, {}},           // no network
        {1 | 8 | 4, {}, {}},
    };
    for (const Case& c : cases) {
        shown.clear();
        sent.clear();
        // The option must be set before the run, which picks the destinations by it.
        set_setup_value(52, c.option);
        run_bang_command("!!2,10!Hi");
        EXPECT_EQ(shown, c.shown) << c.option;
        EXPECT_EQ(sent, c.sent) << c.option;
    }
    // Sink, hooks and setup values outlive the test, so they are put back for the tests that
    // follow.
    set_bang_message_sink(nullptr);
    reset_subsystem_hooks();
    reset_setup_values();
}

}  // namespace
