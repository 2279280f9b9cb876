// Automatic icons from icon names and from the pattern file, with the id floor of each class.
// Ahead of Qt's headers: the head type record has a member named like Qt's "slots" keyword.
#include "core/heads/personality.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/programmer/palette_table.h"

#include "console/windows/icon_assignment.h"
#include "console/windows/icon_cache.h"
#include "console/windows/tests/widget_test_application.h"
#include "core/services/data_paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct NamedIcon {
    uint32_t id;
    const char* name;
};

// Icons below and above each class floor, some sharing a name.
const NamedIcon library[] = {
    {0x01000001, "Red"},      {0x01000002, "Spot"},      {0x05000001, "Spot"},
    {0x05000002, "Circle"},   {0x06000001, "Deep Blue"}, {0x06000002, "red"},
    {0x06000003, "redorange"}, {0x0A000001, "Gobo Star"}, {0x0A000002, "star"},
};

class IconAssignment : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        clear_icon_cache();
        for (const NamedIcon& icon : library) touch_icon_cache_entry(icon.id)->name = QString::fromUtf8(icon.name);
        names.resize(icon_name_list_slots);
        build_icon_name_list(names.data());
        set_key_down(key_ctrl, 0);
    }
    void TearDown() override {
        clear_icon_cache();
        set_key_down(key_ctrl, 0);
        personality_list = nullptr;
        for (auto& type : palette_tables)
            for (Palette*& p : type) p = nullptr;
        set_show_folder_setting(QString());
    }
    struct Names {
        std::vector<char> bytes;
        void resize(int count) { bytes.assign(size_t(count) * icon_name_length, 0); }
        IconNameList data() { return reinterpret_cast<IconNameList>(bytes.data()); }
    } names;
};

