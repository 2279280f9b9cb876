// The POSITION and BEAM windows and the palette operations they share with COLOUR, over the real
// palette tables and programmer: rename, remove, include, the double press and the ALL key, FLIP
// and MIRROR, the encoder tables, the BEAM pages and its ranges view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/input/command_keys.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/programmer/active_values.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_key_targets.h"
#include "core/programmer/record_palettes.h"
#include "core/programmer/undo.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/services/data_paths.h"
#include "core/show/selection.h"
#include "core/show/selection_order.h"
#include "core/show/cue_table.h"
#include "core/show/show_hooks.h"
#include "core/files/small_show_records.h"
#include "core/programmer/programmer_services.h"
#include "core/input/engine_tick_source.h"
#include "console/windows/tests/window_harness.h"
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/beam_window.h"
#include "console/patch/palette_view.h"
#include "console/patch/palette_ranges.h"
#include "console/patch/position_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

namespace {

constexpr int pw = position_window_id, bw = beam_window_id;
constexpr uint32_t mover = 1, other = 20;   // intensity, pan, tilt, gobo 1
constexpr uint32_t pan = 4, tilt = 5, gobo = 8;

class PaletteWindows : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        ASSERT_TRUE(allocate_programmer());
        clear_palette_tables();
        palette_options = PaletteOptions{};
        register_window_type(pw, &position_window_init);
        register_window_type(bw, &beam_window_init);
        type_ = make_type("Mover", {0, int(pan), int(tilt), int(gobo)});
        type_->pan_range = 540;
        patch(mover, 1, type_);
        patch(other, 2, type_);
        kept_encoders_ = encoder_count;
        encoder_count = 8;
    }
    void TearDown() override {
        for (uint32_t k : {uint32_t(key_all), uint32_t(key_shift)}) set_key_down(k, 0);
        clear_palette_tables();
        free_programmer();
        encoder_count = kept_encoders_;
        WindowHarness::TearDown();
    }
    int32_t kept_encoders_ = 0;
    static uint8_t value(uint32_t ch) { return channel_slot_table[ch].value; }
    // Position palette item n recorded from the mover at pan p.
    void record_position(uint32_t item, uint8_t p) {
        deselect_all_heads();
        select_head(mover);
        set_channel_programmer_value(mover + 1, p, nullptr);
        apply_mode(pw, mode_record, item);
    }
    Personality* type_ = nullptr;
};

TEST_F(PaletteWindows, SetRenamesWithTheFirstFifteenCharactersAndAsksOnlyForANamedPalette) {
    open_window(pw);
    record_position(0, 10);
    ASSERT_NE(palette_tables[1][0], nullptr);
    type_text("A twenty char name!!");
    apply_mode(pw, mode_set, 0);
    EXPECT_STREQ(palette_tables[1][0]->name, "A twenty char n") << "an empty name renames without asking";
    EXPECT_EQ(cell(pw, 0, 0), "P1|A twenty char n|P");
    type_text("Other");
    apply_mode(pw, mode_set, 0);
    EXPECT_TRUE(confirm_dialog_state.open) << "a named palette asks first";
    EXPECT_STREQ(palette_tables[1][0]->name, "A twenty char n");
}

TEST_F(PaletteWindows, RemoveTakesTheWholePaletteAfterTheQuestion) {
    open_window(pw);
    select_head(other);
    record_position(3, 10);
    select_head(other);
    set_channel_programmer_value(other + 1, 20, nullptr);
    apply_mode(pw, mode_record, 3);   // an existing palette with an empty name: the update question
    EXPECT_EQ(message(), "Update Palette entry POS 4 .  Are you sure?");
    command_mode = mode_record;   // the command waits for the answer
    answer(pw, "N");
    EXPECT_EQ(palette_tables[1][3]->entry_count, 1u) << "not updated";
    confirm_dialog_state = ConfirmDialogState{};
    deselect_all_heads();
    select_head(mover);
    apply_mode(pw, mode_remove, 3);
    EXPECT_EQ(message(), "Remove Palette entry .  Are you sure?");
    EXPECT_NE(palette_tables[1][3], nullptr) << "nothing removed before the answer";
    command_mode = mode_remove;
    answer(pw, "Y");
    EXPECT_EQ(palette_tables[1][3], nullptr) << "the whole palette, not only the selected head's entries";
}

