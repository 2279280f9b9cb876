// The INTENSITY window over a patch of dimmers: levels typed on a box, the boxes and title, the
// fuse rule on ALL TO FULL and the filters that lift it, and the preset levels of view 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <string>

#include "core/programmer/tests/test_head_types.h"
#include "core/programmer/typed_attribute_entry.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/show/attribute_ranges.h"
#include <cstdio>
#include "core/input/command_keys.h"
#include "core/input/core_startup.h"
#include "core/input/status_line.h"
#include "core/programmer/palettes.h"
#include "core/programmer/park.h"
#include "core/programmer/programmer.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/intensity_window.h"
#include "console/patch/palette_view.h"
#include "console/patch/palette_window.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

namespace {

constexpr int iw = intensity_window_id;
constexpr uint32_t key_next_head = 181;
constexpr const char* fuse_message = "May cause fuse/trip...to overide, select all, then upper right soft button";

class IntensityWindow : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        register_window_type(iw, &intensity_window_init);
        patch(1, 1, generic_dimmer());
        patch(2, 2, generic_dimmer());
        patch(3, 3, generic_dimmer());
        ASSERT_TRUE(allocate_programmer());
        open_window(iw);
        title(iw);
    }
    void TearDown() override {
        free_programmer();
        WindowHarness::TearDown();
    }
    // Typed text and Enter with the cursor on a box.
    void type_on_box(uint32_t item, const char* text) {
        title(iw);
        console_window(iw)->cursor = item;
        answer(iw, text);
    }
    static int level(uint32_t ch) { return channel_slot_table[ch].value; }
};

TEST_F(IntensityWindow, TypedLevelsAreTensOfPercentOrPercentOrFull) {
    const struct {
        const char* typed;
        int start;
        int level;
    } cases[] = {
        {"5", 0, 127}, {"05", 0, 12}, {"#", 0, 255}, {"+10", 100, 125}, {"-10", 100, 75},
        {".5", 0, 12},  {"/", 200, 0}, {"150", 90, 0}, {"10", 0, 25},    {"100", 0, 255},
    };
    for (const auto& c : cases) {
        set_channel_programmer_value(1, uint8_t(c.start), nullptr);
        type_on_box(0, c.typed);
        EXPECT_EQ(level(1), c.level) << c.typed;
        EXPECT_EQ(intensity_window_state().relative, 0) << c.typed;
    }
    EXPECT_EQ(level(2), 0);   // only the cursor's box
}

TEST_F(IntensityWindow, BoxesShowHeadNumbersAndLevelsUnderTheTitle) {
    set_channel_programmer_value(2, 200, nullptr);
    EXPECT_EQ(title(iw).rfind("INTENSITY (Programmer)", 0), 0u);
    EXPECT_EQ(console_window(iw)->item_count, 3u);
    EXPECT_EQ(cell(iw, 0, 1), "C0|Dimmer|H2");   // the gel, the head name, the head number
    EXPECT_EQ(cell_state(iw, 0, 1), 1);   // in the programmer
    EXPECT_EQ(cell_state(iw, 0, 2), 2);
    press_button(iw, 202);
    EXPECT_EQ(title(iw).rfind("INTENSITY (Presets)", 0), 0u);
}

// The filter list view keeps its title whatever a SET there gives the heads: a name (SET NAME)
// or a gel (SET GEL).
TEST_F(IntensityWindow, TheFilterListViewKeepsItsTitleForEverySetKind) {
    post_window_message(iw, message_command, command_layout_value, intensity_view_head_types);
    deliver();
    ASSERT_EQ(intensity_window_state().view, intensity_view_head_types);
    struct Case {
        int button;   // 0: none
        const char* title;
    };
    const Case cases[] = {{0, "INTENSITY (Head types)"}, {208, "INTENSITY (Head types)"}, {209, "INTENSITY (Head types)"}};
    for (const Case& c : cases) {
        if (c.button) press_button(iw, c.button);   // nothing typed: the keyboard asks, the kind stays
        EXPECT_EQ(title(iw).rfind(c.title, 0), 0u) << title(iw);
    }
    close_keyboard_dialog();
}

