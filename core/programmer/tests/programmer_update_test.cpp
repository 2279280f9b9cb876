// UPDATE: the choices found from the engine's capture and the values written back into the
// chosen cues and palettes.
#include <string>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/show/cue_table.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/programmer_update.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/show_hooks.h"

namespace {

// Sets up one small show for UPDATE: a three-channel head on channels 1 to 3, another on 11 to 13,
// cue 7 holding channel 2 at 10 and channel 3 at 20, and a two-step stack with cue 7 as its second
// step. The tests supply the programmer values and, through capture(), what the engine is said to
// be playing.
class ProgrammerUpdate : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        Personality* spot = make_type("Spot", {0, 4, 5});
        patch(1, 1, spot);
        patch(11, 2, spot);
        cue_table[7] = new_cue(7, 2, 0);
        cue_table[7]->entries[0] = {2, 10, 0, 0};
        cue_table[7]->entries[1] = {3, 20, 0, 0};
        stack = new_cue_stack(4);
        stack->step_count = 2;
        stack->steps = new_cue_steps(2);
        // Only the second step gets a cue. Its index is 1, the same number capture() gives for
        // each word, so a captured channel leads to cue 7.
        stack->steps[1].cue_number = 7;
        stack->steps[1].cue_id = 2;
        cue_stack_table[4] = stack;
        playback_state.stack[3] = stack;   // PB4 on its second step drives 2 and 3
        palette = new_palette(1);
        // A captured reference is this id with the top bit set: 0x2001 | 0x8000 = 0xA001. The same
        // 0xA001 comes back as the choice's id, which keeps palettes apart from cue numbers such
        // as 7.
        palette->id = 0x2001;   // position palette 1
        palette->entries[0] = {2, 10, 0, 0};
        palette_tables[1][0] = palette;
    }
    void TearDown() override {
        // The playback and palette slots are emptied before the palette is freed, so neither is
        // left pointing at what this fixture made.
        playback_state.stack[3] = nullptr;
        palette_tables[1][0] = nullptr;
        free_palette(palette);
        programmer_options = ProgrammerOptions{};
        delayed_programmer_clear_tick = 0;
        blind_mode = false;
        ProgrammerTest::TearDown();
    }
    // Channel ch captured as driven by PB4's second step, with a palette reference when given.
    static uint32_t driven(uint16_t reference = 0) { return (uint32_t(reference) << 16) | 3; }
    // Stands in for the engine's reply. Word k describes channel k + 1: the low byte is the
    // playback index or 0xFF for none, the next byte the output level, the top 16 bits the palette
    // reference. driven(0xA001) is thus 0xA0010003.
    void capture(const std::vector<uint32_t>& words) {
        std::vector<uint32_t> steps(words.size(), 1);
        store_update_capture(1, words.data(), steps.data(), uint32_t(words.size()));
    }
    static std::string last_message() {
        auto m = recent_command_line_messages();
        return m.empty() ? "" : m.back().text;
    }
    CueStack* stack = nullptr;
    Palette* palette = nullptr;
};

// The third request succeeds only because a value is set and Blind is off again. It merely marks
// the capture as pending; the choices come later, from store_update_capture.
TEST_F(ProgrammerUpdate, RefusedInBlindAndWithAnEmptyProgrammer) {
    EXPECT_EQ(request_update_capture(), 0);
    EXPECT_EQ(last_message(), "Programmer clear - nothing to update");
    set_channel_programmer_value(2, 99, nullptr);
    blind_mode = true;
    EXPECT_EQ(request_update_capture(), 0);
    EXPECT_EQ(last_message(), "Update not supported in Blind");
    blind_mode = false;
    // Drops whatever the earlier lines queued, so the count below covers the last request alone.
    take_commands();
    EXPECT_EQ(request_update_capture(), 1);
    EXPECT_TRUE(update_capture_pending);
    EXPECT_EQ(count_of(take_commands(), engine::cmd_programmer_capture), 1);
}

