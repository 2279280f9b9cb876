// The status widgets beside the command line: the masters, the crossfade display, the wing page
// panel and the audio meters of the status line.
// The core's headers name members "slots", which Qt's headers define as a keyword: they come first.
#include "core/engine/control_surface.h"
#include "core/engine/engine_sound.h"
#include "core/engine/engine_state.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/key_sources.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tap_tempo.h"
#include "core/show/display_times.h"
#include "core/show/groups.h"
#include "core/show/object_store.h"

#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "console/windows/colour_schemes.h"
#include "console/windows/crossfade_status_button.h"
#include "console/windows/master_status_button.h"
#include "console/windows/status_button.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/tests/sent_keys.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_hooks.h"
#include "console/windows/wing_page_status_button.h"

namespace {


// Panel mode 17, which puts the status widgets into the Halvard layout when installed as the
// panel_mode hook.
int halvard(const HookArgs&) { return 17; }
// The arguments record_value was called with, in order; emptied before each test.
std::vector<int> hook_values;
int record_value(const HookArgs& a) {
    hook_values.push_back(a.a);
    return 0;
}

// The desk lock, the hooks, the options and the playbacks are globals of the program, so they are
// put back around each test.
class PanelStatusButtons : public ::testing::Test {
protected:
    void SetUp() override {
        reset_subsystem_hooks();
        reset_setup_values();
        // This scheme draws flat faces, so a single pixel of a grabbed image shows the plain
        // colour. TearDown goes back to scheme 1.
        set_colour_scheme(5);
        build_dmx_percent_table();
        engine::reset_control_surface();
        reset_playback_state();
        last_tap_period_ms = 0;
        hook_values.clear();
        clear_recent_command_line_messages();
    }
    void TearDown() override {
        // Several tests lock the desk, and a lock left on would swallow the clicks of the next
        // one.
        desk_locked = false;
        reset_command_state();
        reset_subsystem_hooks();
        reset_setup_values();
        reset_playback_state();
        engine::reset_audio_band_levels();
        last_tap_period_ms = 0;
        set_colour_scheme(1);
    }
    // Qt needs an application object before the first widget is made. As a member it is fetched
    // when the fixture is built, ahead of SetUp and the test body.
    QApplication& application = widget_test_application();
};

TEST_F(PanelStatusButtons, TheMastersShowTheGrandMasterTheChaseAndItsTempo) {
    engine::control_surface().grand_master_level = 128;
    // A chase period of 500 ms reads as 0.50 s and as 60000 / 500 = 120 BPM. The master at 128 of
    // 255 reads as 50%.
    set_subsystem_hook(SubsystemHook::playback_chase_period, [](const HookArgs&) { return 500; });
    QStringList lines = master_status_lines();
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"GM 50%", "0.50 s", "120 BPM"}));
    EXPECT_EQ(lines[3], QString());   // no heads selected
    // With the hook gone the period counts as 0. It is still shown, but the tempo line stays empty
    // because no tempo can be worked out from it.
    set_subsystem_hook(SubsystemHook::playback_chase_period, nullptr);
    lines = master_status_lines();
    EXPECT_EQ(lines[1], QStringLiteral("0.00 s"));
    EXPECT_EQ(lines[2], QString());   // no tempo without a period

    StatusButton5 button(nullptr);
    button.resize(66, 90);
    // With the desk locked, the click is answered by one message on the command line.
    desk_locked = true;
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    const auto messages = recent_command_line_messages();
    // Stops the test on a wrong count, since messages[0] is read next.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Desk is locked");
}

