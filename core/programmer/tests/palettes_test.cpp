#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/heads/gel_table.h"
#include "core/programmer/auto_palettes.h"
#include "core/programmer/channel_times.h"
#include "core/programmer/colour_palette_steps.h"
#include "core/programmer/palette_maintenance.h"
#include "core/programmer/palettes.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/cues_from_items.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/fx_waves.h"
#include "core/show/fx_table.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/record_palettes.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/programmer/undo.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"

namespace {

using Entries = std::vector<std::pair<uint32_t, int>>;

constexpr int colour = 3, position = 2;
const uint16_t col1 = palette_id(colour, 1), col2 = palette_id(colour, 2);

class Palettes : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        clear_palette_tables();
        palette_options = PaletteOptions{};
        rgb = make_type("RGB", {16, 17, 18}, person_rgb_mixing);
        spot = make_type("Spot", {0, 4, 5});
        patch(1, 1, rgb);
        patch(4, 2, rgb);
        patch(10, 3, spot);
    }
    void TearDown() override {
        clear_palette_tables();
        ProgrammerTest::TearDown();
    }
    static void program(std::initializer_list<std::pair<uint32_t, int>> values) {
        for (auto [ch, v] : values) set_channel_programmer_value(ch, static_cast<uint8_t>(v), nullptr);
    }
    static void clear_programmer() {
        while (programmer_channel_list.head) remove_channel_from_programmer(programmer_channel_list.head->channel, 0);
        deselect_all_heads();
    }
    static const Palette* pal(uint16_t id) { return *palette_slot(id); }
    static Entries entries(uint16_t id) {
        Entries e;
        for (uint32_t i = 0; pal(id) && i < pal(id)->entry_count; ++i)
            e.emplace_back(pal(id)->entries[i].channel, pal(id)->entries[i].level);
        return e;
    }
    static Entries cue_entries(uint32_t n) {
        Entries e;
        for (uint32_t i = 0; cue_table[n] && i < cue_table[n]->entry_count; ++i)
            e.emplace_back(cue_table[n]->entries[i].channel, cue_table[n]->entries[i].level);
        return e;
    }
    // The colour of head 1 recorded as palette col1, named "Warm".
    void record_warm() {
        select({1});
        program({{3, 30}, {1, 10}, {2, 20}});
        set_command_line_text("Warm");
        ASSERT_EQ(record_palette_entry(col1, palette_type_attributes(colour), false), 1);
    }
    Personality *rgb = nullptr, *spot = nullptr;
};

TEST_F(Palettes, RecordingNamesTheNewPaletteAndAppliesToAnotherHeadOfTheType) {
    record_warm();
    EXPECT_STREQ(palette_record_message, "Recorded Palette entry COL 1");
    EXPECT_STREQ(pal(col1)->name, "Warm");
    EXPECT_EQ(entries(col1), (Entries{{1, 10}, {2, 20}, {3, 30}}));
    EXPECT_EQ(at(1).programmer_half, palette_reference(col1));
    EXPECT_EQ(pal(col1)->attribute_mask, (uint64_t(7) << 16));

    // Spread to the second head through its type, then applied to it.
    clear_programmer();
    ASSERT_EQ(expand_palette_to_same_head_type(col1, palette_type_attributes(colour)), 1);
    EXPECT_EQ(entries(col1), (Entries{{1, 10}, {2, 20}, {3, 30}, {4, 10}, {5, 20}, {6, 30}}));
    select({4});
    ASSERT_EQ(apply_palette_to_selected_heads(col1, palette_type_attributes(colour), false, nullptr), 1);
    for (uint32_t ch : {4u, 5u, 6u}) {
        EXPECT_EQ(at(ch).value, (ch - 3) * 10) << ch;
        EXPECT_EQ(at(ch).programmer_half, palette_reference(col1)) << ch;
        EXPECT_TRUE(at(ch).selection_flags & prog_in_programmer) << ch;
    }
    EXPECT_EQ(apply_palette_to_selected_heads(col2, palette_type_attributes(colour), false, nullptr), 0);
}

// A delay fanned from 0 to 60 over three heads gives them 0, 30 and 60 with the typed fade, marks
// them timed with own times; an untimed apply right after, while that fade runs, changes nothing;
// once the guard has passed it makes the values hard (untimed) again.
TEST_F(Palettes, TypedTimesFanOverTheHeadsAndAnUntimedApplyWaitsForTheTimedOne) {
    record_warm();
    clear_programmer();
    patch(7, 4, rgb);
    ASSERT_EQ(expand_palette_to_same_head_type(col1, palette_type_attributes(colour)), 1);
    select({1, 4, 7});
    // Delays fanned from 0 to 2 s, a fade of 3 s.
    set_command_line_text("0>2/3");
    set_tick(100);
    ASSERT_EQ(apply_palette_to_selected_heads(col1, palette_type_attributes(colour), false, nullptr), 1);
    EXPECT_STREQ(command_line_text, "") << "the typed times are used up";
    const uint16_t delays[] = {0, 33, 66};
    for (int h = 0; h < 3; ++h) {
        const ChannelSlot& red = at(uint32_t(1 + 3 * h));
        EXPECT_EQ(red.second_fade_time, delays[h]) << h;
        EXPECT_EQ(red.fade_time, 99) << h;
        EXPECT_EQ(red.selection_flags & (prog_timed | prog_own_times), prog_timed | prog_own_times) << h;
    }
    EXPECT_EQ(programmer_fade_end_tick, 265u);

    at(1).value = 99;
    set_tick(105);
    EXPECT_EQ(apply_palette_to_selected_heads(col1, palette_type_attributes(colour), false, nullptr), 1);
    EXPECT_EQ(at(1).value, 99) << "within the guard: untouched";
    set_tick(110);
    EXPECT_EQ(apply_palette_to_selected_heads(col1, palette_type_attributes(colour), false, nullptr), 1);
    EXPECT_EQ(at(1).value, 10);
    EXPECT_FALSE(at(1).selection_flags & prog_timed);
}