// Channel 2 is tied to both the palette and the cue, channel 3 to the cue alone, and still each
// target is offered once. Only the cue starts out chosen, so applying straight away writes to the
// cue.
TEST_F(ProgrammerUpdate, ChannelsOfOnePaletteAndOneCueOfferOneOfEach) {
    set_channel_programmer_value(2, 99, nullptr);
    set_channel_programmer_value(3, 88, nullptr);
    capture({0xFF, driven(0xA001), driven()});
    const auto& c = update_choices();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].id, 0xA001u) << "palettes come first";
    EXPECT_EQ(c[0].text, "POS1");
    EXPECT_FALSE(c[0].chosen);
    EXPECT_EQ(c[1].id, 7u);
    EXPECT_EQ(c[1].text, "CS4 2.00");
    EXPECT_TRUE(c[1].chosen);
    EXPECT_EQ(c[2].id, offset_patch_choice) << "the last choice turns the changes into patch offsets";
    EXPECT_EQ(c[2].text, "Offset Patch");
    EXPECT_FALSE(c[2].chosen);
    EXPECT_STREQ(update_choice_question(), "Update Palettes and Cues?");
}

// The cue choice names the stack and step: the step text first, then the cue's name unless cue
// store ids are hidden, else the step id.
TEST_F(ProgrammerUpdate, TheCueChoiceNamesTheStackAndStep) {
    // The step text outranks the cue name: with both "Open" and "Warm" set the result is "CS4 2.00
    // Open". A cue name on its own takes the place of the step id, and an empty stack name falls
    // back to CS4.
    struct Case {
        const char* stack_name;
        const char* step_text;
        const char* cue_name;
        uint32_t hide_ids;
        const char* text;
    } cases[] = {
        {"", "", "", 0, "CS4 2.00"},          {"Spots", "", "", 0, "Spots 2.00"},
        {"", "Open", "Warm", 0, "CS4 2.00 Open"}, {"Spots", "Open", "", 0, "Spots 2.00 Open"},
        {"", "", "Warm", 0, "CS4 Warm"},      {"Spots", "", "Warm", 0, "Spots Warm"},
        {"", "", "Warm", 1, "CS4 2.00"},      {"Spots", "", "Warm", 1, "Spots 2.00"},
    };
    set_channel_programmer_value(3, 88, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::snprintf(stack->name, sizeof stack->name, "%s", c.stack_name);
        std::snprintf(stack->steps[1].text, sizeof stack->steps[1].text, "%s", c.step_text);
        std::snprintf(cue_table[7]->name, sizeof cue_table[7]->name, "%s", c.cue_name);
        set_setup_value(64, c.hide_ids);
        // Capturing again gives choices made from the names just set. Channel 3 carries no palette
        // reference, which leaves two choices with the cue at index 0.
        capture({0xFF, 0xFF, driven()});
        ASSERT_EQ(update_choices().size(), 2u);
        EXPECT_EQ(update_choices()[0].text, c.text);
    }
    // This class's TearDown does not restore setup values, so the test puts option 64 back itself.
    set_setup_value(64, 0);
}

TEST_F(ProgrammerUpdate, TheChosenCueTakesTheProgrammerValuesOfChannelsItHolds) {
    set_channel_programmer_value(2, 99, nullptr);
    set_channel_programmer_value(3, 88, nullptr);
    set_channel_programmer_value(12, 77, nullptr);   // PB4 does not drive it
    // The twelfth word reports channel 12 on the same step, but cue 7 has no entry for it. Its 77
    // must be passed over, and the cue must keep exactly two entries.
    capture({0xFF, driven(0xA001), driven(), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, driven()});
    ASSERT_EQ(apply_update(), 1);
    EXPECT_EQ(last_message(), "Update completed");
    const Cue* cue = cue_table[7];
    ASSERT_EQ(cue->entry_count, 2u) << "no channel is added to the cue";
    EXPECT_EQ(cue->entries[0].level, 99) << "the palette was not chosen: its channel falls back to the cue";
    EXPECT_EQ(cue->entries[1].level, 88);
    EXPECT_TRUE(cue->flags & cue_flag_changed);
    EXPECT_EQ(palette->entries[0].level, 10);
    // Applying uses up the choices; another update needs a new capture.
    EXPECT_TRUE(update_choices().empty());
}

