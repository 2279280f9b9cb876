// The desk controls behind CTRL on encoders 400 to 407: their buttons lock the desk, darken and
// light the desk, mute and step the desk lamp; their turns keep every level inside its range; the
// legends say the new state.
#include <gtest/gtest.h>

#include <string>

#include "console/shell/desk_controls.h"
#include "console/shell/layout_buttons.h"
#include "console/shell/tests/shell_test_application.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/tests/soft_button_bank.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/key_sources.h"
#include "core/input/shell_state.h"
#include "core/input/status_line.h"

namespace {

struct DeskControlsTest : ::testing::Test {
    void SetUp() override {
        shell_test_application();
        bank = std::make_unique<SoftButtonBank>();
        // The defaults come first, then the screens and the lamp go to 127, the top of their
        // range; the LEDs keep their default.
        panel_lamps = PanelLampSettings{};
        panel_lamps.display_brightness = panel_lamps.wing_lcd_brightness = panel_lamps.desk_lamp_level = 127;
        console_settings = ConsoleSettings{};
        contrast_wing = 0xffff;
        desk_locked = false;
        clear_recent_command_line_messages();
        // This runs last, so that the legends are made from the values set above.
        update_layout_buttons();
    }
    void TearDown() override {
        // CTRL is global key state; releasing it here stops a test that ended early from leaving
        // it held for the next one.
        set_key_down(key_ctrl, 0);
        desk_locked = false;
        panel_lamps = PanelLampSettings{};
        console_settings = ConsoleSettings{};
        contrast_wing = 0xffff;
        bank.reset();
    }
    static void press(int control) { global_window_proc(273, 303, control); }
    // The steps are stored first and the message then makes the desk take them up. CTRL must be
    // down while the message is handled, since it selects which face is turned.
    static void turn(int encoder, int steps) {
        set_key_down(key_ctrl, 1);
        add_encoder_steps(encoder, steps);
        global_window_proc(273, 305, encoder);
        set_key_down(key_ctrl, 0);
    }
    // The CTRL legend's three lines, joined by "|".
    static std::string legend(int encoder) {
        const EncoderFace& f = SoftButtonBank::at(encoder)->encoderFaces[face_ctrl];
        return std::string(f.legend[0]) + "|" + f.legend[1] + "|" + f.legend[2];
    }
    static std::string last_message() {
        const auto& m = recent_command_line_messages();
        // With no message at all an empty string is returned, so the comparison fails plainly
        // instead of reading the back of an empty list.
        return m.empty() ? std::string() : m.back().text;
    }
    std::unique_ptr<SoftButtonBank> bank;
};

}  // namespace

TEST_F(DeskControlsTest, TheButtonsAndLegendsStartAsTheDeskStands) {
    EXPECT_EQ(SoftButtonBank::at(400)->faces[face_ctrl].text[0], std::string("lock/unlck"));
    EXPECT_EQ(SoftButtonBank::at(403)->faces[face_ctrl].text[0], std::string("on/off"));
    EXPECT_EQ(SoftButtonBank::at(405)->faces[face_ctrl].text[0], std::string(""));
    // The levels set to 127 read 100%. A legend of two lines ends with a bar, as its third line is
    // empty.
    const char* expected[8] = {"Desk|Un-locked|",      "All Desk|Brightness|100%", "Sound|Volume|49%",
                               "LEDs|Brightness|Off",  "Desklamp|Brightness|White 100%", "Wing LCD|Contrast|0%",
                               "Wing LCD|Brightness|100%", "Display|Brightness|100%"};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(legend(400 + k), expected[k]) << 400 + k;
}

TEST_F(DeskControlsTest, LockingSaysSoAndUnlockingLightsADarkenedDesk) {
    // One press changes three things together: the backlights, the lamp mode and the LEDs.
    press(401);
    EXPECT_EQ(panel_lamps.backlights_off, 1);
    EXPECT_EQ(panel_lamps.desk_lamp_mode, 1);
    EXPECT_EQ(panel_lamps.led_brightness, 0);
    EXPECT_EQ(legend(401), "All Desk|Brightness|Off");
    EXPECT_EQ(legend(407), "Display|Brightness|Off");
    press(400);
    EXPECT_TRUE(desk_locked);
    EXPECT_EQ(last_message(), "Desk is locked");
    EXPECT_EQ(legend(400), "Desk|Locked|");
    // Unlocking also undoes the darkening from before the lock. The LEDs come back at full
    // brightness, although they were off when the test began.
    press(400);
    EXPECT_FALSE(desk_locked);
    EXPECT_EQ(last_message(), "Unlocked");
    EXPECT_EQ(panel_lamps.backlights_off, 0);
    EXPECT_EQ(panel_lamps.desk_lamp_mode, 0);
    EXPECT_EQ(panel_lamps.led_brightness, 127);
    EXPECT_EQ(legend(401), "All Desk|Brightness|100%");
}