// A new colour palette shows the stock colour nearest its heads' mixed colour, or the stock pair
// nearest their two colours; three colours give no icon, and an update keeps the icon it had.
TEST_F(Palettes, ANewColourPaletteGetsTheSwatchOfItsColours) {
    const uint16_t col3 = palette_id(colour, 3);
    struct Case {
        std::vector<uint32_t> heads;
        Entries values;
        uint16_t id;
        uint32_t icon;
    } cases[] = {
        {{1}, {{1, 255}, {2, 0}, {3, 0}}, col1, nearest_colour_code(0xff0000)},
        {{1, 4}, {{1, 255}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 255}}, col2, nearest_split_colour_code(0xff0000, 0x0000ff)},
        {{1, 4}, {{1, 0}, {2, 255}, {3, 0}, {4, 0}, {5, 255}, {6, 0}}, col3, nearest_colour_code(0x00ff00)},
    };
    for (const Case& c : cases) {
        clear_programmer();
        for (uint32_t h : c.heads) select_head(h);
        for (auto [ch, v] : c.values) set_channel_programmer_value(ch, uint8_t(v), nullptr);
        ASSERT_EQ(record_palette_entry(c.id, palette_type_attributes(colour), false), 1);
        EXPECT_NE(c.icon, 0u);
        EXPECT_EQ(pal(c.id)->icon_id, c.icon) << c.id;
    }
    clear_programmer();
    patch(20, 4, rgb);
    select({1, 4, 20});
    program({{1, 255}, {2, 0}, {3, 0}, {4, 0}, {5, 255}, {6, 0}, {20, 0}, {21, 0}, {22, 255}});
    ASSERT_EQ(record_palette_entry(col1, palette_type_attributes(colour), false), 1);
    EXPECT_EQ(pal(col1)->icon_id, nearest_colour_code(0xff0000)) << "an update keeps its icon";
    const uint16_t col4 = palette_id(colour, 4);
    ASSERT_EQ(record_palette_entry(col4, palette_type_attributes(colour), false), 1);
    EXPECT_EQ(pal(col4)->icon_id, 0u) << "three colours";
}

// A new beam palette shows the icon of the gobo range its first head's wheel stands in: gobo and
// rotating-gobo kinds only.
TEST_F(Palettes, ANewBeamPaletteGetsTheIconOfItsGobo) {
    constexpr int beam = 4;
    Personality* gobo = make_type("Gobo", {0, 8});
    give_test_ranges(gobo, 1, {{0, 9, 0, 0x0A000005, "Open"}, {10, 19, 0x8000, 0x0A000010, "Dots"},
                               {20, 29, 0x4000, 0x0A000020, "Other"}, {30, 39, 0x2000, 0x0A000030, "Spin"}});
    patch(30, 5, gobo);
    const struct {
        int value;
        uint32_t icon;
    } cases[] = {{15, 0x0A000010}, {35, 0x0A000030}, {25, 0}, {5, 0}};
    uint16_t index = 1;
    for (const auto& c : cases) {
        clear_programmer();
        select_head(30);
        set_channel_programmer_value(31, uint8_t(c.value), nullptr);
        const uint16_t id = palette_id(beam, index++);
        ASSERT_EQ(record_palette_entry(id, palette_type_attributes(beam), false), 1);
        EXPECT_EQ(pal(id)->icon_id, c.icon) << c.value;
    }
}

TEST_F(Palettes, UpdatingKeepsOtherHeadsAndNameAndCuesFollow) {
    record_warm();
    ASSERT_EQ(record_into_cue(1, 0), 1);
    ASSERT_EQ(cue_table[1]->entries[0].reference, palette_reference(col1));
    clear_programmer();

    select({4});
    program({{4, 1}, {5, 2}, {6, 3}});
    set_command_line_text("Other");
    ASSERT_EQ(record_palette_entry(col1, palette_type_attributes(colour), false), 1);
    EXPECT_STREQ(palette_record_message, "Updated Palette entry COL 1");
    EXPECT_STREQ(pal(col1)->name, "Warm");
    EXPECT_EQ(entries(col1), (Entries{{1, 10}, {2, 20}, {3, 30}, {4, 1}, {5, 2}, {6, 3}}));
    clear_programmer();

    // Head 1 again with new levels: the cue that refers to the palette takes them.
    select({1});
    program({{1, 111}, {2, 122}, {3, 133}});
    ASSERT_EQ(record_palette_entry(col1, palette_type_attributes(colour), false), 1);
    EXPECT_EQ(cue_entries(1), (Entries{{1, 111}, {2, 122}, {3, 133}}));
    EXPECT_TRUE(cue_table[1]->flags & cue_flag_changed);

    // A palette's own reference is stored as 0 in it.
    for (uint32_t i = 0; i < pal(col1)->entry_count; ++i) EXPECT_EQ(pal(col1)->entries[i].reference, 0);
}

