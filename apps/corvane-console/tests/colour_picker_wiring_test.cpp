// The connected console's COLOUR window opens the colour picker from its picker button, and red
// chosen on the picker's wheel reaches three selected RGB heads through the programmer.
#include "core/engine/engine_command.h"
#include "core/engine/engine_queues.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/heads/gel_table.h"
#include "core/heads/personality.h"
#include "core/heads/personality_registry.h"
#include "core/programmer/programmer.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/patching.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "apps/corvane-console/tests/connected_console.h"
#include "console/patch/palette_window.h"
#include "console/tools/colour_dialog.h"
#include "console/tools/colour_programmer.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"

#include <QTest>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/tests/engine_queue_drain.h"

namespace {

void deliver() {
    for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
}

// Three RGB heads selected at full blue, the COLOUR window open and its picker button pressed.
struct ColourPickerWiring : ::testing::Test {
    ColourDialog* picker = nullptr;

    void SetUp() override {
        start_connected_console();
        init_window_records();
        clear_window_messages();
        console_settings = ConsoleSettings{};
        console_settings.universe_count = 1;
        clear_personality_list();
        ASSERT_TRUE(allocate_channel_slots());
        ASSERT_TRUE(allocate_programmer());
        Personality* rgb = make_test_head_type("LED", {16, 17, 18}, person_rgb_mixing);
        for (uint32_t h = 0; h < 3; ++h) ASSERT_EQ(patch_personality_at(1 + 3 * h, h + 1, rgb, "LED"), 1);
        rebuild_patch_indexes();
        for (uint32_t h = 0; h < 3; ++h) select_head(1 + 3 * h);
        set_blue();
        post_window_message(colour_window_id, message_command, command_open, 0);
        deliver();
        post_window_message(colour_window_id, message_command, command_soft_button, 202);
        deliver();
        picker = colour_picker_window();
        ASSERT_NE(picker, nullptr) << "the picker button opened the picker";
    }
    void TearDown() override {
        delete picker;
        delete colour_programmer;
        colour_programmer = nullptr;
        delete window_widget(colour_window_id);
        set_window_widget(colour_window_id, nullptr);
        deselect_all_heads();
        free_programmer();
        drain_engine_queue();   // the engine takes the patch and the programmer's stacks, and hands them back
        reset_channel_slots();
        init_window_records();
        clear_window_messages();
        reset_subsystem_hooks();
        engine::reset_engine_hooks();
    }

    // Full blue in the programmer: the wheel keeps the edited colour's intensity.
    static void set_blue() {
        for (uint32_t h = 0; h < 3; ++h)
            for (uint32_t k = 0; k < 3; ++k) set_channel_programmer_value(1 + 3 * h + k, k == 2 ? 255 : 0, nullptr);
    }
    static std::vector<uint8_t> head_values() {
        std::vector<uint8_t> v;
        for (uint32_t ch = 1; ch <= 9; ++ch) v.push_back(uint8_t(channel_slot_table[ch].value));
        return v;
    }
    // A console key pressed and released on the front panel, its window messages delivered.
    static void panel_key(uint32_t code) {
        dispatch_key(key_press | key_from_panel | code, 0);
        dispatch_key(key_from_panel | code, 0);
        deliver();
    }
};

TEST_F(ColourPickerWiring, ThePickerButtonOpensThePickerAndItsRedReachesTheSelectedHeads) {
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(colour_picker_active, 1);
    ASSERT_EQ(picker->colourState()->colourCount(), 3u);

    ColourWheel* wheel = picker->colourWheel();
    const QRect r = wheel->pictureRect();
    QTest::mouseClick(wheel->viewport(), Qt::LeftButton, Qt::NoModifier, r.topLeft() + QPoint(r.width() - 5, r.height() / 2));
    for (uint32_t h = 0; h < 3; ++h) {
        SCOPED_TRACE(h);
        EXPECT_EQ(channel_slot_table[1 + 3 * h].value, 0xFF);
        EXPECT_EQ(channel_slot_table[2 + 3 * h].value, 0x00);
        EXPECT_EQ(channel_slot_table[3 + 3 * h].value, 0x00);
    }

    // A change of selection reaches the picker when the console marks its data windows changed.
    deselect_all_heads();
    select_head(1);
    mark_data_windows_dirty();
    EXPECT_EQ(picker->colourState()->colourCount(), 1u);
}

TEST_F(ColourPickerWiring, TheConsolesCursorAndEnterKeysPickAGelWhileThePickerIsShown) {
    reset_gel_table();
    define_gel(1026, "Bright Pink", 0xFF0080);
    define_gel(1106, "Primary Red", 0xFF0000);
    index_gel_names();
    picker->gelListModel()->buildAll();
    picker->showPage(1);
    (void)picker->grab();   // lays the gel grid out in columns
    EXPECT_EQ(key_target_window(), ColourDialog::window_id);

    // RIGHT moves the highlight from L026 to L106 and ENTER applies it: red on every head.
    panel_key(key_right);
    panel_key(key_enter);
    EXPECT_EQ(head_values(), (std::vector<uint8_t>{0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0}));

    // Hidden, the picker gives the keys back to the console's windows.
    picker->hide();
    EXPECT_EQ(colour_picker_active, 0);
    EXPECT_NE(key_target_window(), ColourDialog::window_id);
    reset_gel_table();
}

}  // namespace