TEST_F(PaletteWindows, IncludeTakesTheCursorsPaletteAsPlainValues) {
    open_window(pw);
    record_position(2, 77);
    record_position(5, 99);
    set_channel_programmer_value(mover + 1, 0, nullptr);
    title(pw);
    console_window(pw)->cursor = 2;
    ASSERT_EQ(palette_include_item(pw, 5), 1);
    EXPECT_EQ(value(mover + 1), 77) << "the cursor's palette, not the chosen item";
    EXPECT_EQ(channel_slot_table[mover + 1].programmer_half, 0) << "no reference to the palette";
}

// INC on a palette makes it what UPDATE records into: the status line names it as the window
// numbers it, and UPDATE puts the programmer's value into that palette, not its neighbour.
TEST_F(PaletteWindows, AnIncludedPaletteIsTheOneUpdateRecordsInto) {
    open_window(pw);
    record_position(2, 77);
    record_position(3, 50);
    title(pw);
    console_window(pw)->cursor = 2;
    ASSERT_EQ(palette_include_item(pw, 2), 1);
    char summary[640];
    format_programmer_summary(summary);
    EXPECT_NE(std::string(summary).find("Inc Pos3"), std::string::npos) << summary;
    set_channel_programmer_value(mover + 1, 120, nullptr);
    clear_recent_command_line_messages();
    EXPECT_EQ(update_pending_item(), 1);
    ASSERT_FALSE(recent_command_line_messages().empty());
    EXPECT_EQ(recent_command_line_messages().back().text, "Updated Palette entry P3");
    EXPECT_EQ(palette_tables[1][2]->entries[0].level, 120);
    EXPECT_EQ(palette_tables[1][3]->entries[0].level, 50) << "the next palette keeps its value";
    update_pending = UpdatePending{};
}

TEST_F(PaletteWindows, SelectAppliesByReferenceAndADoublePressWithoutHeadsSelectsThePalettesHeads) {
    open_window(pw);
    record_position(1, 40);
    set_channel_programmer_value(mover + 1, 0, nullptr);
    apply_mode(pw, 0, 1);
    EXPECT_EQ(value(mover + 1), 40);
    EXPECT_EQ(channel_slot_table[mover + 1].programmer_half, palette_reference(palette_id(2, 2)));
    EXPECT_EQ(message(), "Set POS 2");
    deselect_all_heads();
    apply_mode(pw, 0, 1);
    apply_mode(pw, 0, 1);   // within half a second: no engine tick passed
    EXPECT_EQ(first_selected_channel(), mover) << "the heads the palette holds";
}

// A number typed before Enter picks palette m; one that names no palette ("0", past the last)
// leaves the cursor where it is, and Enter applies the cursor's palette.
TEST_F(PaletteWindows, ATypedNumberPicksThePaletteAndZeroOrTooHighKeepsTheCursor) {
    open_window(pw);
    record_position(0, 20);
    record_position(2, 60);
    const struct {
        const char* typed;
        uint8_t pan;
        const char* comment;
    } cases[] = {{"0", 60, "Set POS 3"}, {"1", 20, "Set POS 1"}, {"99999", 60, "Set POS 3"}};   // no double press
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        deselect_all_heads();
        select_head(mover);
        set_channel_programmer_value(mover + 1, 0, nullptr);
        title(pw);
        console_window(pw)->cursor = 2;
        type_text(c.typed);
        press_enter(pw);
        EXPECT_EQ(value(mover + 1), c.pan);
        EXPECT_EQ(message(), c.comment);
    }
}

uint32_t fake_tick = 0;
uint32_t fake_tick_source() { return fake_tick; }

// Half a second is 16 engine ticks: a second press 16 ticks on selects the palette's heads, one
// 17 ticks on applies the palette again.
TEST_F(PaletteWindows, ADoublePressCountsUpToHalfASecondOfEngineTicks) {
    set_engine_tick_source(&fake_tick_source, nullptr);
    open_window(pw);
    record_position(1, 40);
    const struct {
        uint32_t later;
        bool selects;
    } cases[] = {{16, true}, {17, false}};
    for (const auto& c : cases) {
        deselect_all_heads();
        fake_tick = 1000;
        apply_mode(pw, 0, 1);
        fake_tick += c.later;
        apply_mode(pw, 0, 1);
        EXPECT_EQ(first_selected_channel() == mover, c.selects) << c.later;
        fake_tick += 100;   // the next case starts afresh
    }
    set_engine_tick_source(nullptr, nullptr);
}