TEST_F(IconAssignment, NamesFindIconsAtOrAboveTheFloor) {
    struct Case {
        const char* name;
        uint32_t floor;
        uint32_t expected;
    };
    const Case cases[] = {
        {"Red", 0, 0x01000001},                    // equal name, first in id order
        {"RED", colour_icon_floor, 0x06000002},    // case ignored, floor skips the lower one
        {"Spot", position_icon_floor, 0x05000001},
        {"Sp ot", 0, 0x01000002},                  // blanks of the searched name go
        {"Star", beam_icon_floor, 0x0A000002},     // an equal name beats an earlier containing one
        {"ora", 0, 0x06000003},                    // contained in an icon name
        {"Deep Blue", 0, 0},                       // the icon keeps its blank, the name loses it
        {"Circle", colour_icon_floor, 0},          // only below the floor
        {"   ", 0, 0},                             // nothing to match
        {"Magenta", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_icon_for_name(names.data(), c.name, c.floor, nullptr, 0), c.expected) << c.name;
}

TEST_F(IconAssignment, ClassFloorsOfRangesAndPresets) {
    struct Case {
        int32_t attribute;
        uint16_t preset_flags;
        uint32_t floor;
    };
    const Case cases[] = {
        {4, 0x30, position_icon_floor}, {5, 0x30, position_icon_floor}, {6, 0x20, colour_icon_floor},
        {7, 0x20, colour_icon_floor},   {27, 0x20, colour_icon_floor},  {60, 0x20, colour_icon_floor},
        {8, 0x10, beam_icon_floor},     {9, 0x10, beam_icon_floor},     {28, 0x10, beam_icon_floor},
        {29, 0x10, beam_icon_floor},    {1, 0x00, 0},                   {30, 0x00, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(range_icon_floor(c.attribute), c.floor) << c.attribute;
        EXPECT_EQ(preset_icon_floor(uint16_t(c.preset_flags | 0x4)), c.floor) << c.preset_flags;
    }
}

// One head type: a position, a colour and a beam channel with one range each, and two presets.
struct TestHeadType {
    Personality p{};
    PersonalityChannel channels[3]{};
    AttributeRange ranges[3]{};
    PersonalityPreset presets[2]{};
    TestHeadType() {
        const int32_t attributes[] = {4, 6, 8};
        const char* range_names[] = {"Spot", "Red", "Red"};
        for (int i = 0; i < 3; ++i) {
            channels[i].attribute = attributes[i];
            ranges[i].channel = uint16_t(i);
            std::strcpy(ranges[i].name, range_names[i]);
        }
        p.channels = channels;
        p.channel_count = 3;
        p.ranges = ranges;
        p.range_count = 3;
        presets[0].next = &presets[1];
        presets[0].preset_flags = 0x30;
        std::strcpy(presets[0].name, "Spot");
        presets[1].preset_flags = 0x20;
        presets[1].icon = 0x06000001;   // already set: kept
        std::strcpy(presets[1].name, "Red");
        p.presets = presets;
        p.preset_count = 2;
    }
};

TEST_F(IconAssignment, AllIconsKeepTheClassOfEachRangePresetAndPalette) {
    TestHeadType head;
    personality_list = &head.p;
    Palette position{}, colour{}, beam{}, intensity{};
    std::strcpy(position.name, "Spot");
    std::strcpy(colour.name, "Circle");   // only below the colour floor: none
    std::strcpy(beam.name, "Star");
    std::strcpy(intensity.name, "Red");
    beam.icon_id = 0x0A000001;            // kept without CTRL
    palette_tables[0][0] = &intensity;
    palette_tables[1][0] = &position;
    palette_tables[2][0] = &colour;
    palette_tables[3][0] = &beam;

    ASSERT_EQ(auto_assign_all_icons(), 1);
    EXPECT_EQ(uint32_t(head.ranges[0].value), 0x05000001u);   // not the "Spot" below 0x05000000
    EXPECT_EQ(uint32_t(head.ranges[1].value), 0x06000002u);
    EXPECT_EQ(head.ranges[2].value, 0);                        // a beam range: no "Red" from 0x0A000000
    EXPECT_EQ(head.presets[0].icon, 0x05000001u);
    EXPECT_EQ(head.presets[1].icon, 0x06000001u);
    EXPECT_EQ(position.icon_id, 0x05000001u);
    EXPECT_EQ(colour.icon_id, 0u);
    EXPECT_EQ(beam.icon_id, 0x0A000001u);
    EXPECT_EQ(intensity.icon_id, 0u);

    set_key_down(key_ctrl, 1);
    ASSERT_EQ(auto_assign_all_icons(), 1);
    EXPECT_EQ(beam.icon_id, 0x0A000002u);          // CTRL replaces palette icons
    EXPECT_EQ(head.presets[1].icon, 0x06000001u);  // but never head type icons here
    EXPECT_EQ(intensity.icon_id, 0u);
}

class IconMapFile : public IconAssignment {
protected:
    void SetUp() override {
        IconAssignment::SetUp();
        set_show_folder_setting(dir.path() + "/show");
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/show/icons"));
        clear_recent_command_line_messages();
    }
    void write_map(const QByteArray& text) {
        QFile f(dir.path() + "/show/icons/autoiconmap.csv");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir dir;
};

TEST_F(IconMapFile, DamagedLinesAreSkippedAndTheRestIsRead) {
    static const char text[] = "Deep Red,red,ignored\r\n"
                               "no comma here\n"
                               ",star\n"
                               "Wheel\0Nul,star\n"
                               "\n"
                               "Fancy Cut Pattern Longer,Star\n"
                               "Unknown,Gobo Star\n"
                               "Po sition,Circle\n";
    write_map(QByteArray(text, int(sizeof text - 1)) + QByteArray(3000, 'x') + ",red\nlast,Circle");
    AutoIconMapEntry map[auto_icon_map_capacity];
    const QByteArray path = (dir.path() + "/show/icons/autoiconmap.csv").toUtf8();
    ASSERT_EQ(load_auto_icon_map(map, auto_icon_map_capacity, path.constData(), names.data()), 5);
    EXPECT_STREQ(map[0].pattern, "deepred");
    EXPECT_EQ(map[0].icon, 0x01000001u);           // icon names resolve without a floor
    EXPECT_STREQ(map[1].pattern, "fancycutpattern");
    EXPECT_EQ(map[1].icon, 0x0A000002u);
    EXPECT_EQ(map[2].icon, 0u);                    // the icon name loses its blank, the icon keeps it
    EXPECT_STREQ(map[3].pattern, "position");
    EXPECT_STREQ(map[4].pattern, "last");          // after the over-long line, nothing of it read
    EXPECT_EQ(map[4].icon, 0x05000002u);
    EXPECT_TRUE(recent_command_line_messages().empty());  // skipped lines are only logged
}

// The limit counts the file's lines, the skipped ones too, not the entries made.
TEST_F(IconMapFile, ReadingStopsAfterTheLimitsNumberOfLines) {
    write_map("\nDeep Red,red\nSpot ty,Spot\nRed,redorange\n");
    AutoIconMapEntry map[3];
    const QByteArray path = (dir.path() + "/show/icons/autoiconmap.csv").toUtf8();
    ASSERT_EQ(load_auto_icon_map(map, 3, path.constData(), names.data()), 2);
    EXPECT_STREQ(map[0].pattern, "deepred");
    EXPECT_STREQ(map[1].pattern, "spotty");
}

TEST_F(IconMapFile, HeadTypeIconsComeFromThePatternsFirst) {
    write_map("Deep Red,red\nSpot ty,Spot\nRed,redorange\n");
    TestHeadType head;
    std::strcpy(head.ranges[0].name, "Spotty");     // the pattern's icon lies below the position floor
    std::strcpy(head.ranges[1].name, "Deep Red 2"); // the pattern is contained in the name
    head.ranges[2].value = 0x0A000001;              // kept without CTRL
    std::strcpy(head.presets[0].name, "Circle");
    ASSERT_EQ(auto_assign_head_icons(&head.p), 1);
    EXPECT_EQ(uint32_t(head.ranges[0].value), 0x01000002u);
    EXPECT_EQ(uint32_t(head.ranges[1].value), 0x01000001u);
    EXPECT_EQ(uint32_t(head.ranges[2].value), 0x0A000001u);
    EXPECT_EQ(head.presets[0].icon, 0x05000002u);
    EXPECT_EQ(head.presets[1].icon, 0x06000001u);

    set_key_down(key_ctrl, 1);
    std::strcpy(head.ranges[2].name, "Nothing");
    ASSERT_EQ(auto_assign_head_icons(&head.p), 1);
    EXPECT_EQ(head.ranges[2].value, 0);                        // no match clears it under CTRL
    EXPECT_EQ(head.presets[1].icon, 0x06000003u);              // the "Red" pattern beats the icon names
}

TEST_F(IconMapFile, MissingPatternFileChangesNothing) {
    TestHeadType head;
    EXPECT_EQ(auto_assign_head_icons(&head.p), 0);
    EXPECT_EQ(auto_assign_head_icons(nullptr), 0);
    EXPECT_EQ(head.ranges[1].value, 0);
    EXPECT_EQ(head.presets[0].icon, 0u);
    const auto messages = recent_command_line_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, std::string("Could not find autoiconmap.csv"));
}

}  // namespace
