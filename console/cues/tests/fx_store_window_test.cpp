// The FX window through its messages: FX cells and the contents line, COPY that reports what it
// did, REM, and FX libraries saved and loaded in the show folder only.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/cues/tests/store_window_harness.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/heads/builtin_heads.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/record_key_targets.h"
#include "core/show/channel_slots.h"
#include "core/show/patching.h"
#include "core/programmer/fx_apply.h"
#include "core/show/fx_table.h"
#include "core/programmer/programmer.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/cues/fx_store_window.h"
#include "console/patch/prog_info.h"
#include "core/files/tests/engine_queue_drain.h"
#include "console/windows/encoder_order.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_types.h"

namespace {

constexpr int fw = fx_window_id;

class FxStoreWindow : public StoreWindowTest {
protected:
    void SetUp() override {
        StoreWindowTest::SetUp();
        clear_fx_tables();
        register_window_type(fw, &fx_window_init);
        open_window(fw);
    }
    void TearDown() override {
        clear_fx_tables();
        StoreWindowTest::TearDown();
    }
    // FX f named name, playing cue q (0: none).
    static Fx* make_fx(uint16_t f, const char* name, uint16_t q) {
        Fx* fx = new_fx(f, 0, 0);
        std::snprintf(fx->name, sizeof fx->name, "%s", name);
        if (q) {
            cue_table[q] = new_cue(q, 2, 0);
            std::snprintf(cue_table[q]->name, sizeof cue_table[q]->name, "%s", name);
            fx->cue_number = q;
        }
        fx_table[f] = fx;
        return fx;
    }
    static std::vector<std::string> fx_names() {
        std::vector<std::string> names;
        for (const Fx* fx : fx_table)
            if (fx) names.push_back(fx->name);
        return names;
    }
};

TEST_F(FxStoreWindow, CellsAndTheContentsLine) {
    make_fx(1, "Circle", 5);
    make_fx(2, "Ripple", 0)->body = new_cue(0, 0, 0);
    make_fx(3, "Orphan", 0);
    EXPECT_EQ(item(fw, 0), "F1|Circle|*");
    EXPECT_EQ(item_state(fw, 0), 2);
    EXPECT_EQ(item(fw, 2), "F3|Orphan");
    EXPECT_EQ(item(fw, 3), "F4");
    EXPECT_EQ(item_state(fw, 3), 0);
    EXPECT_EQ(info(fw, 0), "FX1 Circle with 0 FX");
    EXPECT_EQ(info(fw, 1), "FX2 Ripple with 0 FX <generic>");
    EXPECT_EQ(info(fw, 2), "FX3 has no FX");
    EXPECT_EQ(info(fw, 3), "FX4 not recorded");
    EXPECT_EQ(title(fw), "FX (No heads selected)");
}

// SHIFT + SET gives an FX its icon, and a copy of the FX takes the icon with the name.
TEST_F(FxStoreWindow, AnFxIconShowsAndGoesWithACopy) {
    make_fx(1, "Wave", 0);
    set_icon(fw, 0, "icon2A000003.mc2");
    EXPECT_EQ(fx_table[1]->icon_id, 0x2A000003u);
    EXPECT_EQ(item_icon(fw, 0), 0x2A000003u);
    EXPECT_STREQ(fx_table[1]->name, "Wave");
    copy_or_move(fw, mode_copy, 0, 3);
    ASSERT_NE(fx_table[4], nullptr);
    EXPECT_EQ(fx_table[4]->icon_id, 0x2A000003u);
}

// Without a cue to copy the result is 0, yet the copy is made and stays.
TEST_F(FxStoreWindow, CopyOfAnFxWithoutACueIsKeptWithResultZero) {
    make_fx(1, "Orphan", 0);
    const ConsoleWindowCallbacks& cb = console_window(fw)->callbacks;
    EXPECT_EQ(cb.copyItem(fw, 4, 0), 0);
    ASSERT_NE(fx_table[5], nullptr);
    EXPECT_STREQ(fx_table[5]->name, "Orphan");
    EXPECT_EQ(fx_table[5]->cue_number, 0);

    // Through the window: no error on the command line, the copy is there and COPY has ended.
    copy_or_move(fw, mode_copy, 0, 6);
    ASSERT_NE(fx_table[7], nullptr);
    EXPECT_STREQ(fx_table[7]->name, "Orphan");
    EXPECT_FALSE(current_command_line_message().error);
    EXPECT_EQ(command_mode, 0);
}

TEST_F(FxStoreWindow, CopyOfAnFxWithACueGivesItACueOfItsOwn) {
    make_fx(1, "Circle", 5);
    copy_or_move(fw, mode_copy, 0, 1);
    ASSERT_NE(fx_table[2], nullptr);
    const uint16_t q = fx_table[2]->cue_number;
    ASSERT_NE(q, 0);
    EXPECT_NE(q, 5);
    ASSERT_NE(cue_table[q], nullptr);
    EXPECT_EQ(cue_table[q]->entry_count, 2u);

    // No free cue number: the FX is still copied, only its cue is not.
    for (uint32_t n = 1; n <= max_cue_number; ++n)
        if (!cue_table[n]) cue_table[n] = new_cue(n, 0, 0);
    EXPECT_EQ(console_window(fw)->callbacks.copyItem(fw, 3, 0), 0);
    ASSERT_NE(fx_table[4], nullptr);
    EXPECT_EQ(fx_table[4]->cue_number, 0);
    EXPECT_STREQ(fx_table[4]->name, "Circle");

    copy_or_move(fw, mode_copy, 0, 1);
    EXPECT_EQ(message(), "Destination FX in use");
    copy_or_move(fw, mode_copy, 8, 9);
    EXPECT_EQ(message(), "Source FX empty");
}

TEST_F(FxStoreWindow, RemoveTakesTheFxAndItsCue) {
    make_fx(1, "Circle", 5);
    make_fx(2, "Orphan", 0);
    remove_item(fw, 0);
    EXPECT_EQ(fx_table[1], nullptr);
    EXPECT_EQ(cue_table[5], nullptr);
    remove_item(fw, 1);
    EXPECT_EQ(fx_table[2], nullptr);
}

TEST_F(FxStoreWindow, ALibrarySavedAndLoadedGivesTheSameFx) {
    make_fx(1, "Circle", 5);
    make_fx(4, "Ripple", 0)->body = new_cue(0, 0, 0);
    make_fx(9, "Sweep", 7);
    const std::vector<std::string> before = fx_names();
    press_button(fw, 208);
    answer(fw, "moves");
    const auto file = folder_ / "moves.fxl";
    EXPECT_EQ(message(), "FX library saved " + file.string());
    ASSERT_TRUE(std::filesystem::exists(file));

    clear_fx_tables();
    clear_cue_tables();
    press_button(fw, 209);
    answer(fw, file.string().c_str());
    EXPECT_EQ(message(), "Loaded FX library");
    EXPECT_EQ(fx_names(), before);
}

TEST_F(FxStoreWindow, LibraryNamesOutsideTheShowFolderAreRefused) {
    make_fx(1, "Circle", 5);
    for (const char* typed : {"../moves", "lib/moves", "/tmp/moves.fxl", ".."}) {
        press_button(fw, 208);
        answer(fw, typed);
        EXPECT_EQ(message(), "File must be in the show folder") << typed;
        press_button(fw, 209);
        answer(fw, typed);
        EXPECT_EQ(message(), "File must be in the show folder") << typed;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
    EXPECT_FALSE(std::filesystem::exists(folder_.parent_path() / "moves.fxl"));
}

// Touching an FX applies it and asks the programmer window to bring the newest FX into view.
TEST_F(FxStoreWindow, AnAppliedFxAsksTheProgrammerWindowToShowTheNewestFx) {
    ProgInfoState& prog = prog_info_state_of(prog_window_id);
    prog.scroll_to_fx = 0;
    make_fx(1, "Circle", 5);
    apply_mode(fw, 0, 0);
    EXPECT_EQ(prog.scroll_to_fx, 1);
    prog.scroll_to_fx = 0;
}

TEST_F(FxStoreWindow, RemoveAllFxButtonForgetsTheLastAppliedFx) {
    make_fx(1, "Circle", 5);
    apply_mode(fw, 0, 0);
    EXPECT_EQ(last_selected_fx, 1);
    EXPECT_EQ(item_state(fw, 0), 1);
    press_button(fw, 211);
    EXPECT_EQ(last_selected_fx, 0);
    EXPECT_EQ(item_state(fw, 0), 2);
}

}  // namespace

namespace {

TEST_F(FxStoreWindow, IncludeTakesTheFxCueIntoTheProgrammer) {
    make_fx(2, "Circle", 5);
    make_fx(3, "Orphan", 0);
    apply_mode(fw, mode_include, 2);   // no cue: nothing to include
    EXPECT_EQ(last_included_fx, 0);
    apply_mode(fw, mode_include, 1);
    EXPECT_EQ(message(), "Included FX into programmer");
    EXPECT_EQ(last_included_fx, 2);
}

// REC on a free FX records the programmer into the first free cue and names it in the result text
// the window shows.
TEST_F(FxStoreWindow, RecordingAnFxReportsItsNumber) {
    ASSERT_TRUE(patch_personality_at(1, 1, generic_dimmer(), "A"));
    rebuild_patch_indexes();
    cue_table[1] = new_cue(1, 2, 0);
    set_channel_programmer_value(1, 90, nullptr);
    operation_result_text[0] = 0;
    apply_mode(fw, mode_record, 4);
    const Fx* fx = fx_table[5];
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->cue_number, 2) << "the first free cue";
    EXPECT_STREQ(operation_result_text, "Recorded FX 5");
    EXPECT_EQ(message(), "Recorded FX 5");
    reset_channel_slots();
}

// INC on an FX makes it what UPDATE records into: the status line names the FX, UPDATE says so
// and puts the programmer into the FX's cue.
TEST_F(FxStoreWindow, AnIncludedFxIsTheOneUpdateRecordsInto) {
    ASSERT_TRUE(patch_personality_at(1, 1, generic_dimmer(), "A"));
    rebuild_patch_indexes();
    make_fx(2, "Circle", 5);
    apply_mode(fw, mode_include, 1);
    char summary[640];
    format_programmer_summary(summary);
    EXPECT_NE(std::string(summary).find("Inc FX 2"), std::string::npos) << summary;
    set_channel_programmer_value(1, 120, nullptr);
    clear_recent_command_line_messages();
    EXPECT_EQ(update_pending_item(), 1);
    ASSERT_FALSE(recent_command_line_messages().empty());
    EXPECT_EQ(recent_command_line_messages().back().text, "Updated FX F2");
    const Cue* q = cue_table[5];
    ASSERT_NE(q, nullptr);
    bool held = false;
    for (uint32_t i = 0; i < q->entry_count; ++i) held |= q->entries[i].channel == 1 && q->entries[i].level == 120;
    EXPECT_TRUE(held) << "the FX's cue takes the programmer";
    update_pending = UpdatePending{};
    reset_channel_slots();
}

}  // namespace