TEST_F(PanelStatusButtons, TheCrossfadeDisplayFollowsTheSplitModeAndTheMastersFunction) {
    // Fader 0 stands at 128 and the other at 64, the 50% and 25% of the rising case.
    set_subsystem_hook(SubsystemHook::crossfade_fader_value, [](const HookArgs& a) { return a.a == 0 ? 128 : 64; });
    CueStack stack{};
    // Points at a local variable, so the entry is valid only while this body runs; it is set back
    // to null further down.
    playback_state.stack[selected_playback] = &stack;
    // A split value of 3 outranks the master's function. Otherwise the third line is the tapped
    // tempo, 60000 / 500 = 120 or 60000 / 250 = 240 BPM, and 0 when nothing was tapped. A
    // crossfade in pickup or in motion replaces the tempo, and master function 9 with button
    // function 0 leaves all the texts empty.
    const struct {
        uint32_t split, master, button;
        uint16_t mode;
        uint32_t tap_ms;
        const char *label, *second, *third;
    } cases[] = {
        {3, 0, 0, xf_rising, 0, "Man", "Split Xfade", "50% 25%"},
        {3, 0, 0, xf_falling, 0, "Man", "Split Xfade", "75% 75%"},
        {3, 0, 0, xf_pickup, 0, "Man", "Split Xfade", "Pickup"},
        {3, 0, 0, xf_off, 0, "Man", "Split Xfade", "100% 100%"},
        {0, 1, 0, xf_off, 500, "Rate", "", "T 120 BPM"},
        {0, 6, 0, xf_off, 250, "Club", "", "GT 240 BPM"},
        {0, 0, 3, xf_off, 0, "Man", "", "GT 0 BPM"},
        {0, 1, 0, xf_pickup, 500, "Rate", "", "Pickup"},
        {0, 1, 0, xf_rising, 500, "Rate", "", "Manual"},
        {0, 9, 0, xf_off, 0, "", "", ""},
    };
    // Every case sets all five inputs, so nothing carries over from the row before.
    for (const auto& c : cases) {
        set_setup_value(opt_split_crossfade, c.split);
        set_setup_value(opt_crossfade_master_function, c.master);
        set_setup_value(opt_crossfade_button_function, c.button);
        playback_state.xfade_state[selected_playback] = c.mode;
        last_tap_period_ms = c.tap_ms;
        const CrossfadeStatusTexts t = crossfade_status_texts();
        EXPECT_EQ(t.label.toStdString(), c.label) << c.split << "/" << c.master << "/" << c.mode;
        // The second text is compared for the split rows alone; the empty strings in the other
        // rows are not an expectation.
        if (c.split == 3) {
            EXPECT_EQ(t.second.toStdString(), c.second);
        }
        EXPECT_EQ(t.third.toStdString(), c.third) << c.split << "/" << c.master << "/" << c.mode;
        EXPECT_TRUE(t.sub_master.isEmpty());
    }
    // A playback without a cue stack shows the tempo whatever its crossfade state.
    playback_state.stack[selected_playback] = nullptr;
    set_setup_value(opt_crossfade_master_function, 1);
    // In the table the same function, state and period gave "Pickup", so the tempo expected here
    // can only come from the missing stack.
    playback_state.xfade_state[selected_playback] = xf_pickup;
    last_tap_period_ms = 500;
    EXPECT_EQ(crossfade_status_texts().third, QStringLiteral("T 120 BPM"));
    // The Halvard layout shows the sub master's function beside it, unless split.
    set_subsystem_hook(SubsystemHook::panel_mode, halvard);
    // The split option is still 0 from the last row of the table, which the sub master's text
    // needs; setting it to 3 below blanks the text again.
    set_setup_value(opt_sub_master_function, 5);
    EXPECT_EQ(crossfade_status_texts().sub_master, QStringLiteral("Prog"));
    set_setup_value(opt_sub_master_function, 40);
    EXPECT_EQ(crossfade_status_texts().sub_master, QStringLiteral("Playback"));
    set_setup_value(opt_split_crossfade, 3);
    EXPECT_TRUE(crossfade_status_texts().sub_master.isEmpty());
}

