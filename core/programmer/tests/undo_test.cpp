#include <vector>
#include <string>

#include "core/input/command_line_messages.h"
#include "core/input/shell_state.h"
#include "core/programmer/active_values.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/input_snapshot.h"
#include "core/programmer/programmer.h"
#include "core/show/fx_table.h"
#include "core/show/subselection.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/programmer/undo.h"
#include "core/show/selection.h"
#include "core/show/channel_slots.h"

namespace {

class Undo : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        Personality* dimmer = make_type("Dim", {0});
        patch(1, 1, dimmer);
        patch(2, 2, dimmer);
    }
    // One edit gesture: a value set, then the gesture ends.
    static void edit(uint32_t ch, uint8_t value) {
        set_channel_programmer_value(ch, value, nullptr);
        end_programmer_edit();
    }
    static std::string last_message() {
        auto m = recent_command_line_messages();
        return m.empty() ? "" : m.back().text;
    }
    static bool in(uint32_t ch) { return at(ch).selection_flags & prog_in_programmer; }
};

TEST_F(Undo, FirstUndoAfterAnEditRestoresTheStateBeforeIt) {
    edit(1, 50);
    edit(1, 80);
    undo_programmer(false);
    EXPECT_EQ(last_message(), "Undone");
    EXPECT_EQ(at(1).value, 50);
    undo_programmer(false);
    EXPECT_FALSE(in(1));   // before the first edit the channel was not in the programmer
    EXPECT_EQ(programmer_channel_count, 0);
    undo_programmer(false);
    EXPECT_EQ(last_message(), "Undone all");

    undo_programmer(true);
    EXPECT_EQ(last_message(), "Redone");
    EXPECT_EQ(at(1).value, 50);
    undo_programmer(true);
    EXPECT_EQ(at(1).value, 80);
    undo_programmer(true);
    EXPECT_EQ(last_message(), "Redone all");
    EXPECT_EQ(at(1).value, 80);
}

TEST_F(Undo, OneGestureIsOneStepHoweverManyChangesItMakes) {
    edit(1, 10);
    set_channel_programmer_value(1, 20, nullptr);
    set_channel_programmer_value(2, 30, nullptr);
    adjust_channel_programmer_value(1, 5);
    end_programmer_edit();
    EXPECT_EQ(undo_depth(), 2);
    undo_programmer(false);
    EXPECT_EQ(at(1).value, 10);
    EXPECT_FALSE(in(2));
}

// REMOVE of an attribute is an UNDO step of its own: it neither joins the turn still open before
// it nor swallows the edit after it.
TEST_F(Undo, RemovingAttributesIsOneStepOfItsOwn) {
    edit(1, 50);
    set_channel_programmer_value(1, 80, nullptr);   // a turn still open
    remove_attributes_from_programmer(1);             // intensity
    edit(2, 30);
    undo_programmer(false);
    EXPECT_FALSE(in(1));
    EXPECT_FALSE(in(2));
    undo_programmer(false);
    EXPECT_TRUE(in(1));
    EXPECT_EQ(at(1).value, 80);
    undo_programmer(false);
    EXPECT_EQ(at(1).value, 50);
}

TEST_F(Undo, RingKeepsTheFourNewestStates) {
    for (uint8_t v = 1; v <= 5; ++v) edit(1, v * 10);
    for (int i = 0; i < 4; ++i) undo_programmer(false);
    EXPECT_EQ(at(1).value, 10);   // the state before the second edit; the oldest one is gone
    undo_programmer(false);
    EXPECT_EQ(last_message(), "Undone all");
    EXPECT_EQ(at(1).value, 10);
}

TEST_F(Undo, NewEditAfterUndoDropsTheRedo) {
    edit(1, 50);
    edit(1, 80);
    undo_programmer(false);
    edit(2, 9);
    undo_programmer(true);
    EXPECT_EQ(last_message(), "Redone all");
    undo_programmer(false);
    EXPECT_FALSE(in(2));
    EXPECT_EQ(at(1).value, 50);
}

TEST_F(Undo, OffTakesNoSnapshotsAndUndoesNothing) {
    undo_enabled = false;
    edit(1, 50);
    clear_recent_command_line_messages();
    undo_programmer(false);
    EXPECT_TRUE(recent_command_line_messages().empty());
    EXPECT_EQ(at(1).value, 50);
}

TEST_F(Undo, UnpatchedChannelDoesNotComeBack) {
    edit(2, 70);
    edit(1, 60);
    remove_channel_from_programmer(2, 0);
    at(2).personality = nullptr;   // as unpatching leaves the slot
    end_programmer_edit();
    undo_programmer(false);
    EXPECT_FALSE(in(2));
}

