/*
 * Tests the head index: its sort order, look-ups, CSV files, user tags, and its building from head
 * files on disk. The base fixture starts and ends with an empty index and gives each test a
 * temporary folder. The derived one adds a heads folder inside it and points the show folder
 * setting there, so that build, refresh and tagging work on files the test wrote. Tests change the
 * index through its functions and then fetch the current table with head_index().
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "core/files/personality_records.h"
#include "core/files/personality_summary.h"
#include "core/input/console_log.h"
#include "core/heads/head_index.h"
#include "core/heads/heads_hooks.h"
#include "core/heads/personality_registry.h"
#include "core/services/data_paths.h"
#include "core/heads/personality_memory.h"

namespace {

// Fields that are not passed stay zero, the attribute table included, and longer texts are cut to
// the size of their field.
HeadIndexEntry entry(const char* manufacturer, const char* name, const char* mode, const char* file) {
    HeadIndexEntry e{};
    std::snprintf(e.manufacturer, sizeof e.manufacturer, "%s", manufacturer);
    std::snprintf(e.name, sizeof e.name, "%s", name);
    std::snprintf(e.mode, sizeof e.mode, "%s", mode);
    std::snprintf(e.file, sizeof e.file, "%s", file);
    return e;
}

std::vector<std::string> logged;
// Keeps each line exactly as formatted, so a line break at its end would make the comparison in
// the logging test fail.
void keep_log_line(bool, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    logged.push_back(line);
}

class HeadIndexTest : public ::testing::Test {
protected:
    std::filesystem::path folder;
    void SetUp() override {
        // The process id in the name keeps test programs that run at the same time out of each
        // other's folder.
        folder = std::filesystem::temp_directory_path() / ("head-index-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        install_head_index({});
        // Supplies the function that fills an entry from a head file's summary. TearDown takes it
        // out again, so it does not stay set for later tests.
        heads_hooks().read_head_summary = &fill_index_entry_from_summary;
    }
    void TearDown() override {
        heads_hooks().read_head_summary = nullptr;
        install_head_index({});
        std::filesystem::remove_all(folder);
    }
};

// Manufacturers are compared first, without regard to case, and a shorter one comes before a
// longer one it begins: Alph, then alpha. Equal manufacturers are ordered by name, so f3 ("a")
// precedes f2 ("b"). The letter table is looked up with the small letter and gives a position:
// beta stands at 4.
TEST_F(HeadIndexTest, SortFoldsLettersAndPutsPunctuationFirst) {
    install_head_index({entry("beta", "x", "", "f1"), entry("Alpha", "b", "", "f2"), entry("alpha", "a", "", "f3"),
                        entry("_first", "a", "", "f4"), entry("Alph", "z", "", "f5")});
    const auto index = head_index();
    std::vector<std::string> files;
    for (const auto& e : index->entries) files.push_back(e.file);
    EXPECT_EQ(files, std::vector<std::string>({"f4", "f5", "f3", "f2", "f1"}));
    EXPECT_EQ(index->first_letter[static_cast<unsigned char>('b')], 4u);
}

TEST_F(HeadIndexTest, LookupsByNamesFileOldNameAndRdm) {
    HeadIndexEntry spot = entry("Acme", "Spot", "Std", "Acme_Spot_Std");
    spot.channel_count = 16;
    std::snprintf(spot.old_file, sizeof spot.old_file, "Acme_spot_old");
    spot.rdm_manufacturer = 0x1234;
    spot.rdm_model = 7;
    spot.rdm_personality = 2;
    install_head_index({entry("Acme", "Wash", "", "Acme_Wash"), spot});
    const auto index = head_index();
    ASSERT_NE(find_head_index_entry(*index, "ACME", "spot", "std"), nullptr);
    // An empty mode is not a wildcard here: it does not find the entry whose mode is Std.
    EXPECT_EQ(find_head_index_entry(*index, "Acme", "Spot", ""), nullptr);
    // The folder and the extension are dropped and case is ignored before the file names are
    // compared.
    ASSERT_NE(find_head_index_entry_by_file(*index, "/somewhere/Acme_spot_STD.hed"), nullptr);
    char out[160];
    // The return value is the head's channel count, 16, and 0 when nothing is found. The look-ups
    // fill out differently: this one with a path through heads, the one by old name with the file
    // name and .hed, the one by RDM id with the bare name.
    EXPECT_EQ(find_head_file("Acme", "SPOT", "std", out), 16);
    EXPECT_NE(std::string(out).find("heads/Acme_Spot_Std.hed"), std::string::npos);
    EXPECT_EQ(find_head_file("Acme", "None", "", out), 0);
    EXPECT_EQ(find_head_file_by_old_name("Acme_Spot_Old.hed", out), 16);
    EXPECT_STREQ(out, "Acme_Spot_Std.hed");
    EXPECT_EQ(find_head_file_by_rdm_id(out, 0x1234, 7, 2, 16), 1);
    EXPECT_STREQ(out, "Acme_Spot_Std");
    // The channel count must agree along with the three RDM numbers, so 15 against 16 finds
    // nothing. Manufacturer 0 finds nothing either.
    EXPECT_EQ(find_head_file_by_rdm_id(out, 0x1234, 7, 2, 15), 0);
    EXPECT_EQ(find_head_file_by_rdm_id(out, 0, 7, 2, 16), 0);
}

// The extension is added only where it is absent. A name with a folder separator, a bare ".." or
// an empty name is refused, and the buffer is then set to an empty string, so no earlier path
// remains in it.
TEST_F(HeadIndexTest, FilePathsStayInTheHeadsFolder) {
    char out[160];
    EXPECT_TRUE(head_file_path("Acme_Spot", out, sizeof out));
    EXPECT_NE(std::string(out).find("/heads/Acme_Spot.hed"), std::string::npos);
    EXPECT_TRUE(head_file_path("Acme_Spot.hed", out, sizeof out));
    EXPECT_EQ(std::string(out).find(".hed.hed"), std::string::npos);
    for (const char* bad : {"../escape", "a/b", "..", ""}) {
        EXPECT_FALSE(head_file_path(bad, out, sizeof out)) << bad;
        EXPECT_STREQ(out, "");
    }
}

// A comma inside a field would shift the columns after it, so it is written as a blank: "Acme,
// Inc" becomes "Acme  Inc" with two blanks. The file word, flags, RDM manufacturer and model are
// written in hex, the channel count in decimal.
TEST_F(HeadIndexTest, CsvRoundTripKeepsColumnsEvenWithCommas) {
    HeadIndexEntry e = entry("Acme, Inc", "Spot", "Std", "Acme_Spot_Std");
    e.channel_count = 12;
    e.file_word = 0xDEADBEEF;
    e.flags = 0x5 | head_flag_user_tag;
    e.rdm_manufacturer = 0xABCD;
    e.rdm_personality = 3;
    std::snprintf(e.wyg_name, sizeof e.wyg_name, "Spot#2");
    install_head_index({e});
    const std::string path = (folder / "headindex.csv").string();
    ASSERT_EQ(write_head_index_file(path.c_str()), 1);
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "Acme  Inc,Spot,Std,Acme_Spot_Std,12,deadbeef,,,Spot#2,,00000005,abcd,0000,3");
    install_head_index({});
    ASSERT_EQ(read_head_index_file(path.c_str()), 1);
    const auto& back = head_index()->entries.at(0);
    EXPECT_STREQ(back.file, "Acme_Spot_Std");
    EXPECT_EQ(back.channel_count, 12);
    EXPECT_EQ(back.file_word, 0xDEADBEEFu);
    // The user tag bit is left out of this file, so only 0x5 of the flags comes back.
    EXPECT_EQ(back.flags, 0x5u);
    EXPECT_EQ(back.rdm_manufacturer, 0xABCD);
    // The attribute table has no column in the file; after reading, its cells hold 255 for no such
    // channel.
    EXPECT_EQ(back.attribute_channels[10], 255);
}

// The logger ends every line itself: a line of its own ending would leave an empty line after it.
TEST_F(HeadIndexTest, WritingTheIndexLogsItsStartAndEndAsWholeLines) {
    install_head_index({entry("Acme", "Spot", "Std", "Acme_Spot_Std")});
    logged.clear();
    set_console_log_mirror(&keep_log_line);
    const std::string path = (folder / "headindex.csv").string();
    const int written = write_head_index_file(path.c_str());
    // Taken out before the assertions, because a failed ASSERT_EQ leaves the test at once and the
    // mirror would stay set.
    set_console_log_mirror(nullptr);
    ASSERT_EQ(written, 1);
    EXPECT_EQ(logged, (std::vector<std::string>{"Starting write of head index file", "Completed write of head index file"}));
}

// Every line is an entry: missing columns read as empty or 0, columns after the 14th are not read.
TEST_F(HeadIndexTest, ShortAndLongLinesReadTheirColumnsAndMissingFilesEmptyTheIndex) {
    const std::string path = (folder / "bad.csv").string();
    // The stream is a temporary and closes at the end of this statement, so the lines are on disk
    // before they are read. The first line ends in CR LF to cover both line endings.
    std::ofstream(path) << "A,B,C,D,1,0,,,,,0,0,0,0\r\nshort,line\nE,F,G,H,2,0,,,,,0,0,0,12,extra\n";
    EXPECT_EQ(read_head_index_file(path.c_str()), 3);
    const auto read = head_index();
    ASSERT_EQ(read->count, 3);
    const HeadIndexEntry* shortened = find_head_index_entry(*read, "short", "line", "");
    ASSERT_NE(shortened, nullptr);
    EXPECT_STREQ(shortened->file, "");
    EXPECT_EQ(shortened->channel_count, 0);
    const HeadIndexEntry* longer = find_head_index_entry(*read, "E", "F", "G");
    ASSERT_NE(longer, nullptr);
    // The 14th column is read as decimal: 12 stays 12, where hex would give 18.
    EXPECT_EQ(longer->rdm_personality, 12);
    // A missing file does not leave the three earlier entries in place: the index is emptied and 0
    // returned.
    EXPECT_EQ(read_head_index_file((folder / "missing.csv").string().c_str()), 0);
    EXPECT_TRUE(head_index()->entries.empty());
}

// Unlike in the look-up by names, a null or empty name or mode matches anything here. The first
// matching entry decides for all: untagged at first, so both Acme heads get the tag. The return
// value counts the matching entries, not those newly tagged.
TEST_F(HeadIndexTest, UserTagsToggleByTheFirstMatch) {
    install_head_index({entry("Acme", "Spot", "Std", "a"), entry("Acme", "Spot", "Ext", "b"), entry("Other", "X", "", "c")});
    EXPECT_EQ(tag_user_heads("acme", "spot", nullptr), 2);
    const std::string path = (folder / "userheads.csv").string();
    ASSERT_EQ(write_user_heads_file(path.c_str()), 1);
    EXPECT_EQ(tag_user_heads("Acme", "", ""), 2);  // the first match is tagged: all are cleared
    for (const auto& e : head_index()->entries) EXPECT_FALSE(e.flags & head_flag_user_tag);
    // The file was written while both heads were tagged, so reading it brings back the two tags
    // just cleared.
    EXPECT_EQ(read_user_heads_file(path.c_str()), 2);
    EXPECT_EQ(tag_user_heads("Nobody", nullptr, nullptr), 0);
}

// The held handle keeps the old table alive with its one entry. A reader that works through
// several entries should therefore keep one handle instead of calling head_index() again for each,
// which could mix two tables.
TEST_F(HeadIndexTest, ReadersKeepTheTableTheyHoldWhileItIsReplaced) {
    install_head_index({entry("Acme", "Spot", "", "a")});
    const auto held = head_index();
    install_head_index({});
    EXPECT_EQ(held->entries.size(), 1u);
    EXPECT_TRUE(head_index()->entries.empty());
}

// A head file written by the show files' writer: intensity, 16-bit pan, colour wheel.
void write_head_file(const std::filesystem::path& path, const char* manufacturer, const char* name, const char* mode,
                     uint16_t rdm_manufacturer = 0) {
    // The four channels carry attributes 0, 4, 4 and 6, with the two 4s as coarse and fine half of
    // one value. The attribute offsets expected in the tests below follow from this layout.
    Personality* p = new_personality(4);
    p->channels = new_personality_channels(4);
    const int32_t attributes[4] = {0, 4, 4, 6};
    for (int c = 0; c < 4; ++c) p->channels[c].attribute = attributes[c];
    p->channels[0].type = channel_htp;
    p->channels[1].type |= channel_coarse;
    p->channels[2].type |= channel_fine;
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", manufacturer);
    std::snprintf(p->short_name, sizeof p->short_name, "%s", name);
    std::snprintf(p->mode, sizeof p->mode, "%s", mode);
    // stem() drops only the last extension, so "Acme_Spot_Old.hed.bak" is stored as
    // "Acme_Spot_Old.hed".
    std::snprintf(p->file_name, sizeof p->file_name, "%s", path.stem().string().c_str());
    std::snprintf(p->capture_name, sizeof p->capture_name, "CapSpot");
    p->esta_manufacturer_id = rdm_manufacturer;
    p->filters = 0x5;
    ASSERT_EQ(save_personality_file(path.string().c_str(), p), 1);
    free_personality(p);
}

class HeadFolderTest : public HeadIndexTest {
protected:
    std::filesystem::path heads;
    // The base set-up comes first because it creates the folder that heads goes into.
    void SetUp() override {
        HeadIndexTest::SetUp();
        heads = folder / "heads";
        std::filesystem::create_directories(heads);
        set_show_folder_setting(QString::fromStdString(folder.string()));
        // A failure here skips the test body, so no build can write its index into a folder other
        // than the temporary one.
        ASSERT_EQ(std::string(show_dir_path()), folder.string());
    }
    void TearDown() override {
        // The setting is cleared before the base class deletes the folder it points to.
        set_show_folder_setting(QString());
        HeadIndexTest::TearDown();
    }
    static std::vector<std::string> files() {
        std::vector<std::string> v;
        for (const auto& e : head_index()->entries) v.push_back(e.file);
        return v;
    }
};

// Four files count: the two .hed files, the .hed.bak one and the broken one, but not readme.txt.
// The broken file sorts first because its manufacturer is empty, and the empty mode of Acme_Spot
// comes before "Old".
TEST_F(HeadFolderTest, GeneratesEntriesFromTheHeadFilesOfAFolder) {
    write_head_file(heads / "Zeta_Wash_Std.hed", "Zeta", "Wash", "Std", 0x4d41);
    write_head_file(heads / "Acme_Spot.hed", "Acme", "Spot", "");
    write_head_file(heads / "Acme_Spot_Old.hed.bak", "Acme", "Spot", "Old");
    std::ofstream(heads / "Broken.hed") << "not a head file";
    std::ofstream(heads / "readme.txt") << "ignored";
    ASSERT_EQ(count_head_files(heads.string().c_str()), 4);
    ASSERT_EQ(generate_head_index(heads.string().c_str(), 4), 4);
    EXPECT_EQ(files(), (std::vector<std::string>{"Broken", "Acme_Spot", "Acme_Spot_Old.hed", "Zeta_Wash_Std"}));
    const auto index = head_index();
    const HeadIndexEntry* wash = find_head_index_entry(*index, "Zeta", "WASH", "std");
    ASSERT_NE(wash, nullptr);
    EXPECT_EQ(wash->channel_count, 4);
    EXPECT_EQ(wash->rdm_manufacturer, 0x4d41);
    EXPECT_EQ(wash->flags, 0x5u);
    EXPECT_STREQ(wash->capture_name, "CapSpot");
    // The table is indexed by attribute and holds the channel's offset from 0, or 255 if the head
    // has no such channel. Attribute 4 is on channels 1 and 2 and gives 1, the coarse half.
    EXPECT_EQ(wash->attribute_channels[0], 0);
    EXPECT_EQ(wash->attribute_channels[4], 1);  // the fine half does not count
    EXPECT_EQ(wash->attribute_channels[6], 3);
    EXPECT_EQ(wash->attribute_channels[5], 255);
    // An unreadable head file keeps its file name and nothing else.
    const HeadIndexEntry* broken = find_head_index_entry_by_file(*index, "Broken.hed");
    ASSERT_NE(broken, nullptr);
    EXPECT_STREQ(broken->manufacturer, "");
    EXPECT_EQ(broken->channel_count, 0);
    // At most the expected number of entries.
    EXPECT_EQ(generate_head_index(heads.string().c_str(), 2), 2);
    EXPECT_EQ(head_index()->entries.size(), 2u);
}

TEST_F(HeadFolderTest, BuildTrustsTheSavedIndexWhileTheFileCountIsUnchanged) {
    write_head_file(heads / "Acme_Spot.hed", "Acme", "Spot", "");
    write_head_file(heads / "Acme_Wash.hed", "Acme", "Wash", "");
    // Without a saved index this generates one and writes headindex.csv into the heads folder
    // itself. That file must not count as a head file, or the next count would differ.
    ASSERT_EQ(build_head_index(false), 1);
    EXPECT_EQ(files(), (std::vector<std::string>{"Acme_Spot", "Acme_Wash"}));
    ASSERT_TRUE(std::filesystem::exists(heads / "headindex.csv"));

    // Same count, one file replaced by another name: the saved index stands.
    std::filesystem::remove(heads / "Acme_Wash.hed");
    write_head_file(heads / "Acme_Beam.hed", "Acme", "Beam", "");
    // Emptying the table first shows that the entries come from the saved file and not from
    // memory.
    install_head_index({});
    ASSERT_EQ(build_head_index(false), 1);
    EXPECT_EQ(files(), (std::vector<std::string>{"Acme_Spot", "Acme_Wash"}));

    // One more file: regenerated and rewritten.
    write_head_file(heads / "Acme_Strobe.hed", "Acme", "Strobe", "");
    ASSERT_EQ(build_head_index(false), 1);
    EXPECT_EQ(files(), (std::vector<std::string>{"Acme_Beam", "Acme_Spot", "Acme_Strobe"}));
    install_head_index({});
    EXPECT_EQ(read_head_index_file((heads / "headindex.csv").string().c_str()), 3);

    // With true the index is generated even though the file count still agrees with the saved one.
    ASSERT_EQ(build_head_index(true), 1);
    EXPECT_EQ(head_index()->entries.size(), 3u);

    // Read from headindex.csv the attribute tables are empty until the head files are read.
    ASSERT_EQ(build_head_index(false), 1);
    EXPECT_EQ(head_index()->entries.at(0).attribute_channels[6], 255);
    // Reads the head files again to fill the attribute tables of the entries already there.
    // Attribute 6 then gives channel 3.
    ASSERT_EQ(generate_attribute_offsets(), 1);
    EXPECT_EQ(head_index()->entries.at(0).attribute_channels[6], 3);
}

// A forced build fills the entries anew from the head files, and the file written here brings only
// the flags 0x5. The tag therefore has to be carried over from before the build.
TEST_F(HeadFolderTest, UserTagsSurviveARebuild) {
    write_head_file(heads / "Acme_Spot.hed", "Acme", "Spot", "");
    ASSERT_EQ(build_head_index(true), 1);
    ASSERT_EQ(tag_user_heads("Acme", "Spot", ""), 1);
    ASSERT_EQ(build_head_index(true), 1);
    EXPECT_TRUE(head_index()->entries.at(0).flags & head_flag_user_tag);
}

// The entry is found by its file name, not by the names inside the file. A new file goes to its
// sorted place, while a known one keeps its position even when its names change.
TEST_F(HeadFolderTest, RefreshAddsANewFileAndRefillsAKnownOneInPlace) {
    write_head_file(heads / "Acme_Spot.hed", "Acme", "Spot", "");
    write_head_file(heads / "Acme_Wash.hed", "Acme", "Wash", "");
    ASSERT_EQ(build_head_index(true), 1);
    write_head_file(heads / "Acme_Beam.hed", "Acme", "Beam", "");
    ASSERT_EQ(refresh_head_index_for_file((heads / "Acme_Beam.hed").string().c_str()), 1);
    EXPECT_EQ(files(), (std::vector<std::string>{"Acme_Beam", "Acme_Spot", "Acme_Wash"}));
    // Renamed inside: refilled where it stands until the next sort.
    write_head_file(heads / "Acme_Wash.hed", "Acme", "Aaa", "");
    ASSERT_EQ(refresh_head_index_for_file((heads / "Acme_Wash.hed").string().c_str()), 1);
    EXPECT_EQ(files(), (std::vector<std::string>{"Acme_Beam", "Acme_Spot", "Acme_Wash"}));
    EXPECT_STREQ(head_index()->entries.at(2).name, "Aaa");
    // Reading the file back shows that the refresh also saved the index. Reading sorts it, so
    // Acme_Wash, now named "Aaa", moves from last place to first.
    install_head_index({});
    EXPECT_EQ(read_head_index_file((heads / "headindex.csv").string().c_str()), 3);
    EXPECT_EQ(files(), (std::vector<std::string>{"Acme_Wash", "Acme_Beam", "Acme_Spot"}));
}

// The build has two parts because the list of loaded heads belongs to the GUI thread.
// build_head_index_table may run on a worker; mark_loaded_head_files must follow on the GUI thread
// once the table is there.
TEST_F(HeadFolderTest, WorkerBuildsTheTableAndTheGuiThreadMarksTheLoadedHeads) {
    write_head_file(heads / "Acme_Spot.hed", "Acme", "Spot", "");
    write_head_file(heads / "Acme_Wash.hed", "Acme", "Wash", "");
    uint16_t id = 0;
    Personality* spot = nullptr;
    ASSERT_EQ(register_personality("Acme_Spot", &id, 4, false, &spot), 1);
    std::snprintf(spot->manufacturer, sizeof spot->manufacturer, "Acme");
    std::snprintf(spot->short_name, sizeof spot->short_name, "Spot");
    // Gives false both for a missing entry and for an unmarked one, so the test checks the number
    // of entries before it relies on a false result.
    const auto loaded = [](const char* file) {
        const HeadIndexEntry* e = find_head_index_entry_by_file(*head_index(), file);
        return e && (e->flags & head_flag_loaded);
    };

    // The worker's build leaves the head-type list alone: no entry carries the loaded mark yet.
    int built = 0;
    std::thread worker([&] { built = build_head_index_table(true); });
    // Only after the join may this thread read built, which the worker writes without a lock.
    worker.join();
    ASSERT_EQ(built, 1);
    ASSERT_EQ(head_index()->entries.size(), 2u);
    EXPECT_FALSE(loaded("Acme_Spot"));

    mark_loaded_head_files();
    EXPECT_TRUE(loaded("Acme_Spot"));
    EXPECT_FALSE(loaded("Acme_Wash"));

    // The one-call form used on the GUI thread does both.
    install_head_index({});
    ASSERT_EQ(build_head_index(false), 1);
    EXPECT_TRUE(loaded("Acme_Spot"));
    // The fixture's TearDown does not clear this list, so the head registered here would otherwise
    // remain for later tests.
    clear_personality_list();
}

TEST_F(HeadFolderTest, ToggleTagAndExternalNames) {
    HeadIndexEntry e = entry("Acme", "Spot", "", "Acme_Spot");
    e.channel_count = 4;
    std::snprintf(e.capture_manufacturer, sizeof e.capture_manufacturer, "ACME");
    std::snprintf(e.wyg_name, sizeof e.wyg_name, "Spot#1");
    install_head_index({e});
    // The name is accepted with its extension although the entry stores it without. A toggle also
    // writes userheads.csv to the heads folder, and an unknown file gives 0.
    EXPECT_EQ(toggle_user_head_tag("Acme_Spot.hed"), 1);
    EXPECT_TRUE(head_index()->entries.at(0).flags & head_flag_user_tag);
    EXPECT_TRUE(std::filesystem::exists(heads / "userheads.csv"));
    EXPECT_EQ(toggle_user_head_tag("Acme_Spot.hed"), 1);
    EXPECT_FALSE(head_index()->entries.at(0).flags & head_flag_user_tag);
    EXPECT_EQ(toggle_user_head_tag("Nobody.hed"), 0);

    Personality* p = new_personality(4);
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "Acme");
    std::snprintf(p->short_name, sizeof p->short_name, "Spot");
    std::snprintf(p->capture_name, sizeof p->capture_name, "Mine");
    // Only empty names are filled, and only from names the index has: the make and the wysiwyg
    // name are copied. The result 1 means that something was copied.
    EXPECT_EQ(copy_external_names_from_index(p, false), 1);
    EXPECT_STREQ(p->capture_make, "ACME");
    EXPECT_STREQ(p->capture_name, "Mine");  // kept: the index has none
    EXPECT_STREQ(p->wysiwyg_name, "Spot#1");
    EXPECT_EQ(copy_external_names_from_index(p, false), 0);  // all three set already
    // The index entry has 4 channels, so a head with 5 is not taken as the same one, even with
    // true as the second argument.
    p->channel_count = 5;
    EXPECT_EQ(copy_external_names_from_index(p, true), 0);  // another channel count
    free_personality(p);
}

}  // namespace