// FINE lights and makes the pan and tilt legends show their fine form; pressed again, it goes off.
TEST_F(PaletteWindows, FineShowsPanAndTiltFine) {
    type_->encoder_attribute[71] = uint8_t(pan);
    open_window(pw);
    deselect_all_heads();
    select_head(mover);
    set_channel_programmer_value(mover + 1, 40, nullptr);
    title(pw);
    post_window_message(pw, message_focus);
    deliver();
    EXPECT_EQ(button_label(204), "FINE ");
    EXPECT_EQ(soft_button_normal_texts(204).style, 0x102);
    const std::string coarse = encoder_legend_texts(407).lines[1];
    ASSERT_FALSE(coarse.empty());
    press_button(pw, 204);
    EXPECT_TRUE(pan_tilt_fine);
    EXPECT_EQ(soft_button_normal_texts(204).style, 0x103);
    EXPECT_NE(std::string(encoder_legend_texts(407).lines[1]), coarse) << "pan in its fine form";
    press_button(pw, 204);
    EXPECT_FALSE(pan_tilt_fine);
    EXPECT_EQ(std::string(encoder_legend_texts(407).lines[1]), coarse);
}

// A palette button of BEAM shows its palette in the PALETTE VIEW window; POSITION's does not.
TEST_F(PaletteWindows, APaletteButtonPointsThePaletteViewExceptInPosition) {
    open_window(pw);
    record_position(0, 40);
    post_window_message(pw, message_focus);
    deliver();
    palette_view_state().palette_id = 0;
    press_button(pw, 206);
    EXPECT_EQ(palette_view_state().palette_id, 0) << "POSITION leaves the view alone";
    open_window(bw);
    deselect_all_heads();
    select_head(mover);
    set_channel_programmer_value(mover + 3, 90, nullptr);
    apply_mode(bw, mode_record, 0);
    ASSERT_NE(palette_tables[3][0], nullptr);
    post_window_message(bw, message_focus);
    deliver();
    press_button(bw, 206);
    EXPECT_EQ(palette_view_state().palette_id, palette_id(4, 1));
}

TEST_F(PaletteWindows, WithAllHeldAPaletteSelectsTheHeadsUsingIt) {
    open_window(pw);
    record_position(0, 40);
    apply_mode(pw, 0, 0);   // the mover now refers to it
    deselect_all_heads();
    select_head(other);
    set_key_down(key_all, 1);
    input_state.all_follow_up = false;
    apply_mode(pw, 0, 0);
    EXPECT_EQ(first_selected_channel(), mover);
    EXPECT_EQ(count_selected_heads(), 1u);
    EXPECT_TRUE(input_state.all_follow_up) << "ALL's release has nothing left to do";
}

// A fanned time typed with a fan order ("*/" reversed, "*+" outside-in, "*-" inside-out) spreads
// over the heads in that order, from the order they were selected in, which stays as it was.
TEST_F(PaletteWindows, AFannedPaletteSpreadsItsTimesInTheTypedFanOrder) {
    const uint32_t third = patch(40, 3, type_), fourth = patch(60, 4, type_);
    const uint32_t heads[] = {mover, other, third, fourth};   // head numbers 1-4
    open_window(pw);
    deselect_all_heads();
    for (uint32_t h : heads) select_head(h);
    for (uint32_t h : heads) set_channel_programmer_value(h + 1, 90, nullptr);
    apply_mode(pw, mode_record, 0);
    ASSERT_NE(palette_tables[1][0], nullptr);
    post_window_message(pw, message_focus);
    deliver();
    struct Case {
        const char* typed;
        std::vector<uint32_t> visited;   // head numbers in fan order
    };
    // Selected 3, 1, 4, 2; "3*" splits 3 s over four places: delays of 0, 24, 49 and 74 ticks.
    const uint16_t places[] = {0, 24, 49, 74};
    const Case cases[] = {
        {"3*", {3, 1, 4, 2}},
        {"3*/", {2, 4, 1, 3}},
        {"3*+", {3, 2, 1, 4}},
        {"3*-", {1, 4, 3, 2}},
    };
    for (const Case& c : cases) {
        deselect_all_heads();
        for (uint32_t n : {3u, 1u, 4u, 2u}) select_head(heads[n - 1]);
        type_text(c.typed);
        press_button(pw, 206);   // the first palette's button
        EXPECT_STREQ(command_line_text, "") << c.typed << ": the typed time is used up";
        std::vector<uint32_t> by_delay(4);
        for (uint32_t n = 1; n <= 4; ++n) {
            const uint16_t delay = channel_slot_table[heads[n - 1] + 1].second_fade_time;
            const uint32_t place = uint32_t(std::find(std::begin(places), std::end(places), delay) - places);
            ASSERT_LT(place, 4u) << c.typed << " head " << n << " delay " << delay;
            by_delay[place] = n;
        }
        EXPECT_EQ(by_delay, c.visited) << c.typed;
        std::vector<uint32_t> selected;
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
            if (s->head_offset == 0) selected.push_back(s->head_number);
        EXPECT_EQ(selected, std::vector<uint32_t>({3, 1, 4, 2})) << c.typed << ": the selection keeps its order";
    }
    // "*." shuffles with the console's generator: the same draws as a shuffle of the selection.
    seed_selection_shuffle(5);
    type_text("3*.");
    press_button(pw, 206);
    seed_selection_shuffle(5);
    shuffle_selection();
    std::vector<uint16_t> delays;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (s->head_offset == 0) delays.push_back(channel_slot_table[s->channel + 1].second_fade_time);
    EXPECT_EQ(delays, std::vector<uint16_t>({0, 24, 49, 74}));
}

