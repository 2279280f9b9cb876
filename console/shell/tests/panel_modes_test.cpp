// The panel modes: the window area of each mode at the widths and heights where its rules
// change, the compact mode's saved size, the roles that force their own mode, the modes kept for
// the next start, and wing mode giving the operator's colour scheme back when it ends.
#include <gtest/gtest.h>

#include "console/shell/panel_modes.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/panel_layout.h"
#include "core/engine/control_surface.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_services.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/input/shell_state.h"

namespace {

struct PanelModesTest : ::testing::Test {
    void SetUp() override {
        reset_setup_values();
        reset_core_startup_state();
        reset_panel_layout();
        panel_state = PanelState{};
    }
    void TearDown() override {
        reset_setup_values();
        reset_core_startup_state();
        reset_panel_layout();
        panel_state = PanelState{};
        set_colour_scheme(1);
    }
};

}  // namespace

TEST(WindowAreaForMode, EachModesRuleAtItsBoundaries) {
    const struct {
        int mode, w, h;
        PanelArea area;
    } cases[] = {
        {0, 639, 479, {20, 0, 416, 312}},       {0, 640, 480, {20, 0, 416, 312}},
        {0, 1000, 549, {20, 0, 776, 381}},      {0, 1001, 550, {20, 15, 800, 367}},
        {0, 1140, 749, {40, 15, 800, 566}},     {0, 1141, 750, {40, 15, 771, 575}},
        {10, 1280, 819, {40, 15, 910, 575}},    {10, 1280, 820, {40, 15, 910, 545}},
        {1, 1024, 270, {35, 0, 584, 65}},
        {2, 1140, 746, {40, 136, 800, 596}},    {2, 1141, 746, {40, 136, 801, 596}},
        {15, 1000, 746, {20, 86, 776, 646}},
        {3, 1024, 746, {0, 25, 1020, 717}},     {6, 1024, 746, {0, 0, 800, 600}},
        {7, 1024, 746, {80, 60, 864, 682}},
        {8, 1024, 700, {110, 220, 654, 105}},   {8, 1024, 701, {110, 390, 654, 105}},
        {9, 1024, 746, {0, 0, 1019, 741}},      {11, 1024, 746, {0, 0, 0, 0}},
        {12, 1024, 479, {80, 0, 634, 312}},     {12, 1024, 480, {80, 0, 634, 260}},
        {12, 1024, 549, {80, 0, 634, 329}},     {12, 1024, 550, {80, 10, 634, 320}},
        {16, 1920, 1080, {0, 0, 1920, 820}},    {18, 1920, 1080, {0, 0, 1920, 820}},
        {17, 1920, 1080, {0, 0, 1920, 1080}},
    };
    for (const auto& c : cases) {
        const PanelArea a = window_area_for_mode(c.mode, c.w, c.h);
        EXPECT_EQ((std::array<int, 4>{a.left, a.top, a.width, a.height}),
                  (std::array<int, 4>{c.area.left, c.area.top, c.area.width, c.area.height}))
            << "mode " << c.mode << " at " << c.w << " by " << c.h;
        EXPECT_FALSE(a.keep_size);
    }
    for (int mode : {4, 5, 13, 14, 19}) EXPECT_TRUE(window_area_for_mode(mode, 1024, 746).keep_size) << mode;
}

TEST_F(PanelModesTest, AResizeLaysTheCurrentModeOutAgainWithoutChangingIt) {
    resize_panel(1280, 746);
    EXPECT_EQ(get_panel_mode(), 12);
    EXPECT_EQ(panel_metrics.origin_x, 80);
    EXPECT_EQ(panel_metrics.origin_y, 10);
    EXPECT_EQ(panel_metrics.panel_height, 746 - 230);
}

TEST_F(PanelModesTest, TheCompactModeKeepsThePanelSizeToComeBackTo) {
    resize_panel(1280, 768);
    set_panel_mode(1);
    EXPECT_EQ(panel_state.height, 270);
    set_panel_mode(0);
    EXPECT_EQ(panel_state.width, 1280);
    EXPECT_EQ(panel_state.height, 768);
}

TEST_F(PanelModesTest, ThePlaybackAndWandRolesForceTheirModes) {
    start_flags.playback_start_mode = 1;
    set_panel_mode(0);
    EXPECT_EQ(panel_state.last_geometry_mode, 7);
    set_panel_mode(3);
    EXPECT_EQ(panel_state.last_geometry_mode, 3);
    start_flags.wand = 1;   // the wand role wins
    set_panel_mode(3);
    EXPECT_EQ(panel_state.last_geometry_mode, 11);
}

