/*
 * Checks palettes that are built from given values, copied for the selected heads, or saved as
 * presets into a head type's file. The tests put palettes into the global tables, select heads,
 * call the function under test and compare the resulting entries, preset or message. The base
 * fixture gives three colour-mixing heads of one type and a dimmer; the derived one adds a
 * temporary show folder and removes it afterwards. The selection decides which heads' values take
 * part, unless an option widens it.
 */
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QString>

#include "core/files/personality_records.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/palette_values.h"
#include "core/files/palette_head_file.h"
#include "core/programmer/palettes.h"
#include "core/programmer/record_palettes.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/services/data_paths.h"
#include "core/show/object_store.h"
#include "core/show/selection.h"

namespace {

// The parts of a palette entry that the tests compare. The field between level and reference is
// left out, and store() writes it as 0.
struct Entry {
    uint32_t channel;
    uint8_t level;
    uint16_t reference;
    bool operator==(const Entry& o) const { return channel == o.channel && level == o.level && reference == o.reference; }
};

// Gives an empty list both for an id without a slot and for a slot without a palette, so an empty
// result alone does not show that a palette exists.
std::vector<Entry> entries_of(uint16_t id) {
    std::vector<Entry> out;
    Palette** slot = palette_slot(id);
    for (uint32_t i = 0; slot && *slot && i < (*slot)->entry_count; ++i)
        out.push_back({(*slot)->entries[i].channel, (*slot)->entries[i].level, (*slot)->entries[i].reference});
    return out;
}

// Writes a palette straight into its slot, with the entries in the order given and without going
// through the recording code. The id must be one that has a slot.
void store(uint16_t id, std::vector<Entry> entries) {
    Palette* p = new_palette(uint32_t(entries.size()));
    p->id = palette_reference(id);
    for (size_t i = 0; i < entries.size(); ++i) p->entries[i] = {entries[i].channel, entries[i].level, 0, entries[i].reference};
    *palette_slot(id) = p;
}

class PaletteValues : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        clear_palette_tables();
        palette_options = PaletteOptions{};
        // Offsets 0 to 2 hold attributes 16 to 18 and offset 3 holds intensity, so head 10 covers
        // channels 10 to 13 and its attribute 18 is channel 12.
        Personality* rgb = make_type("Rgb", {16, 17, 18, 0}, person_rgb_mixing);
        patch(10, 1, rgb);
        patch(20, 2, rgb);
        patch(30, 3, rgb);
        patch(40, 4, make_type("Dimmer", {0}));
    }
    void TearDown() override {
        clear_palette_tables();
        palette_options = PaletteOptions{};
        ProgrammerTest::TearDown();
    }
};

TEST_F(PaletteValues, APaletteIsMadeFromValuesOnTheSelectedHeadsThatHaveTheAttributes) {
    select({30, 10, 40});
    // The numbers are pairs of attribute and value. The closing 0, 0 pair writes nothing, although
    // the selected heads have attribute 0 on channels 13, 33 and 40. The heads are selected out of
    // order, yet the entries come out by channel.
    const uint16_t id = create_palette_from_values(16, 255, 18, 40, 0, 0, "Warm", 0x6000005);
    EXPECT_EQ(id, palette_id(3, 1));
    EXPECT_EQ(entries_of(id), (std::vector<Entry>{{10, 255, 0}, {12, 40, 0}, {30, 255, 0}, {32, 40, 0}}));
    EXPECT_STREQ(palette_name(id), "Warm");
    EXPECT_EQ((*palette_slot(id))->icon_id, 0x6000005u);
    // The first attribute gives the type; a position value makes a position palette.
    EXPECT_EQ(create_palette_from_values(4, 128, 0, 0, 0, 0, "Centre", 0), 0);   // no selected head has pan
}

TEST_F(PaletteValues, ACreatedColourPaletteReachesTheOtherHeadsOfTheTypeWhenAsked) {
    palette_options.expand_to_same_type = 1;
    select({10});
    const uint16_t id = create_palette_from_values(17, 99, 0, 0, 0, 0, "Green", 0);
    // Attribute 17 is offset 1 in the type, so head 10 gives channel 11 and the unselected heads
    // 20 and 30 give 21 and 31.
    EXPECT_EQ(entries_of(id), (std::vector<Entry>{{11, 99, 0}, {21, 99, 0}, {31, 99, 0}}));
}

TEST_F(PaletteValues, ValuesAreCopiedOnlyForTheSelectedHeads) {
    const uint16_t target = palette_id(3, 1), source = palette_id(3, 2), other = palette_reference(palette_id(3, 5));
    store(target, {{10, 1, 0}, {11, 2, 0}, {20, 3, 0}});
    // The entry for channel 10 refers to another palette, and that reference must be copied along
    // with the level.
    store(source, {{10, 200, other}, {20, 210, 0}});
    select({10});
    EXPECT_EQ(copy_palette_values_for_selected_heads(target, source), 1);
    // Channel 11: the source has none; head 20: not selected.
    EXPECT_EQ(entries_of(target), (std::vector<Entry>{{10, 200, other}, {11, 2, 0}, {20, 3, 0}}));
    EXPECT_EQ(copy_palette_values_for_selected_heads(target, palette_id(3, 9)), 0);
    EXPECT_EQ(copy_palette_values_for_selected_heads(palette_id(7, 1), source), 0);
}