namespace {

class FxStoreEncoders : public FxStoreWindow {
protected:
    void SetUp() override {
        FxStoreWindow::SetUp();
        patch(1, 1, make_type("Dimmer", {1}));
        free_programmer();
        allocate_programmer();
        select_head(1);
        // One programmer FX on the selected head: size 100, offset 57, crossfade 200, 2 s running.
        fx_ = new_fx_instance(1, 0, 0, 0);
        fx_->channels[0] = FxChannelEntry{1, 2000, 200, 100, 57, fx_entry_run};
        programmer_cue->fx_list = fx_;
        programmer_cue->fx_count = 1;
        at(1).programmer_fx = fx_;
        post_window_message(fw, message_focus);
        deliver();
    }
    FxInstance* fx_ = nullptr;
};

// The FX window's encoders are the wing's own, in order, once it takes the buttons.
TEST_F(FxStoreEncoders, TakingTheButtonsPutsTheEncoderOrderBack) {
    set_encoder_order({4, 5, 6, 7, 0, 1, 2, 3});
    post_window_message(fw, message_focus);
    deliver();
    for (int k = 0; k < encoder_order_count; ++k) EXPECT_EQ(encoder_order_table[k], k) << k;
}

TEST_F(FxStoreEncoders, LegendsShowTheSelectedHeadsFx) {
    title(fw);
    EXPECT_EQ(encoder_legend(403), "Sel hds FX|Size|100");
    EXPECT_EQ(encoder_legend(404), "Sel hds FX|Offset|5%");
    EXPECT_EQ(encoder_legend(406), "Sel hds FX|Crossfade|20%");
    EXPECT_EQ(encoder_legend(407), "Sel hds FX|Speed|2.00s");
    deselect_all_heads();
    title(fw);
    EXPECT_EQ(encoder_legend(403), "Sel Hds FX|Size|");
}

// The legends follow the first selected head that runs an FX, not just the first selected head;
// an excluded head (stepping) is passed over.
TEST_F(FxStoreEncoders, LegendsFollowTheFirstSelectedHeadWithAnFx) {
    patch(2, 2, make_type("Dimmer", {1}));
    fx_->channels[0].channel = 2;   // the FX runs on head 2 only
    at(1).programmer_fx = nullptr;
    at(2).programmer_fx = fx_;
    deselect_all_heads();
    select_head(1);
    select_head(2);
    title(fw);
    EXPECT_EQ(encoder_legend(403), "Sel hds FX|Size|100");
    at(2).selection_flags |= SEL_EXCLUDED;
    title(fw);
    EXPECT_EQ(encoder_legend(403), "Sel Hds FX|Size|");
}

TEST_F(FxStoreEncoders, AnFxTakenFromTheStoreComesIntoViewInTheProgWindow) {
    register_window_type(prog_window_id, &prog_info_init);
    open_window(prog_window_id);
    press_button(prog_window_id, 202);   // the FX view
    deselect_all_heads();
    make_fx(2, "Circle", 5);
    FxInstance* stored = new_fx_instance(1, 0, 0, 0);
    stored->channels[0] = FxChannelEntry{1, 1000, 0, 255, 0, fx_entry_run};
    cue_table[5]->fx_list = stored;
    cue_table[5]->fx_count = 1;
    title(prog_window_id);
    ConsoleWindow* w = console_window(prog_window_id);
    ASSERT_EQ(w->cursor, 0u);
    apply_mode(fw, 0, 1);   // SELECT of stored FX 2
    ASSERT_EQ(programmer_cue->fx_count, 2u);
    title(prog_window_id);
    // The all-FX row, then blank, name and parameters per FX: the new FX's parameters are row 6.
    EXPECT_EQ(w->cursor / w->columns, 6u);
    drain_engine_queue();   // the programmer's FX the select sent to the engine
}

TEST_F(FxStoreEncoders, TurnsStopAtTheirLimits) {
    turn_encoder(fw, 403, 500);
    EXPECT_EQ(fx_->channels[0].size, 255);
    EXPECT_EQ(fx_->size, 255);
    turn_encoder(fw, 407, 5000);   // turning up shortens the period, never below 1 ms
    EXPECT_EQ(fx_->channels[0].period_ms, 1);
    turn_encoder(fw, 404, -100);
    EXPECT_EQ(fx_->channels[0].offset, 0);
    turn_encoder(fw, 406, 10000);
    EXPECT_EQ(fx_->channels[0].xfade, 4096);
}

TEST_F(FxStoreEncoders, TheOffsetButtonStepsToTheNextTen) {
    press_button(fw, 404);
    EXPECT_EQ(fx_->channels[0].offset, 60);
    fx_->channels[0].offset = 57;
    key_down[key_shift] = 1;
    press_button(fw, 404);
    key_down[key_shift] = 0;
    EXPECT_EQ(fx_->channels[0].offset, 40);
    fx_->channels[0].offset = 995;
    press_button(fw, 404);
    EXPECT_EQ(fx_->channels[0].offset, 999);
}

}  // namespace

namespace {

TEST_F(FxStoreWindow, ShiftUnloadUnusedFreesOnlyWavesNothingPlays) {
    FxWave* used = new_fx_wave(3, 1, 1, 1);
    insert_wave(used);
    insert_wave(new_fx_wave(4, 1, 1, 1));
    make_fx(1, "Circle", 5);
    cue_table[5]->fx_list = new_fx_instance(0, 0, 0, 0);
    cue_table[5]->fx_list->wave = used;
    cue_table[5]->fx_count = 1;
    key_down[key_shift] = 1;
    press_button(fw, 210);
    EXPECT_EQ(message(), "Unloaded 1 FX");
    EXPECT_EQ(find_wave(3), used);
    EXPECT_EQ(find_wave(4), nullptr);
    press_button(fw, 210);
    EXPECT_EQ(message(), "No unused FX in show");
    key_down[key_shift] = 0;
}

}  // namespace
