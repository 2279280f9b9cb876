// A head type compared with head files, its library head file found through the head index or
// a typed name, and the library flags of a head file rewritten in place.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

// Qt's keyword macro would eat the head type's sub-head table.
#undef slots

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/head_library_compare.h"
#include "core/files/head_type_exchange.h"
#include "core/files/personality_records.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/head_index.h"
#include "core/heads/personality_edit.h"
#include "core/heads/personality_registry.h"
#include "core/input/status_line.h"
#include "core/services/data_paths.h"
#include "core/show/object_store.h"

namespace {

// Gives each test a temporary show folder holding one head type of two channels, both registered
// in memory as p and saved as Maker_Wash_Std.hed. The two sides start out equal, so a test makes
// its own difference by changing p before or after saving another file.
class HeadCompare : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("show/heads");
        set_data_folder(dir.path());
        set_show_folder_setting(dir.path() + "/show");
        clear_personality_list();
        // The index starts empty, so a library lookup finds nothing until a test calls
        // index_entry.
        install_head_index({});
        heads = dir.path().toStdString() + "/show/heads/";
        uint16_t id = 0;
        register_personality("Maker_Wash_Std", &id, 2, false, &p);
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", "Maker");
        std::snprintf(p->short_name, sizeof p->short_name, "%s", "Wash");
        std::snprintf(p->mode, sizeof p->mode, "%s", "Std");
        p->channels[0].attribute = 0;
        p->channels[1].attribute = 8;
        std::snprintf(p->channels[1].name, 16, "%s", "Gobo");
        // The range has to be inserted before ranges[0] can be written.
        insert_attribute_range(p, 0);
        p->ranges[0] = AttributeRange{};
        // The channel counts from 0 here, while the report counts from 1, so this range shows up
        // there as "Chan 2".
        p->ranges[0].channel = 1, p->ranges[0].low = 0, p->ranges[0].high = 12;
        p->ranges[0].value = 0x20000aa;   // a gobo icon
        // The range was filled in by hand, so the channel range counts are worked out again before
        // the head type is finalised and saved.
        recount_channel_ranges(p);
        finalise_personality_channels(p);
        ASSERT_TRUE(save_personality_file(path("Maker_Wash_Std").c_str(), p));
    }
    void TearDown() override {
        // These globals outlive the fixture. A typed name left here would steer the next test's
        // library lookup, and current_personality, which set_head_file_flags fills in, is cleared
        // before the list it could point into.
        command_line_text[0] = 0;
        current_personality = nullptr;
        current_head_file_path[0] = 0;
        clear_personality_list();
        install_head_index({});
        set_show_folder_setting(QString());
        set_data_folder(QString());
    }
    std::string path(const char* name) const { return heads + name + ".hed"; }
    // The comparison's report lines.
    std::vector<std::string> compare(const char* name, int* result) {
        FILE* f = std::tmpfile();
        *result = compare_personality_with_file(p, path(name).c_str(), f);
        // The report was just written through the same stream, so it has to go back to the start
        // before it can be read.
        std::rewind(f);
        std::vector<std::string> lines;
        // fgets keeps the newline, which is why the expected lines end in one. A report line of
        // 300 characters or more would arrive in pieces.
        char line[300];
        while (std::fgets(line, sizeof line, f)) lines.emplace_back(line);
        std::fclose(f);
        return lines;
    }
    // Replaces the whole index with one entry whose maker, name and mode match those of p. The
    // file is given without folder or extension.
    void index_entry(const char* file) {
        HeadIndexEntry e{};
        std::snprintf(e.manufacturer, sizeof e.manufacturer, "%s", "Maker");
        std::snprintf(e.name, sizeof e.name, "%s", "Wash");
        std::snprintf(e.mode, sizeof e.mode, "%s", "Std");
        std::snprintf(e.file, sizeof e.file, "%s", file);
        e.channel_count = 2;
        install_head_index({e});
    }
    QTemporaryDir dir;
    std::string heads;
    // The memory side of the comparisons, set by register_personality in SetUp.
    Personality* p = nullptr;
};

TEST_F(HeadCompare, ItsOwnFileWritesOnlyTheCheckingLine) {
    int result = 0;
    EXPECT_EQ(compare("Maker_Wash_Std", &result), std::vector<std::string>{"Checking Maker Wash Std (2)\n"});
    EXPECT_EQ(result, 1);
}

TEST_F(HeadCompare, ARangeWithAnotherEndIsReportedTwice) {
    // The file is saved with the range ending at 10 and no pan range. Memory then goes back to 12
    // and gets a pan of 540, so the report shows the memory value first and the file value second:
    // "540 0" and "12 10".
    p->ranges[0].high = 10;
    ASSERT_TRUE(save_personality_file(path("Maker_Wash_Other").c_str(), p));
    p->ranges[0].high = 12;
    p->pan_range = 540;
    int result = 1;
    const std::vector<std::string> lines = compare("Maker_Wash_Other", &result);
    EXPECT_EQ(result, 0);
    // The changed range gives two lines: one for the end that differs at the same start, and one
    // because no range in the file matches it fully.
    EXPECT_EQ(lines, (std::vector<std::string>{"Checking Maker Wash Std (2)\n", "Mismatch max pan 540 0\n",
                                                "Chan 2 Range min 0 max mismatch 12 10\n",
                                                "Chan 2 Range min 0 no match\n"}));
}

TEST_F(HeadCompare, TheLibraryFileComesFromTheIndexOrTheTypedName) {
    EXPECT_EQ(compare_with_library_head(p), 0);   // the index does not know the head type
    index_entry("Maker_Wash_Std");
    EXPECT_EQ(compare_with_library_head(p), 1);
    // Typed in other letters and with its extension, the library file is still found.
    std::snprintf(command_line_text, 64, "%s", "maker_wash_std.hed");
    EXPECT_EQ(compare_with_library_head(p), 1);
    // Only the typed file gets a dmx_max of 3. The index still names the equal file, so a result
    // of 0 below shows that the typed name wins over the index.
    p->dmx_max = 3;
    ASSERT_TRUE(save_personality_file(path("Maker_Wash_Typed").c_str(), p));
    p->dmx_max = 0;
    std::snprintf(command_line_text, 64, "%s", "Maker_Wash_Typed");
    EXPECT_EQ(compare_with_library_head(p), 0);
    // A typed name that leaves the heads folder compares with nothing.
    std::snprintf(command_line_text, 64, "%s", "../show/heads/Maker_Wash_Std");
    EXPECT_EQ(compare_with_library_head(p), 0);
}

TEST_F(HeadCompare, HeadFileFlagsAreWrittenIntoTheFile) {
    const std::string file = path("Maker_Wash_Std");
    // Besides rewriting the file, the call leaves the head type loaded as current_personality,
    // with its path recorded and not marked as edited.
    ASSERT_EQ(set_head_file_flags(file.c_str(), 0x5), 1);
    ASSERT_NE(current_personality, nullptr);
    EXPECT_EQ(current_personality->filters, 0x5u);
    EXPECT_EQ(std::string(current_head_file_path), file);
    EXPECT_FALSE(head_type_edited);
    // Reads the file again into a separate copy, so the flags are checked on disk and not just in
    // memory. The test owns the copy and must free it.
    Personality* copy = read_personality_file_detached(file.c_str());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->filters, 0x5u);
    free_personality(copy);
    EXPECT_EQ(set_head_file_flags(path("Missing").c_str(), 1), 0);
}

}  // namespace