// A show folder of its own with its heads folder.
class PaletteToHeadFile : public PaletteValues {
protected:
    void SetUp() override {
        // The base setup comes first because head_personality(10) below needs the heads it
        // patches.
        PaletteValues::SetUp();
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/cv-palette-head-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_EQ(mkdir((folder + "/heads").c_str(), 0700), 0);
        set_show_folder_setting(QString::fromStdString(folder));
        rgb = head_personality(10);
        std::snprintf(rgb->file_name, sizeof rgb->file_name, "%s", "Test_Rgb");
    }
    void TearDown() override {
        set_show_folder_setting(QString());
        // With an error code passed in, remove_all reports a failure there and does not throw out
        // of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        PaletteValues::TearDown();
    }
    static std::string last_message() {
        auto m = recent_command_line_messages();
        return m.empty() ? "" : m.back().text;
    }
    std::string folder;
    Personality* rgb = nullptr;
};

// Preset channels are offsets from the head's first channel: palette channels 10 and 12 on head 10
// become 0 and 2.
TEST_F(PaletteToHeadFile, APaletteBecomesAPresetOfTheSelectedHeadsType) {
    const uint16_t id = palette_id(3, 1);
    store(id, {{10, 255, 0}, {12, 40, 0}, {20, 7, 0}});   // head 20's value stays out
    std::snprintf((*palette_slot(id))->name, 16, "Amber");
    select({10});
    EXPECT_EQ(save_palette_to_head_file(id), 1);
    EXPECT_EQ(last_message(), "Saved palette to head file");
    // Reads a separate copy from disk, which the test must free, so these checks cover the written
    // file and not the type in memory.
    Personality* back = read_personality_file_detached((folder + "/heads/Test_Rgb").c_str());
    ASSERT_NE(back, nullptr);
    const PersonalityPreset* preset = back->presets;
    while (preset && std::strncmp(preset->name, "Amber", 16) != 0) preset = preset->next;
    ASSERT_NE(preset, nullptr);
    // Bits 0x30 of the flags hold the preset's type, and a new preset from a colour palette gets
    // 0x20.
    EXPECT_EQ(preset->preset_flags & 0x30, 0x20);
    ASSERT_EQ(preset->entry_count, 2);
    EXPECT_EQ(preset->entries[0].channel, 0u);
    EXPECT_EQ(preset->entries[0].value, 255u);
    EXPECT_EQ(preset->entries[1].channel, 2u);
    EXPECT_EQ(preset->entries[1].value, 40u);
    free_personality(back);
    // Saved again with a changed value: the preset is updated, not doubled.
    (*palette_slot(id))->entries[0].level = 100;
    EXPECT_EQ(save_palette_to_head_file(id), 1);
    EXPECT_EQ(rgb->preset_count, 1);
    EXPECT_EQ(rgb->presets->entry_count, 2);
    EXPECT_EQ(rgb->presets->entries[0].value, 100u);
    // A preset that is already there keeps its own type.
    rgb->presets->preset_flags = uint16_t((rgb->presets->preset_flags & ~0x30) | 0x10);
    EXPECT_EQ(save_palette_to_head_file(id), 1);
    EXPECT_EQ(rgb->presets->preset_flags & 0x30, 0x10);
}

TEST_F(PaletteToHeadFile, AHeadFileNameThatLeavesTheHeadsFolderIsRefused) {
    const uint16_t id = palette_id(3, 1);
    store(id, {{10, 255, 0}});
    select({10});
    // From the heads folder this name leads to a file beside it in the show folder, which is where
    // the test looks for a stray write. The type in memory must not gain a preset either.
    std::snprintf(rgb->file_name, sizeof rgb->file_name, "%s", "../escaped");
    EXPECT_EQ(save_palette_to_head_file(id), 0);
    EXPECT_EQ(last_message(), "Saving to head file failed");
    EXPECT_NE(access((folder + "/escaped").c_str(), F_OK), 0);
    EXPECT_EQ(rgb->preset_count, 0);
}

TEST_F(PaletteToHeadFile, OnlyStoredPositionColourAndBeamPalettesWithAHeadSelected) {
    // Channel 13 is the intensity channel of head 10, so this palette has a value for the selected
    // head and is refused for its type alone.
    store(palette_id(1, 1), {{13, 255, 0}});
    store(palette_id(3, 2), {{10, 255, 0}});
    select({10});
    EXPECT_EQ(save_palette_to_head_file(palette_id(1, 1)), 0);   // intensity
    EXPECT_EQ(save_palette_to_head_file(palette_id(3, 3)), 0);   // empty slot
    deselect_all_heads();
    // This palette is stored and of an accepted type, so only the empty selection can make the
    // call fail.
    EXPECT_EQ(save_palette_to_head_file(palette_id(3, 2)), 0);   // nothing selected
}

}  // namespace
