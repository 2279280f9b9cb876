/*
 * Exports a head type's ranges, presets and macros to CSV files, reads them back, and saves new
 * head types. The global current_head_file_path ties the steps together: exports take their folder
 * and base name from it, imports use it when given no path, and saving a new type changes it.
 * Channels count from 0 in memory and from 1 in the files, so the expected texts are one higher
 * than the fields. The fixture points the data and show folders at a temporary directory and
 * empties the personality list around each test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

// Qt's keyword macro would eat the head type's sub-head table.
#undef slots

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/tests/show_folder_log.h"
#include "core/files/head_type_exchange.h"
#include "core/files/tests/patch_file_fixture.h"
#include "core/files/personality_records.h"
#include "core/files/show_load.h"
#include "core/heads/personality_edit.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/services/data_paths.h"
#include "core/show/object_store.h"

namespace {

// A file that can't be opened gives an empty string, so a missing export shows up as a failed text
// comparison.
std::string read_text(const std::string& path) {
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
        std::fclose(f);
    }
    return s;
}

// A four-channel head type whose head file is heads/Spot_Mode1.hed in a show folder of its own.
class HeadExchange : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("show/heads");
        set_data_folder(dir.path());
        set_show_folder_setting(dir.path() + "/show");
        clear_personality_list();
        clear_recent_command_line_messages();
        // Ends with a slash, so tests append bare file names to it.
        heads = dir.path().toStdString() + "/show/heads/";
        std::snprintf(current_head_file_path, sizeof current_head_file_path, "%sSpot_Mode1.hed", heads.c_str());
        p = fresh("Spot_Mode1", 4);
    }
    void TearDown() override {
        clear_personality_list();
        // The path is global and would otherwise still name a file in this test's deleted folder.
        current_head_file_path[0] = 0;
        set_show_folder_setting(QString());
        set_data_folder(QString());
    }
    // Returns whatever registration stores in made, or null if it stores nothing. The id is not
    // needed here.
    static Personality* fresh(const char* name, uint16_t channels) {
        uint16_t id = 0;
        Personality* made = nullptr;
        register_personality(name, &id, channels, false, &made);
        return made;
    }
    QTemporaryDir dir;
    std::string heads;
    Personality* p = nullptr;
};

TEST_F(HeadExchange, RangesGoBesideTheHeadFileAndComeBackTheSame) {
    p->range_count = 2;
    p->ranges = new_attribute_ranges(2);
    p->ranges[0] = AttributeRange{2, 0, 127, 5, 0x12, 0x6000002, 3, 40, "Red"};
    p->ranges[1] = AttributeRange{2, 128, 255, 0, 0x20, -7, 0, 0, "Spin"};
    ASSERT_EQ(export_ranges_csv(p), 1);
    const std::string csv = heads + "Spot_Mode1_rge.csv";
    // The fourth field packs two bytes into one word: 0x12 * 256 + 5 = 4613, and 0x20 * 256 + 0 =
    // 8192. The value is written as a signed decimal, so -7 survives.
    EXPECT_EQ(read_text(csv), "3,Red,0,127,4613,100663298,3,40\n3,Spin,128,255,8192,-7,0,0\n");

    Personality* q = fresh("Other", 4);
    ASSERT_EQ(import_ranges_csv(q, 0, csv.c_str()), 1);
    ASSERT_EQ(q->range_count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(q->ranges[i].channel, p->ranges[i].channel);
        EXPECT_STREQ(q->ranges[i].name, p->ranges[i].name);
        EXPECT_EQ(range_type_word(q->ranges[i]), range_type_word(p->ranges[i]));
        EXPECT_EQ(q->ranges[i].value, p->ranges[i].value);
        EXPECT_EQ(q->ranges[i].dep_channel, p->ranges[i].dep_channel);
        EXPECT_EQ(q->ranges[i].dep_value, p->ranges[i].dep_value);
    }
    // The import also updates the count held by the channel itself; both ranges belong to channel
    // 2.
    EXPECT_EQ(q->channels[2].range_count, 2);

    // A short line keeps type, value and dependency of the range it was copied from.
    write_text(heads + "short.csv", "1;\"Open\"\t;10;20\n");
    ASSERT_EQ(import_ranges_csv(q, 2, (heads + "short.csv").c_str()), 1);
    // Channel 1 in the file becomes 0. Semicolons separate fields as commas do, and the quotes and
    // the tab after them don't reach the name.
    const AttributeRange& r = q->ranges[2];
    EXPECT_EQ(r.channel, 0);
    EXPECT_STREQ(r.name, "Open");
    EXPECT_EQ(r.low, 10);
    EXPECT_EQ(r.high, 20);
    // 0x2000 is 8192, the type word of Spin, so the range copied was the one at index 1, just
    // before the insertion point.
    EXPECT_EQ(range_type_word(r), 0x2000);
    EXPECT_EQ(r.value, -7);
}

TEST_F(HeadExchange, PresetLinesFollowTheirOrderAndLimits) {
    // A line holds type, name, entry count, icon and then channel and value pairs. Home has 2
    // entries and icon 9: channel 1 at 128 and channel 2 at 64. The type is accepted in lower
    // case.
    write_text(heads + "presets.csv",
               "beam,Narrow,1,0,3,0\n"
               "Position,Home,2,9,1,128,2,64\n"
               "Colour,TooMany,5,0,1,1\n");
    ASSERT_EQ(import_presets_csv(p, 0, (heads + "presets.csv").c_str()), 1);
    ASSERT_EQ(p->preset_count, 3);
    const PersonalityPreset* a = personality_preset_at(p, 0);
    EXPECT_STREQ(a->name, "Narrow");
    EXPECT_EQ(a->preset_flags & 0x30, 0x10);
    EXPECT_EQ(a->icon, 0u);
    ASSERT_EQ(a->entry_count, 1);
    EXPECT_EQ(a->entries[0].channel, 2u);
    EXPECT_EQ(a->entries[0].value, 0u);
    const PersonalityPreset* b = personality_preset_at(p, 1);
    EXPECT_STREQ(b->name, "Home");
    EXPECT_EQ(b->icon, 9u);
    ASSERT_EQ(b->entry_count, 2);
    EXPECT_EQ(b->entries[1].channel, 1u);
    EXPECT_EQ(b->entries[1].value, 64u);
    // More entries than channels: new type and name, the entries it was copied with.
    const PersonalityPreset* c = personality_preset_at(p, 2);
    EXPECT_STREQ(c->name, "TooMany");
    EXPECT_EQ(c->preset_flags & 0x30, 0x20);
    // The line asks for 5 entries on a four-channel head, so the 2 entries of Home stay.
    EXPECT_EQ(c->entry_count, 2);

    ASSERT_EQ(export_presets_csv(p), 1);
    // The type comes out as "Beam" although it was read as "beam". TooMany is written with the 2
    // entries it holds, but with icon 0 from its own line, not Home's 9.
    EXPECT_EQ(read_text(heads + "Spot_Mode1_pal.csv"),
              "Beam,Narrow,1,0,3,0,\nPosition,Home,2,9,1,128,2,64,\nColour,TooMany,2,0,1,128,2,64,\n");
}

TEST_F(HeadExchange, MacrosRoundTripAndOversizedLinesAreIgnored) {
    PersonalityMacro* m = insert_personality_macro(p, nullptr, 2, 2);
    std::snprintf(m->name, sizeof m->name, "Lamp on");
    // The layout is one byte for each channel number, then for each step a time in tenths of a
    // second and one value per channel: 2 + 2 * (1 + 2) = 8 bytes.
    const uint8_t data[] = {0, 3, 7, 255, 0, 23, 10, 20};  // channels 0 and 3; rows 0.7 s, 2.3 s
    std::memcpy(m->data, data, sizeof data);
    ASSERT_EQ(export_macros_csv(p), 1);
    const std::string csv = heads + "Spot_Mode1_mac.csv";
    const std::string line = read_text(csv);
    // The channel list has ten places whatever the count, and 0 fills the unused ones, which can't
    // be mistaken for a channel because the file counts from 1.
    EXPECT_EQ(line, "Lamp on,2,1,4,0,0,0,0,0,0,0,0,2,0.7,255,0,2.3,10,20,\n");

    std::string text = line;
    // Eleven channels don't fit the ten places of a line.
    text += "Eleven,11,1,2,3,4,5,6,7,8,9,10,1,0.1\n";
    // Claims five channels and nine steps, but carries a single time and no values.
    text += "Long,5,1,2,3,4,0,0,0,0,0,0,9,0.1\n";
    write_text(heads + "macros.csv", text);
    Personality* q = fresh("Other", 4);
    // Ignored lines don't make the import fail, so the macro count has to be checked as well.
    ASSERT_EQ(import_macros_csv(q, 0, (heads + "macros.csv").c_str()), 1);
    ASSERT_EQ(q->macro_count, 1);
    EXPECT_STREQ(q->macros->name, "Lamp on");
    EXPECT_EQ(q->macros->channel_count, 2);
    EXPECT_EQ(q->macros->step_count, 2);
    EXPECT_EQ(std::vector<uint8_t>(q->macros->data, q->macros->data + sizeof data),
              std::vector<uint8_t>(data, data + sizeof data));
}

TEST_F(HeadExchange, TheDefaultSourceIsTheHeadFileWithCsvAndAMissingFileChangesNothing) {
    // Spot_Mode1.csv doesn't exist yet. The result is still 1, so the range count is what shows
    // that nothing was read.
    EXPECT_EQ(import_ranges_csv(p, 0, ""), 1);
    EXPECT_EQ(p->range_count, 0);
    write_text(heads + "Spot_Mode1.csv", "2,Low,0,9\n");
    // The default name is the plain Spot_Mode1.csv, not the _rge name that the export writes.
    EXPECT_EQ(import_ranges_csv(p, 0, nullptr), 1);
    EXPECT_EQ(p->range_count, 1);
    EXPECT_EQ(import_ranges_csv(nullptr, 0, nullptr), 0);
    current_head_file_path[0] = 0;
    EXPECT_EQ(export_ranges_csv(p), 1);  // no head file: nothing written
    EXPECT_FALSE(QFile::exists(QString::fromStdString(heads + "Spot_Mode1_rge.csv")));
}

TEST_F(HeadExchange, SavingANewHeadTypeWritesItsFileUnlessTheNameIsLoaded) {
    Personality* made = save_new_personality_file("Maker_Wash_16ch", 16);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->channel_count, 16);
    EXPECT_EQ(std::string(current_head_file_path), heads + "Maker_Wash_16ch.hed");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(heads + "Maker_Wash_16ch.hed")));
    EXPECT_TRUE(message_was_posted("New file saved."));
    EXPECT_EQ(made->options & person_library_marks, 0u);

    // A name already loaded: nothing made, the path emptied, the loaded one given.
    EXPECT_EQ(save_new_personality_file("Spot_Mode1", 8), p);
    EXPECT_EQ(current_head_file_path[0], 0);
    // The 8 channels asked for are not applied to the type already loaded.
    EXPECT_EQ(p->channel_count, 4);
}

}  // namespace