// UNDO puts the selection back as the snapshot held it, without heads unpatched since; REDO the
// selection it undid.
TEST_F(Undo, UndoAndRedoPutTheSelectionBack) {
    auto selection = [] {
        std::vector<uint32_t> out;
        for (const ChannelSlot* c = selected_head_list.first; c; c = c->next_selected) out.push_back(c->channel);
        return out;
    };
    select_head(2);
    select_head(1);
    edit(1, 50);   // the snapshot before it: heads 2 and 1 selected, nothing in the programmer
    deselect_all_heads();
    select_head(1);
    edit(1, 60);   // the snapshot before it: head 1 selected, at 50
    deselect_all_heads();
    undo_programmer(false);
    EXPECT_EQ(selection(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(at(1).value, 50);
    undo_programmer(false);
    EXPECT_EQ(selection(), (std::vector<uint32_t>{2, 1}));
    EXPECT_FALSE(in(1));
    undo_programmer(true);
    EXPECT_EQ(selection(), (std::vector<uint32_t>{1}));
    at(2).personality = nullptr;   // unpatched since
    undo_programmer(false);
    EXPECT_EQ(selection(), (std::vector<uint32_t>{1}));
    at(2).personality = at(1).personality;
}

// Reselecting takes the selection of the newest snapshot that held one, while its heads are patched.
TEST_F(Undo, ReselectingTakesTheSelectionOfTheNewestSnapshotThatHeldOne) {
    EXPECT_EQ(reselect_from_undo(), 0) << "no snapshot yet";
    select_head(2);
    edit(1, 50);   // the snapshot before it holds head 2 selected
    deselect_all_heads();
    edit(1, 60);   // this one holds no selection
    ASSERT_EQ(reselect_from_undo(), 1);
    std::vector<uint32_t> selected;
    for (const ChannelSlot* c = selected_head_list.first; c; c = c->next_selected) selected.push_back(c->channel);
    EXPECT_EQ(selected, (std::vector<uint32_t>{2}));
    deselect_all_heads();
    at(2).personality = nullptr;   // unpatched since
    EXPECT_EQ(reselect_from_undo(), 0);
    EXPECT_EQ(selected_head_list.first, nullptr);
    at(2).personality = at(1).personality;
}

// The programmer FX come back with UNDO, their channels driven by them again; a wave deleted
// since takes its FX with it.
TEST_F(Undo, UndoBringsBackTheProgrammerFxAndTheirChannels) {
    Personality* spot = make_type("Spot", {0, 4, 5});
    patch(11, 3, spot);
    FxWave* wave = new_fx_wave(7, 1, 2, 4);
    wave->attributes[0] = 4;
    wave->attributes[1] = 5;
    wave->default_spread = 1;
    insert_wave(wave);
    select_head(11);
    ASSERT_EQ(add_programmer_fx(wave, 0, nullptr, fx_elements_none, false, 0, 0), 1);
    ASSERT_EQ(programmer_cue->fx_count, 1);
    push_undo_state();   // the state with the FX
    clear_programmer(0, true);
    ASSERT_EQ(programmer_cue->fx_list, nullptr);
    EXPECT_FALSE(at(12).selection_flags & prog_fx_driven);

    undo_programmer(false);
    ASSERT_NE(programmer_cue->fx_list, nullptr);
    EXPECT_EQ(programmer_cue->fx_count, 1);
    EXPECT_EQ(programmer_cue->fx_list->wave, wave);
    EXPECT_TRUE(at(12).selection_flags & prog_fx_driven);
    EXPECT_EQ(at(12).programmer_fx, programmer_cue->fx_list);

    push_undo_state();
    clear_programmer(0, true);
    unlink_wave(wave);   // deleted from the show
    undo_programmer(false);
    EXPECT_EQ(programmer_cue->fx_list, nullptr);
    EXPECT_FALSE(at(12).selection_flags & prog_fx_driven);
    free_fx_wave(wave);
}

// Stepping and HIGHLIGHT are part of what UNDO puts back, with their lamps.
TEST_F(Undo, UndoPutsBackSteppingAndHighlightWithTheirLamps) {
    select_head(1);
    select_head(2);
    set_head_stepping(1);
    selection_state.highlight_state = 2;
    const ChannelSlot* stepped = selection_state.stepped_head;
    ASSERT_NE(stepped, nullptr);
    edit(1, 40);   // the snapshot before it holds the stepping state
    set_head_stepping(0);
    selection_state.highlight_state = 0;
    set_key_lamp(lamp_highlight, 0);
    undo_programmer(false);
    EXPECT_EQ(selection_state.stepping_active, 1);
    EXPECT_EQ(selection_state.stepped_head, stepped);
    EXPECT_EQ(selection_state.highlight_state, 2);
    EXPECT_EQ(key_lamp_state(lamp_highlight), 4);
    EXPECT_EQ(key_lamp_state(lamp_single), 1);
    EXPECT_EQ(key_lamp_state(lamp_odd_even), 0);
    EXPECT_NE(at(2).selection_flags & SEL_SELECTED, 0u);
    EXPECT_EQ(at(2).selection_flags & SEL_EXCLUDED, stepped == &at(2) ? 0u : SEL_EXCLUDED);
}

// A universe's input becomes the programmer values of its patched channels, an inverted one upside
// down; unpatched channels stay out.
TEST_F(Undo, CapturedInputFillsTheUniversesPatchedChannels) {
    at(2).patch_flags |= patch_inverted;
    uint8_t levels[512] = {};
    levels[0] = 90;
    levels[1] = 10;
    levels[2] = 77;   // channel 3: not patched
    ASSERT_EQ(capture_universe_input(0, levels), 1);
    EXPECT_TRUE(in(1));
    EXPECT_EQ(at(1).value, 90);
    EXPECT_EQ(at(2).value, 245);
    EXPECT_FALSE(in(3));
    EXPECT_EQ(capture_universe_input(1, levels), 0) << "the second universe has nothing patched";
    at(2).patch_flags &= ~patch_inverted;
}

}  // namespace
