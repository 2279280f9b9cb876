// The RECORD OPTIONS window: its boxes, its message line built from the attribute filter, the
// buttons of the three command modes and the channel-option dialog.
#include <gtest/gtest.h>

#include <string>

#include "core/heads/attributes.h"
#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/programmer/attribute_filter.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/record_options_window.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

namespace {

constexpr int ro = record_options_window_id;

class RecordOptions : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        reset_programmer_command_state();
        programmer_attribute_filter = ProgrammerAttributeFilter{};
        programmer_filter_on = false;
        record_options_window_state() = RecordOptionsWindowState{};
        Personality* spot = make_type("Spot", {0, 4});
        std::snprintf(spot->channels[0].name, sizeof spot->channels[0].name, "%s", "Dimmer");
        patch(1, 1, spot);
        select_head(1);
        register_window_type(ro, &record_options_window_init);
        open_window(ro);
    }
    void TearDown() override {
        reset_programmer_command_state();
        programmer_attribute_filter = ProgrammerAttributeFilter{};
        programmer_filter_on = false;
        WindowHarness::TearDown();
    }
    std::string message_line() {
        title(ro);
        return console_window(ro)->message;
    }
};

TEST_F(RecordOptions, TypeButtonsNameTheTypesOnTheMessageLine) {
    EXPECT_EQ(title(ro), "RECORD OPTIONS");
    EXPECT_EQ(message_line(), "Recording default");
    press_button(ro, 207);   // REC INT
    press_button(ro, 208);   // REC POS
    EXPECT_EQ(message_line(), "Recording Intensity Pos ");
    press_button(ro, 207);
    press_button(ro, 208);
    EXPECT_EQ(message_line(), "Recording nothing");
    press_button(ro, 403);   // back to the default
    EXPECT_EQ(message_line(), "Recording default");
    EXPECT_FALSE(programmer_filter_on);
}

// A filter by types switched on from outside the window (the fast dialog's type buttons) is the
// one the window names and the record takes.
TEST_F(RecordOptions, ATypeFilterSetElsewhereIsOnAndNamedByTheWindow) {
    ASSERT_EQ(toggle_attribute_type_filter(2), 1);   // positions
    EXPECT_TRUE(programmer_filter_on);
    EXPECT_EQ(message_line(), "Recording Pos ");
    ASSERT_EQ(toggle_attribute_type_filter(2), 1);
    EXPECT_EQ(message_line(), "Recording nothing");
    press_button(ro, 403);   // Rec Default
    EXPECT_FALSE(programmer_filter_on);
    EXPECT_EQ(message_line(), "Recording default");
}

TEST_F(RecordOptions, ABoxTogglesItsAttributeInTheFilter) {
    EXPECT_EQ(cell(ro, 0, 0), "O1|Dimmer") << "the selected head's channel";
    EXPECT_EQ(cell(ro, 0, 2), "O3|Shutter") << "an attribute the head has not";
    apply_mode(ro, 0, 0);   // Enter on box O1
    EXPECT_EQ(message_line(), "Recording individual attributes");
    EXPECT_EQ(cell_state(ro, 0, 0), 1) << "the selected head has an intensity channel";
    EXPECT_EQ(cell(ro, 0, 0), "O1") << "no channel names while the filter is on";
    apply_mode(ro, 0, 0);
    EXPECT_TRUE(programmer_filter_on) << "the filter stays on";
    EXPECT_EQ(cell_state(ro, 0, 0), 2);
}

TEST_F(RecordOptions, CopyModeTitlesTheWindowAndCopyHeadsAsksForTheHeads) {
    command_mode = mode_copy;
    EXPECT_EQ(title(ro), "COPY OPTIONS");
    EXPECT_EQ(message_line(), "Copy default");
    press_button(ro, 200);
    EXPECT_EQ(record_channel_option, 6);
    EXPECT_EQ(message(), "Select heads to copy");
    press_button(ro, 200);
    EXPECT_EQ(record_channel_option, 0);
    command_state.copy_destination_entered = 1;   // the source heads are chosen
    press_button(ro, 200);
    EXPECT_EQ(message(), "Select destination heads to copy to");
    press_button(ro, 200);
    command_state.copy_destination_entered = 0;
    command_mode = mode_include;
    EXPECT_EQ(title(ro), "INCLUDE OPTIONS");
    command_mode = 0;
}