TEST_F(ProgrammerUpdate, AChosenPaletteTakesItsChannelsValue) {
    set_channel_programmer_value(2, 99, nullptr);
    capture({0xFF, driven(0xA001)});
    // Turns the default round: palette on, cue off. Bit 0x8000 is set in 0xA001 and clear in 7,
    // and the offset choice is ruled out by its own id.
    for (UpdateChoice& c : update_choices()) c.chosen = (c.id & 0x8000) && c.id != offset_patch_choice;
    ASSERT_EQ(apply_update(), 1);
    EXPECT_EQ(palette->entries[0].level, 99);
    EXPECT_EQ(cue_table[7]->entries[0].level, 10) << "the cue was not chosen";
}

// "Offset Patch" alone turns each moved channel's change into a patch offset (16-bit, wrapping,
// net of an offset it has already) and clears the programmer; no cue or palette changes.
TEST_F(ProgrammerUpdate, OffsetPatchTurnsTheProgrammersChangesIntoPatchOffsets) {
    // Puts an output level into bits 8 to 15 of a capture word: 90 on driven() gives 0x5A03.
    auto level = [](uint32_t word, uint32_t l) { return word | l << 8; };
    struct Round {
        int pan, tilt;            // programmer values of channels 2 and 3
        uint32_t pan_out, tilt_out;   // their output read back
        uint16_t pan_offset, tilt_offset;
    };
    // Static so that the hook below can reach it without a lambda capture; it keeps its contents
    // if the test runs again, hence the clear.
    static std::vector<uint32_t> announced;
    announced.clear();
    show_hooks().lamp_state_changed = [](uint32_t channel) { announced.push_back(channel); };
    // An offset is (programmer value - output) * 256 plus the offset already there. Round one: pan
    // (99 - 90) * 256 = 0x0900, tilt (10 - 20) * 256 = -2560, which wraps to 0xF600. Round two
    // builds on those: pan (100 - 99) * 256 + 0x0900 = 0x0A00, while tilt, with no difference,
    // stays at 0xF600. The rounds must run in this order on the same patch.
    for (const Round& r : {Round{99, 10, 90, 20, 9 * 256, 0xF600}, Round{100, 10, 99, 10, 10 * 256, 0xF600}}) {
        SCOPED_TRACE(r.pan);
        announced.clear();
        set_channel_programmer_value(2, uint8_t(r.pan), nullptr);
        set_channel_programmer_value(3, uint8_t(r.tilt), nullptr);
        capture({0xFF, level(driven(), r.pan_out), level(driven(), r.tilt_out)});
        // Switches off the cue, which is chosen by default, so that cue 7 can be checked for
        // keeping its values.
        for (UpdateChoice& c : update_choices()) c.chosen = c.id == offset_patch_choice;
        ASSERT_EQ(apply_update(), 1);
        EXPECT_EQ(last_message(), "Updated patch offsets");
        // The offset itself sits in low_level; curve 16 and flag 0x1000 go with it.
        EXPECT_EQ(at(2).curve, 16);
        EXPECT_EQ(at(2).low_level, r.pan_offset);
        EXPECT_TRUE(at(2).patch_flags & 0x1000);
        EXPECT_EQ(at(3).low_level, r.tilt_offset);
        EXPECT_EQ(programmer_list_first(), nullptr) << "the programmer is cleared";
        EXPECT_EQ(cue_table[7]->entries[0].level, 10) << "the cue keeps its values";
        EXPECT_TRUE(update_choices().empty());
        // In round two tilt's offset does not change, and channel 3 is announced all the same.
        EXPECT_EQ(announced, (std::vector<uint32_t>{2, 3})) << "each offset reaches the peers";
    }
    announced.clear();
    // An offset of 0 removes the one in place: curve returns to 0 and flag 0x1000 goes.
    set_channel_patch_offset(2, 0);
    EXPECT_EQ(at(2).curve, 0);
    EXPECT_FALSE(at(2).patch_flags & 0x1000);
    at(1).curve = 3;   // a dimmer curve is no offset: 0 leaves it
    set_channel_patch_offset(1, 0);
    EXPECT_EQ(at(1).curve, 3);
    EXPECT_EQ(announced, std::vector<uint32_t>{2}) << "a curve left alone is not announced";
    // The hook writes to this test's list, so it is taken out before other tests run.
    show_hooks().lamp_state_changed = nullptr;
}