TEST_F(PaletteWindows, FlipTurnsPanHalfARevolutionAndMirrorInvertsItAlone) {
    open_window(pw);
    select_head(mover);
    set_channel_programmer_value(mover + 1, 100, nullptr);
    set_channel_programmer_value(mover + 2, 60, nullptr);
    press_button(pw, 202);
    EXPECT_EQ(value(mover + 1), 185) << "540 degrees: 85 steps";
    EXPECT_EQ(value(mover + 2), 195) << "tilt mirrored";
    press_button(pw, 202);
    EXPECT_EQ(value(mover + 1), 100);
    EXPECT_EQ(value(mover + 2), 60);
    press_button(pw, 203);
    EXPECT_EQ(value(mover + 1), 155);
    EXPECT_EQ(value(mover + 2), 60) << "MIRROR leaves tilt";
}

TEST_F(PaletteWindows, PositionEncodersFollowTheHeadTypeAndTheSwapOption) {
    open_window(pw);
    EXPECT_EQ(position_encoder_attribute(pw, 406), tilt) << "no current head: the default table";
    EXPECT_EQ(position_encoder_attribute(pw, 407), pan);
    type_->encoder_attribute[70] = uint8_t(pan);
    type_->encoder_attribute[71] = uint8_t(tilt);
    type_->encoder_attribute[64] = 255;
    select_head(mover);
    title(pw);
    EXPECT_EQ(position_encoder_attribute(pw, 406), pan);
    EXPECT_EQ(position_encoder_attribute(pw, 400), 63u) << "an unassigned entry is Reserved";
    set_setup_value(32, 1);   // "Swap pan and tilt encoders"
    EXPECT_EQ(position_encoder_attribute(pw, 406), tilt) << "entry 71";
    set_setup_value(32, 0);
    // "Encoder mode" keeping intensity on encoder 405 of a head without that encoder's attribute.
    type_->encoder_attribute[69] = 51;
    set_setup_value(31, 1);
    EXPECT_EQ(position_encoder_attribute(pw, 405), 0u);
    set_setup_value(31, 0);
    EXPECT_EQ(position_encoder_attribute(pw, 405), 51u);
}

// The intensity fallback of encoder 405 goes by the first selected head: another selected head
// with the encoder's attribute does not keep it off.
TEST_F(PaletteWindows, EncoderFiveFallsBackToIntensityByTheFirstSelectedHead) {
    Personality* speedy = make_type("Speedy", {0, int(pan), int(tilt), 51});
    patch(40, 3, speedy);
    open_window(pw);
    type_->encoder_attribute[69] = 51;
    speedy->encoder_attribute[69] = 51;
    set_setup_value(31, 3);   // "Pos, Col, Beam, Int X"
    const struct {
        uint32_t first, second, attribute;
    } cases[] = {{mover, 40, 0}, {40, mover, 51}};
    for (const auto& c : cases) {
        deselect_all_heads();
        select_head(c.first);
        select_head(c.second);
        title(pw);
        EXPECT_EQ(position_encoder_attribute(pw, 405), c.attribute) << "first head " << c.first;
    }
    set_setup_value(31, 0);
}