TEST_F(PanelModesTest, OnlyTheListedModesAreKeptForTheNextStart) {
    set_panel_mode(8);
    EXPECT_EQ(console_settings.remembered_panel_mode, 8);
    set_panel_mode(9);
    EXPECT_EQ(console_settings.remembered_panel_mode, 8);
    set_panel_mode(2);
    EXPECT_EQ(console_settings.remembered_panel_mode, 2);
}

// The base task brings the kept mode back once a run, and not over wing mode.
TEST_F(PanelModesTest, TheKeptModeComesBackOnceARun) {
    const struct {
        uint16_t kept;
        bool wing;
        int mode_after;
    } cases[] = {{8, false, 8}, {0, false, 12}, {16, true, 16}, {1, false, 1}, {6, false, 12}, {9, false, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kept " << c.kept << " wing " << c.wing);
        reset_panel();
        set_panel_mode(c.wing ? 16 : 12);
        console_settings.remembered_panel_mode = c.kept;
        apply_remembered_panel_mode();
        EXPECT_EQ(get_panel_mode(), c.mode_after);
        set_panel_mode(2);
        console_settings.remembered_panel_mode = 8;
        apply_remembered_panel_mode();   // once only
        EXPECT_EQ(get_panel_mode(), 2);
        set_panel_mode(12);
    }
    console_settings.remembered_panel_mode = 0;
}

TEST_F(PanelModesTest, LeavingWingModeGivesTheOperatorsColourSchemeBack) {
    set_setup_value(opt_colour_scheme, 5);
    set_colour_scheme(5);
    set_panel_mode(16);
    EXPECT_EQ(panel_state.wing_mode, halvard_wing_mode);
    EXPECT_EQ(current_colour_scheme, 3);
    EXPECT_EQ(soft_button_count, 16);
    EXPECT_EQ(soft_button_bank_count, 16);
    set_setup_value(opt_colour_scheme, 2);
    set_panel_mode(18);   // from one wing mode to another: still the wing scheme, its setting too
    EXPECT_EQ(current_colour_scheme, 3);
    EXPECT_EQ(setup_value(opt_colour_scheme), 3u);
    set_panel_mode(12);
    EXPECT_EQ(panel_state.wing_mode, 0);
    EXPECT_EQ(current_colour_scheme, 5);
    EXPECT_EQ(setup_value(opt_colour_scheme), 5u);
    EXPECT_EQ(soft_button_count, 12);
    EXPECT_EQ(soft_button_bank_count, 12);
}

// The Ostrel surface takes wing 1: a Halvard wing set up there (with its top part on wing 2)
// gives way with an error, and the switch goes on; other wings and a second entry keep theirs.
TEST_F(PanelModesTest, EnteringOstrelTakesAHalvardWingOffWing1WithAnError) {
    struct Case {
        uint32_t wing1, wing2, console_mode;
        uint32_t wing1_after, wing2_after;
        bool error;
    } cases[] = {
        {0x0802, 0x1008, 0, 0x0002, 0x0000, true},
        {0x0802, 0x0008, 0, 0x0002, 0x0008, true},
        {0x0802, 0x1008, 2, 0x0802, 0x1008, false},   // the console mode keeps both
        {0x0003, 0x0802, 0, 0x0003, 0x0802, false},   // a Halvard wing on wing 2 is fine
    };
    for (const Case& c : cases) {
        SetUp();
        clear_recent_command_line_messages();
        wing_setup_word[0] = c.wing1;
        wing_setup_word[1] = c.wing2;
        engine::control_surface().motor_faders = 1;
        set_setup_value(156, c.console_mode);
        set_panel_mode(16);
        EXPECT_EQ(panel_state.wing_mode, halvard_wing_mode);
        EXPECT_EQ(wing_setup_word[0], c.wing1_after) << std::hex << c.wing1;
        EXPECT_EQ(wing_setup_word[1], c.wing2_after) << std::hex << c.wing2;
        EXPECT_EQ(engine::control_surface().motor_faders, 0);
        bool said = false;
        for (const CommandLineMessage& m : recent_command_line_messages())
            said |= m.error && m.text == "Halvard wing cannot be used on wing 1 in Ostrel mode";
        EXPECT_EQ(said, c.error) << std::hex << c.wing1;
        set_panel_mode(12);
        TearDown();
    }
    wing_setup_word[0] = wing_setup_word[1] = 0;
}