TEST_F(Palettes, RemoveModeDropsOnlyTheRecordableChannelsOfTheMask) {
    record_warm();
    select({4});
    program({{4, 1}, {5, 2}});   // head 2 takes part but is not in the palette
    record_mode = 2;
    uint64_t red_only = uint64_t(1) << 16;
    ASSERT_EQ(record_palette_entry(col1, red_only, false), 1);
    EXPECT_EQ(entries(col1), (Entries{{2, 20}, {3, 30}}));
    EXPECT_EQ(record_palette_entry(col2, red_only, false), 0);   // nothing there to remove from
    EXPECT_EQ(pal(col2), nullptr);
}

TEST_F(Palettes, APositionIsNeverRecordedHalfAsAReference) {
    const uint16_t pos1 = palette_id(position, 1), pos2 = palette_id(position, 2);
    select({10});
    program({{11, 50}, {12, 60}});
    ASSERT_EQ(record_palette_entry(pos1, palette_type_attributes(position), false), 1);
    set_channel_programmer_value(12, 99, nullptr);   // tilt now a hard value, pan still refers
    at(12).programmer_half = 0;
    ASSERT_EQ(at(11).programmer_half, palette_reference(pos1));
    ASSERT_EQ(record_palette_entry(pos2, palette_type_attributes(position), false), 1);
    for (uint32_t i = 0; i < pal(pos2)->entry_count; ++i) EXPECT_EQ(pal(pos2)->entries[i].reference, 0) << i;
}

TEST_F(Palettes, RemovingAPaletteLeavesHardValuesInCuesAndPalettes) {
    record_warm();
    ASSERT_EQ(record_into_cue(1, 0), 1);
    clear_programmer();
    // Palette 2 refers to palette 1 for head 1.
    select({1});
    ASSERT_EQ(apply_palette_to_selected_heads(col1, palette_type_attributes(colour), false, nullptr), 1);
    ASSERT_EQ(record_palette_entry(col2, palette_type_attributes(colour), false), 1);
    ASSERT_EQ(pal(col2)->entries[0].reference, palette_reference(col1));

    ASSERT_EQ(remove_attributes_from_palette(col1, ~uint64_t(0)), 1);
    EXPECT_EQ(pal(col1), nullptr);
    EXPECT_EQ(cue_entries(1), (Entries{{1, 10}, {2, 20}, {3, 30}}));
    for (uint32_t i = 0; i < cue_table[1]->entry_count; ++i) EXPECT_EQ(cue_table[1]->entries[i].reference, 0);
    EXPECT_EQ(entries(col2), (Entries{{1, 10}, {2, 20}, {3, 30}}));
    for (uint32_t i = 0; i < pal(col2)->entry_count; ++i) EXPECT_EQ(pal(col2)->entries[i].reference, 0);
}

TEST_F(Palettes, FreeSlotsFollowTheFirstFreeSetting) {
    uint16_t id = palette_id(colour, 0);
    ASSERT_NE(find_free_palette_slot(id), nullptr);
    EXPECT_EQ(id, palette_id(colour, 1));
    for (uint16_t n : {1, 2, 5}) new_single_entry_palette(1, 1, "x", palette_id(colour, n), palette_slot(palette_id(colour, n)), 0);
    id = palette_id(colour, 0);
    find_free_palette_slot(id);
    EXPECT_EQ(id, palette_id(colour, 3));
    show_settings.use_first_free = false;
    id = palette_id(colour, 0);
    find_free_palette_slot(id);
    EXPECT_EQ(id, palette_id(colour, 6));
    // Number 1024 is never handed out: the show file keeps only 1-1023.
    for (uint16_t n = 1; n <= palette_last_number; ++n)
        if (!pal(palette_id(colour, n))) new_single_entry_palette(1, 1, "x", palette_id(colour, n), palette_slot(palette_id(colour, n)), 0);
    id = palette_id(colour, 0);
    EXPECT_EQ(find_free_palette_slot(id), nullptr);
    EXPECT_EQ(palette_tables[colour - 1][1023], nullptr);
}

TEST_F(Palettes, CopyingAChannelBelowAllEntriesInsertsItFirst) {
    select({4});
    program({{4, 40}, {5, 50}, {6, 60}});
    ASSERT_EQ(record_palette_entry(col1, palette_type_attributes(colour), false), 1);
    ASSERT_EQ(copy_channel_in_all_palettes(5, 2), 1);
    EXPECT_EQ(entries(col1), (Entries{{2, 50}, {4, 40}, {5, 50}, {6, 60}}));
    ASSERT_EQ(remove_channel_from_all_palettes(5), 1);
    EXPECT_EQ(entries(col1), (Entries{{2, 50}, {4, 40}, {6, 60}}));
}