TEST_F(PanelStatusButtons, AClickOnTheCrossfadeDisplayIsTheQuickSetUnlessTheDeskIsLocked) {
    constexpr int current = 12;
    record_sent_keys(current);
    // The expected key goes to the number given to record_sent_keys, with the press and Enter bits
    // joined in one code.
    const std::vector<SentKey> quick_set{{current, int(key_press | key_enter)}};   // SET, then Enter on the item
    StatusButton3 button(nullptr);
    button.resize(120, 70);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(sent_keys(), quick_set);
    // The first click left the command line in SET. It is cleared so that a command_mode of 0
    // further down speaks for the locked click.
    reset_command_state();
    clear_recent_command_line_messages();   // the SET prompted
    desk_locked = true;
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
    // The record is not emptied between the clicks, so an unchanged list means that the locked
    // click sent nothing.
    EXPECT_EQ(sent_keys(), quick_set);
    EXPECT_EQ(command_mode, 0);
    ASSERT_EQ(recent_command_line_messages().size(), 1u);
    EXPECT_EQ(recent_command_line_messages()[0].text, "Desk is locked");
}

TEST_F(PanelStatusButtons, AHalvardWingCellPressesAndReleasesItsKey) {
    // At 400 by 140 there are four columns of 100 and three rows of 40 below a header of 20. Point
    // (399, 139) is column 3 and row (139 - 20) / 40 = 2, so cell 2 x 4 + 3 = 11. The header and
    // anything below the last row give -1.
    const struct {
        int x, y, cell;
    } cells[] = {{0, 20, 0}, {99, 59, 0}, {100, 20, 1}, {399, 139, 11}, {10, 60, 4}, {10, 19, -1}, {10, 140, -1}};
    for (const auto& c : cells) EXPECT_EQ(wing_page_cell_at(c.x, c.y, 400, 140), c.cell) << c.x << "," << c.y;

    set_subsystem_hook(SubsystemHook::panel_mode, halvard);
    // The console's key dispatch focuses the current window on each press and notes each release.
    set_subsystem_hook(SubsystemHook::current_window_id, [](const HookArgs&) { return 5; });
    // Each key press shows up in hook_values as the current window's id, 5, so the list counts the
    // presses.
    set_subsystem_hook(SubsystemHook::focus_window, record_value);
    set_subsystem_hook(SubsystemHook::on_gui_thread, [](const HookArgs&) { return 1; });
    // Zero stands for no release noted yet; the presses below must leave it alone.
    input_state.last_released_key = 0;
    StatusButton2 button(nullptr);
    button.resize(400, 140);
    // Press and release are sent apart to show that each does its own part: the press focuses the
    // window, and only the release is noted as a key.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 25));
    EXPECT_EQ(hook_values, (std::vector<int>{5}));
    EXPECT_EQ(input_state.last_released_key, 0u);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 25));
    // The twelve cells have consecutive key codes: cell 0 gives 235, and cell 11, hit at (390,
    // 130) below, gives 235 + 11 = 246.
    EXPECT_EQ(input_state.last_released_key, 235u);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(390, 130));
    EXPECT_EQ(hook_values, (std::vector<int>{5, 5}));
    EXPECT_EQ(input_state.last_released_key, 246u);
    // Outside the Halvard layout the cells are no keys.
    set_subsystem_hook(SubsystemHook::panel_mode, nullptr);
    // Cleared again, because the 246 of the last click would otherwise hide whether this click
    // released a key.
    input_state.last_released_key = 0;
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 25));
    // Still the two entries from before, so the click pressed no key either.
    EXPECT_EQ(hook_values.size(), 2u);
    EXPECT_EQ(input_state.last_released_key, 0u);
}