// "Swap encoder direction" turns the pan and tilt encoders (406, 407) the other way: both with
// "Swap only pan,tilt", only the one on Pan with "Swap only pan".
TEST_F(PaletteWindows, SwapEncoderDirectionTurnsPanAndTiltBack) {
    type_->encoder_attribute[70] = uint8_t(tilt);
    type_->encoder_attribute[71] = uint8_t(pan);
    open_window(pw);
    select_head(mover);
    post_window_message(pw, message_focus);
    deliver();
    title(pw);
    const struct {
        uint32_t option;
        int pan_step, tilt_step;
    } cases[] = {{0, 1, 1}, {2, -1, -1}, {3, -1, 1}};
    for (const auto& c : cases) {
        set_setup_value(33, c.option);
        set_channel_programmer_value(mover + 1, 100, nullptr);
        set_channel_programmer_value(mover + 2, 100, nullptr);
        turn_encoder(pw, 407, 10);
        turn_encoder(pw, 406, 10);
        EXPECT_EQ(int(value(mover + 1)) - 100 > 0 ? 1 : -1, c.pan_step) << "option " << c.option;
        EXPECT_EQ(int(value(mover + 2)) - 100 > 0 ? 1 : -1, c.tilt_step) << "option " << c.option;
    }
    set_setup_value(33, 0);
}

TEST_F(PaletteWindows, TheBeamKeyStepsThroughTheFivePages) {
    open_window(bw);
    std::vector<uint32_t> first;
    for (int k = 0; k < 6; ++k) {
        first.push_back(beam_encoder_attribute(bw, 400));
        beam_key_repeat();
    }
    EXPECT_EQ(first, (std::vector<uint32_t>{2, 32, 22, 20, 52, 2}));
    press_button(bw, 202);
    EXPECT_EQ(beam_encoder_attribute(bw, 407), 36u) << "PAGE 3";
}

TEST_F(PaletteWindows, HoldingABeamEncoderListsTheRangesOfItsAttribute) {
    give_test_ranges(type_, 3, {{0, 9, 0, 0, "Open"}, {10, 29, 0, 0, "Dots"}, {30, 255, 0, 0, "Star"}});
    type_->encoder_attribute[192 + 7] = uint8_t(gobo);
    std::snprintf(type_->channels[3].name, sizeof type_->channels[3].name, "%s", "Gobo");
    open_window(bw);
    EXPECT_EQ(title(bw), "BEAM (No heads selected)");
    select_head(mover);
    post_window_message(bw, message_command, command_button_held, 407);
    deliver();
    EXPECT_EQ(console_window(bw)->view & 0xff, beam_view_ranges);
    EXPECT_EQ(title(bw), "BEAM : Gobo ranges (Mover 1)") << title(bw);
    EXPECT_EQ(cell(bw, 0, 1), "R2|Dots");
    apply_mode(bw, 0, 1);
    EXPECT_EQ(value(mover + 3), 19) << "the middle of 10-29";
    EXPECT_EQ(console_window(bw)->view & 0xff, beam_view_palettes) << "left after the pick";

    // Latched with SHIFT: picks keep the view; holding again leaves it.
    set_key_down(key_shift, 1);
    post_window_message(bw, message_command, command_button_held, 407);
    deliver();
    set_key_down(key_shift, 0);
    apply_mode(bw, 0, 2);
    EXPECT_EQ(value(mover + 3), 142);
    EXPECT_EQ(console_window(bw)->view & 0xff, beam_view_ranges);
    post_window_message(bw, message_command, command_button_held, 407);
    deliver();
    EXPECT_EQ(console_window(bw)->view & 0xff, beam_view_palettes);
}