// Unlinking a palette takes every reference and the palette's flags bit 0 off it.
TEST_F(Palettes, UnlinkingClearsTheReferencesAndTheLinkedMark) {
    record_warm();
    Palette* p = *palette_slot(col1);
    p->entries[1].reference = palette_reference(col2);
    p->flags |= 1;
    clear_references_in_palette(col1);
    EXPECT_EQ(p->flags & 1, 0);
    for (uint32_t i = 0; i < p->entry_count; ++i) EXPECT_EQ(p->entries[i].reference, 0) << i;
}

TEST_F(Palettes, CopyAndMoveBetweenNumbers) {
    record_warm();
    ASSERT_EQ(record_into_cue(1, 0), 1);
    clear_command_line_message();
    clear_recent_command_line_messages();
    EXPECT_EQ(copy_palette(col1, palette_id(position, 3)), 0);   // another type: no message
    EXPECT_TRUE(recent_command_line_messages().empty());
    ASSERT_EQ(copy_palette(col1, col2), 1);
    EXPECT_EQ(entries(col2), entries(col1));
    EXPECT_EQ(pal(col2)->id, palette_reference(col2));

    // Onto an occupied number: refused, the source stays.
    EXPECT_EQ(move_palette(col1, col2), 0);
    ASSERT_FALSE(recent_command_line_messages().empty());
    EXPECT_EQ(recent_command_line_messages().back().text, "Destination is not empty");
    EXPECT_NE(pal(col1), nullptr);

    const uint16_t col9 = palette_id(colour, 9);
    ASSERT_EQ(move_palette(col1, col9), 1);
    EXPECT_EQ(pal(col1), nullptr);
    EXPECT_EQ(cue_entries(1), (Entries{{1, 10}, {2, 20}, {3, 30}}));
    for (uint32_t i = 0; i < cue_table[1]->entry_count; ++i)
        EXPECT_EQ(cue_table[1]->entries[i].reference, palette_reference(col9));
}

// A moved palette takes with it the palette FX that name it and the execute items aimed at it.
TEST_F(Palettes, AMovedPaletteTakesItsFxSlotsAndExecuteItemsWithIt) {
    record_warm();
    ASSERT_EQ(record_into_cue(1, 0), 1);
    FxWave* colours = new_fx_wave(1, 1, 1, 2);
    colours->flags = wave_palette | 0x20;   // samples name colour palettes
    FxWave* plain = new_fx_wave(2, 1, 1, 2);
    FxInstance* named = new_fx_instance(0, 0, 0, 0);
    named->wave = colours;
    named->fx_palettes[0] = 1;   // colour palette 1
    named->fx_palettes[1] = 4;
    FxInstance* other = new_fx_instance(0, 0, 0, 0);
    other->wave = plain;
    other->fx_palettes[0] = 1;
    named->next = other;
    cue_table[1]->fx_list = named;
    cue_table[1]->fx_count = 2;
    static std::vector<std::tuple<int, uint32_t, uint32_t>> renumbered;
    renumbered.clear();
    playback_hooks().renumber_exec_grid_items = [](uint16_t kind, uint32_t from, uint32_t to) {
        renumbered.emplace_back(kind, from, to);
    };
    const uint16_t col9 = palette_id(colour, 9);
    ASSERT_EQ(move_palette(col1, col9), 1);
    EXPECT_EQ(named->fx_palettes[0], 9u);
    EXPECT_EQ(named->fx_palettes[1], 4u);
    EXPECT_EQ(other->fx_palettes[0], 1u) << "a wave that names no palettes keeps its numbers";
    EXPECT_EQ(renumbered, (std::vector<std::tuple<int, uint32_t, uint32_t>>{{6, 0, 8}})) << "colour items, 0-based";
    reset_playback_hooks();
    free_cue(cue_table[1]);
    cue_table[1] = nullptr;
    free_fx_wave(colours);
    free_fx_wave(plain);
}

// A cue whose FX steps through colour palettes is sent again when one of them changes, whether
// the steps name the palette themselves or through the instance's palette slots.
TEST_F(Palettes, ChangingAPaletteMarksTheCuesWhoseFxStepThroughIt) {
    record_warm();
    struct Case {
        const char* what;
        uint16_t flags;       // wave class and slot flag
        uint8_t sample;       // the step's value
        uint32_t slot_zero;   // the instance's palette slot 0
        bool marked;
    };
    for (const Case& c : {Case{"named by slot", uint16_t(wave_palette | 0x20), 0, 1, true},
                          Case{"slot naming another", uint16_t(wave_palette | 0x20), 0, 4, false},
                          Case{"named directly", 0x20, 1, 0, true},
                          Case{"a position wave", 0x10, 1, 0, false}}) {
        SCOPED_TRACE(c.what);
        FxWave* wave = new_fx_wave(1, 1, 1, 2);
        wave->flags = c.flags;
        wave->samples[1] = c.sample;
        wave->samples[0] = 200;
        FxInstance* fx = new_fx_instance(0, 0, 0, 0);
        fx->wave = wave;
        fx->fx_palettes[0] = c.slot_zero;
        cue_table[2] = new_cue(2, 0, 0);
        cue_table[2]->fx_list = fx;
        cue_table[2]->fx_count = 1;
        update_palette_references(pal(col1), col1);
        EXPECT_EQ((cue_table[2]->flags & cue_flag_changed) != 0, c.marked);
        free_cue(cue_table[2]);
        cue_table[2] = nullptr;
        free_fx_wave(wave);
    }
}