// Focus hands the window the button bank; in the playback start mode the buttons that change the
// patch data (SET NAME, SET GEL) and REMOVE CURSOR are blank.
TEST_F(IntensityWindow, FocusOwnsTheBankAndPlaybackStartModeBlanksTheEditButtons) {
    for (const bool playback : {false, true}) {
        start_flags.playback_start_mode = playback ? 1 : 0;
        soft_button_owner_window = 0;
        post_window_message(iw, message_focus);
        deliver();
        EXPECT_EQ(soft_button_owner_window, iw);
        EXPECT_EQ(button_label(208), playback ? " " : "SET NAME");
        EXPECT_EQ(button_label(209), playback ? " " : "SET GEL");
        EXPECT_EQ(button_label(211), playback ? " " : "REMOVE CURSOR");
    }
    start_flags.playback_start_mode = 0;
}

TEST_F(IntensityWindow, FuseRuleRefusesAllToFullUntilAGelNarrowsTheHeads) {
    press_button(iw, 205);
    EXPECT_EQ(message(), fuse_message);
    EXPECT_TRUE(current_command_line_message().error);
    for (uint32_t ch : {1u, 2u, 3u}) EXPECT_EQ(level(ch), 0);

    channel_slot_table[2].gel = 1106;
    press_button(iw, 402);   // next gel: 0, held by heads 1 and 3
    EXPECT_EQ(intensity_window_state().gel_filter, 0);
    press_button(iw, 402);
    EXPECT_EQ(intensity_window_state().gel_filter, 1106);
    EXPECT_FALSE(intensity_fuse_rule_applies());
    title(iw);
    EXPECT_EQ(console_window(iw)->item_count, 1u);
    press_button(iw, 205);
    EXPECT_EQ(level(2), 255);
    EXPECT_EQ(level(1), 0);
    EXPECT_EQ(level(3), 0);

    // All/Sel with a filter on switches every filter off again.
    press_button(iw, 400);
    EXPECT_TRUE(intensity_fuse_rule_applies());
}

TEST_F(IntensityWindow, NameFilterOtherThanDimmerLiftsTheFuseRule) {
    std::snprintf(channel_slot_table[1].text, sizeof channel_slot_table[1].text, "%s", "Dimmer");
    std::snprintf(channel_slot_table[3].text, sizeof channel_slot_table[3].text, "%s", "Stage");
    press_button(iw, 403);
    EXPECT_STREQ(intensity_window_state().name_filter, "Dimmer");
    EXPECT_TRUE(intensity_fuse_rule_applies());
    press_button(iw, 403);
    EXPECT_STREQ(intensity_window_state().name_filter, "Stage");
    EXPECT_FALSE(intensity_fuse_rule_applies());
    press_button(iw, 205);
    EXPECT_EQ(level(3), 255);
    EXPECT_EQ(level(1), 0);
}

TEST_F(IntensityWindow, PresetViewStoresTypedLevelsAndSkipsParkedChannels) {
    press_button(iw, 202);
    ASSERT_EQ(current_window_id(), iw);
    type_on_box(0, "5");
    EXPECT_EQ(channel_slot_table[1].park_level, 127);
    EXPECT_EQ(level(1), 0);
    channel_slot_table[2].selection_flags |= prog_parked;
    type_on_box(1, "#");
    EXPECT_EQ(channel_slot_table[2].park_level, 0);
    // Nothing typed toggles between full and zero.
    title(iw);
    console_window(iw)->cursor = 2;
    command_mode = mode_set;
    intensity_set_item(iw, 2);
    command_mode = 0;
    EXPECT_EQ(channel_slot_table[3].park_level, 0);   // SET with nothing typed sets nothing
    EXPECT_EQ(intensity_set_row_level(2), 1);
    EXPECT_EQ(channel_slot_table[3].park_level, 255);
    EXPECT_EQ(intensity_set_row_level(2), 1);
    EXPECT_EQ(channel_slot_table[3].park_level, 0);
}

TEST_F(IntensityWindow, SquareAndInvertLeaveTheEndsAndSplitAtHalf) {
    set_channel_programmer_value(1, 127, nullptr);
    set_channel_programmer_value(2, 128, nullptr);
    set_channel_programmer_value(3, 255, nullptr);
    press_button(iw, 204);
    EXPECT_EQ(level(1), 0);
    EXPECT_EQ(level(2), 255);
    EXPECT_EQ(level(3), 255);
}

