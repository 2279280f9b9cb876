#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/system_status.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>

class SetupOptions : public ::testing::Test {
protected:
    void SetUp() override { reset_setup_values(); }
    void TearDown() override {
        reset_setup_values();
        std::memset(setup_option_hidden, 0, sizeof setup_option_hidden);
    }
    std::string formatted(uint32_t id) {
        char text[40];
        format_setup_option(setup_option_index(id), text);
        return text;
    }
};

TEST_F(SetupOptions, TableHoldsEveryOptionOnceInSectionOrder) {
    std::set<uint32_t> ids;
    int titles = 0;
    for (int i = 0; i < setup_option_count; ++i) {
        const SetupOption& o = setup_options[i];
        if (o.id == 0 && o.name[0]) ++titles;
        if (o.id != 0 && o.id != 65535 && o.id != 154) {
            EXPECT_TRUE(ids.insert(o.id).second) << o.id;
        }
        EXPECT_EQ(o.value == nullptr, o.id == 0 || o.id == 65535) << i;
    }
    EXPECT_EQ(titles, 11);
    EXPECT_STREQ(setup_options[0].name, "Mode settings");
    // Two entries share 154: the first in the table answers.
    EXPECT_STREQ(setup_options[setup_option_index(154)].name, "Run in Execute window");
}

TEST_F(SetupOptions, FindGivesPromptAndChoices) {
    char prompt[64];
    const SetupChoice* choices;
    uint16_t count;
    ASSERT_EQ(find_setup_option(148, prompt, &choices, &count), 1);
    EXPECT_STREQ(prompt, "Set option Extended logging");
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(choices[0].label, "No");
    EXPECT_STREQ(choices[1].label, "Yes");
    ASSERT_EQ(find_setup_option(82, prompt, &choices, &count), 1);   // not a list
    EXPECT_EQ(count, 0);
    EXPECT_EQ(find_setup_option(999, prompt, &choices, &count), 0);
    EXPECT_STREQ(prompt, "");
    EXPECT_EQ(find_setup_option(0, prompt, &choices, &count), 0);
}