// The offset would take the place of a channel's dimmer curve: "Offset Patch" is refused whole,
// every channel and the programmer left as they were.
TEST_F(ProgrammerUpdate, OffsetPatchIsRefusedOnAChannelWithADimmerCurve) {
    // Channel 2 comes before the channel with the curve and could take its offset of 0x0900. That
    // it stays untouched shows that one curve stops the whole set, not just its own channel.
    at(3).curve = 3;
    set_channel_programmer_value(2, 99, nullptr);
    set_channel_programmer_value(3, 10, nullptr);
    capture({0xFF, driven() | 90u << 8, driven() | 20u << 8});
    for (UpdateChoice& c : update_choices()) c.chosen = c.id == offset_patch_choice;
    EXPECT_EQ(apply_update(), 0);
    EXPECT_EQ(last_message(), "Offset Patch refused: channel 3 has a dimmer curve");
    EXPECT_EQ(at(3).curve, 3);
    EXPECT_EQ(at(3).low_level, 0);
    EXPECT_EQ(at(2).curve, 0) << "no channel takes an offset";
    EXPECT_EQ(at(2).low_level, 0);
    EXPECT_NE(programmer_list_first(), nullptr) << "the programmer keeps the moves";
    // A refusal uses up the choices as well, though the programmer still holds the values, so
    // trying again starts with a new capture.
    EXPECT_TRUE(update_choices().empty());
    // The setter refuses on its own too, returning 0, so a dimmer curve survives a direct call
    // with a non-zero offset.
    EXPECT_EQ(set_channel_patch_offset(3, 0x100), 0);
    EXPECT_EQ(at(3).curve, 3);
}

TEST_F(ProgrammerUpdate, NothingFoundOrTooMuchIsRefused) {
    set_channel_programmer_value(2, 99, nullptr);
    // Channel 2 has a programmer value, but its word names neither a playback nor a palette, so
    // there is nothing to offer and the pending request ends.
    capture({0xFF, 0xFF});
    EXPECT_EQ(last_message(), "Nothing to Update");
    EXPECT_FALSE(update_capture_pending);
    EXPECT_EQ(apply_update(), 0);
    EXPECT_EQ(last_message(), "Update aborted");
    // 254 palettes: one too many.
    Personality* dim = make_type("Dim", {0});
    // Covers channels 1 to 300; the palettes use channels 40 to 293, and word 39 + k belongs to
    // channel 40 + k.
    std::vector<uint32_t> words(300, 0xFF);
    for (uint32_t k = 0; k < 254; ++k) {
        patch(40 + k, 10 + k, dim);
        Palette* p = new_palette(1);
        p->id = uint16_t(0x1000 | (k + 1));
        palette_tables[0][k] = p;
        set_channel_programmer_value(40 + k, 5, nullptr);
        // The low byte 0xFF means no playback, yet the palette reference alone is enough to make a
        // choice. For k = 0 the word is 0x900100FF, pointing at id 0x1001.
        words[39 + k] = uint32_t(0x9000 | (k + 1)) << 16 | 0xFF;
    }
    store_update_capture(1, words.data(), nullptr, uint32_t(words.size()));
    EXPECT_EQ(last_message(), "Too many changes to update");
    // Too many choices are refused whole: the list ends up empty, not cut to the limit.
    EXPECT_TRUE(update_choices().empty());
    // Each slot is cleared along with its palette, since the table outlives the test.
    for (uint32_t k = 0; k < 254; ++k) free_palette(palette_tables[0][k]), palette_tables[0][k] = nullptr;
}

TEST_F(ProgrammerUpdate, UpdateClearsTheProgrammerASecondLaterWhenSetTo) {
    programmer_options.update_clears_programmer = 1;
    set_channel_programmer_value(2, 99, nullptr);
    capture({0xFF, driven()});
    // The tick is set before applying because the clear is timed from it: 500 + 33 = 533, with 33
    // ticks to the second.
    set_tick(500);
    ASSERT_EQ(apply_update(), 1);
    EXPECT_EQ(delayed_programmer_clear_tick, 533u);
    set_tick(532);
    // This stage carries out the waiting clear once its tick is reached: at 532 the values stay,
    // at 533 they go and the tick returns to 0, meaning no clear is waiting.
    playback_stack_stage();
    EXPECT_FALSE(programmer_channels().empty());
    set_tick(533);
    playback_stack_stage();
    EXPECT_TRUE(programmer_channels().empty());
    EXPECT_EQ(delayed_programmer_clear_tick, 0u);
}

}  // namespace