TEST_F(IntensityWindow, PalettesViewRecordsAndPointsThePaletteViewAtTheCursorPalette) {
    register_window_type(palette_view_window_id, &palette_view_window_init);
    clear_palette_tables();
    press_button(iw, 200);   // VIEW PALETTES
    EXPECT_EQ(title(iw).rfind("INTENSITY (Palettes)", 0), 0u);
    select_head(1);
    set_channel_programmer_value(1, 255, nullptr);
    apply_mode(iw, mode_record, 4);
    const uint16_t id = palette_id(1, 5);
    ASSERT_NE(*palette_slot(id), nullptr);
    EXPECT_EQ(find_palette_entry(*palette_slot(id), 1)->level, 255);

    console_window(iw)->cursor = 4;
    press_button(iw, 203);   // VIEW PALETTE opens the PALETTE VIEW on it
    EXPECT_EQ(palette_view_state().palette_id, id);
    EXPECT_EQ(title(palette_view_window_id).rfind("PALETTE VIEW (I5", 0), 0u);
    clear_palette_tables();
}

// Select on a palette box puts the palette onto the selected heads (NEXT HEAD held or not), with ALL
// held selects the heads using it; include takes its values and is what UPDATE records into. Each
// leaves its message and the window's own buttons, not the palette names.
TEST_F(IntensityWindow, PaletteBoxesSelectAndIncludeLeaveTheirMessagesAndTheWindowsButtons) {
    register_window_type(palette_view_window_id, &palette_view_window_init);
    clear_palette_tables();
    press_button(iw, 200);   // VIEW PALETTES
    for (uint32_t ch : {1u, 2u, 3u}) {
        select_head(ch);
        set_channel_programmer_value(ch, 255, nullptr);
    }
    apply_mode(iw, mode_record, 4);
    const uint16_t id = palette_id(1, 5);
    ASSERT_NE(*palette_slot(id), nullptr);
    for (uint32_t ch : {2u, 3u}) set_channel_programmer_value(ch, 0, nullptr);
    const std::string blank = button_label(206);

    deselect_all_heads();
    select_head(2);
    set_key_down(key_next_head, 1);
    apply_mode(iw, 0, 4);
    set_key_down(key_next_head, 0);
    EXPECT_EQ(level(2), 255) << "the palette went onto the selected head";
    EXPECT_EQ(message(), "Set INT 5");
    EXPECT_EQ(palette_view_state().palette_id, id);
    EXPECT_EQ(button_label(206), blank);

    deselect_all_heads();
    set_key_down(key_all, 1);
    apply_mode(iw, 0, 4);
    set_key_down(key_all, 0);
    EXPECT_EQ(first_selected_channel(), 1u) << "the heads using the palette";
    EXPECT_EQ(message(), "Set INT 5");

    deselect_all_heads();
    select_head(3);
    apply_mode(iw, mode_include, 4);
    EXPECT_EQ(level(3), 255);
    EXPECT_EQ(message(), "Included INT 5");
    EXPECT_EQ(update_pending.palette, id);
    EXPECT_EQ(button_label(206), blank);
    update_pending = UpdatePending{};
    clear_palette_tables();
}

// A time typed before a palette box is pressed fades the palette in, and the command line is
// used up by it.
TEST_F(IntensityWindow, APaletteBoxFadesInWithTheTypedTime) {
    register_window_type(palette_view_window_id, &palette_view_window_init);
    clear_palette_tables();
    press_button(iw, 200);   // VIEW PALETTES
    for (uint32_t ch : {1u, 2u}) {
        select_head(ch);
        set_channel_programmer_value(ch, 255, nullptr);
    }
    apply_mode(iw, mode_record, 4);
    ASSERT_NE(*palette_slot(palette_id(1, 5)), nullptr);
    set_channel_programmer_value(2, 0, nullptr);
    deselect_all_heads();
    select_head(2);
    set_command_line_text("3");
    set_key_down(key_next_head, 1);
    apply_mode(iw, 0, 4);
    set_key_down(key_next_head, 0);
    EXPECT_EQ(level(2), 255);
    EXPECT_EQ(channel_slot_table[2].fade_time, 99) << "3 s in ticks";
    EXPECT_TRUE(channel_slot_table[2].selection_flags & prog_timed);
    EXPECT_STREQ(command_line_text, "");
    clear_palette_tables();
}

