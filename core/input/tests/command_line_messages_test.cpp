/*
 * Posts messages and checks that each reaches both the installed sink and the recent list, and
 * that over-long text is cut without splitting a character.
 */
#include "core/input/command_line_messages.h"

#include <gtest/gtest.h>
#include <string>

namespace {
std::vector<CommandLineMessage> seen;
void record(const CommandLineMessage& m) { seen.push_back(m); }
}  // namespace

TEST(CommandLineMessages, PostedMessagesReachSinkAndRecentList) {
    clear_recent_command_line_messages();
    seen.clear();
    set_command_line_sink(&record);
    post_command_line_message("Out of space for scene data", true);
    show_message("Saved", false);
    post_command_line_progress("Expanding", 2.0f);
    // Removed before the checks, so that later posts do not reach record.
    set_command_line_sink(nullptr);

    auto recent = recent_command_line_messages();
    ASSERT_EQ(recent.size(), 3u);
    EXPECT_EQ(recent[0].text, "Out of space for scene data");
    EXPECT_TRUE(recent[0].error);
    EXPECT_FALSE(recent[1].error);
    EXPECT_TRUE(recent[2].progress);
    EXPECT_FLOAT_EQ(recent[2].fraction, 2.0f);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(current_command_line_message().text, "Expanding");
}

TEST(CommandLineMessages, LongTextCutAtCharacterBoundary) {
    std::string text(198, 'a');
    text += "\xc3\xa9\xc3\xa9";   // two-byte characters straddling byte 199
    // The first two-byte character would end just past a cut at 199 bytes, so it is dropped whole
    // and 198 bytes remain.
    post_command_line_message(text.c_str(), false);
    std::string stored = current_command_line_message().text;
    EXPECT_EQ(stored.size(), 198u);
    post_command_line_message(nullptr, false);
    EXPECT_EQ(current_command_line_message().text, "");
}