TEST_F(PanelStatusButtons, TheWingPageShowsItsItemsWithTheirColours) {
    // Pages count from 0 with twelve items each, so page 1 holds 1 x 12 + 1 = 13 to 24. The
    // execute page shows its number plus one instead.
    EXPECT_EQ(wing_page_header(wing_page_groups, 1), QStringLiteral("Groups (13 to 24)"));
    EXPECT_EQ(wing_page_header(wing_page_execute, 1), QStringLiteral("Exec Page 2"));
    EXPECT_EQ(wing_page_header(wing_page_colours, 0), QStringLiteral(" Colours (1 to 12)"));
    // An unknown page kind gives an empty header.
    EXPECT_EQ(wing_page_header(11, 0), QString());

    // Group 14 is the second item of page 1, which starts at 13, so it belongs in cell 1.
    Group* g = new_group(14, 0);
    ASSERT_NE(g, nullptr);
    std::snprintf(g->name, sizeof g->name, "Spots");
    group_table[14] = g;
    const WingPageCell cell = wing_page_cell(wing_page_groups, 1, 1);
    EXPECT_EQ(cell.label, QStringLiteral("G14"));
    EXPECT_EQ(cell.name, QStringLiteral("Spots"));
    EXPECT_EQ(cell.state, 2);
    // Cell 2 would be group 15, which does not exist: state 0 marks an empty cell.
    EXPECT_EQ(wing_page_cell(wing_page_groups, 1, 2).state, 0);

    set_subsystem_hook(SubsystemHook::panel_mode, halvard);
    set_subsystem_hook(SubsystemHook::halvard_wing_page_kind, [](const HookArgs&) { return int(wing_page_groups); });
    set_subsystem_hook(SubsystemHook::halvard_wing_page, [](const HookArgs&) { return 1; });
    StatusButton2 button(nullptr);
    button.resize(400, 140);
    // Each cell is 100 by 40 below the header, so (105, 55) lies in cell 1 and (205, 55) in cell
    // 2.
    const QImage image = button.grab().toImage();
    // Cell 1 (the group) in the item colours, cell 2 (empty) in the plain cell face, at their bottom left.
    EXPECT_EQ(image.pixel(105, 55) & 0xFFFFFF, wing_cell_colours(2).face);
    EXPECT_EQ(image.pixel(205, 55) & 0xFFFFFF, wing_cell_colours(0).face);
    // Were the two faces the same colour, the pixel checks above would prove nothing.
    EXPECT_NE(wing_cell_colours(2).face, wing_cell_colours(0).face);
    // Takes group 14 out again, so that later tests do not find it on the page.
    clear_group_table();
}

// The execute page's cells come from the EXECUTE window: its name, and its colour state or the
// item colours when it gives none; an empty cell stays plain.
TEST_F(PanelStatusButtons, TheExecutePageShowsTheExecuteWindowsItems) {
    // Here pages count from 1 and items from 0: wing page 1 arrives as page 2. A return of 0 means
    // there is no such item and leaves the name and the state unset.
    window_hooks().execute_item_cell = [](uint16_t page, uint32_t item, char* name, size_t size, int* state) {
        if (page != 2 || item > 1) return 0;
        std::snprintf(name, size, "%s", item == 0 ? "Wash" : "Chase");
        *state = item == 0 ? 0 : 7;
        return 1;
    };
    set_subsystem_hook(SubsystemHook::panel_mode, halvard);
    set_subsystem_hook(SubsystemHook::halvard_wing_page, [](const HookArgs&) { return 1; });
    StatusButton2 button(nullptr);
    button.resize(400, 140);
    const QImage image = button.grab().toImage();
    // "Wash" reports state 0, which gives no colour, and is shown with item state 2. "Chase" keeps
    // its own state 7, and cell 2 has no item.
    const struct {
        int cell;
        const char* name;
        int state;
    } cells[] = {{0, "Wash", 2}, {1, "Chase", 7}, {2, "", 0}};
    for (const auto& c : cells) {
        EXPECT_EQ(wing_page_cell(wing_page_execute, 1, c.cell).name, QString::fromLatin1(c.name)) << c.cell;
        EXPECT_EQ(wing_page_cell(wing_page_execute, 1, c.cell).state, c.state) << c.cell;
        // The three cells are in the first row, so y = 55 fits them all and x is 5, 105 and 205.
        EXPECT_EQ(image.pixel(100 * c.cell + 5, 55) & 0xFFFFFF, wing_cell_colours(c.state).face) << c.cell;
    }
    // These hooks are a table of their own beside the subsystem hooks that TearDown resets, so the
    // test removes its entry itself.
    window_hooks().execute_item_cell = nullptr;
}