// A palette box carries none of a head box's marks (level box, head number, selected), whatever
// the cell showed before.
TEST_F(IntensityWindow, PaletteBoxesDropTheHeadBoxMarks) {
    press_button(iw, 200);   // VIEW PALETTES
    title(iw);
    WindowCell c{};
    c.cell_flags = 0x10 | 0x100 | 0x200;
    intensity_item_text(iw, 3, &c);
    EXPECT_EQ(c.cell_flags & (0x10 | 0x100 | 0x200), 0);
    EXPECT_STREQ(c.text1, "I4");
}

// In the palettes view a number typed at a key's prompt scrolls to that palette, and only the text
// after its "/" goes on; with no prompt, or on a repeated Enter (bit 22), the view stays.
TEST_F(IntensityWindow, APaletteNumberTypedAtAPromptScrollsThePalettesView) {
    const struct {
        bool prompt;
        int extra_bits;
        bool scrolls;
    } cases[] = {{true, 0, true}, {false, 0, false}, {true, 0x400000, false}};
    press_button(iw, 200);   // VIEW PALETTES
    for (const auto& c : cases) {
        title(iw);
        ConsoleWindow* w = console_window(iw);
        w->first_item = w->cursor = 40;
        input_state.pending_key_word = c.prompt ? key_intensity : 0;
        type_text("2/50");
        post_window_message(iw, message_command, command_key, window_key_press | c.extra_bits | 13);
        deliver();
        input_state.pending_key_word = 0;
        EXPECT_EQ(w->first_item < 40, c.scrolls) << "prompt " << c.prompt << " bits " << c.extra_bits;
    }
}

TEST_F(IntensityWindow, CycleButtonStepsFullHalfZeroAndRemoveTakesOnlyTheLevelOut) {
    const struct {
        int start, next;
    } cases[] = {{0, 255}, {255, 127}, {127, 0}, {60, 255}};
    title(iw);
    console_window(iw)->cursor = 0;
    for (const auto& c : cases) {
        set_channel_programmer_value(1, uint8_t(c.start), nullptr);
        press_button(iw, 404);
        EXPECT_EQ(level(1), c.next) << c.start;
    }
    // REM on the box: the intensity channel leaves the programmer, the other heads stay.
    set_channel_programmer_value(2, 90, nullptr);
    apply_mode(iw, mode_remove, 0);
    EXPECT_FALSE(channel_slot_table[1].selection_flags & SEL_IN_PROGRAMMER);
    EXPECT_TRUE(channel_slot_table[2].selection_flags & SEL_IN_PROGRAMMER);
}

TEST_F(IntensityWindow, NameFilterStaysOffWhenTheFirstHeadHasNoName) {
    channel_slot_table[1].text[0] = 0;
    press_button(iw, 403);
    EXPECT_EQ(intensity_window_state().name_filter_on, -1);
    EXPECT_EQ(encoder_legend(403), "Head Name|All|");
}