TEST_F(SetupOptions, ShortFormatsByType) {
    set_setup_float_value(opt_time_zone, 5.5f);
    set_setup_value(opt_ip_address, 192u | 168u << 8 | 0u << 16 | 1u << 24);
    set_setup_value(opt_start_mode, 7);   // no such choice
    set_setup_value(129, 100);            // ticks
    set_setup_value(140, 0xbeef);
    set_setup_value(opt_net_session_id, uint32_t(-3));
    set_setup_value(opt_sacn_priority, 5);
    EXPECT_EQ(formatted(opt_time_zone), "5.50");
    EXPECT_EQ(formatted(opt_ip_address), "192.168.0.1");
    EXPECT_EQ(formatted(opt_start_mode), "007");
    EXPECT_EQ(formatted(129), "3.00s");
    EXPECT_EQ(formatted(140), "0000beef");
    EXPECT_EQ(formatted(opt_net_session_id), "-3");
    EXPECT_EQ(formatted(opt_sacn_priority), "005");
    EXPECT_EQ(formatted(opt_show_file_path), "show");
    set_setup_value(opt_start_mode, 16);
    EXPECT_EQ(formatted(opt_start_mode), "Multi Windows client");
    char text[40];
    EXPECT_EQ(format_setup_option(0, text), 0);     // section title
    EXPECT_EQ(format_setup_option(190, text), 0);
    setup_option_hidden[setup_option_index(opt_time_zone)] = 1;
    EXPECT_EQ(format_setup_option(setup_option_index(opt_time_zone), text), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(SetupOptions, EqualsReadsTheOptionsWidth) {
    set_setup_value(opt_debug_mode, 32);
    EXPECT_TRUE(setup_option_equals(opt_debug_mode, 32));
    EXPECT_FALSE(setup_option_equals(opt_debug_mode, 0x10020));
    set_setup_value(140, 0x10020);
    EXPECT_TRUE(setup_option_equals(140, 0x10020));
    EXPECT_FALSE(setup_option_equals(999, 0));
}

TEST_F(SetupOptions, EditPreparesKindPromptAndText) {
    int kind;
    char prompt[64], text[160];
    const SetupChoice* choices;
    uint16_t count;
    uint32_t current;
    set_setup_value(opt_activate_playbacks, 2);
    ASSERT_EQ(get_setup_option_edit(setup_option_index(opt_activate_playbacks), &kind, prompt, &choices, &count, &current, text), 1);
    EXPECT_EQ(kind, 2);
    EXPECT_STREQ(prompt, "Set \"Activate playbacks on start\"");
    EXPECT_EQ(count, 7);
    EXPECT_EQ(current, 2u);
    // The list order is not the value order: "Remote control" (3) is the fifth choice.
    set_setup_value(opt_start_mode, 3);
    get_setup_option_edit(setup_option_index(opt_start_mode), &kind, prompt, &choices, &count, &current, text);
    EXPECT_EQ(current, 4u);
    set_setup_float_value(opt_latitude, 51.5f);
    get_setup_option_edit(setup_option_index(opt_latitude), &kind, prompt, &choices, &count, &current, text);
    EXPECT_EQ(kind, 1);
    EXPECT_STREQ(text, "51.500000");
    set_setup_value(140, 0xff);
    get_setup_option_edit(setup_option_index(140), &kind, prompt, &choices, &count, &current, text);
    EXPECT_EQ(kind, 0);
    EXPECT_STREQ(text, "000000ff");
    // A text option puts its value on the command line for editing.
    set_setup_text_value(97, "StageNet");
    get_setup_option_edit(setup_option_index(97), &kind, prompt, &choices, &count, &current, text);
    EXPECT_STREQ(text, "StageNet");
    EXPECT_STREQ(command_line_text, "StageNet");
    EXPECT_EQ(get_setup_option_edit(0, &kind, prompt, &choices, &count, &current, text), 0);
}

TEST_F(SetupOptions, WirelessKeyIsNeverShown) {
    set_setup_text_value(opt_wireless_key, "hunter2-secret");
    EXPECT_EQ(formatted(opt_wireless_key), "********");
    command_line_text[0] = 0;
    int kind;
    char prompt[64], text[160];
    const SetupChoice* choices;
    uint16_t count;
    uint32_t current;
    get_setup_option_edit(setup_option_index(opt_wireless_key), &kind, prompt, &choices, &count, &current, text);
    EXPECT_EQ(kind, 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(std::strstr(command_line_text, "hunter2"), nullptr);
    EXPECT_STREQ(setup_text_value(opt_wireless_key), "hunter2-secret");
    set_setup_text_value(opt_wireless_key, "");
    EXPECT_EQ(formatted(opt_wireless_key), "");
}

TEST_F(SetupOptions, ChoiceListHoldsNameableOptions) {
    int n = build_setup_choice_list();
    ASSERT_GT(n, 0);
    bool has_text = false, has_ip = false, has_float = false;
    for (int i = 0; i < n; ++i) {
        uint32_t id = setup_choice_list[i].id;
        has_text |= id == opt_show_file_path;
        has_ip |= id == opt_ip_address;
        has_float |= id == opt_time_zone;
    }
    EXPECT_FALSE(has_text);
    EXPECT_FALSE(has_ip);
    EXPECT_TRUE(has_float);
    EXPECT_EQ(setup_choice_list[0].id, 1u);
}

TEST_F(SetupOptions, LoggingOptionsReachTheWriters) {
    EXPECT_TRUE(standard_logging_on());
    EXPECT_FALSE(extended_logging_on());
    set_setup_value(opt_extended_logging, 1);
    EXPECT_TRUE(extended_logging_on());
    set_setup_value(opt_standard_logging, 1);
    EXPECT_FALSE(standard_logging_on());
}

TEST(SystemStatus, LabelsAndValues) {
    char text[256];
    format_system_status(97, 0, text);
    EXPECT_STREQ(text, "Art-Net 21");
    format_system_status(97, 1, text);
    EXPECT_STREQ(text, "");
    format_system_status(1, 1, text);
    EXPECT_STREQ(text, "PC");
    format_system_status(23, 1, text);
    EXPECT_STREQ(text, "0/100");
    format_system_status(58, 0, text);
    EXPECT_STREQ(text, "Console 1");
    format_system_status(187, 0, text);
    EXPECT_STREQ(text, "Tracker 10");
    format_system_status(3, 1, text);
    EXPECT_EQ(std::string(text).rfind("1.8.0.5 Build 16021 Qt:", 0), 0u);
    format_system_status(56, 1, text);
    EXPECT_STREQ(text, "Normal ");
    format_system_status(1, 2, text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(format_system_status(500, 0, text), 1);
}