// Encoder 406 turned or pressed while the ranges view is shown has the list built again on the next
// redraw.
TEST_F(PaletteWindows, EncoderSixInTheRangesViewHasTheListBuiltAgain) {
    give_test_ranges(type_, 3, {{0, 9, 0, 0, "Open"}, {10, 29, 0, 0, "Dots"}, {30, 255, 0, 0, "Star"}});
    type_->encoder_attribute[192 + 7] = uint8_t(gobo);
    std::snprintf(type_->channels[3].name, sizeof type_->channels[3].name, "%s", "Gobo");
    open_window(bw);
    select_head(mover);
    set_key_down(key_shift, 1);   // latched, so that a press keeps the view
    post_window_message(bw, message_command, command_button_held, 407);
    deliver();
    set_key_down(key_shift, 0);
    ASSERT_EQ(console_window(bw)->view & 0xff, beam_view_ranges);
    EXPECT_EQ(title(bw), "BEAM : Gobo ranges (Mover 1)");
    for (bool turned : {true, false}) {
        grab(bw);   // drawn: the cells are current for the item count
        ASSERT_EQ(console_window(bw)->rebuilt_count, console_window(bw)->item_count);
        if (turned) turn_encoder(bw, 406, 1);
        else press_button(bw, 406);
        EXPECT_EQ(console_window(bw)->rebuilt_count, 0u) << (turned ? "turned" : "pressed");
    }
}

TEST_F(PaletteWindows, ARangeNamingABitmapShowsItAsThePictureWithItsFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath("bitmaps"));
    set_show_folder_setting(folder.path());
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString file = folder.path() + "/bitmaps/bitmap001-003.png";
    ASSERT_TRUE(picture.save(file));
    give_test_ranges(type_, 3, {{0, 9, 0, 0, "Open"}, {10, 29, 0, int32_t(0xFFFF8003u), "Pic"}});
    type_->encoder_attribute[192 + 7] = uint8_t(gobo);
    open_window(bw);
    select_head(mover);
    post_window_message(bw, message_command, command_button_held, 407);
    deliver();
    ASSERT_EQ(console_window(bw)->view & 0xff, beam_view_ranges);
    title(bw);
    const WindowCell* open = cell_record(bw, 0, 0);
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->cell_flags & cell_picture) << "a range without an item has no picture";
    const WindowCell* pic = cell_record(bw, 0, 1);
    ASSERT_TRUE(pic);
    EXPECT_TRUE(pic->cell_flags & cell_picture);
    EXPECT_EQ(pic->media, 0xFFFF8003u);
    EXPECT_EQ(std::string(pic->text3), file.left(39).toStdString());
    set_show_folder_setting(QString());
}

TEST_F(PaletteWindows, APixelMapHeadShowsThePictureItsChannelsChooseOnTheFirstPage) {
    uint16_t type_id = 0;
    Personality* bitmap = nullptr;
    register_personality("Bitmap", &type_id, 20, false, &bitmap);
    std::snprintf(bitmap->short_name, sizeof bitmap->short_name, "%s", "Bitmap");
    std::snprintf(bitmap->manufacturer, sizeof bitmap->manufacturer, "%s", "Generic");
    for (uint16_t k = 0; k < 20; ++k) bitmap->channels[k].attribute = k == 0 ? 0 : 40 + (k % 8);
    finalise_personality_channels(bitmap);
    constexpr uint32_t pixels = 100;
    patch(pixels, 3, bitmap);
    channel_slot_table[pixels + 17].value = 2;   // bank
    channel_slot_table[pixels + 18].value = 5;   // image
    open_window(bw);
    select_head(pixels);
    post_window_message(bw, message_focus);
    deliver();
    title(bw);
    EXPECT_EQ(encoder_legend_texts(407).image, 261 - 0x8000);
    beam_key_repeat();
    title(bw);
    EXPECT_EQ(encoder_legend_texts(407).image, 0) << "only on PAGE 1";
}

// A channel the head type marks as a slow encoder marks the encoder that drives it, and only that.
TEST_F(PaletteWindows, ABeamEncoderOnASlowChannelIsMarkedSlow) {
    type_->encoder_attribute[192 + 7] = uint8_t(gobo);
    type_->encoder_attribute[192 + 6] = uint8_t(pan);
    channel_slot_table[mover + 3].patch_flags |= channel_slow_encoder;
    open_window(bw);
    select_head(mover);
    post_window_message(bw, message_focus);
    deliver();
    title(bw);
    auto slow = [](int encoder) {
        const SoftButton* b = soft_button_widget(encoder);
        return b && (b->encoderFaces[0].flags & encoder_flag_slow);
    };
    EXPECT_TRUE(slow(407)) << "Gobo1";
    EXPECT_FALSE(slow(406)) << "Pan";
    channel_slot_table[mover + 3].patch_flags &= ~channel_slow_encoder;
    title(bw);
    EXPECT_FALSE(slow(407));
}

uint32_t announced_text = 0;