TEST_F(Palettes, RefreshingACueClearsReferencesThePaletteNoLongerHolds) {
    record_warm();
    ASSERT_EQ(record_into_cue(1, 0), 1);
    ASSERT_EQ(remove_channel_from_palette(2, palette_slot(col1)), 1);
    EXPECT_EQ(refresh_cue_palette_values(1), 0);
    EXPECT_EQ(cue_table[1]->entries[0].reference, palette_reference(col1));
    EXPECT_EQ(cue_table[1]->entries[1].reference, 0);
    EXPECT_EQ(cue_table[1]->entries[1].level, 20);
}

// Expanding a palette into a cue that no head of it refers to still brings the cue's other
// palette references up to date.
TEST_F(Palettes, ExpandingAPaletteIntoACueRefreshesItEvenWithoutAHeadOfIt) {
    record_warm();
    ASSERT_EQ(record_into_cue(1, 0), 1);
    clear_programmer();
    select({4});
    program({{4, 40}, {5, 50}, {6, 60}});
    set_command_line_text("Cool");
    ASSERT_EQ(record_palette_entry(col2, palette_type_attributes(colour), false), 1);
    for (uint32_t i = 0; i < cue_table[1]->entry_count; ++i) cue_table[1]->entries[i].level = 99;   // stale levels
    EXPECT_EQ(expand_palette_into_cue(1, palette_reference(col2)), 0);
    EXPECT_EQ(cue_entries(1), (Entries{{1, 10}, {2, 20}, {3, 30}}));
}

// After a load every cue that refers to a palette carries the palette's values again, whatever
// levels the cue record held; cues without references keep theirs.
TEST_F(Palettes, ResolvingAfterALoadGivesEveryReferringCueThePalettesValues) {
    record_warm();
    ASSERT_EQ(record_into_cue(1, 0), 1);
    ASSERT_EQ(cue_table[1]->entries[0].reference, palette_reference(col1));
    for (uint32_t i = 0; i < cue_table[1]->entry_count; ++i) cue_table[1]->entries[i].level = 99;   // stale levels
    cue_table[2] = new_cue(2, 0, 0);
    EXPECT_EQ(refresh_all_cue_palette_values(), 1);
    EXPECT_EQ(cue_table[1]->entries[0].level, 10);
    EXPECT_EQ(cue_table[1]->entries[1].level, 20);
    EXPECT_EQ(cue_table[1]->entries[2].level, 30);
    free_cue(cue_table[2]);
    cue_table[2] = nullptr;
}

// A head type with a colour wheel of named ranges on its second channel.
Personality* wheel_type(const char* name, std::initializer_list<const char*> colours) {
    Personality* p = make_test_head_type(name, {0, 6});
    p->range_count = uint16_t(colours.size());
    p->ranges = new AttributeRange[colours.size()]();
    int i = 0;
    for (const char* c : colours) {
        AttributeRange& r = p->ranges[i];
        r.channel = 1;
        r.low = uint8_t(i * 20);
        r.high = uint8_t(i * 20 + 10);
        r.range_flags = 0x10;
        std::snprintf(r.name, sizeof r.name, "%s", c);
        ++i;
    }
    p->channels[1].first_range = 0;
    p->channels[1].range_count = p->range_count;
    return p;
}

TEST_F(Palettes, AutomaticPalettesShareNamesAndASecondRunAddsNothing) {
    Personality* a = wheel_type("WheelA", {"Open", "Red", "Blue"});
    Personality* b = wheel_type("WheelB", {"Red", "Green"});
    patch(20, 20, a);
    patch(30, 30, b);
    ASSERT_EQ(create_auto_palettes(20, 1), 1);
    ASSERT_EQ(create_auto_palettes(30, 1), 1);
    auto names = [] {
        std::vector<std::string> n;
        for (const Palette* p : palette_tables[colour - 1])
            if (p) n.push_back(p->name);
        return n;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"Open", "Red", "Blue", "Green"}));
    Palette** red = find_palette_by_name("red", 0, colour);
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(entries(uint16_t((*red)->id & 0x7fff)), (Entries{{21, 25}, {31, 5}}));

    const std::vector<std::string> before = names();
    const Entries red_before = entries(uint16_t((*red)->id & 0x7fff));
    ASSERT_EQ(create_auto_palettes(20, 1), 1);
    ASSERT_EQ(create_auto_palettes(30, 1), 1);
    EXPECT_EQ(names(), before);
    EXPECT_EQ(entries(uint16_t((*red)->id & 0x7fff)), red_before);
    delete[] a->ranges;
    delete[] b->ranges;
    a->ranges = b->ranges = nullptr;
    a->range_count = b->range_count = 0;
}