TEST_F(DeskControlsTest, TheDeskLampButtonStepsWhiteOffBlueAlways) {
    // The button goes round 0, 1, 2, 4 and back to 0. Mode 3 is not on that round, but a desk
    // found in it moves on to 4. Each row sets its own starting mode, so the rows do not depend on
    // each other.
    struct Step {
        uint16_t from, to;
        const char* shown;
    } steps[] = {{0, 1, "Off"}, {1, 2, "Blue 100%"}, {2, 4, "Always 100%"}, {4, 0, "White 100%"}, {3, 4, "Always 100%"}};
    for (const Step& s : steps) {
        panel_lamps.desk_lamp_mode = s.from;
        press(404);
        EXPECT_EQ(panel_lamps.desk_lamp_mode, s.to) << s.from;
        EXPECT_EQ(legend(404), std::string("Desklamp|Brightness|") + s.shown) << s.from;
    }
    press(402);
    EXPECT_EQ(legend(402), "Sound|Volume|Muted");
    // The LEDs start dark, so the first press takes them to 127 and the second back to 0.
    press(403);
    EXPECT_EQ(panel_lamps.led_brightness, 127);
    press(403);
    EXPECT_EQ(panel_lamps.led_brightness, 0);
}

TEST_F(DeskControlsTest, TurnsKeepEveryLevelInItsRange) {
    panel_lamps.led_brightness = 120;
    panel_lamps.display_brightness = 1;
    // 120 + 10 stops at 127, 1 + 10 gives 11, and the wing screens stay at their 127. Percentages
    // are cut, not rounded: 11 of 127 is 8.66 and shows as 8%.
    turn(401, 10);   // all three levels at once
    EXPECT_EQ(panel_lamps.led_brightness, 127);
    EXPECT_EQ(panel_lamps.display_brightness, 11);
    EXPECT_EQ(panel_lamps.wing_lcd_brightness, 127);
    EXPECT_EQ(legend(403), "LEDs|Brightness|100%");
    EXPECT_EQ(legend(407), "Display|Brightness|8%");
    // The same turn has two lower limits: 0 for the LEDs and 1 for both kinds of screen.
    turn(401, -500);
    EXPECT_EQ(panel_lamps.led_brightness, 0);
    EXPECT_EQ(panel_lamps.display_brightness, 1);   // the screens never go fully dark by turning
    EXPECT_EQ(panel_lamps.wing_lcd_brightness, 1);

    turn(402, 100);
    EXPECT_EQ(console_settings.desk_volume, 127);
    // The lamp may be turned down to 0, unlike the screens.
    turn(404, -200);
    EXPECT_EQ(panel_lamps.desk_lamp_level, 0);
    turn(405, 64);   // every wing's contrast and the all-wings value
    EXPECT_EQ(panel_lamps.wing_lcd_contrast[0], 64);
    EXPECT_EQ(panel_lamps.wing_lcd_contrast[7], 64);
    EXPECT_EQ(legend(405), "Wing LCD|Contrast|50%");
    // The wing index counts from 0 and the legend from 1, so 2 reads "Wing 3". Only that wing
    // moves, from 64 to 54, which is 42.5% and shows as 42%.
    contrast_wing = 2;
    turn(405, -10);
    EXPECT_EQ(panel_lamps.wing_lcd_contrast[2], 54);
    EXPECT_EQ(panel_lamps.wing_lcd_contrast[3], 64);
    EXPECT_EQ(legend(405), "Wing 3 LCD|Contrast|42%");
    // Without CTRL the encoder's own face is turned, and the desk stays as it is.
    add_encoder_steps(407, 5);
    global_window_proc(273, 305, 407);
    // The level is still the 1 left by the long turn down; had the five steps reached it, it would
    // be 6.
    EXPECT_EQ(panel_lamps.display_brightness, 1);
}