// Focus hands the window the button bank; in INCLUDE mode the buttons outside its own faces act as
// in RECORD mode.
TEST_F(RecordOptions, FocusOwnsTheBankAndIncludeModeButtonsFallBackToTheRecordOptions) {
    soft_button_owner_window = 0;
    post_window_message(ro, message_focus);
    deliver();
    EXPECT_EQ(soft_button_owner_window, ro);
    command_mode = mode_include;
    title(ro);
    record_mode = 0;
    record_multi_step = false;
    const bool multi = record_multi_step;
    press_button(ro, 200);
    EXPECT_EQ(record_mode, 1);
    press_button(ro, 201);
    EXPECT_EQ(record_mode, 2);
    press_button(ro, 205);
    EXPECT_EQ(record_multi_step, !multi);
    press_button(ro, 206);
    EXPECT_TRUE(select_dialog_open()) << "the channel-option choice";
    EXPECT_EQ(record_options_window_state().choice_pending, 1);
    close_select_dialog();
    answer(ro, "");
    record_mode = 0;
    record_multi_step = multi;
    command_mode = 0;
}

// COPY UNLINKED shows and turns the flag the pending copy runs with: COPY takes it from the setting
// "Copy unlinked", and the button turns it.
TEST_F(RecordOptions, CopyUnlinkedTurnsTheFlagTheCopyRunsWith) {
    for (const uint32_t setting : {0u, 1u}) {
        SCOPED_TRACE(setting);
        set_setup_value(opt_copy_unlinked, setting);
        ASSERT_EQ(handle_command_key(key_copy), 1);
        ASSERT_TRUE(command_mode & mode_copy);
        title(ro);
        record_options_soft_buttons(ro);
        EXPECT_EQ(soft_button_normal_texts(205).style & 1, int(setting));
        press_button(ro, 205);
        EXPECT_EQ(command_state.copy_unlinked, uint16_t(!setting));
        EXPECT_EQ(soft_button_normal_texts(205).style & 1, int(!setting));
        clear_command_mode(0);
        reset_command_state();
    }
    set_setup_value(opt_copy_unlinked, 0);
}

TEST_F(RecordOptions, TheChannelOptionIsStoredOnlyWhenItIsOneOfTheDialogsRows) {
    press_button(ro, 206);
    EXPECT_STREQ(select_dialog_state.prompt, "Select an option for which channels are recorded");
    answer(ro, "2");   // "All of head"
    EXPECT_EQ(record_channel_option, 2);
    for (const char* bad : {"7", "-1", "65539", "2x"}) {
        press_button(ro, 206);
        answer(ro, bad);
        EXPECT_EQ(record_channel_option, 2) << bad << " is kept out";
        EXPECT_EQ(message(), "Invalid channel option") << bad;
        EXPECT_EQ(record_options_window_state().choice_pending, 0);
    }
    press_button(ro, 206);
    answer(ro, "");
    EXPECT_EQ(record_channel_option, 2) << "an empty answer only ends the choice";
    EXPECT_EQ(record_options_window_state().choice_pending, 0);
    press_button(ro, 203);
    EXPECT_EQ(record_channel_option, 3);
}

// The boxes name the channels of the programmer's first head as the table holds it at each draw:
// after the slot table is reallocated for another universe count, the old head is gone and the
// head patched into the new table is the one named.
TEST_F(RecordOptions, TheBoxesFollowTheProgrammerAcrossAReallocatedSlotTable) {
    deselect_all_heads();
    insert_programmer_channel(1);
    ASSERT_EQ(cell(ro, 0, 0), "O1|Dimmer") << "the programmer's head, none selected";

    console_settings.universe_count = 2;
    ASSERT_TRUE(allocate_channel_slots());
    EXPECT_EQ(cell(ro, 0, 0), std::string("O1|") + attribute_long_name(0)) << "no head: the attribute's name";

    Personality* wash = make_type("Wash", {0, 4});
    std::snprintf(wash->channels[0].name, sizeof wash->channels[0].name, "%s", "Level");
    patch(600, 2, wash);
    insert_programmer_channel(600);
    EXPECT_EQ(cell(ro, 0, 0), "O1|Level");
}

}  // namespace