// Gobo palettes are told apart by name and picture; colour palettes by name only.
TEST_F(Palettes, AutomaticGoboPalettesKeepGobosOfOneNameWithOtherPicturesApart) {
    constexpr int beam = 4;
    Personality* a = make_type("GoboA", {0, 8});
    Personality* b = make_type("GoboB", {0, 8});
    Personality* c = make_type("GoboC", {0, 8});
    give_test_ranges(a, 1, {{0, 9, 0x1000, 0x0A000005, "Open"}, {10, 19, 0x1000, 0x0A000010, "Star"}});
    give_test_ranges(b, 1, {{0, 9, 0x1000, 0x0A000005, "Open"}, {20, 29, 0x1000, 0x0A000011, "Star"}});
    give_test_ranges(c, 1, {{0, 9, 0x1000, 0x0A000005, "Open"}, {30, 39, 0x1000, 0x0A000010, "Star"}});
    patch(40, 40, a);
    patch(50, 50, b);
    patch(60, 60, c);
    for (uint32_t h : {40u, 50u, 60u}) ASSERT_EQ(create_auto_palettes(h, 0x20), 1);
    std::vector<std::pair<std::string, Entries>> found;
    for (const Palette* p : palette_tables[beam - 1])
        if (p) found.push_back({p->name, entries(uint16_t(p->id & 0x7fff))});
    EXPECT_EQ(found, (std::vector<std::pair<std::string, Entries>>{{"Open", {{41, 4}, {51, 4}, {61, 4}}},
                                                                   {"Star", {{41, 14}, {61, 34}}},
                                                                   {"Star", {{51, 24}}}}));
    const Palette* star = *find_palette_by_name("Star", 0x0A000011, beam);
    EXPECT_EQ(star->icon_id, 0x0A000011u);
}

TEST_F(Palettes, AutomaticPositionsNeedPanAndTilt) {
    EXPECT_EQ(create_auto_palettes(10, 0), 0);
    EXPECT_EQ(create_auto_palettes(11, 1), 0);   // not the first channel of a head
    Personality* pan_only = make_type("PanOnly", {0, 4});
    patch(40, 40, pan_only);
    ASSERT_EQ(create_auto_palettes(40, 1), 1);
    for (const Palette* p : palette_tables[position - 1]) EXPECT_EQ(p, nullptr);

    ASSERT_EQ(create_auto_palettes(10, 8), 1);
    std::vector<std::string> names;
    for (const Palette* p : palette_tables[position - 1])
        if (p) names.push_back(p->name);
    EXPECT_EQ(names, (std::vector<std::string>{"centre", "far left", "far right", "far up", "far down", "left",
                                               "right", "up", "down"}));
    const uint16_t far_left = uint16_t((*find_palette_by_name("far left", 0, position))->id & 0x7fff);
    EXPECT_EQ(entries(far_left), (Entries{{11, 0}, {12, 128}}));
    EXPECT_EQ((*find_palette_by_name("far left", 0, position))->icon_id, 0x5000008u);
}

}  // namespace

