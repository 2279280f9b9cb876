/*
 * Exports head types to .FIX files in a temporary folder and checks the bytes read back. The
 * output is a run of fixed-size records, one for each exported channel and a trailer for the head
 * as a whole. head() and give_ranges() build the input, export_fix_file writes it, file() loads
 * the result, and field(), low(), high() and count() pick values out by record number and byte
 * offset. Other tests cover refused exports, where nothing may be left on disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/heads/fixture_file_export.h"
#include "core/heads/gel_table.h"
#include "core/heads/tests/test_channel_attributes.h"
#include "core/services/data_paths.h"
#include "core/heads/personality_memory.h"
#include "core/heads/heads_hooks.h"
#include "core/heads/personality_registry.h"

namespace fs = std::filesystem;

namespace {

struct RangeSpec {
    const char* name;
    uint8_t low, high;
    int32_t value;
};

class FixtureFileExport : public ::testing::Test {
protected:
    fs::path folder, root;
    // Heads made by head() never enter the registry list, so the fixture owns them and TearDown
    // frees them directly.
    std::vector<Personality*> made;

    void SetUp() override {
        folder = fs::temp_directory_path() / ("fixture-export-" + std::to_string(::getpid()));
        root = folder / "mega";
        fs::create_directories(root);
        fs::create_directories(folder / "heads");
        // The text listing goes to the heads folder below the show folder, so the setting must
        // point here before an export.
        set_show_folder_setting(QString::fromStdString(folder.string()));
    }
    void TearDown() override {
        for (Personality* p : made) free_personality(p);
        set_show_folder_setting(QString());
        fs::remove_all(folder);
    }
    // new_personality only stores the channel count, so the array is attached before the
    // attributes are filled in. The head is recorded in made at once, which covers its release
    // even if the test stops early.
    Personality* head(std::initializer_list<int> attributes, const char* name = "Spot", const char* mode = "") {
        Personality* p = new_personality(static_cast<uint16_t>(attributes.size()));
        made.push_back(p);
        p->channels = new_personality_channels(p->channel_count);
        set_test_channel_attributes(p, attributes);
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "Acme");
        std::snprintf(p->short_name, sizeof p->short_name, "%s", name);
        std::snprintf(p->mode, sizeof p->mode, "%s", mode);
        return p;
    }
    // Gives all ranges to one channel, starting at index 0. Call it once per head: a second call
    // would replace the array without freeing the first.
    static void give_ranges(Personality* p, uint16_t channel, std::initializer_list<RangeSpec> ranges) {
        p->range_count = static_cast<uint16_t>(ranges.size());
        p->ranges = new_attribute_ranges(p->range_count);
        int r = 0;
        for (const RangeSpec& s : ranges) {
            AttributeRange& a = p->ranges[r++];
            a.channel = channel, a.low = s.low, a.high = s.high, a.value = s.value;
            std::snprintf(a.name, sizeof a.name, "%s", s.name);
        }
        p->channels[channel].first_range = 0;
        p->channels[channel].range_count = p->range_count;
    }
    // A file that doesn't exist reads as an empty vector, so check the size before indexing into
    // records.
    std::vector<unsigned char> file(const char* base) const {
        std::ifstream in(root / "Acme" / (std::string(base) + ".FIX"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // at is the offset inside the record. The 64-byte buffer leaves room beyond the widest field
    // read here, 50 bytes.
    static std::string field(const std::vector<unsigned char>& f, size_t record, size_t at, size_t width,
                             bool scrambled) {
        char out[64];
        read_fixture_field(&f[record * fixture_record_size + at], width, scrambled, out);
        return out;
    }
    // Names fill 30 bytes each from offset 77, so slot 2 starts at 137. Fifty slots end at 1577,
    // where the low bytes begin; the fifty high bytes follow at 1627 and the icon path at 1677.
    static std::string range_name(const std::vector<unsigned char>& f, size_t record, int k) {
        return field(f, record, 77 + 30 * size_t(k), 30, true);
    }
    static int low(const std::vector<unsigned char>& f, size_t record, int k) {
        return f[record * fixture_record_size + 1577 + size_t(k)];
    }
    static int high(const std::vector<unsigned char>& f, size_t record, int k) {
        return f[record * fixture_record_size + 1627 + size_t(k)];
    }
    // Two bytes, low byte first: 12 channels are stored as 12, 0.
    static int count(const std::vector<unsigned char>& f, size_t record) {
        const unsigned char* at = &f[record * fixture_record_size + 50];
        return at[0] | at[1] << 8;
    }
    std::string decode_listing() const {
        std::ifstream in(folder / "heads" / "decode.fix");
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// Scrambling twice must give the text back. Blanks stay, visible ASCII characters have to change,
// and no byte may become 0, as that would end the text early in a reader that stops at zero.
TEST(FixtureScramble, IsItsOwnInverseAndHidesEveryVisibleCharacter) {
    const char* const cases[] = {"dimmer", "Gobo 1 shake", "a  b", "x", "\xc3\xa9toile",
                                 "0123456789012345678901234567890123456789"};
    for (const char* text : cases) {
        std::string s = text;
        scramble_fixture_text(s.data(), s.size());
        ASSERT_EQ(s.size(), std::strlen(text));
        for (size_t i = 0; i < s.size(); ++i) {
            if (text[i] == ' ') {
                EXPECT_EQ(s[i], ' ') << text;
            } else if (static_cast<unsigned char>(text[i]) < 0x80) {
                EXPECT_NE(s[i], text[i]) << text << " at " << i;
            }
            EXPECT_NE(s[i], 0) << text << " at " << i;
        }
        scramble_fixture_text(s.data(), s.size());
        EXPECT_EQ(s, text);
    }
}

TEST_F(FixtureFileExport, OneChannelDimmerWithoutRangesReadsBackFieldByField) {
    Personality* p = head({0}, "Par", "Std");
    // Only the low byte, 42, is expected in the init entry; the 0x100 bit must not reach it.
    p->channels[0].default_level = 0x100 | 42;
    p->pan_range = 540, p->tilt_range = 270;
    ASSERT_EQ(export_fix_file(p, true, root.c_str()), 1);
    const auto f = file("Par_Std");
    ASSERT_EQ(f.size(), 2 * fixture_record_size);
    EXPECT_EQ(field(f, 0, 0, 50, false), "Par_Std");
    EXPECT_EQ(count(f, 0), 1);
    EXPECT_EQ(field(f, 0, 52, 25, true), "dimmer");
    EXPECT_NE(field(f, 0, 52, 25, false), "dimmer");  // stored scrambled
    EXPECT_EQ(range_name(f, 0, 0), "dimmer");
    EXPECT_EQ(low(f, 0, 0), 0);
    EXPECT_EQ(high(f, 0, 0), 255);
    EXPECT_EQ(range_name(f, 0, 1), "init");
    EXPECT_EQ(low(f, 0, 1), 42);
    EXPECT_EQ(high(f, 0, 1), 42);
    for (int k = 2; k < fixture_range_slots; ++k) {
        EXPECT_EQ(range_name(f, 0, k), "") << k;
        EXPECT_EQ(low(f, 0, k) + high(f, 0, k), 0) << k;
    }
    EXPECT_EQ(field(f, 0, 1677, 50, false), "\\Fixture Icons\\Par 64.bmp");
    // Trailer.
    EXPECT_EQ(field(f, 1, 0, 50, false), "Par_Std");
    EXPECT_EQ(count(f, 1), 1);
    EXPECT_EQ(field(f, 1, 77, 30, false), "20");
    EXPECT_EQ(field(f, 1, 107, 30, false), "540");
    EXPECT_EQ(field(f, 1, 137, 30, false), "270");
    EXPECT_EQ(field(f, 1, 167, 30, false), "Par64");
    EXPECT_EQ(field(f, 1, 197, 30, false), "Version2");
    EXPECT_EQ(low(f, 1, 0) + high(f, 1, 49), 0);

    const std::string listing = decode_listing();
    EXPECT_EQ(listing.rfind("Par_Std\ndimmer\ndimmer,init,,", 0), 0u) << listing;
    EXPECT_NE(listing.find("\n0,42,0,"), std::string::npos) << listing;
    EXPECT_NE(listing.find("540,270,"), std::string::npos) << listing;
    EXPECT_EQ(listing.substr(listing.size() - 7), "\nPar64\n") << listing;
}

TEST_F(FixtureFileExport, RangeNamesColoursAndInitEntriesAsTheOtherSystemReadsThem) {
    // Channel 2 has attribute 64 + 4 and reads back below under the fine name, panFine.
    Personality* p = head({0, 6, 64 + 4, 16}, "Wash");
    p->options = person_rgb_mixing;
    std::snprintf(p->channels[2].name, sizeof p->channels[2].name, "pan");
    // One replacement per name is expected: RND rnd becomes RAN rnd, and the case of the found
    // word is kept. Trailing blanks go, as in Open.
    give_ranges(p, 1,
                {{"RND chase", 0, 9, 0},
                 {"slow rnd", 10, 19, 0},
                 {"RND rnd", 20, 29, 0},
                 {"Open  ", 30, 39, 0},
                 {"a b", 40, 49, 0},
                 {"Red", 50, 59, int32_t(0x06000000 | 3)},
                 {"Wheel pic", 60, 69, int32_t(0x0C00AB07)},
                 {"Above table", 70, 79, int32_t(0x06000000 | 200)}});
    ASSERT_EQ(export_fix_file(p, false, root.c_str()), 1);
    const auto f = file("Wash");
    ASSERT_EQ(f.size(), 5 * fixture_record_size);
    // The wheel value's top byte moves to the bottom and its bottom byte to bits 16 to 23:
    // 0x0C00AB07 becomes 0x07AB0C, or 502540, in the mc name. Colour 3 turns into its RGB number,
    // while 200 lies outside the table and keeps its text.
    const std::vector<std::string> names = {"RAN chase",
                                            "slow ran",
                                            "RAN rnd",
                                            "Open",
                                            "a b",
                                            std::to_string(gel_colour_rgb(0x06000000 | 3)),
                                            "mc" + std::to_string(0x0C | 0xAB00 | 0x07 << 16) + ".bmp",
                                            "Above table"};
    for (size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(range_name(f, 1, int(k)), names[k]) << k;
        EXPECT_EQ(low(f, 1, int(k)), int(10 * k)) << k;
        EXPECT_EQ(high(f, 1, int(k)), int(10 * k + 9)) << k;
    }
    EXPECT_EQ(range_name(f, 1, 8), "") << "a colour wheel has no init entry";
    // Names: table name, table fine name, the RGB flag turning cyan into Red.
    EXPECT_EQ(field(f, 1, 52, 25, true), "color");
    EXPECT_EQ(field(f, 2, 52, 25, true), "panFine");
    EXPECT_EQ(field(f, 3, 52, 25, true), "Red");
    // The mixing option changes the channel's name to Red, but its range entry keeps the table
    // name.
    EXPECT_EQ(range_name(f, 3, 0), "cyan");
    EXPECT_EQ(range_name(f, 3, 1), "") << "cyan has no init entry";
    EXPECT_EQ(field(f, 4, 167, 30, false), "Moving Mirror");
}

// A two-part head whose companion is not loaded reads it for the export and releases it after;
// element channel i is the companion's channel i mod its own channel count, and the kind comes
// from the main head type's channels only.
TEST_F(FixtureFileExport, AnUnloadedCompanionIsReadForTheExportAndReleased) {
    // The hook registers the companion in the global list, so the list has to be empty before the
    // export.
    clear_personality_list();
    // A captureless lambda can still reach a static, and the reset keeps the count right when the
    // test is repeated in one process.
    static int reads = 0;
    reads = 0;
    heads_hooks().load_companion_head_type = [](const Personality*) -> Personality* {
        ++reads;
        uint16_t id = 0;
        Personality* x = nullptr;
        register_personality("Acme_Parts", &id, 3, false, &x);
        if (x) set_test_channel_attributes(x, {4, 5, 6});
        return x;
    };
    Personality* p = head({0}, "Bar");
    p->options = person_elements_before;
    // Two elements of two channels give four records before the main one, and the trailer makes
    // six. The companion has three channels, so element channel 3 wraps to channel 0, pan.
    p->element_count = 2, p->part_channels = 2;
    ASSERT_EQ(export_fix_file(p, false, root.c_str()), 1);
    // Removed before the remaining checks so that a later export does not call it.
    heads_hooks().load_companion_head_type = nullptr;
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(find_personality_by_file("Acme_Parts"), nullptr) << "released after the export";
    const auto f = file("Bar");
    ASSERT_EQ(f.size(), 6 * fixture_record_size);
    const char* const names[] = {"pan", "tilt", "color", "pan", "dimmer"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(field(f, i, 52, 25, true), names[i]) << i;
    EXPECT_EQ(count(f, 0), 3);   // the companion's own channel count
    EXPECT_EQ(count(f, 4), 1);
    EXPECT_EQ(field(f, 5, 167, 30, false), "Other");   // no pan of its own: not a moving mirror
    clear_personality_list();
}

TEST_F(FixtureFileExport, FiftyRangesLeaveNoRoomForInit) {
    // Sixty ranges against fifty slots: the last slot holds step 49, so the surplus ranges and the
    // init entry are both dropped.
    Personality* p = head({20});
    p->range_count = 60;
    p->ranges = new_attribute_ranges(60);
    for (int r = 0; r < 60; ++r) std::snprintf(p->ranges[r].name, sizeof p->ranges[r].name, "step %d", r);
    p->channels[0].range_count = 60;
    ASSERT_EQ(export_fix_file(p, false, root.c_str()), 1);
    const auto f = file("Spot");
    EXPECT_EQ(range_name(f, 0, 49), "step 49");
}

// Attribute 16 gives LED at each channel count tried here. A lone 6 is a colour changer but 0, 6
// is not, and a lone pan makes a mirror, while pan with the moving yoke option makes a yoke.
TEST_F(FixtureFileExport, HeadKindFollowsChannelCountAndAttributes) {
    struct Case {
        std::initializer_list<int> attributes;
        uint32_t options;
        const char* kind;
    } const cases[] = {
        {{6}, 0, "Colour Changer"},
        {{16}, 0, "LED"},
        {{4, 5, 0}, person_moving_yoke, "Moving Yoke"},
        {{4}, 0, "Moving Mirror"},
        {{0, 6, 16}, 0, "LED"},
        {{0, 6}, 0, "Other"},
        {{0, 2}, 0, "Strobe"},
        {{0, 1, 2, 3, 16}, 0, "LED"},
        {{0, 1, 2, 3, 12}, 0, "Other"},
        {{0, 1, 2, 3, 12, 13, 14, 15, 19, 20}, 0, "Other"},
    };
    for (const Case& c : cases) {
        Personality* p = head(c.attributes);
        p->options = c.options;
        ASSERT_EQ(export_fix_file(p, false, root.c_str()), 1);
        const auto f = file("Spot");
        const size_t n = c.attributes.size();
        ASSERT_EQ(f.size(), (n + 1) * fixture_record_size);
        EXPECT_EQ(field(f, n, 167, 30, false), c.kind) << n << " channels";
        EXPECT_EQ(field(f, 0, 1677, 50, false), std::string("\\Fixture Icons\\") + c.kind + ".bmp");
    }
}

TEST_F(FixtureFileExport, RepeatedElementsAreWrittenOutAndOver32ChannelsNothing) {
    Personality* p = head({0, 6, 16}, "Bar");
    // Three channels repeated four times give 12 records, and the trailer makes 13.
    p->options = person_repeat;
    p->element_count = 4;
    ASSERT_EQ(export_fix_file(p, true, root.c_str()), 1);
    const auto f = file("Bar");
    ASSERT_EQ(f.size(), 13 * fixture_record_size);
    const char* const names[] = {"dimmer", "color", "cyan"};
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(field(f, i, 52, 25, true), names[i % 3]) << i;
    EXPECT_EQ(count(f, 12), 12);
    EXPECT_EQ(field(f, 12, 167, 30, false), "Other");   // 12 channels, no pan
    // The listing goes on while a record's number is below its channel-count byte: each element
    // record carries the head type's own 3, so the first three are listed.
    const std::string listing = decode_listing();
    size_t listed = 0;
    for (size_t at = listing.find("\\Fixture Icons\\Other.bmp\n"); at != std::string::npos;
         at = listing.find("\\Fixture Icons\\Other.bmp\n", at + 1))
        ++listed;
    EXPECT_EQ(listed, 3u) << listing;

    // Both cases come to 33 channels, one over the limit of 32: 3 x 11 by repetition, or 33 of the
    // head's own.
    for (const auto& [elements, channels] : {std::pair{11, 0}, std::pair{0, 33}}) {
        Personality* big = channels ? head({}) : head({0, 6, 16}, "Big");
        if (channels) {
            // head() has already attached an empty array, which is released before the larger one
            // takes its place. The count changes with it, so size and array agree.
            free_personality_channels(big->channels);
            big->channel_count = uint16_t(channels);
            big->channels = new_personality_channels(big->channel_count);
            std::snprintf(big->short_name, sizeof big->short_name, "Big");
        } else {
            big->options = person_repeat, big->element_count = uint16_t(elements);
        }
        EXPECT_EQ(export_fix_file(big, false, root.c_str()), 0);
        EXPECT_FALSE(fs::exists(root / "Acme" / "Big.FIX"));
    }
}

TEST_F(FixtureFileExport, NamesThatWouldLeaveTheFolderAreRefused) {
    // The maker folder exists, so a refusal can't come from a missing folder.
    fs::create_directories(root / "Acme");
    struct Case {
        const char* maker;
        const char* name;
        const char* mode;
    } const cases[] = {
        {"..", "Spot", ""}, {"../out", "Spot", ""}, {"Acme", "../../out", ""}, {"Acme", "Spot", "x/../../out"},
        {"Acme", "..", ""}, {"Acme", "Spot\nx", ""}, {"Ac\\me", "Spot", ""}, {"", "Spot", ""},
    };
    for (const Case& c : cases) {
        Personality* p = head({0});
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", c.maker);
        std::snprintf(p->short_name, sizeof p->short_name, "%s", c.name);
        std::snprintf(p->mode, sizeof p->mode, "%s", c.mode);
        EXPECT_EQ(export_fix_file(p, true, root.c_str()), 0) << c.maker << "|" << c.name << "|" << c.mode;
    }
    // The whole temporary folder is searched, so a listing in heads would be found as well as a
    // .FIX file.
    std::vector<fs::path> written;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) written.push_back(e.path());
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(written.empty()) << written.front();
    EXPECT_FALSE(fs::exists(folder.parent_path() / "out.FIX"));
}

// The export makes the maker folder below root itself, but must not create root.
TEST_F(FixtureFileExport, WithoutTheRootFolderNothingIsWritten) {
    Personality* p = head({0});
    EXPECT_EQ(export_fix_file(p, true, (folder / "absent").c_str()), 0);
    EXPECT_FALSE(fs::exists(folder / "absent"));
    EXPECT_EQ(export_fix_file(nullptr, true, root.c_str()), 0);
}

}  // namespace
