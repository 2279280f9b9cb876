/*
 * Checks how the scene setter's keys and faders reach the playbacks. A unit's wing slot, six units
 * to a slot, has to be enabled in wing_setup_word, or the serial option has to be on; otherwise
 * the handlers return 0. An accepted key or fader is turned into a playback number, 10 + 4 * unit
 * + column, and passed on through a hook. The setup words are global, so the fixture clears them
 * before and after each test.
 */
#include "shell_fixture.h"
#include "core/input/setup_options.h"

#include "core/input/board_test.h"
#include "core/input/console_services.h"
#include "core/input/scene_setter_input.h"

namespace {


struct SceneSetterInput : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        for (uint32_t& w : wing_setup_word) w = 0;
        set_board_test(false);
    }
    void TearDown() override {
        for (uint32_t& w : wing_setup_word) w = 0;
        set_board_test(false);
        ShellFixture::TearDown();
    }
};

}  // namespace

TEST_F(SceneSetterInput, KeysPressTheButtonsOfTheUnitsFourPlaybacks) {
    wing_setup_word[1] = 0x10;   // units 6-11
    // Keys run in four rows of four: the column is button % 4 and the playback button is 3 -
    // button / 4. Unit 7, button 5 is column 1, row 1, so playback 10 + 28 + 1 = 39 and button 2.
    struct Case {
        uint32_t unit, button;
        bool pressed;
        const char* call;
    } cases[] = {
        {6, 0, true, "press_fader_button(34,3,1,0)"},     // 10 + 4 * 6: select
        {7, 5, true, "press_fader_button(39,2,1,0)"},     // go of the second column
        {7, 10, false, "press_fader_button(40,1,0,0)"},   // pause
        {11, 15, true, "press_fader_button(57,0,1,0)"},   // flash of the last column
    };
    for (const Case& c : cases) {
        clear_recent_hook_calls();
        EXPECT_EQ(handle_scene_setter_key(c.unit, c.button, c.pressed), 1) << c.call;
        EXPECT_TRUE(called(c.call)) << c.call;
    }
}

TEST_F(SceneSetterInput, UnitsOfNoSceneSetterWingAreRefusedUnlessTheSerialWandIsOn) {
    wing_setup_word[0] = 0x100;   // the network wand covers wing slot 0 only
    // Unit 6 is the first of slot 1, whose setup word is still 0.
    EXPECT_EQ(handle_scene_setter_key(6, 0, true), 0);
    EXPECT_EQ(handle_scene_setter_fader(6, 0, 10), 0);
    EXPECT_EQ(handle_scene_setter_key(0, 16, true), 0);   // keys are 0-15
    EXPECT_FALSE(called("press_fader_button(34,3,1,0)"));
    set_setup_value(opt_serial_remote_protocol, 0x20);
    EXPECT_EQ(handle_scene_setter_key(6, 0, true), 1);
    EXPECT_TRUE(called("press_fader_button(34,3,1,0)"));
}

TEST_F(SceneSetterInput, FadersTouchTheirPlaybackFader) {
    wing_setup_word[0] = 0x10;
    EXPECT_EQ(handle_scene_setter_fader(2, 3, 200), 1);
    EXPECT_TRUE(called("set_fader_touch_state(21,200,1,0)"));   // 10 + 8 + 3
    // A unit has faders 0-3, so 4 is refused.
    EXPECT_EQ(handle_scene_setter_fader(2, 4, 200), 0);
}

TEST_F(SceneSetterInput, BoardTestReportsInsteadOfActing) {
    wing_setup_word[0] = 0x10;
    set_board_test(true);
    // The report counts from 1, so unit 1, button 2 reads as 2 and 3, and level 255 as 100%.
    // Outside board test mode this key would have pressed playback 10 + 4 + 2 = 16.
    EXPECT_EQ(handle_scene_setter_key(1, 2, true), 0);
    handle_scene_setter_fader(1, 1, 255);
    EXPECT_FALSE(called("press_fader_button(16,3,1,0)"));
    EXPECT_FALSE(called("set_fader_touch_state(15,255,1,0)"));
    const auto shown = messages();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Board test mode.  Scene Setter 2 button 3"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Board test mode.  Scene setter 2 fader 2 val 100%"), shown.end());
}
