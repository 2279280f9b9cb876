// The HEAD MACROS window: the macros of the first selected head's type, the running one lit, the
// message for a type without macros, Enter starting the cursor's macro, and its close button.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/engine/engine_clock.h"
#include "core/input/command_keys.h"
#include "core/programmer/head_macros.h"
#include "core/programmer/programmer.h"
#include "core/show/object_store.h"
#include "console/windows/tests/window_harness.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_manager.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/head_macros_window.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "console/windows/window_widgets.h"

namespace {

constexpr int hm = head_macros_window_id;

class HeadMacrosWindow : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        reset_head_macros();
        register_window_type(hm, &head_macros_window_init);
        spot = make_type("Spot", {0, 2});
        add_macro(spot, "Reset");
        add_macro(spot, "Lamp On");
        patch(1, 1, spot);
        patch(5, 2, generic_dimmer());
        ASSERT_TRUE(allocate_programmer());
        open_window(hm);
    }
    void TearDown() override {
        reset_head_macros();
        for (PersonalityMacro* m = spot->macros; m;) {
            PersonalityMacro* next = m->next;
            free_personality_macro(m);
            m = next;
        }
        spot->macros = nullptr;
        free_programmer();
        WindowHarness::TearDown();
    }
    // A macro of two steps five seconds apart on the head's first channel.
    static void add_macro(Personality* p, const char* name) {
        PersonalityMacro* m = new_personality_macro(5);
        std::snprintf(m->name, sizeof m->name, "%s", name);
        m->channel_count = 1;
        m->step_count = 2;
        const uint8_t data[5] = {0, 50, 200, 50, 0};
        std::memcpy(m->data, data, sizeof data);
        m->next = p->macros;
        p->macros = m;
        ++p->macro_count;
    }
    Personality* spot = nullptr;
};

TEST_F(HeadMacrosWindow, ListsTheFirstSelectedTypesMacrosAndLightsTheRunningOne) {
    EXPECT_EQ(title(hm), "Head Macro : No heads selected");
    EXPECT_EQ(console_window(hm)->item_count, 0u);
    EXPECT_STREQ(console_window(hm)->message, "");

    select_head(1);
    title(hm);
    ASSERT_EQ(console_window(hm)->item_count, 2u);
    EXPECT_EQ(cell(hm, 0, 0), "Lamp On");
    EXPECT_EQ(cell(hm, 0, 1), "Reset");
    EXPECT_EQ(cell_state(hm, 0, 1), 2);

    console_window(hm)->cursor = 1;
    press_enter(hm);
    EXPECT_EQ(message(), "Running macro Reset");
    EXPECT_EQ(cell_state(hm, 0, 1), 1);
    EXPECT_EQ(cell_state(hm, 0, 0), 2);

    // Once the macro has ended it stays lit as the head type's last used one.
    for (int pass = 0; pass < 4 && step_running_head_macros(); ++pass)
        engine::engine_tick.store(engine::engine_tick.load() + 1000);
    ASSERT_EQ(running_head_macro(spot), nullptr) << "the macro has ended";
    EXPECT_EQ(cell_state(hm, 0, 1), 1);
    EXPECT_EQ(cell_state(hm, 0, 0), 2);
}

TEST_F(HeadMacrosWindow, DimmerShowsTheNoMacrosMessageAndCommandsDoNothing) {
    select_head(5);
    title(hm);
    EXPECT_EQ(console_window(hm)->item_count, 0u);
    EXPECT_STREQ(console_window(hm)->message, "No macros for selected heads.");

    deselect_all_heads();
    select_head(1);
    title(hm);
    console_window(hm)->cursor = 0;
    command_mode = mode_record;   // Enter under a pending command starts nothing
    press_enter(hm);
    command_mode = 0;
    EXPECT_EQ(running_head_macro(spot), nullptr);
}

TEST_F(HeadMacrosWindow, CloseButtonClosesTheWindowAndNoOtherDoes) {
    ASSERT_TRUE(console_window(hm)->state & window_shown);
    soft_button_owner_window = 0;
    post_window_message(hm, message_focus);
    deliver();
    EXPECT_EQ(soft_button_owner_window, hm) << "the focused window owns the buttons";
    EXPECT_EQ(button_label(209), "CLOSE WINDOW");
    EXPECT_EQ(button_label(400), " ");
    press_button(hm, 205);
    EXPECT_TRUE(console_window(hm)->state & window_shown);
    press_button(hm, 209);
    EXPECT_FALSE(console_window(hm)->state & window_shown);
}

}  // namespace