TEST_F(IntensityWindow, EncoderButtonsNameTheirStepsForTheView) {
    struct Case {
        uint16_t view;
        std::vector<std::string> faces;     // 400-407
        std::vector<std::string> shifted;   // 401-403 with SHIFT
    };
    const Case cases[] = {
        {0, {"All/Sel ", "Next head ", "Next gel ", "Next name ", "100-50-0% ", " ", " ", "100-50-0% "},
         {"Prev head ", "Prev gel ", "Prev name "}},
        {3, {" ", " ", " ", " ", " ", " ", " ", "100-50-0% "}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        intensity_set_view(iw, c.view);
        intensity_soft_buttons(iw);
        for (int k = 0; k < 8; ++k) EXPECT_EQ(button_label(400 + k), c.faces[size_t(k)]) << 400 + k;
        for (size_t k = 0; k < c.shifted.size(); ++k) EXPECT_EQ(button_label(int(401 + k), true), c.shifted[k]);
    }
}

TEST_F(IntensityWindow, IncludeWhileCapturingInputTakesTheIntensitiesIntoTheProgrammerInTheHeadViews) {
    select_head(2);
    apply_mode(iw, mode_include, 1);
    EXPECT_FALSE(channel_slot_table[2].selection_flags & SEL_IN_PROGRAMMER) << "a plain include in view 0 does nothing";
    command_state.include_capture = 1;
    apply_mode(iw, mode_include, 1);
    command_state.include_capture = 0;
    EXPECT_TRUE(channel_slot_table[2].selection_flags & SEL_IN_PROGRAMMER);
    EXPECT_FALSE(channel_slot_table[1].selection_flags & SEL_IN_PROGRAMMER) << "only the selected head";
}

// A head with an intensity channel and a named intensity-mode channel, both with ranges.
class IntensityModeHead : public IntensityWindow {
protected:
    static constexpr uint32_t spot = 10;   // intensity, intensity mode
    void SetUp() override {
        IntensityWindow::SetUp();
        Personality* t = make_type("Spot", {0, 1});
        std::snprintf(t->channels[1].name, sizeof t->channels[1].name, "%s", "Shutter");
        give_test_ranges(t, 1, {{0, 99, 0, 0, "Closed"}, {100, 199, 0, 0, "Strobe"}, {200, 255, 0, 0, "Open"}});
        patch(spot, 4, t);
        for (uint32_t k : {uint32_t(key_remove), uint32_t(key_set), uint32_t(key_move), uint32_t(key_shift)})
            set_key_down(k, 0);
    }
    void TearDown() override {
        for (uint32_t k : {uint32_t(key_remove), uint32_t(key_set), uint32_t(key_move)}) set_key_down(k, 0);
        IntensityWindow::TearDown();
    }
    static std::string formatted(uint32_t value, uint32_t attribute, uint32_t channel) {
        char text[40] = "";
        format_attribute_value(text, sizeof text, value, 1, attribute, channel);
        return text;
    }
};

TEST_F(IntensityModeHead, ModeAndIntensityLegendsNameTheSelectedHeadsChannelValueAndRange) {
    EXPECT_EQ(encoder_legend(406), "Int|mode|");
    EXPECT_EQ(encoder_legend(407), "No selected|Heads|");
    select_head(spot);
    set_channel_programmer_value(spot, 200, nullptr);
    set_channel_programmer_value(spot + 1, 150, nullptr);
    title(iw);
    EXPECT_EQ(encoder_legend(406), "Shutter|" + formatted(150, 1, spot + 1) + "|Strobe");
    // No ranges on the intensity channel and no name: "Int" with the value.
    EXPECT_EQ(encoder_legend(407), "Sel Heads|Int|" + formatted(200, 0, spot));
    // The presets view shows the preset level and has no intensity-mode legend.
    set_channel_preset_level(spot, 51);
    press_button(iw, 202);
    EXPECT_EQ(encoder_legend(407), "Sel Heads|Int|" + formatted(51, 0, spot));
    EXPECT_EQ(encoder_legend(406), "||");
}

TEST_F(IntensityModeHead, HeldRemoveSetOrMoveActOnTheAttributeInsteadOfChangingIt) {
    select_head(spot);
    set_channel_programmer_value(spot, 90, nullptr);
    set_channel_programmer_value(spot + 1, 150, nullptr);
    title(iw);
    set_key_down(key_remove, 1);
    press_button(iw, 407);
    EXPECT_FALSE(channel_slot_table[spot].selection_flags & SEL_IN_PROGRAMMER) << "intensity taken out";
    EXPECT_TRUE(channel_slot_table[spot + 1].selection_flags & SEL_IN_PROGRAMMER);
    turn_encoder(iw, 406, 5);
    EXPECT_FALSE(channel_slot_table[spot + 1].selection_flags & SEL_IN_PROGRAMMER) << "intensity mode taken out";
    set_key_down(key_remove, 0);
    // Without a held key the same controls change the values again.
    set_channel_programmer_value(spot + 1, 150, nullptr);
    turn_encoder(iw, 406, 5);
    EXPECT_EQ(channel_slot_table[spot + 1].value, 155);
    press_button(iw, 406);
    EXPECT_EQ(channel_slot_table[spot + 1].value, 227) << "the middle of the next range";
}

// PREV HEAD with an attribute key held marks a step back: the range button then goes to the
// previous range, as with SHIFT; without the mark it goes to the next.
TEST_F(IntensityModeHead, PrevHeadWithAnAttributeKeyStepsTheModeButtonToThePreviousRange) {
    select_head(spot);
    set_channel_programmer_value(spot + 1, 227, nullptr);
    title(iw);
    const uint16_t back = previous_range_value(spot + 1, 227), ahead = next_range_value(spot + 1, 227);
    ASSERT_NE(back, ahead);
    input_state.previous_step_flag = true;
    press_button(iw, 406);
    input_state.previous_step_flag = false;
    EXPECT_EQ(channel_slot_table[spot + 1].value, back) << "the previous range, not the next";
    set_channel_programmer_value(spot + 1, 227, nullptr);
    press_button(iw, 406);
    EXPECT_EQ(channel_slot_table[spot + 1].value, ahead);
}

TEST_F(IntensityModeHead, IntensityButtonCyclesThePresetLevelInThePresetsView) {
    select_head(spot);
    set_channel_programmer_value(spot, 10, nullptr);
    set_channel_preset_level(spot, 255);
    press_button(iw, 202);
    press_button(iw, 407);
    EXPECT_EQ(channel_slot_table[spot].park_level, 127) << "from the preset level, not the programmer's 10";
    press_button(iw, 407);
    EXPECT_EQ(channel_slot_table[spot].park_level, 0);
}

}  // namespace