// SET on PAGE 2's Gobo3 encoder stores the typed text as the media text the head's channels 19
// and 20 choose, announced to the linked consoles and shown on the encoder; page 0 image 0 never.
TEST_F(PaletteWindows, APixelMapHeadStoresAndShowsTheMediaTextItsChannelsChoose) {
    uint16_t type_id = 0;
    Personality* bitmap = nullptr;
    register_personality("Bitmap", &type_id, 25, false, &bitmap);
    std::snprintf(bitmap->short_name, sizeof bitmap->short_name, "%s", "Bitmap");
    std::snprintf(bitmap->manufacturer, sizeof bitmap->manufacturer, "%s", "Generic");
    for (uint16_t k = 0; k < 25; ++k) bitmap->channels[k].attribute = k == 0 ? 0 : k == 19 ? 28 : 40 + (k % 8);
    finalise_personality_channels(bitmap);
    bitmap->encoder_attribute[192 + 8 + 3] = 28;   // PAGE 2, encoder 403: Gobo3
    constexpr uint32_t pixels = 100;
    patch(pixels, 3, bitmap);
    open_window(bw);
    select_head(pixels);
    post_window_message(bw, message_focus);
    deliver();
    beam_key_repeat();   // PAGE 2
    title(bw);
    announced_text = 0;
    show_hooks().media_text_changed = [](uint32_t text) { announced_text = text; };
    const struct {
        uint8_t page, image;
        const char* message;
        uint32_t slot;
    } cases[] = {{0, 0, "Text Page 0 Image 0 always blank", 0}, {1, 2, "Stored text", 258}};
    for (const auto& c : cases) {
        channel_slot_table[pixels + 19].value = c.page;
        channel_slot_table[pixels + 20].value = c.image;
        type_text("Welcome to the show");
        command_mode = mode_set;
        press_button(bw, 403);
        EXPECT_EQ(message(), c.message);
        EXPECT_EQ(announced_text, c.slot);
        command_mode = 0;
    }
    ASSERT_NE(show_text(258), nullptr);
    EXPECT_STREQ(show_text(258), "Welcome to the show");
    EXPECT_EQ(show_text(0), nullptr);
    title(bw);
    EXPECT_STREQ(encoder_legend_texts(403).lines[2], "Welcome to the ") << "its first 15 characters";
    show_hooks().media_text_changed = nullptr;
    free_show_text(show_text_table[258].text);
    show_text_table[258].text = nullptr;
}

}  // namespace

namespace {

TEST_F(PaletteWindows, PaletteButtonsShowTheItemsUnlessTheConsoleRunsForPlaybackOnly) {
    open_window(pw);
    record_position(0, 40);
    set_channel_programmer_value(mover + 1, 0, nullptr);
    post_window_message(pw, message_focus);
    deliver();
    EXPECT_EQ(button_label(202), "FLIP ");
    EXPECT_EQ(button_label(206), "P1 ---");
    EXPECT_EQ(button_label(207), "P2 ");
    press_button(pw, 206);
    EXPECT_EQ(value(mover + 1), 40) << "the button applies its palette";

    start_flags.playback_start_mode = 1;
    post_window_message(pw, message_focus);
    deliver();
    EXPECT_EQ(button_label(202), " ");
    EXPECT_EQ(button_label(206), " ");
    press_button(pw, 202);
    EXPECT_EQ(value(mover + 1), 40) << "no FLIP";
    start_flags.playback_start_mode = 0;
}

}  // namespace

namespace {

// MOVE and COPY onto a palette that holds one: nothing moves, and the operator reads why.
TEST_F(PaletteWindows, MoveOrCopyOntoARecordedPaletteIsRefusedInSight) {
    open_window(pw);
    record_position(0, 40);
    record_position(1, 90);
    ASSERT_NE(palette_tables[1][1], nullptr);
    for (uint16_t mode : {mode_move, mode_copy}) {
        SCOPED_TRACE(mode);
        title(pw);
        ConsoleWindow* w = console_window(pw);
        command_mode = mode;
        w->cursor = 0;
        press_enter(pw);
        w->cursor = 1;
        press_enter(pw);
        command_mode = 0;
        EXPECT_EQ(message(), "Destination is not empty");
        EXPECT_NE(palette_tables[1][0], nullptr);   // the source stays
        EXPECT_NE(palette_tables[1][1], nullptr);
    }
}

}  // namespace