TEST_F(PanelStatusButtons, OutsideTheHalvardLayoutTheWingPanelShowsThePages) {
    set_subsystem_hook(SubsystemHook::current_page, [](const HookArgs&) { return 3; });
    set_subsystem_hook(SubsystemHook::panel_meter_value, [](const HookArgs&) { return 80; });
    StatusButton2 button(nullptr);
    button.resize(64, 60);
    const QImage image = button.grab().toImage();
    // The meter: an outline around the centre and a bar of 80 / 8 = 10 rows over its bottom.
    const int c = 32, h = 60;
    const QRgb text = scheme_colour(SchemeRole::text).rgb() & 0xFFFFFF;
    EXPECT_EQ(image.pixel(c - 5, h - 21) & 0xFFFFFF, text);
    EXPECT_EQ(image.pixel(c, h - 5) & 0xFFFFFF, text);
    // The top row of the bar, 60 - 6 - 10 = 44. Row 43 just above it must not have the bar's
    // colour, which fixes the height at both ends.
    EXPECT_EQ(image.pixel(c, h - 6 - 10) & 0xFFFFFF, text);
    EXPECT_NE(image.pixel(c, h - 6 - 11) & 0xFFFFFF, text);
}

TEST_F(PanelStatusButtons, TheStatusLineMetersShowTheBandsWithinTheirRows) {
    // The levels arrive by the engine's command 43, which walks the engine's playbacks.
    if (!engine::engine_is_ready()) engine::engine_init();
    engine::EngineCommand levels;
    uint8_t bands[15] = {};
    bands[1] = 0;     // left band 1: silent
    bands[2] = 50;    // left band 2: five rows more
    bands[8] = 255;   // right band 1: as loud as it gets
    // The levels travel as raw bytes laid over the command's arguments from args[1] on. In these
    // bytes the left bands start at index 1 and the right ones at index 8.
    std::memcpy(&levels.args[1], bands, sizeof bands);
    engine::engine_audio_levels(levels);
    set_setup_value(opt_audio_input, 2);
    StatusButton button(nullptr);
    button.resize(328, 36);
    const QImage image = button.grab().toImage();
    const int w = 328;
    // The meters are drawn in black, so a column's height is found by testing the pixel at its top
    // row and the one above it.
    auto black = [&](int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0; };
    // A silent band: two black rows at the bottom of rows 20 to 33.
    EXPECT_TRUE(black(w - 55, 33));
    EXPECT_TRUE(black(w - 55, 32));
    EXPECT_FALSE(black(w - 55, 31));
    // Two rows for a silent band and five more make seven, rows 27 to 33.
    EXPECT_TRUE(black(w - 54, 27));
    EXPECT_FALSE(black(w - 54, 26));
    // The loudest band fills its column, no higher.
    EXPECT_TRUE(black(w - 45, 20));
    EXPECT_FALSE(black(w - 45, 19));
    // Without an audio input there are no meters.
    set_setup_value(opt_audio_input, 0);
    // This pixel was inside the full column of the loudest band a moment ago.
    EXPECT_FALSE((button.grab().toImage().pixel(w - 45, 25) & 0xFFFFFF) == 0);
    // The PC's sound card: one meter of the first set, in the second place.
    set_setup_value(opt_audio_input, 5);
    // The second place now shows the left bands: column w - 45 has the two rows of the silent band
    // instead of the full column, and w - 44 the seven rows of the next. The first place stays
    // empty.
    const QImage one = button.grab().toImage();
    auto black_in_one = [&](int x, int y) { return (one.pixel(x, y) & 0xFFFFFF) == 0; };
    EXPECT_FALSE(black_in_one(w - 55, 33));
    EXPECT_TRUE(black_in_one(w - 45, 33));
    EXPECT_FALSE(black_in_one(w - 45, 31));
    EXPECT_TRUE(black_in_one(w - 44, 27));
    EXPECT_FALSE(black_in_one(w - 44, 26));
    set_setup_value(opt_audio_input, 0);
}

}  // namespace
