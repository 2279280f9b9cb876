// CHOOSE CUR HEAD and EDIT HEAD in the PATCH window: the cursor row's head type becomes the chosen
// one, but only when the file name the show gives it is a plain name of the heads folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <string>

#include "core/files/head_type_exchange.h"
#include "core/heads/head_index.h"
#include "core/input/key_codes.h"
#include "core/show/channel_slots.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/patch_box.h"
#include "console/patch/patch_state.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "console/windows/tests/posted_messages.h"

namespace {

constexpr int pw = patch_window_id;

class PatchHeadChoice : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        reset_patch_window_state();
        current_personality = nullptr;
        spot = make_type("spot", {0, 4, 5});
        patch(1, 1, spot);
        register_window_box(pw, &make_patch_box);
        open_window(pw);
        press_button(pw, 200);   // the Heads view, cursor on head 1
    }
    void TearDown() override {
        current_personality = nullptr;
        WindowHarness::TearDown();
    }
    void shifted(int button) {
        set_key_down(key_shift, 1);
        press_button(pw, button);
        set_key_down(key_shift, 0);
    }
    Personality* spot = nullptr;
};

// The head type's file name is made of its manufacturer, name and mode, all read from the show.
TEST_F(PatchHeadChoice, ChooseCurHeadTakesTheCursorHeadsTypeWhenItsFileIsInTheHeadsFolder) {
    struct Case {
        const char* manufacturer;
        const char* file;   // null: refused
    };
    for (const Case& c : {Case{"Acme", "Acme_spot.hed"}, Case{"../../etc", nullptr}, Case{"sub/dir", nullptr},
                          Case{"a\\b", nullptr}}) {
        SCOPED_TRACE(c.manufacturer);
        current_personality = nullptr;
        patch_state.chosen_file[0] = 0;
        std::snprintf(spot->manufacturer, sizeof spot->manufacturer, "%s", c.manufacturer);
        shifted(204);
        EXPECT_EQ(current_personality, c.file ? spot : nullptr);
        EXPECT_STREQ(patch_state.chosen_file, c.file ? c.file : "");
        EXPECT_EQ(message(), c.file ? std::string("Chose ") + c.file : "Head file must be in the heads folder");
    }
    EXPECT_EQ(patch_state.pending, uint32_t(pending_none));
}

TEST_F(PatchHeadChoice, EditHeadOpensTheHeadEditorOnTheCursorHeadsType) {
    std::snprintf(spot->manufacturer, sizeof spot->manufacturer, "%s", "Acme");
    clear_window_messages();
    set_key_down(key_shift, 1);
    post_window_message(pw, message_command, command_soft_button, 207);
    deliver_posted_to(pw);   // the PATCH window acts; what it posts stays queued
    set_key_down(key_shift, 0);
    EXPECT_EQ(current_personality, spot);
    const std::vector<Posted> posted = posted_messages();
    EXPECT_NE(std::find(posted.begin(), posted.end(), Posted{11, message_command, command_open, 0}), posted.end());
    clear_window_messages();

    // Without a head under the cursor nothing is chosen.
    current_personality = nullptr;
    console_window(pw)->cursor = 5 * console_window(pw)->columns;
    shifted(207);
    EXPECT_EQ(current_personality, nullptr);
    EXPECT_EQ(message(), "Could not re choose personality");
}

// CHOOSE DIM/MEDIA asks the kind; the generic dimmer comes from the built-in head types.
TEST_F(PatchHeadChoice, ChooseDimmerTakesTheGenericDimmerAndStelmarIsReportedMissing) {
    press_button(pw, 205);
    ASSERT_EQ(select_dialog_state.open, 1);
    EXPECT_STREQ(select_dialog_state.prompt, "Select head type");
    ASSERT_EQ(select_dialog_state.count, 5);
    EXPECT_STREQ(select_dialog_state.choices[2].text, "Stelmar");
    answer(pw, "0");
    ASSERT_NE(current_personality, nullptr);
    EXPECT_EQ(message(), "Chose Generic Dimmer");
    EXPECT_EQ(patch_state.pending, uint32_t(pending_none));

    press_button(pw, 205);
    answer(pw, "3");
    EXPECT_EQ(current_personality, nullptr);
    EXPECT_EQ(message(), "Can't find Stelmar");

    shifted(205);   // the dimmer at once
    EXPECT_NE(current_personality, nullptr);
    EXPECT_EQ(message(), "Chose Generic Dimmer");
}

// A head type chosen in any view becomes the one the head editor works on: its file in the heads
// folder is the shared chosen path, and the editor's edited and new marks are cleared.
TEST_F(PatchHeadChoice, AChosenHeadTypeIsTheHeadEditorsFileWithNothingLeftToLose) {
    std::snprintf(spot->manufacturer, sizeof spot->manufacturer, "%s", "Acme");
    for (int view_button : {200, 201, 202}) {
        SCOPED_TRACE(view_button);
        press_button(pw, view_button);
        console_window(pw)->cursor = 0;   // head 1's row, or channel 1
        current_personality = nullptr;
        std::snprintf(current_head_file_path, sizeof current_head_file_path, "%s", "/elsewhere/old.hed");
        head_type_edited = false;   // no question
        head_index_stale = true;
        shifted(204);
        EXPECT_EQ(current_personality, spot);
        EXPECT_EQ(std::string(current_head_file_path), heads_folder_path() + "/Acme_spot.hed");
        EXPECT_FALSE(head_type_edited);
        EXPECT_FALSE(head_index_stale);
    }
    // The library's generic dimmer likewise.
    head_index_stale = true;
    shifted(205);
    ASSERT_NE(current_personality, nullptr);
    EXPECT_NE(std::string(current_head_file_path).find(heads_folder_path() + "/"), std::string::npos);
    EXPECT_FALSE(head_index_stale);
}

}  // namespace