namespace {

// Each head type in the programmer steps through the colour palettes its own heads refer to.
TEST_F(ProgrammerTest, TheProgrammersColourPalettesStepPerHeadType) {
    clear_palette_tables();
    patch(1, 1, make_type("Mix", {0, 16, 17, 18}, person_rgb_mixing));   // 1-4
    patch(5, 2, at(1).personality);                                       // 5-8
    patch(10, 3, make_type("Wheel", {0, 6}));                              // 10-11
    const uint16_t c1 = palette_id(3, 1), c2 = palette_id(3, 2);
    for (auto [ch, v1, v2] : {std::tuple{2u, 10, 20}, std::tuple{6u, 11, 21}, std::tuple{11u, 50, 60}}) {
        set_palette_entry(ch, uint8_t(v1), 0, palette_slot(c1)) || new_single_entry_palette(ch, uint8_t(v1), "One", c1, palette_slot(c1), 0);
        set_palette_entry(ch, uint8_t(v2), 0, palette_slot(c2)) || new_single_entry_palette(ch, uint8_t(v2), "Two", c2, palette_slot(c2), 0);
    }
    for (uint32_t ch : {1u, 5u, 10u}) set_channel_programmer_value(ch, 255, nullptr);
    for (auto [ch, v, ref] : {std::tuple{2u, 10, c1}, std::tuple{6u, 21, c2}, std::tuple{11u, 50, c1}}) {
        set_channel_programmer_value(ch, uint8_t(v), nullptr);
        at(ch).programmer_half = palette_reference(ref);
    }
    struct Step {
        int direction;
        int ch2, ch6, ch11;
    };
    // The mixing heads share [c1, c2]; the wheel head's list holds c1 alone.
    for (const Step& s : {Step{1, 20, 11, 50}, Step{1, 10, 21, 50}, Step{0, 20, 11, 50}}) {
        SCOPED_TRACE(s.direction);
        programmer_step_key(s.direction);
        EXPECT_EQ(at(2).value, s.ch2);
        EXPECT_EQ(at(6).value, s.ch6);
        EXPECT_EQ(at(11).value, s.ch11);
    }
    EXPECT_EQ(at(2).programmer_half, palette_reference(c2));
    clear_palette_tables();
}

// Two palettes applied one after the other are two steps for UNDO: the first UNDO gives back the
// first palette's values, the second the programmer before both.
TEST_F(Palettes, UndoTakesBackOnePaletteAtATime) {
    record_warm();
    select({1});
    program({{1, 200}, {2, 200}, {3, 200}});
    ASSERT_EQ(record_palette_entry(col2, palette_type_attributes(colour), false), 1);
    clear_programmer();
    clear_undo_ring();
    select({1});
    ASSERT_EQ(apply_palette_to_selected_heads(col1, palette_type_attributes(colour), false, nullptr), 1);
    ASSERT_EQ(apply_palette_to_selected_heads(col2, palette_type_attributes(colour), false, nullptr), 1);
    EXPECT_EQ(at(1).value, 200);
    undo_programmer(false);
    EXPECT_EQ(at(1).value, 10);
    EXPECT_EQ(at(1).programmer_half, palette_reference(col1));
    undo_programmer(false);
    EXPECT_FALSE(at(1).selection_flags & prog_in_programmer);
}

// A palette that gives the selected heads nothing (none of its attributes on them) is no UNDO
// step: the UNDO after it takes back the palette before it.
TEST_F(Palettes, APaletteThatChangesNothingIsNoUndoStep) {
    record_warm();
    clear_programmer();
    clear_undo_ring();
    select({1});
    ASSERT_EQ(apply_palette_to_selected_heads(col1, palette_type_attributes(colour), false, nullptr), 1);
    const int depth = undo_depth();
    apply_palette_to_selected_heads(col1, palette_type_attributes(position), false, nullptr);
    EXPECT_EQ(undo_depth(), depth);
    undo_programmer(false);
    EXPECT_FALSE(at(1).selection_flags & prog_in_programmer);
}

// A palette changed in place is announced like a rebuilt one (peer consoles take it from the
// announcement); an entry set to what it holds already is not.
TEST_F(Palettes, EveryChangeOfAnEntryIsAnnounced) {
    static std::vector<uint16_t> announced;
    playback_hooks().palette_changed = [](uint16_t id) { announced.push_back(id); return 1; };
    ASSERT_EQ(new_single_entry_palette(1, 10, "One", col1, palette_slot(col1), 0), 1);
    ASSERT_EQ(set_palette_entry(2, 20, 0, palette_slot(col1)), 1);
    ASSERT_EQ(remove_channel_from_palette(2, palette_slot(col1)), 1);   // room for one in place
    const struct {
        const char* what;
        uint32_t channel;
        uint8_t value;
        uint16_t reference;
        bool announced;
    } cases[] = {
        {"same value", 1, 10, 0, false},
        {"new value", 1, 11, 0, true},
        {"new reference", 1, 11, palette_reference(col2), true},
        {"appended in place", 3, 30, 0, true},
        {"inserted", 2, 20, 0, true},
    };
    for (const auto& c : cases) {
        announced.clear();
        ASSERT_EQ(set_palette_entry(c.channel, c.value, c.reference, palette_slot(col1)), 1) << c.what;
        EXPECT_EQ(announced == std::vector<uint16_t>{col1}, c.announced) << c.what;
    }
    EXPECT_EQ(entries(col1), (Entries{{1, 11}, {2, 20}, {3, 30}}));
    reset_playback_hooks();
}

// A default cue that takes a position from a palette gives the heads their new default when the
// palette changes, as it does when the cue itself is recorded.
TEST_F(Palettes, ThePaletteOfTheDefaultCueMovesTheHeadsDefaults) {
    const uint16_t pos1 = palette_id(position, 1);
    ASSERT_EQ(new_single_entry_palette(11, 100, "Home", pos1, palette_slot(pos1), 0), 1);
    Cue* defaults = new_cue(5, 1, 0);
    defaults->entries[0] = {11, 100, 0, palette_reference(pos1)};
    cue_table[5] = defaults;
    show_settings.default_cue = 5;
    refresh_head_attribute_info(0);
    ASSERT_EQ(at(11).default_value, 0x100 | 100);
    ASSERT_EQ(set_palette_entry(11, 200, 0, palette_slot(pos1)), 1);
    EXPECT_EQ(cue_table[5]->entries[0].level, 200);
    EXPECT_EQ(at(11).default_value, 0x100 | 200);
    show_settings.default_cue = 0;
    refresh_head_attribute_info(0);
}

// A cue made from a palette holds the palette's values on the selected heads it covers, refers to
// the palette, takes its name and icon, and goes to the peer consoles like a recorded cue.
TEST_F(Palettes, ACueMadeFromAPaletteFollowsItAndIsAnnounced) {
    ASSERT_EQ(new_single_entry_palette(1, 10, "Warm", col1, palette_slot(col1), 0x2A000007), 1);
    ASSERT_EQ(set_palette_entry(4, 40, 0, palette_slot(col1)), 1);
    select({1});   // the second head is not chosen
    static std::vector<uint16_t> announced;
    announced.clear();
    playback_hooks().cue_changed = [](uint16_t cue) { announced.push_back(cue); };
    ASSERT_EQ(make_cue_from_palette(col1, 12), 1);
    const Cue* cue = cue_table[12];
    ASSERT_NE(cue, nullptr);
    ASSERT_EQ(cue->entry_count, 1u);
    EXPECT_EQ(cue->entries[0].channel, 1u);
    EXPECT_EQ(cue->entries[0].level, 10);
    EXPECT_EQ(cue->entries[0].reference, palette_reference(col1));
    EXPECT_STREQ(cue->name, "Warm");
    EXPECT_EQ(cue->icon_id, 0x2A000007u);
    EXPECT_EQ(make_cue_from_palette(col1, 12), 0) << "the number is taken";
    deselect_all_heads();   // no head of the palette chosen: the cue is made, empty
    ASSERT_EQ(make_cue_from_palette(col1, 13), 1);
    ASSERT_NE(cue_table[13], nullptr);
    EXPECT_EQ(cue_table[13]->entry_count, 0u);
    EXPECT_STREQ(cue_table[13]->name, "Warm");
    push_changed_stacks_to_engine();
    EXPECT_NE(std::find(announced.begin(), announced.end(), 12), announced.end());
    reset_playback_hooks();
}

}  // namespace