// In the palettes view a palette box lights while the first selected head holds it in the
// programmer and shows the palette's icon, both only while a head is selected.
TEST_F(IntensityWindow, PaletteBoxesLightForTheSelectedHeadAndShowTheirIcon) {
    clear_palette_tables();
    press_button(iw, 200);   // VIEW PALETTES
    select_head(1);
    set_channel_programmer_value(1, 255, nullptr);
    apply_mode(iw, mode_record, 4);
    Palette** slot = palette_slot(palette_id(1, 5));
    ASSERT_NE(*slot, nullptr);
    (*slot)->icon_id = 0x7123;
    ASSERT_EQ(apply_palette_item(iw, 4), 1);
    struct Case {
        bool selected;
        int32_t state;
        uint32_t icon;
    };
    for (const Case& c : {Case{true, 1, 0x7123}, Case{false, 0, 0}}) {
        if (!c.selected) deselect_all_heads();
        title(iw);
        const uint32_t columns = console_window(iw)->columns;
        const WindowCell* box = cell_record(iw, 4 / columns, 4 % columns);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->colour, c.state) << c.selected;
        EXPECT_EQ(box->media, c.icon) << c.selected;
    }
    clear_palette_tables();
}

// The cursor box's level on encoder 404 is the per cent every window shows for it.
TEST_F(IntensityWindow, CursorLegendShowsTheLevelInTheConsolesPerCent) {
    const struct {
        uint8_t level;
        const char* shown;
    } cases[] = {{5, "1%"}, {127, "50%"}, {254, "99%"}, {255, "100%"}};
    for (const auto& c : cases) {
        set_channel_programmer_value(1, c.level, nullptr);
        title(iw);
        console_window(iw)->cursor = 0;
        post_window_message(iw, message_command, command_cursor_moved, 0);
        deliver();
        const std::string legend = encoder_legend(404);
        EXPECT_EQ(legend.substr(legend.rfind('|') + 1), c.shown) << int(c.level);
    }
}

// A head's name or gel set on its box is announced as the PATCH window's edits are: the show is
// marked changed and the other consoles of a session get the head's channels.
TEST_F(IntensityWindow, NamesAndGelsSetOnABoxAreAnnounced) {
    const struct {
        int button;
        const char* typed;
    } cases[] = {{208, "Front"}, {209, "106"}};
    for (const auto& c : cases) {
        title(iw);
        console_window(iw)->cursor = 1;
        show_changed_mark = false;
        set_command_line_text(c.typed);
        press_button(iw, c.button);
        EXPECT_TRUE(show_changed_mark) << c.button;
        set_command_line_text("");
    }
    EXPECT_STREQ(channel_slot_table[2].text, "Front");
}