// REMOVE, SET or MOVE held while an encoder turns or is pressed acts on the whole group of its
// attribute: pan's encoder takes tilt along, and the gobo of the same head is left as it was.
TEST_F(PaletteWindows, RemoveSetOrMoveHeldActsOnTheEncodersWholeAttributeGroup) {
    auto in_programmer = [](uint32_t ch) { return (channel_slot_table[ch].selection_flags & prog_in_programmer) != 0; };
    type_->encoder_attribute[71] = uint8_t(pan);
    open_window(pw);
    select_head(mover);
    title(pw);
    ASSERT_EQ(position_encoder_attribute(pw, 407), pan);
    for (const bool turn : {true, false}) {
        SCOPED_TRACE(turn ? "turned" : "pressed");
        remove_attributes_from_programmer(~uint64_t(0));
        auto act = [&](uint32_t key) {
            set_key_down(key, 1);
            if (turn) turn_encoder(pw, 407, 1);
            else press_button(pw, 407);
            set_key_down(key, 0);
        };
        act(key_set);
        EXPECT_TRUE(in_programmer(mover + 1));
        EXPECT_TRUE(in_programmer(mover + 2)) << "tilt is of pan's group";
        EXPECT_FALSE(in_programmer(mover + 3)) << "the gobo is not";

        apply_mode(pw, mode_record, 3);   // palette 4 holds pan and tilt
        apply_mode(pw, 0, 3);             // and the head takes it by reference
        ASSERT_NE(channel_slot_table[mover + 2].programmer_half, 0u);
        act(key_move);
        EXPECT_EQ(channel_slot_table[mover + 1].programmer_half, 0u);
        EXPECT_EQ(channel_slot_table[mover + 2].programmer_half, 0u) << "tilt made a hard value too";

        set_channel_programmer_value(mover + 3, 30, nullptr);
        act(key_remove);
        EXPECT_FALSE(in_programmer(mover + 1));
        EXPECT_FALSE(in_programmer(mover + 2)) << "tilt removed with pan";
        EXPECT_TRUE(in_programmer(mover + 3)) << "the gobo stays";
        clear_palette_tables();
    }
}

// An encoder press steps to the next range, or back to the one before with SHIFT held or after
// PREV HEAD marked a step back.
TEST_F(PaletteWindows, AnEncoderPressStepsBackWithShiftOrThePreviousStepFlag) {
    give_test_ranges(type_, 3, {{0, 9, 0, 0, "Open"}, {10, 29, 0, 0, "Dots"}, {30, 255, 0, 0, "Star"}});
    type_->encoder_attribute[192 + 7] = uint8_t(gobo);
    open_window(bw);
    select_head(mover);
    title(bw);
    const struct {
        bool shift, flag;
        const char* range;
    } cases[] = {{false, false, "Star"}, {true, false, "Open"}, {false, true, "Open"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("shift ") + (c.shift ? "1" : "0") + " flag " + (c.flag ? "1" : "0"));
        set_channel_programmer_value(mover + 3, 19, nullptr);   // in "Dots"
        set_key_down(key_shift, c.shift ? 1 : 0);
        input_state.previous_step_flag = c.flag;
        press_button(bw, 407);
        set_key_down(key_shift, 0);
        input_state.previous_step_flag = false;
        const uint8_t v = value(mover + 3);
        const char* got = v <= 9 ? "Open" : v <= 29 ? "Dots" : "Star";
        EXPECT_STREQ(got, c.range) << int(v);
    }
}

// Encoder presses belong to one programmer edit until the window takes the focus again: undo
// goes back over all of them at once.
TEST_F(PaletteWindows, EncoderPressesStayOneEditUntilTheFocusReturns) {
    give_test_ranges(type_, 3, {{0, 9, 0, 0, "Open"}, {10, 29, 0, 0, "Dots"}, {30, 255, 0, 0, "Star"}});
    type_->encoder_attribute[192 + 7] = uint8_t(gobo);
    const bool kept = undo_enabled;
    undo_enabled = true;
    open_window(bw);
    select_head(mover);
    title(bw);
    end_programmer_edit();
    clear_undo_ring();
    press_button(bw, 407);
    press_button(bw, 407);
    EXPECT_EQ(undo_depth(), 1);
    post_window_message(bw, message_focus, 0, 0);
    deliver();
    press_button(bw, 407);
    EXPECT_EQ(undo_depth(), 2) << "a new edit after the focus";
    end_programmer_edit();
    clear_undo_ring();
    undo_enabled = kept;
}