namespace {

// A bar of three elements: the head's own pan on element 0, then tilt and pan on elements 1 and 2.
struct PaletteElements : Palettes {
    void SetUp() override {
        Palettes::SetUp();
        bar = make_type("Bar", {4, 5, 4, 5, 4});
        patch(30, 4, bar);
        const uint16_t elements[] = {0, 1, 1, 2, 2};
        for (uint32_t k = 0; k < 5; ++k) at(30 + k).element = elements[k];
    }
    Personality* bar = nullptr;
};

}  // namespace

// An element's channel without an entry takes the head's own channel of its attribute, then the
// element-1 channel of it, never a fine or third byte.
TEST_F(PaletteElements, AnElementTakesTheHeadsOwnChannelThenItsFirstElementsWholeByte) {
    struct Case {
        const char* what;
        Entries entries;
        uint32_t extra_flags_on_32;
        int found;   // the level channel 34 takes, -1 none
    };
    const Case cases[] = {
        {"element 1 twin", {{32, 70}}, 0, 70},
        {"head's own first", {{30, 50}, {32, 70}}, 0, 50},
        {"third byte", {{32, 70}}, patch_24bit, -1},
        {"fine byte", {{32, 70}}, patch_fine, -1},
        {"own entry", {{34, 9}, {32, 70}}, 0, 9},
    };
    const uint16_t pos1 = palette_id(position, 1);
    for (const Case& c : cases) {
        clear_palette_tables();
        Palette** slot = palette_slot(pos1);
        *slot = new_palette(uint32_t(c.entries.size()));
        (*slot)->id = palette_reference(pos1);
        for (size_t i = 0; i < c.entries.size(); ++i)
            (*slot)->entries[i] = {c.entries[i].first, uint8_t(c.entries[i].second), 0, 0};
        sort_palette_entries(*slot);
        const uint32_t kept_flags = at(32).patch_flags;
        at(32).patch_flags |= c.extra_flags_on_32;
        at(34).value = 0;
        EXPECT_EQ(set_channel_from_palette(pos1, 34), c.found >= 0 ? 1 : 0) << c.what;
        if (c.found >= 0) {
            EXPECT_EQ(at(34).value, c.found) << c.what;
        }
        EXPECT_EQ(find_same_attribute_element_channel(34), c.extra_flags_on_32 ? 0u : 32u) << c.what;
        at(32).patch_flags = kept_flags;
    }
}

// A palette whose entries are not in channel order yet still gives every channel its level, and
// the show load's rebuild keeps the later entry of a channel held twice.
TEST_F(Palettes, UnorderedEntriesAreFoundAndTheLaterOfTwiceHeldChannelsStays) {
    Palette** slot = palette_slot(col1);
    *slot = new_palette(4);
    (*slot)->id = palette_reference(col1);
    const PaletteEntry unordered[] = {{12, 5, 0, 0}, {10, 1, 0, 0}, {11, 2, 0, 0}, {10, 3, 0, 0}};
    std::copy(std::begin(unordered), std::end(unordered), (*slot)->entries);
    EXPECT_EQ(palette_value_for_channel(12, col1), 5);
    EXPECT_EQ(palette_value_for_channel(11, col1), 2);
    EXPECT_EQ(palette_value_for_channel(13, col1), 0);
    EXPECT_EQ(rebuild_palette_channel_index(col1), 0);
    EXPECT_EQ(entries(col1), (Entries{{12, 5}, {11, 2}, {10, 3}}));
    EXPECT_EQ(palette_value_for_channel(10, col1), 3);
    EXPECT_EQ(rebuild_palette_channel_index(col1), 1) << "nothing held twice any more";
    EXPECT_EQ(rebuild_palette_channel_index(palette_id(colour, 9)), 1) << "no palette there";
}

// Flags bit 0 says that the palette refers to others, and the palette window shows it as "L".
TEST_F(Palettes, TheLinkedMarkFollowsTheEntriesReferences) {
    const uint16_t pos1 = palette_id(position, 1);
    Palette** slot = palette_slot(pos1);
    ASSERT_EQ(new_single_entry_palette(11, 40, "Centre", pos1, slot, 0), 1);
    char letters[8] = "x";
    EXPECT_EQ((*slot)->flags & 1, 0);
    format_palette_attribute_letters(letters, *slot);
    EXPECT_STREQ(letters, "P");
    ASSERT_EQ(set_palette_entry(12, 9, palette_reference(col1), slot), 1);
    update_palette_attribute_mask(*slot);
    EXPECT_EQ((*slot)->flags & 1, 1);
    format_palette_attribute_letters(letters, *slot);
    EXPECT_STREQ(letters, "PL");
    ASSERT_EQ(set_palette_entry(12, 9, 0, slot), 1);
    update_palette_attribute_mask(*slot);
    format_palette_attribute_letters(letters, *slot);
    EXPECT_STREQ(letters, "P");
    format_palette_attribute_letters(letters, nullptr);
    EXPECT_STREQ(letters, "");
}
